#pragma once

#include <juce_core/juce_core.h>

// The level the page's meter shows: the left channel alone, or the mean of
// both when the last block had two or more channels, held to 0..1.
float meterLevelFor (float left, float right, int channelCount);

// The script that hands a level to the page's meter; it does nothing while the
// page has not defined updateLEDMeter yet. The level is written with exactly
// four decimals and a point, whatever locale the host has set.
juce::String meterScriptFor (float level);
