#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

// How every benchmark here measures: 20 s of white noise at 48 kHz, block by block, through each
// row's processing, repetitions interleaved across rows so that they share the machine's state.
// Prints ns per sample frame and channel (median and minimum over the repetitions) and the
// real-time factor of one instance.

inline constexpr double benchSampleRate = 48000.0;
inline constexpr int benchBlockSizes[] { 64, 256, 1024 };

struct BenchRow
{
    juce::String label;
    juce::String formatName;
    int blockSize;
    int numChannels;
    std::function<void (juce::AudioBuffer<float>&)> process; // in place, one block
    std::vector<double> nanoseconds;                         // per pass
    double changeRms = 0.0; // RMS of output minus input over the warm-up pass: shows the setting acts
};

// The first line of a benchmark's output: what it measures and how.
void printBenchHeading (const char* name);

// Measures every row and prints the table.
void measureAndPrint (std::vector<BenchRow>& rows);
