/*
 * Runs every BenchRow over the same 20 s of seeded stereo noise at 48 kHz and prints one table
 * line per row. measureAndPrint makes one warm-up pass and then seven timed passes, each pass
 * going through all rows in turn. timePass feeds a row block by block and times only its process
 * call. printTable turns the per-pass totals into per-sample figures.
 */
#include "Measurement.h"

#include "support/TestSignals.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace
{
constexpr double audioSeconds = 20.0;
constexpr int repetitions = 7;
constexpr juce::int64 noiseSeed = 1;

// One pass over the whole signal; the work buffer is refilled from the noise block by block, as
// a host's input would arrive, so each row always sees the same audio. Only the processing is
// timed; on the warm-up pass the output is also compared with the input.
double timePass (BenchRow& row, const juce::AudioBuffer<float>& noise, juce::AudioBuffer<float>& work, bool warmUp)
{
    const int blockSize = row.blockSize;
    const int numChannels = row.numChannels;
    double nanoseconds = 0.0;
    double changeEnergy = 0.0;
    int start = 0;

    // Only whole blocks are processed: 960000 samples in blocks of 1024 give 937 blocks, and the
    // last 512 samples are never fed.
    for (; start + blockSize <= noise.getNumSamples(); start += blockSize)
    {
        // Refilling from the noise for every block stops in-place processing from feeding on its
        // own earlier output.
        for (int channel = 0; channel < numChannels; ++channel)
            work.copyFrom (channel, 0, noise, channel, start, blockSize);

        // The block wraps the work buffer's memory for just this row's channels and block size, so
        // a mono row sees only channel 0.
        juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), numChannels, 0, blockSize);
        const auto begin = std::chrono::steady_clock::now();
        row.process (block);
        const auto end = std::chrono::steady_clock::now();
        nanoseconds += std::chrono::duration<double, std::nano> (end - begin).count();

        if (warmUp)
            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    changeEnergy += juce::square (double (block.getSample (channel, i)) - noise.getSample (channel, start + i));
    }

    if (warmUp)
        row.changeRms = std::sqrt (changeEnergy / (double (start) * numChannels));

    return nanoseconds;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // The vector is a sorted copy; with an even count the two middle values are averaged, and with
    // the seven passes here it is the fourth smallest.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

void printTable (const std::vector<BenchRow>& rows, int numSamples)
{
    std::printf ("\n%-28s %-10s %5s %2s %20s %17s %13s %12s\n", "plug-in", "format", "block", "ch",
                 "ns/frame/ch median", "ns/frame/ch min", "x real time", "out-in RMS");

    for (const auto& row : rows)
    {
        // Divides by the samples actually processed: 1024-sample blocks on two channels give 937 ×
        // 1024 × 2 = 1918976.
        const double channelSamples = static_cast<double> ((numSamples / row.blockSize) * row.blockSize) * row.numChannels;
        const double medianNs = median (row.nanoseconds);
        const double minimumNs = *std::min_element (row.nanoseconds.begin(), row.nanoseconds.end());

        std::printf ("%-28s %-10s %5d %2d %20.2f %17.2f %13.0f %12.3f\n", row.label.toRawUTF8(),
                     row.formatName.toRawUTF8(), row.blockSize, row.numChannels, medianNs / channelSamples,
                     minimumNs / channelSamples, audioSeconds / (medianNs * 1.0e-9), row.changeRms);
    }
}
} // namespace

void printBenchHeading (const char* name)
{
    std::printf ("%s: %.0f Hz, %.0f s of white noise (seed %lld), blocks 64/256/1024, "
                 "%d interleaved repetitions after one warm-up pass\n\n",
                 name, benchSampleRate, audioSeconds, (long long) noiseSeed, repetitions);
}

void measureAndPrint (std::vector<BenchRow>& rows)
{
    const int numSamples = static_cast<int> (benchSampleRate * audioSeconds);
    const auto noise = makeNoise (2, numSamples, noiseSeed);

    // Sized for the largest block size, the array's last entry, so every row's block fits.
    juce::AudioBuffer<float> work (2, benchBlockSizes[std::size (benchBlockSizes) - 1]);

    // The warm-up pass lets every parameter ramp settle and the delay lines fill.
    for (int pass = 0; pass <= repetitions; ++pass)
        for (auto& row : rows)
        {
            // Pass 0 is the warm-up: it is timed but not kept, and it is the only pass that fills
            // changeRms.
            const double nanoseconds = timePass (row, noise, work, pass == 0);

            if (pass > 0)
                row.nanoseconds.push_back (nanoseconds);
        }

    printTable (rows, numSamples);
}
