// Preset writes killed at any moment, writes in flight in another process,
// and a process frozen while it holds the folders: what a listing, a load,
// a save and the factory test make of them, and what is left on disk after
// the next start. The writers are this program again, as child processes,
// killed with SIGKILL.

#include "support/CapturedLog.h"
#include "support/ChildJob.h"
#include "support/JucePrinters.h"
#include "support/TempHome.h"

#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <iterator>
#include <optional>
#include <thread>

namespace
{
const juce::String savedName = "Take";

// The wet levels the saving job stores in turn under one name.
constexpr float savedWetLevels[] = { 0.125f, 0.25f, 0.375f, 0.5f };

// Saves under one name again and again (forever for a negative count), the
// wet levels in turn; tells the test after the first save. Answers the number
// of saves that failed.
int saveRepeatedly (int times)
{
    const CapturedLog quiet;
    HalvernSkarvelAudioProcessor processor;
    auto& wet = *processor.apvts.getParameter ("wet");
    int failures = 0;

    for (int i = 0; times < 0 || i < times; ++i)
    {
        wet.setValueNotifyingHost (savedWetLevels[(size_t) i % std::size (savedWetLevels)]);

        if (! processor.presetManager.savePreset (savedName))
            ++failures;

        if (i == 0)
            tellTheTest ("saved");
    }

    return std::min (failures, 100);
}

const ChildJob savesUntilKilled ("saves-until-killed", [] { return saveRepeatedly (-1); });
const ChildJob savesTwoHundredTimes ("saves-200-times", [] { return saveRepeatedly (200); });

// First starts one after the other: each instance finds no version marker and
// writes the factory set. Tells the test after the first set.
const ChildJob startsUntilKilled ("first-starts-until-killed", []
{
    const CapturedLog quiet;

    for (int i = 0;; ++i)
    {
        HalvernSkarvelAudioProcessor processor;
        processor.presetManager.getFactoryPresetsDirectory().getChildFile (factoryVersionMarkerName).deleteFile();

        if (i == 0)
            tellTheTest ("started");
    }

    return 0;
});

// Holds both preset folders as a start-up cleaning does, tells the test, and
// freezes there, as a process stopped by a debugger or by SIGSTOP would.
const ChildJob holdsTheFoldersFrozen ("holds-the-folders-frozen", []
{
    const CapturedLog quiet;
    HalvernSkarvelAudioProcessor processor;
    const auto& presets = processor.presetManager;

    for (const auto& folder : { presets.getFactoryPresetsDirectory(), presets.getUserPresetsDirectory() })
    {
        const auto descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);

        if (descriptor < 0 || ::flock (descriptor, LOCK_EX) != 0)
            return 1;
    }

    tellTheTest ("holding");
    ::raise (SIGSTOP);
    return 0;
});

// Each first start writes the whole set before it is killed, and each clean
// start after it writes it again: fewer of those than of saves.
constexpr int killedSaves = 24, killedFirstStarts = 16;

class InterruptedWrites : public testing::Test
{
protected:
    ScopedTempHome home;
    CapturedLog log;

    juce::File presetsRoot() const   { return home.folder().getChildFile ("Library/Skarvel/Presets"); }
    juce::File factoryFolder() const { return presetsRoot().getChildFile ("Factory"); }
    juce::File userFolder() const    { return presetsRoot().getChildFile ("User"); }

    static juce::StringArray factoryNames()
    {
        juce::StringArray names;
        for (const auto& row : factoryPresetTable)
            names.add (row.name);
        return names;
    }

    // The list as the preset manager sorts it.
    static juce::StringArray listOf (juce::StringArray names)
    {
        names.sort (true);
        return names;
    }

    // Every name in the folder, hidden ones included.
    static juce::StringArray entriesOf (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (entry.getFileName());
        names.sort (false);
        return names;
    }

    static juce::StringArray factoryEntries()
    {
        auto names = factoryNames();
        for (auto& name : names)
            name += ".json";
        names.add (factoryVersionMarkerName);
        names.sort (false);
        return names;
    }

    // Starts the job, lets it work on for the given time once it has told its
    // first line, and kills it.
    static void killMidWay (const char* job, int microseconds)
    {
        ChildJobProcess child (job);
        ASSERT_TRUE (child.readLine().has_value()) << "the job did not start";
        std::this_thread::sleep_for (std::chrono::microseconds (microseconds));
        child.kill();
    }
};
} // namespace

TEST_F (InterruptedWrites, ASaveKilledAtAnyMomentLeavesOnlyTheSavedPreset)
{
    // Lists and loads as an instance that was already open while the saves died.
    HalvernSkarvelAudioProcessor open;
    auto& presets = open.presetManager;
    auto expected = factoryNames();
    expected.add (savedName);
    expected = listOf (expected);

    juce::Random random (0x5a7e);

    for (int kill = 0; kill < killedSaves; ++kill)
    {
        const auto delay = random.nextInt (15000);
        SCOPED_TRACE ("kill " + juce::String (kill) + ", " + juce::String (delay) + " us after the first save");
        killMidWay ("saves-until-killed", delay);

        EXPECT_EQ (presets.getPresetList(), expected);
        ASSERT_TRUE (presets.loadPreset (savedName));
        const auto wet = open.apvts.getParameter ("wet")->getValue();
        EXPECT_NE (std::find (std::begin (savedWetLevels), std::end (savedWetLevels), wet), std::end (savedWetLevels)) << wet;

        // The next start clears what the killed writer left.
        HalvernSkarvelAudioProcessor next;
        EXPECT_EQ (entriesOf (userFolder()), juce::StringArray (savedName + ".json"));
        EXPECT_EQ (entriesOf (factoryFolder()), factoryEntries());
    }
}

TEST_F (InterruptedWrites, AFirstStartKilledWhileWritingTheFactorySetLeavesExactlyTheSet)
{
    juce::Random random (0xfac7);

    for (int kill = 0; kill < killedFirstStarts; ++kill)
    {
        const auto delay = random.nextInt (60000);
        SCOPED_TRACE ("kill " + juce::String (kill) + ", " + juce::String (delay) + " us after the first set");
        killMidWay ("first-starts-until-killed", delay);

        HalvernSkarvelAudioProcessor cleanStart;
        auto& presets = cleanStart.presetManager;
        const auto list = presets.getPresetList();

        EXPECT_EQ (list, listOf (factoryNames()));
        for (const auto& name : list)
        {
            EXPECT_TRUE (presets.isFactoryPreset (name)) << name;
            EXPECT_TRUE (presets.loadPreset (name)) << name;
        }
        EXPECT_EQ (entriesOf (factoryFolder()), factoryEntries());
        EXPECT_EQ (entriesOf (userFolder()), juce::StringArray());
    }
}

TEST_F (InterruptedWrites, WritesInFlightInAnotherProcessAreNeitherListedNorDisturbed)
{
    {
        HalvernSkarvelAudioProcessor firstStart;
    }

    auto expected = factoryNames();
    expected.add (savedName);
    expected = listOf (expected);

    ChildJobProcess saver ("saves-200-times");
    ASSERT_TRUE (saver.readLine().has_value()) << "the job did not start";

    // Every new instance clears leftovers while the saves go on.
    int starts = 0;
    juce::StringArray firstWrongList;

    while (! saver.hasEnded())
    {
        HalvernSkarvelAudioProcessor another;
        ++starts;

        if (const auto list = another.presetManager.getPresetList(); list != expected && firstWrongList.isEmpty())
            firstWrongList = list;
    }

    EXPECT_EQ (saver.waitForExit(), 0) << "saves that failed, beside " << starts << " starts";
    EXPECT_TRUE (firstWrongList.isEmpty()) << firstWrongList.joinIntoString (", ");
    EXPECT_EQ (entriesOf (userFolder()), juce::StringArray (savedName + ".json"));
}

TEST_F (InterruptedWrites, AFrozenProcessHoldingTheFoldersHoldsNeitherASaveNorANewInstance)
{
    HalvernSkarvelAudioProcessor processor;
    auto& presets = processor.presetManager;
    auto& wet = *processor.apvts.getParameter ("wet");
    const auto file = userFolder().getChildFile (savedName + ".json");
    const auto marker = factoryFolder().getChildFile (factoryVersionMarkerName);

    wet.setValueNotifyingHost (savedWetLevels[0]);
    ASSERT_TRUE (presets.savePreset (savedName));
    const auto saved = file.loadFileAsString();

    {
        ChildJobProcess holder ("holds-the-folders-frozen");
        ASSERT_EQ (holder.readLine(), std::optional<std::string> ("holding"));
        ASSERT_TRUE (marker.deleteFile()) << "so that a new instance writes the factory set";

        wet.setValueNotifyingHost (savedWetLevels[1]);
        const auto saveStarted = std::chrono::steady_clock::now();
        EXPECT_FALSE (presets.savePreset (savedName));
        const auto saveEnded = std::chrono::steady_clock::now();
        EXPECT_EQ (file.loadFileAsString(), saved) << "the old file is kept";

        {
            HalvernSkarvelAudioProcessor newInstance;
            EXPECT_FALSE (marker.exists()) << "the factory set is left for a later instance";
        }

        const auto instanceEnded = std::chrono::steady_clock::now();
        std::cout << "held folders: the save answered after "
                  << std::chrono::duration<double> (saveEnded - saveStarted).count() << " s, a new instance came and went in "
                  << std::chrono::duration<double> (instanceEnded - saveEnded).count() << " s" << std::endl;

        holder.kill();
    }

    EXPECT_TRUE (presets.savePreset (savedName));
    EXPECT_NE (file.loadFileAsString(), saved);

    HalvernSkarvelAudioProcessor afterwards;
    EXPECT_EQ (afterwards.presetManager.getPresetList(), listOf ([] { auto names = factoryNames(); names.add (savedName); return names; }()));
    EXPECT_TRUE (marker.existsAsFile());
}
