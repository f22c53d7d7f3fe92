/*
 * Declares the delay processor and the state its threads share. The parameter tree, the preset
 * manager and several atomics are public so the editor can reach them. The delay lines, LFO,
 * smoothers and cached parameter pointers are private. The atomics carry data between threads: the
 * audio thread publishes meter levels and the channel count, and state restore sets the language
 * and bumps a counter. The editor reads these on its timer. The constructor binds presetManager to
 * apvts, so their declaration order matters.
 */
#pragma once

#include "Parameters.h"
#include "../presets/HalvernPresetManager.h"
#include "dsp/LagrangeDelayLine.h"
#include "dsp/ModulationOscillator.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

class HalvernSkarvelAudioProcessor : public juce::AudioProcessor
{
public:
    HalvernSkarvelAudioProcessor();
    ~HalvernSkarvelAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioParameterBool* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static constexpr const char* pluginName = "Skarvel";

    // Declared before presetManager, which the constructor builds from it; members are initialised
    // in declaration order, so swapping the two would hand the manager an unbuilt tree.
    juce::AudioProcessorValueTreeState apvts;
    HalvernPresetManager presetManager;
    // Written by the page's native functions (message thread) and by state restore (host thread).
    std::atomic<int> uiLanguage { 0 };

private:
    using LagrangeDelayLine = skarvel::LagrangeDelayLine;

    void buildFactoryPresets();
    void processDelayBlock (juce::AudioBuffer<float>& buffer, bool bypassed);
    // The delay time in milliseconds the engine should use, chosen from the free time or the
    // synced division.
    float getEffectiveDelayTimeMs();

    juce::dsp::ProcessSpec processSpec {};
    // One delay line per side; isBusesLayoutSupported also lets a mono layout through.
    LagrangeDelayLine delayLineLeft;
    LagrangeDelayLine delayLineRight;
    skarvel::ModulationOscillator lfo;

    // Starting values: a 500 ms delay, 0.3 feedback and wet, unity dry. These hold until the
    // smoothers get new targets.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothedTime { 500.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothedFeedback { 0.3f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothedSpread { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothedMod { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothedWet { 0.3f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothedDry { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothedSend { 1.0f };

    bool firstBlock = true;
    float feedbackSampleLeft = 0.0f;
    float feedbackSampleRight = 0.0f;

    // Null until the constructor fills them from apvts. They point into parameters the tree owns,
    // so they stay valid only as long as apvts does.
    std::atomic<float>* rawTime = nullptr;
    std::atomic<float>* rawSync = nullptr;
    std::atomic<float>* rawDivision = nullptr;
    std::atomic<float>* rawFeedback = nullptr;
    std::atomic<float>* rawSpread = nullptr;
    std::atomic<float>* rawMod = nullptr;
    std::atomic<float>* rawWet = nullptr;
    std::atomic<float>* rawDry = nullptr;
    std::atomic<float>* rawBypass = nullptr;
    // Not owned: the parameter belongs to apvts, and this pointer is the same one the host
    // receives from getBypassParameter.
    juce::AudioParameterBool* bypassParameter = nullptr;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothedMeterLeft { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothedMeterRight { 0.0f };

public:
    // Written by the audio thread once per non-empty block, read by the editor's timer.
    std::atomic<float> meterLevelLeft { 0.0f };
    std::atomic<float> meterLevelRight { 0.0f };
    // Starts at 2, matching the stereo buses the constructor requests.
    std::atomic<int> meterChannelCount { 2 };
    // Incremented by every state restore; the editor turns a change into "presetChanged".
    std::atomic<int> stateRestoreCounter { 0 };

private:
    // Copying is disabled: apvts is bound to this instance and the cached pointers point into it,
    // so a copy would share them.
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvernSkarvelAudioProcessor)
};
