#pragma once

#include <juce_core/juce_core.h>

// Points HOME at a fresh temporary folder for its lifetime, so preset folders
// are created there and never in the real home.
class ScopedTempHome
{
public:
    ScopedTempHome();
    ~ScopedTempHome();

    const juce::File& folder() const { return home; }

private:
    juce::File home;
    juce::String previousHome;
    bool hadHome = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedTempHome)
};
