#include "MeasuredPlugins.h"
#include "PassThroughProcessor.h"
#include "PluginLoader.h"

#include "support/TempHome.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

// Measures what each plug-in costs a host: 20 s of white noise at 48 kHz through instances loaded
// as a host loads them, block by block, repetitions interleaved across plug-ins so that they share
// the machine's state. Prints ns per sample frame and channel (median and minimum over the
// repetitions) and the real-time factor of one instance.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double audioSeconds = 20.0;
constexpr int repetitions = 7;
constexpr juce::int64 noiseSeed = 1;
constexpr int blockSizes[] { 64, 256, 1024 };

struct Row
{
    juce::String label;
    juce::String formatName;
    int blockSize;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::vector<double> nanoseconds; // per pass
    double changeRms = 0.0;           // RMS of output minus input over the warm-up pass: shows the setting acts

    int numChannels() const
    {
        return std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
    }
};

juce::AudioBuffer<float> whiteNoise (int numChannels, int numSamples)
{
    juce::Random random (noiseSeed);
    juce::AudioBuffer<float> noise (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            noise.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

    return noise;
}

// One pass over the whole signal; the work buffer is refilled from the noise block by block, as
// a host's input would arrive, so each plug-in always sees the same audio. Only the plug-in's
// processBlock is timed; on the warm-up pass the output is also compared with the input.
double timePass (Row& row, const juce::AudioBuffer<float>& noise, juce::AudioBuffer<float>& work, bool warmUp)
{
    const int blockSize = row.blockSize;
    const int numChannels = row.numChannels();
    juce::MidiBuffer midi;
    double nanoseconds = 0.0;
    double changeEnergy = 0.0;
    int start = 0;

    for (; start + blockSize <= noise.getNumSamples(); start += blockSize)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            work.copyFrom (channel, 0, noise, channel, start, blockSize);

        juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), numChannels, 0, blockSize);
        const auto begin = std::chrono::steady_clock::now();
        row.processor->processBlock (block, midi);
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
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

std::vector<Row> loadRows (PluginLoader& loader, const std::vector<MeasuredPlugin>& plugins)
{
    std::vector<Row> rows;

    for (const int blockSize : blockSizes)
    {
        auto passThrough = std::make_unique<PassThroughProcessor>();
        passThrough->prepareToPlay (sampleRate, blockSize);
        rows.push_back ({ "pass-through (floor)", "in-process", blockSize, std::move (passThrough), {} });

        for (const auto& plugin : plugins)
        {
            juce::String error;
            auto instance = loader.load (plugin, sampleRate, blockSize, error);

            if (instance == nullptr)
            {
                // A missing peer leaves its rows out; the rest of the table is still worth having.
                if (blockSize == blockSizes[0])
                    std::printf ("skipped %s (%s): %s\n", plugin.label.toRawUTF8(), plugin.formatName.toRawUTF8(),
                                 error.toRawUTF8());
                continue;
            }

            if (blockSize == blockSizes[0])
                std::printf ("%s (%s, %s): %s\n    [%s]\n", plugin.label.toRawUTF8(), plugin.formatName.toRawUTF8(),
                             plugin.identifier.toRawUTF8(), PluginLoader::describeSettings (*instance, plugin).toRawUTF8(),
                             plugin.settingsNote.toRawUTF8());

            rows.push_back ({ plugin.label, plugin.formatName, blockSize, std::move (instance), {} });
        }
    }

    return rows;
}

void printTable (const std::vector<Row>& rows, int numSamples)
{
    std::printf ("\n%-28s %-10s %5s %2s %20s %17s %13s %12s\n", "plug-in", "format", "block", "ch",
                 "ns/frame/ch median", "ns/frame/ch min", "x real time", "out-in RMS");

    for (const auto& row : rows)
    {
        const double channelSamples = static_cast<double> ((numSamples / row.blockSize) * row.blockSize) * row.numChannels();
        const double medianNs = median (row.nanoseconds);
        const double minimumNs = *std::min_element (row.nanoseconds.begin(), row.nanoseconds.end());

        std::printf ("%-28s %-10s %5d %2d %20.2f %17.2f %13.0f %12.3f\n", row.label.toRawUTF8(),
                     row.formatName.toRawUTF8(), row.blockSize, row.numChannels(), medianNs / channelSamples,
                     minimumNs / channelSamples, audioSeconds / (medianNs * 1.0e-9), row.changeRms);
    }
}
} // namespace

int main()
{
    // The plug-in writes its factory presets under HOME: keep them out of the real one.
    ScopedTempHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    const int numSamples = static_cast<int> (sampleRate * audioSeconds);
    const auto noise = whiteNoise (2, numSamples);

    std::printf ("Skarvel bench: %.0f Hz, %.0f s of white noise (seed %lld), blocks 64/256/1024, "
                 "%d interleaved repetitions after one warm-up pass\n\n",
                 sampleRate, audioSeconds, (long long) noiseSeed, repetitions);

    // Declared before the rows, so the instances go before the formats that made them.
    PluginLoader loader;
    auto rows = loadRows (loader, measuredPlugins (SKARVEL_VST3_BUNDLE));
    juce::AudioBuffer<float> work (2, blockSizes[std::size (blockSizes) - 1]);

    // The warm-up pass lets every parameter ramp settle and the delay lines fill.
    for (int pass = 0; pass <= repetitions; ++pass)
        for (auto& row : rows)
        {
            const double nanoseconds = timePass (row, noise, work, pass == 0);

            if (pass > 0)
                row.nanoseconds.push_back (nanoseconds);
        }

    printTable (rows, numSamples);

    // A host stops processing before it lets an instance go.
    for (auto& row : rows)
        row.processor->releaseResources();

    return 0;
}
