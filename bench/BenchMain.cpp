#include "MeasuredPlugins.h"
#include "PassThroughProcessor.h"
#include "PluginLoader.h"
#include "common/Measurement.h"

#include "support/TempHome.h"

#include <cstdio>
#include <memory>
#include <vector>

// Measures what each plug-in costs a host: instances loaded as a host loads them, beside a
// pass-through floor.

namespace
{
BenchRow rowFor (juce::AudioProcessor& processor, const juce::String& label, const juce::String& formatName, int blockSize)
{
    const int numChannels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());

    return { label, formatName, blockSize, numChannels,
             [&processor, midi = juce::MidiBuffer()] (juce::AudioBuffer<float>& block) mutable
             { processor.processBlock (block, midi); },
             {}, 0.0 };
}

// The instances stay in `instances`, the rows refer to them.
std::vector<BenchRow> loadRows (PluginLoader& loader, const std::vector<MeasuredPlugin>& plugins,
                                std::vector<std::unique_ptr<juce::AudioProcessor>>& instances)
{
    std::vector<BenchRow> rows;

    for (const int blockSize : benchBlockSizes)
    {
        auto passThrough = std::make_unique<PassThroughProcessor>();
        passThrough->prepareToPlay (benchSampleRate, blockSize);
        rows.push_back (rowFor (*passThrough, "pass-through (floor)", "in-process", blockSize));
        instances.push_back (std::move (passThrough));

        for (const auto& plugin : plugins)
        {
            juce::String error;
            auto instance = loader.load (plugin, benchSampleRate, blockSize, error);

            if (instance == nullptr)
            {
                // A missing peer leaves its rows out; the rest of the table is still worth having.
                if (blockSize == benchBlockSizes[0])
                    std::printf ("skipped %s (%s): %s\n", plugin.label.toRawUTF8(), plugin.formatName.toRawUTF8(),
                                 error.toRawUTF8());
                continue;
            }

            if (blockSize == benchBlockSizes[0])
                std::printf ("%s (%s, %s): %s\n    [%s]\n", plugin.label.toRawUTF8(), plugin.formatName.toRawUTF8(),
                             plugin.identifier.toRawUTF8(), PluginLoader::describeSettings (*instance, plugin).toRawUTF8(),
                             plugin.settingsNote.toRawUTF8());

            rows.push_back (rowFor (*instance, plugin.label, plugin.formatName, blockSize));
            instances.push_back (std::move (instance));
        }
    }

    return rows;
}
} // namespace

int main()
{
    // The plug-in writes its factory presets under HOME: keep them out of the real one.
    ScopedTempHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    printBenchHeading ("Skarvel bench, plug-ins as a host loads them");

    // Declared before the instances, so the instances go before the formats that made them.
    PluginLoader loader;
    std::vector<std::unique_ptr<juce::AudioProcessor>> instances;
    auto rows = loadRows (loader, measuredPlugins (SKARVEL_VST3_BUNDLE), instances);

    measureAndPrint (rows);

    // A host stops processing before it lets an instance go.
    for (auto& instance : instances)
        instance->releaseResources();

    return 0;
}
