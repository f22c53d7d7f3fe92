/*
 * Races the processor's state save and restore on a host thread against a looping audio thread and
 * preset operations on the calling thread, then checks the state still round-trips. The host
 * thread performs a fixed count of restores; the calling thread's loop ends once the processor's
 * restore counter reaches that count, and that also stops the audio thread.
 */
#include "support/ProcessorInTempHome.h"

#include <atomic>
#include <thread>

using StateThreads = ProcessorInTempHome;

// The host saves and restores state on its own thread while the message thread
// runs preset operations and switches the language, and the audio thread
// processes: meant to run under ThreadSanitizer as well as plainly.
TEST_F (StateThreads, SaveAndRestoreRacePresetOperationsAndAudio)
{
    processor.prepareToPlay (48000.0, 256);

    juce::MemoryBlock otherState;
    {
        // A second processor saves a state with a different language and preset name, so odd
        // restores bring in values the test processor did not have.
        HalvernSkarvelAudioProcessor other;
        other.uiLanguage = 1;
        other.presetManager.setCurrentPresetName ("From the host");
        other.getStateInformation (otherState);
    }

    std::atomic<bool> stop { false };
    constexpr int restores = 2000;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        while (! stop)
        {
            buffer.clear();
            // A single unit sample per block gives the processing non-silent input.
            buffer.setSample (0, 0, 1.0f);
            processor.processBlock (buffer, midi);
        }
    });

    std::thread host ([&]
    {
        for (int i = 0; i < restores; ++i)
        {
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);

            // Even rounds restore the state just saved, odd rounds the other processor's state:
            // with 2000 rounds, 1000 of each.
            const auto& block = i % 2 == 0 ? saved : otherState;
            processor.setStateInformation (block.getData(), (int) block.getSize());
        }
    });

    const juce::StringArray names { "Race A", "Race/B", "Race C" };
    // "Race_B" stands in for "Race/B", so the name saved with a slash may only appear in that
    // form; "From the host" comes from the other state.
    const juce::StringArray otherNames { "Race A", "Race_B", "Race C", "From the host", "Default", "chosen" };
    const auto chosen = home.folder().getChildFile ("chosen.json");
    chosen.replaceWithText (R"({"parameters": {"wet": 0.5}})");

    for (int i = 0; ! stop; ++i)
    {
        const auto& name = names[i % names.size()];

        // Each branch is reached once every eight rounds, e.g. round 10 takes case 2 and, as 10 %
        // 16 is 10, loads "Tape Echo"; round 2 loads "Clean Repeat".
        switch (i % 8)
        {
            case 0:  presets.savePreset (name); break;
            case 1:  presets.loadPreset (name); break;
            case 2:  presets.loadPreset (i % 16 == 2 ? "Clean Repeat" : "Tape Echo"); break;
            case 3:  presets.loadPreset (presets.selectNextPreset()); break;
            case 4:  presets.selectPreviousPreset(); break;
            case 5:  presets.deletePreset (name); break;
            case 6:  presets.loadPresetFromFile (chosen); break;
            default: processor.uiLanguage = i % 3; break;
        }

        const auto current = presets.getCurrentPresetName();
        EXPECT_TRUE (otherNames.contains (current) || presets.isFactoryPreset (current)) << current;

        // The audio thread also watches this flag, so reaching the restore count ends all three
        // threads.
        if (processor.stateRestoreCounter == restores)
            stop = true;
    }

    host.join();
    audio.join();

    EXPECT_EQ (processor.stateRestoreCounter.load(), restores);

    // The processor still saves a state that restores to the same bytes.
    juce::MemoryBlock finalState;
    processor.getStateInformation (finalState);
    HalvernSkarvelAudioProcessor restored;
    restored.setStateInformation (finalState.getData(), (int) finalState.getSize());
    juce::MemoryBlock again;
    restored.getStateInformation (again);
    // Saving, restoring into a fresh processor and saving again must give identical bytes.
    EXPECT_EQ (again, finalState);
}
