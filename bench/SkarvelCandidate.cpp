/*
 * Wraps the plug-in's own processor as a BenchCandidate so it is measured in-process. The
 * constructor attaches a playing 120 bpm play head and writes each DelaySettings value into the
 * matching parameter. prepare fixes a mono or stereo layout before preparing, and process passes
 * each block with one empty MIDI buffer.
 */
#include "BenchCandidates.h"

#include "plugin/PluginProcessor.h"

namespace
{
class FixedTempoPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setBpm (120.0);
        position.setIsPlaying (true);
        return position;
    }
};

class SkarvelCandidate : public BenchCandidate
{
public:
    explicit SkarvelCandidate (const DelaySettings& settings)
    {
        processor.setPlayHead (&playHead);
        set (ParameterIds::time, settings.timeMs);
        set (ParameterIds::feedback, settings.feedbackPercent);
        set (ParameterIds::mod, settings.modPercent);
        set (ParameterIds::spread, settings.spreadPercent);
        set (ParameterIds::wet, settings.wetPercent);
        set (ParameterIds::dry, settings.dryPercent);
        set (ParameterIds::sync, settings.sync ? 1.0f : 0.0f);
        set (ParameterIds::division, 1.0f);
        label = settings.sync ? "Skarvel (sync 1/8)" : "Skarvel";
    }

    std::string name() const override { return label; }

    void prepare (double sampleRate, int blockSize, int numChannels) override
    {
        // One channel gets a mono layout and any other count gets stereo, applied before
        // prepareToPlay so the processor prepares for it.
        const auto layout = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout);
        buses.outputBuses.add (layout);
        processor.setBusesLayout (buses);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void process (juce::AudioBuffer<float>& block) override { processor.processBlock (block, midi); }

private:
    void set (const char* id, float plainValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        // Values arrive in the parameter's own units (500 for 500 ms) and are mapped into 0 to 1
        // by its range.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    // Declared before the processor, so it is destroyed after it and outlives the pointer the
    // processor holds to it.
    FixedTempoPlayHead playHead;
    HalvernSkarvelAudioProcessor processor;
    juce::MidiBuffer midi;
    std::string label;
};
} // namespace

std::unique_ptr<BenchCandidate> makeSkarvel (const DelaySettings& settings)
{
    return std::make_unique<SkarvelCandidate> (settings);
}
