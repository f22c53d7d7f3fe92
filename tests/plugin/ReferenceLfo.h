#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// The modulation source as the engine defines it: a 0.3 Hz sine starting at phase 0 and read
// as sin(phase - pi), its phase stepped in single precision and wrapped at 2 pi, the sine taken
// from 128 points over -pi..pi with straight lines between them.
class ReferenceLfo
{
public:
    explicit ReferenceLfo (double sampleRate)
        : increment (juce::MathConstants<float>::twoPi * 0.3f / static_cast<float> (sampleRate)) {}

    double next()
    {
        const double value = tableSine (static_cast<double> (phase - juce::MathConstants<float>::pi));
        phase += increment;

        while (phase >= juce::MathConstants<float>::twoPi)
            phase -= juce::MathConstants<float>::twoPi;

        return value;
    }

private:
    static double tableSine (double x)
    {
        constexpr int points = 128;
        const double pi = juce::MathConstants<double>::pi;
        const double spacing = 2.0 * pi / (points - 1);
        const double position = (x + pi) / spacing;
        const int below = juce::jlimit (0, points - 2, static_cast<int> (position));
        const double fraction = position - below;

        return std::sin (-pi + below * spacing) * (1.0 - fraction)
             + std::sin (-pi + (below + 1) * spacing) * fraction;
    }

    float phase = 0.0f;
    const float increment;
};
