#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A host's play head as a test sets it up: with or without a position, with or without a tempo.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! reportsPosition)
            return {};

        PositionInfo position;
        position.setBpm (tempo);
        return position;
    }

    bool reportsPosition = true;
    juce::Optional<double> tempo;
};
