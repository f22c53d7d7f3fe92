#pragma once

#include "support/ProcessorInTempHome.h"

#include <vector>

// A processor away from its defaults under a current preset "Kept", with the
// log cleared: a file that cannot be read must leave all three as they are.
class UnreadableFileFixture : public ProcessorInTempHome
{
protected:
    void SetUp() override
    {
        setAwayFromDefaults();
        before = allNormalised();
        presets.setCurrentPresetName ("Kept");
        log.clear();
    }

    std::vector<float> before;
};
