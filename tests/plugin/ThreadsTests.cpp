// Where the host's threads meet: the audio thread processing while the host
// saves and restores state on its own thread and the page loads presets,
// switches the language and reads the meters. Run under ThreadSanitizer by
// the test command.

#include "plugin/PluginProcessor.h"
#include "support/ProcessorDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (Threads, AudioStateAndPresetWorkRunSideBySide)
{
    HalvernSkarvelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    ASSERT_TRUE (processor.presetManager.savePreset ("Threads A"));
    setPlainValue (processor.apvts, ParameterIds::time, 120.0f);
    ASSERT_TRUE (processor.presetManager.savePreset ("Threads B"));

    std::atomic<bool> running { true };
    std::atomic<int> audioBlocks { 0 }, stateRounds { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        while (running)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (channel, i, (i % 64 == 0) ? 0.5f : 0.0f);

            processor.processBlock (buffer, midi);
            ++audioBlocks;
        }
    });

    std::thread hostState ([&]
    {
        while (running)
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            processor.setStateInformation (state.getData(), (int) state.getSize());
            ++stateRounds;
        }
    });

    // This thread plays the message thread: the page's preset and language calls and the meter timer.
    float meterSum = 0.0f;
    for (int round = 0; round < 40; ++round)
    {
        EXPECT_TRUE (processor.presetManager.loadPreset (round % 2 == 0 ? "Threads A" : "Threads B"));
        processor.uiLanguage = round % 3;
        meterSum += processor.meterLevelLeft.load() + processor.meterLevelRight.load();
        juce::ignoreUnused (processor.presetManager.getCurrentPresetName(), processor.stateRestoreCounter.load());
    }

    while (audioBlocks < 10 || stateRounds < 10)
        std::this_thread::yield();

    running = false;
    audio.join();
    hostState.join();

    EXPECT_GE (processor.stateRestoreCounter.load(), 10);
    EXPECT_TRUE (std::isfinite (meterSum));
    const auto name = processor.presetManager.getCurrentPresetName();
    EXPECT_TRUE (name == "Threads A" || name == "Threads B") << name;
}
