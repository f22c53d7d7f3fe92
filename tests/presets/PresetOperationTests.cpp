/*
 * Exercises the preset manager's save, load, delete, list and step operations against a temporary
 * home's Factory and User folders. Each test checks the files left on disk, the current preset
 * name and the log lines each call writes. useOnly replaces both folders with bare "{}" presets of
 * the given names. everythingUnderHome snapshots the tree so a test can show that a call added or
 * removed nothing outside the user folder.
 */
#include "support/FileSizeLimit.h"
#include "support/ProcessorInTempHome.h"

namespace
{
class PresetOperations : public ProcessorInTempHome
{
protected:
    // Starts each test with an empty log so presetLog shows only lines the test's own calls wrote.
    void SetUp() override { log.clear(); }

    void writeUserPreset (const juce::String& fileName, const juce::String& text)
    {
        ASSERT_TRUE (userFolder().getChildFile (fileName).replaceWithText (text));
    }

    // Leaves exactly the given names in the two folders.
    void useOnly (const juce::StringArray& factoryNames, const juce::StringArray& userNames)
    {
        // Deleting and recreating leaves the folders empty before the named files are written,
        // each holding just "{}".
        factoryFolder().deleteRecursively();
        userFolder().deleteRecursively();
        factoryFolder().createDirectory();
        userFolder().createDirectory();

        for (const auto& name : factoryNames)
            factoryFolder().getChildFile (name + ".json").replaceWithText ("{}");
        for (const auto& name : userNames)
            userFolder().getChildFile (name + ".json").replaceWithText ("{}");
    }

    // Every file below the temporary home, as paths relative to it.
    juce::StringArray everythingUnderHome() const
    {
        juce::StringArray paths;
        for (const auto& f : home.folder().findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            paths.add (f.getRelativePathFrom (home.folder()));
        // Sorted with letter case counting, so two snapshots compare equal only when they hold the
        // same paths.
        paths.sort (false);
        return paths;
    }
};
} // namespace

TEST_F (PresetOperations, SavingWritesTheFileNameFormAndLogsIt)
{
    ASSERT_TRUE (presets.savePreset ("Lead/Pad"));

    EXPECT_TRUE (userFolder().getChildFile ("Lead_Pad.json").existsAsFile());
    // The current name takes the file-name form, with the slash turned to an underscore.
    EXPECT_EQ (presets.getCurrentPresetName(), "Lead_Pad");
    EXPECT_EQ (presetLog(), juce::StringArray ("[PresetManager] Preset saved: Lead_Pad"));
}

TEST_F (PresetOperations, NamesDifferingOnlyInSeparatorsShareOneFile)
{
    for (const auto* name : { "A/B", "A\\B", "A:B" })
        ASSERT_TRUE (presets.savePreset (name));

    // Slash, backslash and colon all become an underscore, so the three saves replace one
    // A_B.json.
    EXPECT_EQ (userFolder().findChildFiles (juce::File::findFiles, false, "*").size(), 1);
    EXPECT_TRUE (userFolder().getChildFile ("A_B.json").existsAsFile());
    EXPECT_EQ (presets.getPresetList().indexOf ("A_B") >= 0, true);
}

TEST_F (PresetOperations, TrailingSpacesAndDotsStayInTheFileName)
{
    ASSERT_TRUE (presets.savePreset ("Space "));
    ASSERT_TRUE (presets.savePreset ("Dot."));

    EXPECT_TRUE (userFolder().getChildFile ("Space .json").existsAsFile());
    EXPECT_TRUE (userFolder().getChildFile ("Dot..json").existsAsFile());
}

TEST_F (PresetOperations, SavingTheEmptyNameDoesNothing)
{
    EXPECT_FALSE (presets.savePreset (""));
    EXPECT_EQ (userFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_TRUE (presetLog().isEmpty());
}

TEST_F (PresetOperations, FactoryNamesInAnyLetterCaseCannotBeOverwritten)
{
    const auto factoryFile = factoryFolder().getChildFile ("Dub Throw.json");
    const auto before = readBytes (factoryFile);

    for (const auto* name : { "Dub Throw", "dub throw", "DUB THROW" })
    {
        SCOPED_TRACE (name);
        log.clear();
        EXPECT_TRUE (presets.isFactoryPreset (name));
        EXPECT_FALSE (presets.savePreset (name));
        // Refused in any letter case, and the log line quotes the name as given, not the factory
        // spelling.
        EXPECT_EQ (presetLog(), juce::StringArray (juce::String ("[PresetManager] Cannot overwrite factory preset: ") + name));
    }

    EXPECT_EQ (readBytes (factoryFile), before);
    EXPECT_EQ (userFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (presets.getCurrentPresetName(), "Default");
}

TEST_F (PresetOperations, SavingTwiceReplacesTheFile)
{
    setNormalised ("wet", 0.25f);
    ASSERT_TRUE (presets.savePreset ("Twice"));
    setNormalised ("wet", 0.5f);
    ASSERT_TRUE (presets.savePreset ("Twice"));

    const auto list = presets.getPresetList();
    EXPECT_EQ (std::count (list.begin(), list.end(), juce::String ("Twice")), 1);
    // 0.5 is exact as a float, so it is written as "wet": 0.5 and the search finds the second
    // save's value.
    EXPECT_NE (readBytes (userFolder().getChildFile ("Twice.json")).find ("\"wet\": 0.5"), std::string::npos);
}

TEST_F (PresetOperations, SavingIntoAMissingUserFolderFails)
{
    userFolder().deleteRecursively();

    // The missing folder is not recreated, and the failure writes no log line.
    EXPECT_FALSE (presets.savePreset ("Lost"));
    EXPECT_FALSE (userFolder().exists());
    EXPECT_EQ (presets.getCurrentPresetName(), "Default");
    EXPECT_TRUE (presetLog().isEmpty());
}

TEST_F (PresetOperations, LoadingByNamePrefersTheFactoryFile)
{
    writeUserPreset ("Dub Throw.json", R"({"parameters": {"feedback": 0.1}})");

    ASSERT_TRUE (presets.loadPreset ("Dub Throw"));

    // The factory file's feedback wins over the user file's 0.1 under the same name.
    EXPECT_FLOAT_EQ (normalised ("feedback"), 0.82f);
    EXPECT_EQ (presets.getCurrentPresetName(), "Dub Throw");
    EXPECT_EQ (presetLog(), juce::StringArray ("[PresetManager] Preset loaded: Dub Throw"));
}

TEST_F (PresetOperations, LoadingAMissingNameLogsItsFileNameForm)
{
    presets.setCurrentPresetName ("Kept");

    EXPECT_FALSE (presets.loadPreset ("No/Such"));
    // Only one log line comes from the two calls: the empty name fails without writing any.
    EXPECT_FALSE (presets.loadPreset (""));

    EXPECT_EQ (presets.getCurrentPresetName(), "Kept");
    EXPECT_EQ (presetLog(), juce::StringArray ("[PresetManager] Preset not found: No_Such"));
}

TEST_F (PresetOperations, LoadingByNameWhatTheFileHolds)
{
    struct Case { const char* text; bool loads; };
    const Case cases[] = {
        { "{}", true },
        { "[0.5]", false },
        { "not json", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        log.clear();
        presets.setCurrentPresetName ("Before");
        setAwayFromDefaults();
        const auto before = allNormalised();
        writeUserPreset ("Take.json", c.text);

        // "{}" loads and takes the name yet changes no value, since it holds no parameters member;
        // the other three are refused by name without a log line.
        EXPECT_EQ (presets.loadPreset ("Take"), c.loads);

        EXPECT_EQ (allNormalised(), before);
        EXPECT_EQ (presets.getCurrentPresetName(), c.loads ? "Take" : "Before");
        EXPECT_EQ (presetLog(), c.loads ? juce::StringArray ("[PresetManager] Preset loaded: Take") : juce::StringArray());
    }
}

TEST_F (PresetOperations, LoadingFromAFileNamesThePresetAfterTheFile)
{
    struct Case { const char* fileName; const char* currentName; };
    // The preset name is the file name without its last extension: "My.Take.json" gives "My.Take"
    // and ".json" stays whole. A name whose bytes are no valid text leaves the current name at
    // "Default", though the values still load.
    const Case cases[] = {
        { "My.Take.json", "My.Take" },
        { ".json", ".json" },
        { "Plain", "Plain" },
        { "Elsewhere.preset", "Elsewhere" },
        // A lone surrogate's bytes: a file name, but no text.
        { "\xed\xa0\x80 Take.json", "Default" },
    };
    const auto folder = home.folder().getChildFile ("chosen");
    folder.createDirectory();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        log.clear();
        const auto file = folder.getChildFile (juce::String::fromUTF8 (c.fileName));
        ASSERT_TRUE (file.replaceWithText (R"({"parameters": {"mod": 0.5}})"));
        setNormalised ("mod", 0.0f);

        ASSERT_TRUE (presets.loadPresetFromFile (file));

        EXPECT_EQ (normalised ("mod"), 0.5f);
        EXPECT_EQ (presets.getCurrentPresetName(), c.currentName);
        EXPECT_EQ (presetLog(), juce::StringArray ("[PresetManager] Preset loaded from file: " + file.getFullPathName()));
    }
}

TEST_F (PresetOperations, LoadingFromAFileThatIsNotThereOrNotAFile)
{
    presets.setCurrentPresetName ("Kept");
    const auto missing = home.folder().getChildFile ("missing.json");
    const auto folder = userFolder().getChildFile ("Folder.json");
    folder.createDirectory();

    // juce::File() has an empty path, so its log line ends right after the colon.
    for (const auto& file : { missing, folder, juce::File() })
    {
        log.clear();
        EXPECT_FALSE (presets.loadPresetFromFile (file));
        EXPECT_EQ (presetLog(), juce::StringArray ("[PresetManager] File not found: " + file.getFullPathName()));
    }

    EXPECT_EQ (presets.getCurrentPresetName(), "Kept");
}

TEST_F (PresetOperations, LoadingFromAFileThatHoldsNoObject)
{
    const auto file = home.folder().getChildFile ("broken.json");
    // Valid JSON that is not an object counts as a parse failure.
    file.replaceWithText ("[1, 2, 3]");
    presets.setCurrentPresetName ("Kept");

    EXPECT_FALSE (presets.loadPresetFromFile (file));
    EXPECT_EQ (presets.getCurrentPresetName(), "Kept");
    EXPECT_EQ (presetLog(), juce::StringArray ("[PresetManager] Failed to parse preset file: " + file.getFullPathName()));
}

TEST_F (PresetOperations, ListMixesBothFoldersIgnoringLetterCase)
{
    useOnly ({ "Ambient 2", "Shared" }, { "ambient 10", "Ambient_X", "Shared", "shared" });
    userFolder().getChildFile ("Not a preset.txt").replaceWithText ("{}");
    userFolder().getChildFile ("Folder.json").createDirectory();
    factoryFolder().getChildFile (".hidden.json").replaceWithText ("{}");

    const auto list = presets.getPresetList();

    // Digits and the space before letters, the underscore after them; a user
    // name equal to a factory name is listed once, one differing in case twice,
    // in no defined order between the two.
    ASSERT_EQ (list.size(), 6);
    // "ambient 10" comes before "Ambient 2" because names compare character by character, '1'
    // before '2', not by number. ".hidden" from the factory folder is listed, while the .txt file
    // and the folder named Folder.json are not.
    EXPECT_EQ (juce::StringArray (list.begin(), 4), juce::StringArray ({ ".hidden", "ambient 10", "Ambient 2", "Ambient_X" }));
    EXPECT_TRUE ((list[4] == "Shared" && list[5] == "shared") || (list[4] == "shared" && list[5] == "Shared"));
}

TEST_F (PresetOperations, StepsWrapAroundTheList)
{
    useOnly ({ "Beta" }, { "Gamma", "Alpha" });

    struct Case { const char* current; const char* next; const char* previous; int index; };
    // The list sorts to Alpha, Beta, Gamma; stepping forward from Gamma wraps to Alpha and back
    // from Alpha to Gamma, and a step forward then back returns to the start, whose position the
    // last column gives.
    const Case cases[] = {
        { "Beta", "Gamma", "Alpha", 1 },
        { "Gamma", "Alpha", "Beta", 2 },
        { "Alpha", "Beta", "Gamma", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.current);
        presets.setCurrentPresetName (c.current);
        EXPECT_EQ (presets.selectNextPreset(), c.next);
        EXPECT_EQ (presets.selectPreviousPreset(), c.previous);
        EXPECT_EQ (presets.getCurrentPresetIndex(), c.index);
        EXPECT_EQ (presets.getCurrentPresetName(), c.current);
    }
}

TEST_F (PresetOperations, StepsFromANameNotInTheList)
{
    useOnly ({}, { "Alpha", "Beta", "Gamma" });

    // Never found: both start at the first name and nothing is stored.
    EXPECT_EQ (presets.selectNextPreset(), "Alpha");
    EXPECT_EQ (presets.selectPreviousPreset(), "Alpha");
    EXPECT_EQ (presets.getCurrentPresetIndex(), -1);

    // Found once, then gone: the stored position carries on, kept inside the list.
    presets.setCurrentPresetName ("Gamma");
    presets.selectNextPreset();
    ASSERT_TRUE (presets.deletePreset ("Gamma"));
    // Deleting the current preset resets the name to "Default".
    EXPECT_EQ (presets.getCurrentPresetName(), "Default");
    EXPECT_EQ (presets.selectNextPreset(), "Alpha");
    EXPECT_EQ (presets.selectPreviousPreset(), "Alpha");
    EXPECT_EQ (presets.getCurrentPresetIndex(), 2);
}

TEST_F (PresetOperations, StepsWithNoPresetsAnswerTheCurrentName)
{
    factoryFolder().deleteRecursively();
    userFolder().deleteRecursively();

    EXPECT_TRUE (presets.getPresetList().isEmpty());
    EXPECT_EQ (presets.selectNextPreset(), "Default");
    EXPECT_EQ (presets.selectPreviousPreset(), "Default");
}

TEST_F (PresetOperations, DeletingUserPresets)
{
    useOnly ({}, { "Mine", "Other" });
    presets.setCurrentPresetName ("Mine");

    EXPECT_TRUE (presets.deletePreset ("Other"));
    EXPECT_EQ (presets.getCurrentPresetName(), "Mine");

    EXPECT_TRUE (presets.deletePreset ("Mine"));
    EXPECT_EQ (presets.getCurrentPresetName(), "Default");
    EXPECT_FALSE (userFolder().getChildFile ("Mine.json").exists());

    EXPECT_FALSE (presets.deletePreset ("Mine"));
    EXPECT_FALSE (presets.deletePreset (""));
    // Deleting user presets writes no log line, whether it succeeds or not.
    EXPECT_TRUE (presetLog().isEmpty());
}

TEST_F (PresetOperations, FactoryPresetsCannotBeDeleted)
{
    EXPECT_FALSE (presets.deletePreset ("tape echo"));

    EXPECT_TRUE (factoryFolder().getChildFile ("Tape Echo.json").existsAsFile());
    EXPECT_EQ (presetLog(), juce::StringArray ("[PresetManager] Cannot delete factory preset: tape echo"));
}

TEST_F (PresetOperations, AFolderNamedLikeAPresetIsNeverTouched)
{
    for (const auto isEmpty : { true, false })
    {
        SCOPED_TRACE (isEmpty ? "empty folder" : "folder with something inside");
        const auto folder = userFolder().getChildFile ("Box.json");
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
        if (! isEmpty)
        {
            ASSERT_TRUE (folder.getChildFile ("inside").createDirectory());
        }

        // Every call refuses the folder, empty or not, and the folder and its contents survive.
        EXPECT_FALSE (presets.deletePreset ("Box"));
        EXPECT_FALSE (presets.savePreset ("Box"));
        EXPECT_FALSE (presets.loadPreset ("Box"));
        EXPECT_FALSE (presets.isFactoryPreset ("Box"));
        EXPECT_TRUE (folder.isDirectory());
        EXPECT_EQ (folder.getChildFile ("inside").isDirectory(), ! isEmpty);
        EXPECT_EQ (presets.getPresetList().indexOf ("Box"), -1);
        EXPECT_EQ (userFolder().getNumberOfChildFiles (juce::File::findFiles), 0) << "no temporary file is left";
    }
}

TEST_F (PresetOperations, SavingOntoAFullDiskKeepsTheOldFileAndAnswersFalse)
{
    setNormalised ("wet", 0.2f);
    ASSERT_TRUE (presets.savePreset ("Mine"));
    const auto file = userFolder().getChildFile ("Mine.json");
    const auto saved = readBytes (file);
    // Renaming the current preset first shows that a failed save does not take the saved name.
    presets.setCurrentPresetName ("Other");
    setNormalised ("wet", 0.9f);
    log.clear();

    {
        // Room for a part of the file only.
        const ScopedFileSizeLimit fullDisk (saved.size() / 2);
        // Overwriting an existing preset and creating a new one must both fail once the write
        // cannot finish.
        EXPECT_FALSE (presets.savePreset ("Mine"));
        EXPECT_FALSE (presets.savePreset ("New"));
    }

    // The old bytes survive, so a failed write does not cut the existing file short.
    EXPECT_EQ (readBytes (file), saved);
    EXPECT_FALSE (userFolder().getChildFile ("New.json").exists());
    EXPECT_EQ (userFolder().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file is left";
    EXPECT_EQ (presets.getCurrentPresetName(), "Other");
    EXPECT_TRUE (presetLog().isEmpty());
}

TEST_F (PresetOperations, NamesWindowsRefusesNameNoPreset)
{
    for (const auto* name : { "a*b", "what?", "say \"hi\"", "<tag>", "pipe|line", "tab\there", "line\nbreak" })
    {
        SCOPED_TRACE (name);
        log.clear();
        // Even a file already there under that name stays out of reach.
        ASSERT_TRUE (userFolder().getChildFile (juce::String (name) + ".json").replaceWithText ("{}"));

        // Each call refuses the name, and the log quotes it unchanged, unlike "No/Such", which a
        // load logs in its underscore form.
        EXPECT_FALSE (presets.savePreset (name));
        EXPECT_FALSE (presets.isFactoryPreset (name));
        EXPECT_FALSE (presets.deletePreset (name));
        EXPECT_FALSE (presets.loadPreset (name));
        EXPECT_EQ (presetLog(), juce::StringArray ("[PresetManager] Preset not found: " + juce::String (name)));
        EXPECT_EQ (readBytes (userFolder().getChildFile (juce::String (name) + ".json")), "{}");
    }
}

TEST_F (PresetOperations, HostileNamesStayInsideThePresetFolders)
{
    // The home folder is also the working folder, where a path that slipped out
    // as a relative one would land.
    const auto previousDirectory = juce::File::getCurrentWorkingDirectory();
    home.folder().setAsCurrentWorkingDirectory();
    // (getChildFile would read the "~" as a home folder, so the path is joined by hand.)
    const juce::File outside[] = { home.folder().getChildFile ("keep.json"), juce::File (home.folder().getFullPathName() + "/~.json") };
    for (const auto& file : outside)
        file.replaceWithText ("{}");
    // Taken after the outside files are written, so they count as already there.
    const auto before = everythingUnderHome();

    const juce::String names[] = {
        "../../keep", "/etc/passwd", "..", ".", "~", "~root/x", "~/keep", "../keep", "..\\..\\keep", "C:\\keep",
        juce::String::repeatedString ("x", 300), juce::String::repeatedString ("../", 100) + "keep",
    };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name.toStdString());
        // Some names may save and some may not; either way, load and delete must then give the
        // same answer as the save did.
        const auto saved = presets.savePreset (name);

        for (const auto& path : everythingUnderHome())
        {
            if (! before.contains (path))
            {
                EXPECT_TRUE (path.startsWith ("Library/Skarvel/Presets/User/")) << path;
            }
        }

        EXPECT_EQ (presets.loadPreset (name), saved);
        EXPECT_EQ (presets.deletePreset (name), saved);
        EXPECT_EQ (everythingUnderHome(), before);
    }

    for (const auto& file : outside)
        EXPECT_EQ (readBytes (file), "{}");
    // Restores the working folder; every check above is an EXPECT, so a failure does not skip this
    // line.
    previousDirectory.setAsCurrentWorkingDirectory();
}
