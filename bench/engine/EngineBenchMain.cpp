#include "PassThroughProcessor.h"
#include "common/Measurement.h"

#include "plugin/PluginProcessor.h"
#include "plugin/ReferenceDelayEngine.h"
#include "support/TempHome.h"

#include <functional>
#include <memory>
#include <vector>

// The delay engine alone, in-process and without a plug-in wrapper: the processor's own engine
// beside the framework-type engine the tests keep as its reference, and a pass-through floor.

namespace
{
// The setting the hosted benchmark gives Skarvel.
void setBenchSetting (HalvernSkarvelAudioProcessor& processor)
{
    const std::pair<const char*, float> settings[] { { ParameterIds::time, 500.0f }, { ParameterIds::feedback, 50.0f },
                                                     { ParameterIds::mod, 30.0f },   { ParameterIds::spread, 50.0f },
                                                     { ParameterIds::wet, 40.0f },   { ParameterIds::dry, 100.0f } };

    for (const auto& [id, plainValue] : settings)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }
}
BenchRow inProcessRow (const char* label, int blockSize, std::function<void (juce::AudioBuffer<float>&)> process)
{
    BenchRow row { label, "in-process", blockSize, 2, std::move (process), {}, 0.0 };
    return row;
}
} // namespace

int main()
{
    // The processor writes its factory presets under HOME: keep them out of the real one.
    ScopedTempHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    printBenchHeading ("Skarvel engine alone, in-process");

    std::vector<std::unique_ptr<PassThroughProcessor>> floors;
    std::vector<std::unique_ptr<HalvernSkarvelAudioProcessor>> processors;
    std::vector<std::unique_ptr<ReferenceDelayEngine>> references;
    std::vector<BenchRow> rows;

    for (const int blockSize : benchBlockSizes)
    {
        auto& floor = *floors.emplace_back (std::make_unique<PassThroughProcessor>());
        floor.prepareToPlay (benchSampleRate, blockSize);
        rows.push_back (inProcessRow ("pass-through (floor)", blockSize,
                                      [&floor, midi = juce::MidiBuffer()] (juce::AudioBuffer<float>& block) mutable
                                      { floor.processBlock (block, midi); }));

        auto& processor = *processors.emplace_back (std::make_unique<HalvernSkarvelAudioProcessor>());
        setBenchSetting (processor);
        processor.prepareToPlay (benchSampleRate, blockSize);
        rows.push_back (inProcessRow ("Skarvel engine", blockSize,
                                      [&processor, midi = juce::MidiBuffer()] (juce::AudioBuffer<float>& block) mutable
                                      { processor.processBlock (block, midi); }));

        // It reads the parameters of a processor of its own, set the same way.
        auto& shadowed = *processors.emplace_back (std::make_unique<HalvernSkarvelAudioProcessor>());
        setBenchSetting (shadowed);
        auto& reference = *references.emplace_back (std::make_unique<ReferenceDelayEngine> (shadowed));
        reference.prepareToPlay (benchSampleRate, blockSize);
        rows.push_back (inProcessRow ("framework-type engine", blockSize,
                                      [&reference] (juce::AudioBuffer<float>& block) { reference.processBlock (block, false); }));
    }

    measureAndPrint (rows);
    return 0;
}
