/*
 * Checks how constructing a processor writes the factory presets under the temporary home. The
 * first construction writes one file per table row plus a version marker; later constructions
 * rewrite the set only when the marker is not a regular file whose trimmed text is "1.9.1", and
 * any rewrite logs one initialized line. Tests also cover exact file bytes, loaded plain values, a
 * failed write that leaves the old set, stray files, and a folder chain that cannot be created.
 */
#include "support/CapturedLog.h"
#include "support/FileSizeLimit.h"
#include "support/JucePrinters.h"
#include "support/TempHome.h"

#include "plugin/PluginProcessor.h"
#include "presets/BoundedFileRead.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace
{
// The count is part of the exact log text every rewrite must produce.
const juce::String initializedLine = "[PresetManager] Factory presets initialized: 24";

class FactoryPresets : public testing::Test
{
protected:
    ScopedTempHome home;
    CapturedLog log;

    juce::File factoryFolder() const { return home.folder().getChildFile ("Library/Skarvel/Presets/Factory"); }
    juce::File marker() const        { return factoryFolder().getChildFile (".factory-version"); }

    juce::StringArray presetLog() const { return log.linesStartingWith ("[PresetManager] "); }

    // Reads raw bytes, so trailing white space or newlines count in comparisons.
    static std::string readBytes (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return { static_cast<const char*> (bytes.getData()), bytes.getSize() };
    }

    juce::var presetObject (const char* name) const
    {
        return juce::JSON::parse (factoryFolder().getChildFile (juce::String (name) + ".json").loadFileAsString());
    }

    // Constructs one processor, as a host creating an instance would.
    void construct()
    {
        // Only the disk and log side effects of construction remain after the processor is
        // destroyed.
        HalvernSkarvelAudioProcessor processor;
    }
};
} // namespace

TEST_F (FactoryPresets, FirstConstructionWritesTheWholeSetAndTheMarker)
{
    ASSERT_FALSE (home.folder().getChildFile ("Library").exists());

    construct();

    // The marker plus one ".json" per table row and nothing else, directories included.
    juce::StringArray expected { ".factory-version" };
    for (const auto& row : factoryPresetTable)
        expected.add (juce::String (row.name) + ".json");

    juce::StringArray written;
    for (const auto& file : factoryFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        written.add (file.getFileName());

    // Sorted the same way on both sides, so only the set of names is compared.
    expected.sort (false);
    written.sort (false);
    EXPECT_EQ (written, expected);
    // Exactly the version text, with no newline.
    EXPECT_EQ (readBytes (marker()), "1.9.1");
    EXPECT_TRUE (home.folder().getChildFile ("Library/Skarvel/Presets/User").isDirectory());
    EXPECT_EQ (presetLog(), juce::StringArray (initializedLine));
}

TEST_F (FactoryPresets, CleanRepeatIsOneExactLine)
{
    construct();

    // Parameter keys are in alphabetical order and values are floats widened to double with 15
    // decimals, so 0.55 appears as 0.550000011920929.
    EXPECT_EQ (readBytes (factoryFolder().getChildFile ("Clean Repeat.json")),
               R"({"parameters": {"division": 0.090909093618393, "dry": 1.0, "feedback": 0.550000011920929, )"
               R"("mod": 0.0, "spread": 0.0, "sync": 0.0, "time": 0.249624818563461, "wet": 0.300000011920929}, )"
               R"("version": "1.9.1", "plugin": "Skarvel", "factory": true})");
}

TEST_F (FactoryPresets, SyncedRowsCarryTheirDivision)
{
    construct();

    // Values are in the normalised form the file stores, built from floats as the writer does.
    struct Case { const char* name; const char* id; double value; };
    const Case cases[] = {
        { "Dotted Eighth", "sync", 1.0 },
        { "Dotted Eighth", "division", (double) (4.0f / 11.0f) },
        { "Quarter Note Echo", "sync", 1.0 },
        { "Quarter Note Echo", "division", 0.0 },
        { "Endless Repeats", "division", 0.0 },
        { "Quintuplet Scatter", "division", (double) (10.0f / 11.0f) },
        { "Haas Widener", "time", (double) (7.0f / 1999.0f) },
        { "Cathedral Wash", "time", (double) (1899.0f / 1999.0f) },
        { "Resonant Comb", "mod", (double) 0.03f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " " + c.id);
        // Written with 15 decimals, so compare at that precision.
        EXPECT_NEAR ((double) presetObject (c.name)["parameters"][c.id], c.value, 1.0e-15);
    }

    // Also checks the exact decimal text written.
    EXPECT_NE (readBytes (factoryFolder().getChildFile ("Dotted Eighth.json")).find ("\"division\": 0.363636374473572"), std::string::npos);
    EXPECT_NE (readBytes (factoryFolder().getChildFile ("Haas Widener.json")).find ("\"time\": 0.003501750761643"), std::string::npos);
}

TEST_F (FactoryPresets, EveryRowLoadsBackToItsPlainValues)
{
    HalvernSkarvelAudioProcessor processor;
    auto& tree = processor.apvts;
    const auto choices = divisionChoices();

    for (const auto& row : factoryPresetTable)
    {
        SCOPED_TRACE (row.name);
        ASSERT_TRUE (processor.presetManager.loadPreset (row.name));

        EXPECT_NEAR (tree.getRawParameterValue ("time")->load(), row.timeMs, 0.01f);
        // Rows with a division load as synced; others load with sync off and division index 1.
        EXPECT_EQ (tree.getRawParameterValue ("sync")->load(), row.division != nullptr ? 1.0f : 0.0f);
        EXPECT_EQ ((int) tree.getRawParameterValue ("division")->load(), row.division != nullptr ? choices.indexOf (row.division) : 1);
        EXPECT_NEAR (tree.getRawParameterValue ("feedback")->load(), row.feedback, 0.01f);
        EXPECT_NEAR (tree.getRawParameterValue ("spread")->load(), row.spread, 0.01f);
        EXPECT_NEAR (tree.getRawParameterValue ("mod")->load(), row.mod, 0.01f);
        EXPECT_NEAR (tree.getRawParameterValue ("wet")->load(), row.wet, 0.01f);
        EXPECT_NEAR (tree.getRawParameterValue ("dry")->load(), row.dry, 0.01f);
    }
}

TEST_F (FactoryPresets, ACurrentMarkerLeavesTheFolderAlone)
{
    // Surrounding spaces, tabs and line endings around the version still count as current.
    for (const auto* text : { "1.9.1", "1.9.1\n", "1.9.1\r\n", "  1.9.1  ", "\t1.9.1 \n" })
    {
        SCOPED_TRACE (juce::String (text).quoted().toStdString());
        construct();
        factoryFolder().getChildFile ("Tape Echo.json").replaceWithText ("user change");
        marker().replaceWithText (text);
        const auto markerBytes = readBytes (marker());
        log.clear();

        construct();

        // A current marker means the edited preset stays and the marker bytes, white space
        // included, are kept.
        EXPECT_EQ (readBytes (factoryFolder().getChildFile ("Tape Echo.json")), "user change");
        EXPECT_EQ (readBytes (marker()), markerBytes);
        EXPECT_TRUE (presetLog().isEmpty());
    }
}

TEST_F (FactoryPresets, AnyOtherMarkerRewritesTheSet)
{
    for (const auto* text : { "1.9.0", "1.9.10", "1.9.1.0", "1.9.1 beta", "", "v1.9.1" })
    {
        SCOPED_TRACE (juce::String (text).quoted().toStdString());
        construct();
        factoryFolder().getChildFile ("Tape Echo.json").replaceWithText ("user change");
        factoryFolder().getChildFile ("Runaway.json").deleteFile();
        marker().replaceWithText (text);
        log.clear();

        construct();

        EXPECT_TRUE (presetObject ("Tape Echo")["factory"]);
        // A rewrite restores deleted presets as well as changed ones, and writes the marker back
        // without white space.
        EXPECT_TRUE (factoryFolder().getChildFile ("Runaway.json").existsAsFile());
        EXPECT_EQ (readBytes (marker()), "1.9.1");
        EXPECT_EQ (presetLog(), juce::StringArray (initializedLine));
    }
}

TEST_F (FactoryPresets, AMissingMarkerOrAFolderInItsPlaceRewritesEveryTime)
{
    construct();
    marker().deleteFile();
    log.clear();
    construct();
    EXPECT_EQ (presetLog(), juce::StringArray (initializedLine));

    // A folder in the marker's place, empty or not, stays where it is.
    for (const auto isEmpty : { true, false })
    {
        SCOPED_TRACE (isEmpty ? "empty folder" : "folder with something inside");
        marker().deleteRecursively();
        ASSERT_TRUE (marker().createDirectory());
        if (! isEmpty)
        {
            ASSERT_TRUE (marker().getChildFile ("something").create());
        }
        log.clear();

        construct();
        construct();

        // A folder blocks the marker write, so each of the two constructions rewrites and logs
        // again.
        EXPECT_EQ (presetLog(), juce::StringArray (initializedLine, initializedLine));
        EXPECT_TRUE (marker().isDirectory());
        EXPECT_EQ (marker().getChildFile ("something").existsAsFile(), ! isEmpty);
    }
}

TEST_F (FactoryPresets, AMarkerThatIsNoRegularFileIsNotCurrent)
{
    construct();

    // Each plant puts something at the marker's path that is not a regular file of readable size.
    struct Plant { const char* what; std::function<bool (const juce::File&)> plantAt; };
    const Plant plants[] = {
        { "a FIFO", [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0644) == 0; } },
        { "a link to /dev/zero", [] (const juce::File& f) { return ::symlink ("/dev/zero", f.getFullPathName().toRawUTF8()) == 0; } },
        { "a file over the size cap that begins with the version",
          [] (const juce::File& f) { return f.replaceWithText ("1.9.1" + juce::String::repeatedString (" ", (int) largestReadableFileSize)); } },
    };

    for (const auto& plant : plants)
    {
        SCOPED_TRACE (plant.what);
        ASSERT_TRUE (marker().deleteFile());
        ASSERT_TRUE (plant.plantAt (marker()));
        factoryFolder().getChildFile ("Tape Echo.json").replaceWithText ("user change");
        log.clear();

        // The test only completes if construction does not block on the FIFO or read endlessly
        // from /dev/zero.
        construct();

        EXPECT_EQ (presetLog(), juce::StringArray (initializedLine));
        EXPECT_TRUE (presetObject ("Tape Echo")["factory"]);
        // The planted item is replaced by a regular marker file.
        EXPECT_EQ (readBytes (marker()), "1.9.1");
    }

    // Replacing the link must leave its target in place.
    EXPECT_TRUE (juce::File ("/dev/zero").exists());
}

TEST_F (FactoryPresets, AFullDiskKeepsTheOldSetAndLeavesTheMarkerForTheNextConstruction)
{
    construct();
    const auto tapeEcho = factoryFolder().getChildFile ("Tape Echo.json");
    tapeEcho.replaceWithText ("user change");
    factoryFolder().getChildFile ("Runaway.json").deleteFile();
    marker().replaceWithText ("1.9.0");
    const auto before = factoryFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*");

    {
        // Under a zero size limit, named as a full disk, the rewrite cannot complete.
        const ScopedFileSizeLimit fullDisk (0);
        construct();
    }

    EXPECT_EQ (readBytes (tapeEcho), "user change");
    EXPECT_EQ (readBytes (marker()), "1.9.0");
    // A failed rewrite must leave no extra file behind, so the count of entries is unchanged.
    EXPECT_EQ (factoryFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), before.size())
        << "no temporary file is left";

    log.clear();
    // The stale marker survived, so the next construction retries and succeeds.
    construct();

    EXPECT_TRUE (presetObject ("Tape Echo")["factory"]);
    EXPECT_TRUE (factoryFolder().getChildFile ("Runaway.json").existsAsFile());
    EXPECT_EQ (readBytes (marker()), "1.9.1");
    EXPECT_EQ (presetLog(), juce::StringArray (initializedLine));
}

TEST_F (FactoryPresets, OtherFilesInTheFoldersAreNeverTouched)
{
    construct();
    const auto stray = factoryFolder().getChildFile ("Old Preset.json");
    const auto user = home.folder().getChildFile ("Library/Skarvel/Presets/User/Mine.json");
    stray.replaceWithText ("old");
    user.replaceWithText ("mine");
    // Removing the marker forces a rewrite, which must still leave unrelated files alone.
    marker().deleteFile();

    construct();

    EXPECT_EQ (readBytes (stray), "old");
    EXPECT_EQ (readBytes (user), "mine");
}

TEST_F (FactoryPresets, ASecondConstructionWritesNothing)
{
    construct();
    const auto modified = factoryFolder().getChildFile ("Clean Repeat.json").getLastModificationTime();
    log.clear();

    // The pause lets a rewrite show as a later modification time.
    juce::Thread::sleep (20);
    construct();

    EXPECT_EQ (factoryFolder().getChildFile ("Clean Repeat.json").getLastModificationTime(), modified);
    EXPECT_TRUE (presetLog().isEmpty());
}

TEST_F (FactoryPresets, AFolderThatCannotBeCreatedDoesNotStopConstruction)
{
    // A file where the "Library" folder should be blocks the whole chain.
    home.folder().getChildFile ("Library").replaceWithText ("not a folder");

    // Construction must complete even though no preset folder exists.
    HalvernSkarvelAudioProcessor processor;

    EXPECT_EQ (processor.presetManager.getCurrentPresetName(), "Default");
    EXPECT_TRUE (processor.presetManager.getPresetList().isEmpty());
    EXPECT_FALSE (processor.presetManager.savePreset ("Anything"));
    // The initialized line is still logged though the folders could not be created.
    EXPECT_EQ (presetLog(), juce::StringArray (initializedLine));
}
