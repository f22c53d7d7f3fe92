#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// Sets a parameter to a plain value (ms, %, choice index, 0 or 1) the way host automation does.
void setPlainValue (juce::AudioProcessorValueTreeState& parameters, const char* id, float plainValue);

// Runs `audio` through processBlock in place, cut into consecutive blocks whose sizes cycle
// through `blockSizes`, as a host with a varying buffer size would.
void processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio,
                      const std::vector<int>& blockSizes);
