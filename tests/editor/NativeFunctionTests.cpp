/*
 * Calls the editor's native functions on a page the fixture's tests share and checks their answers
 * as JSON text, together with what they leave on disk, in the log, in the parameters and in the
 * processor's language setting. NativeFunctions reaches the processor's preset manager and its
 * folders; call passes its arguments as script source and turns the answer, or its absence, into
 * text. The tests cover missing or unusable names, how arguments turn into text, hostile names,
 * list and step answers, the version, language codes, an empty preset folder and preset files with
 * crafted content.
 */
#include "EditorHarness.h"
#include "support/CapturedLog.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
juce::String json (const std::optional<juce::var>& value)
{
    // Writes the answer on one line, so a boolean reads true and a string keeps its quotes; a call
    // with no answer reads "<no answer>", which matches no expected value.
    return value.has_value() ? juce::JSON::toString (*value, true) : juce::String ("<no answer>");
}

juce::Array<juce::File> jsonFilesUnder (const juce::File& folder)
{
    // Searches subfolders too and skips hidden files, so a count covers every visible preset file.
    return folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, true, "*.json");
}
} // namespace

class NativeFunctions : public SharedPage
{
protected:
    static HalvernPresetManager& presets() { return processor().presetManager; }
    static juce::File userFolder() { return presets().getUserPresetsDirectory(); }
    static juce::File factoryFolder() { return presets().getFactoryPresetsDirectory(); }

    // jsArguments is script source, not a value: "''" passes an empty string, "null" passes null
    // and "" passes nothing.
    static juce::String call (const juce::String& name, const juce::String& jsArguments = {})
    {
        return json (page().callNative (name, jsArguments));
    }
};

TEST_F (NativeFunctions, NameFunctionsAnswerFalseWithoutAUsableNameAndTouchNothing)
{
    CapturedLog log;
    // Counted first, so the test can show that no call wrote a user preset.
    const auto userFilesBefore = jsonFilesUnder (userFolder()).size();

    struct Case { const char* function; const char* arguments; };
    // Every name function refuses a missing, empty or null name with false; isFactoryPreset also
    // refuses a missing one.
    for (const auto& c : { Case { "savePreset", "" }, Case { "savePreset", "''" }, Case { "savePreset", "null" },
                           Case { "loadPreset", "" }, Case { "loadPreset", "''" }, Case { "loadPreset", "null" },
                           Case { "deletePreset", "" }, Case { "deletePreset", "''" }, Case { "deletePreset", "null" },
                           Case { "isFactoryPreset", "" } })
        EXPECT_EQ (call (c.function, c.arguments), "false") << c.function << "(" << c.arguments << ")";

    // The empty name is not refused here but handed to the library.
    EXPECT_EQ (call ("isFactoryPreset", "''"), presets().isFactoryPreset ({}) ? "true" : "false");

    // Nothing written, no line logged by the preset manager, and the current preset still
    // "Default".
    EXPECT_EQ (jsonFilesUnder (userFolder()).size(), userFilesBefore);
    EXPECT_EQ (log.linesStartingWith ("[PresetManager] ").size(), 0) << log.lines().joinIntoString ("\n");
    EXPECT_EQ (presets().getCurrentPresetName(), "Default");
}

TEST_F (NativeFunctions, ArgumentsBecomeTextAsTheFrameworkConvertsThemAndExtrasAreIgnored)
{
    // A number becomes the name "12"; below, true becomes "1" and a second argument is dropped.
    EXPECT_EQ (call ("savePreset", "12"), "true");
    EXPECT_TRUE (userFolder().getChildFile ("12.json").existsAsFile());

    EXPECT_EQ (call ("savePreset", "true, 'ignored'"), "true");
    EXPECT_TRUE (userFolder().getChildFile ("1.json").existsAsFile());
    EXPECT_FALSE (userFolder().getChildFile ("ignored.json").exists());

    EXPECT_EQ (call ("loadPreset", "12, 'ignored'"), "true");
    EXPECT_EQ (call ("getCurrentPreset"), "\"12\"");

    // deletePreset(true) removes "1.json"; deleting it again as 1 answers false, the file being
    // gone.
    EXPECT_EQ (call ("deletePreset", "true"), "true");
    EXPECT_FALSE (userFolder().getChildFile ("1.json").exists());
    EXPECT_EQ (call ("deletePreset", "1"), "false");

    // Any factory preset will do: it counts as factory even with an extra argument and cannot be
    // deleted.
    const auto factoryName = jsonFilesUnder (factoryFolder()).getFirst().getFileNameWithoutExtension();
    ASSERT_TRUE (factoryName.isNotEmpty());
    const auto quoted = juce::JSON::toString (factoryName);
    EXPECT_EQ (call ("isFactoryPreset", quoted + ", 'extra'"), "true");
    EXPECT_EQ (call ("isFactoryPreset", "'12'"), "false");
    EXPECT_EQ (call ("deletePreset", quoted), "false");
    EXPECT_TRUE (factoryFolder().getChildFile (factoryName + ".json").existsAsFile());
}

TEST_F (NativeFunctions, HostileNamesAnswerABooleanAndWriteNothingOutsideThePresetFolders)
{
    // Counts files in the home folder outside the presets tree, so a file written anywhere else
    // shows as a change.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto presetsRoot = presets().getPresetsDirectory();
    const auto filesBefore = home.findChildFiles (juce::File::findFiles, true).size()
                           - presetsRoot.findChildFiles (juce::File::findFiles, true).size();

    // Path separators, markup, lone dots, blanks, a name of 1 << 20 = 1048576 characters, and
    // values that are not strings.
    for (const auto* name : { "'../../escaped'", "'..\\\\..\\\\escaped'", "'/tmp/escaped'", "'<b>bold</b>'",
                              "'<img src=x onerror=alert(1)>'", "'a:b'", "'.'", "'..'", "'   '",
                              "'x'.repeat(1 << 20)", "[1, 2]", "{ name: 'object' }", "1.5", "-0", "false" })
    {
        SCOPED_TRACE (name);
        for (const auto* function : { "savePreset", "loadPreset", "isFactoryPreset", "deletePreset" })
        {
            const auto answer = call (function, name);
            // The answer only has to be a boolean; what was done is checked on disk afterwards.
            EXPECT_TRUE (answer == "true" || answer == "false") << function << " answered " << answer;
        }
    }

    EXPECT_FALSE (juce::File ("/tmp/escaped.json").exists());
    const auto filesAfter = home.findChildFiles (juce::File::findFiles, true).size()
                          - presetsRoot.findChildFiles (juce::File::findFiles, true).size();
    EXPECT_EQ (filesAfter, filesBefore);

    // Each preset file left must sit directly in the user or factory folder, not in a subfolder a
    // name could reach.
    for (const auto& file : jsonFilesUnder (presetsRoot))
        EXPECT_TRUE (file.getParentDirectory() == userFolder() || file.getParentDirectory() == factoryFolder())
            << file.getFullPathName();

    // The page is still served after all of that.
    EXPECT_EQ (call ("getPluginVersion"), "\"1.9.1\"");
}

TEST_F (NativeFunctions, ListAndStepAnswersComeFromTheLibraryAndLoadNothing)
{
    juce::Array<juce::var> expectedList;
    for (const auto& name : presets().getPresetList())
        expectedList.add (name);

    // The list is the library's own, and an argument does not change it.
    EXPECT_EQ (call ("getPresetList", "'ignored'"), juce::JSON::toString (juce::var (expectedList), true));

    const auto valuesBefore = processor().apvts.copyState().createXml()->toString();
    const auto currentBefore = presets().getCurrentPresetName();

    // Whatever the argument, a step answers a name from the list but loads nothing and leaves the
    // current preset as it was.
    for (const auto* step : { "selectNextPreset", "selectPreviousPreset" })
    {
        const auto text = call (step, "5");
        const auto answer = juce::JSON::fromString (text);
        EXPECT_TRUE (answer.isString()) << step << " answered " << text;
        EXPECT_TRUE (presets().getPresetList().contains (answer.toString())) << step << " " << answer.toString();
    }

    EXPECT_EQ (processor().apvts.copyState().createXml()->toString(), valuesBefore);
    EXPECT_EQ (presets().getCurrentPresetName(), currentBefore);
}

TEST_F (NativeFunctions, VersionIsFixedWhateverIsPassed)
{
    for (const auto* arguments : { "", "'2.0'", "null, 1, true", "{}" })
        EXPECT_EQ (call ("getPluginVersion", arguments), "\"1.9.1\"") << arguments;
}

TEST_F (NativeFunctions, LanguageCodesMatchExactlyAndAMissingCodeChangesNothing)
{
    struct Case { const char* arguments; const char* answer; int stored; };

    // Codes match only exactly: "FR", "zh", a trailing blank, an empty, null or unknown code all
    // give "en" and store 0, and with two codes the first counts; the last case passes nothing and
    // keeps the 2 stored by the case before.
    for (const auto& c : { Case { "'zh-Hans'", "zh-Hans", 2 }, Case { "'fr', 'zh-Hans'", "fr", 1 },
                           Case { "'FR'", "en", 0 }, Case { "'fr'", "fr", 1 }, Case { "'zh'", "en", 0 },
                           Case { "'ZH-HANS'", "en", 0 }, Case { "'zh-Hans '", "en", 0 },
                           Case { "'fr'", "fr", 1 }, Case { "''", "en", 0 }, Case { "'fr'", "fr", 1 },
                           Case { "null", "en", 0 }, Case { "'de'", "en", 0 }, Case { "'zh-Hans'", "zh-Hans", 2 },
                           Case { "", "zh-Hans", 2 } })
    {
        SCOPED_TRACE (c.arguments);
        EXPECT_EQ (call ("setUiLanguage", c.arguments), juce::JSON::toString (c.answer));
        EXPECT_EQ (processor().uiLanguage.load(), c.stored);
        EXPECT_EQ (call ("getUiLanguage"), juce::JSON::toString (c.answer));
    }

    // An out-of-range stored value reads as "en", and setting without a code leaves 7 in place;
    // the reset puts the shared processor back to English for the tests after it.
    processor().uiLanguage = 7;
    EXPECT_EQ (call ("getUiLanguage"), "\"en\"");
    EXPECT_EQ (call ("setUiLanguage"), "\"en\"");
    EXPECT_EQ (processor().uiLanguage.load(), 7);
    processor().uiLanguage = 0;
}

TEST (NativeFunctionsWithoutPresets, PresetListIsAnEmptyArray)
{
    // Under an empty temporary home, every preset file found is deleted before the editor opens,
    // so the list must be an empty array.
    ScopedTempHome emptyHome;
    HalvernSkarvelAudioProcessor processor;

    for (const auto& file : jsonFilesUnder (processor.presetManager.getPresetsDirectory()))
        file.deleteFile();

    OpenEditor view (processor);
    ASSERT_TRUE (view.waitForPage());
    EXPECT_EQ (json (view.callNative ("getPresetList")), "[]");
}

// Preset files users share, crafted so that the framework's JSON reader would
// follow them off the stack or past the end of their text: reached by the
// page's arrow (the step, then the load of the name reached) and loaded by
// name, each answers false and changes nothing.
TEST_F (NativeFunctions, CraftedPresetFilesReachedByTheArrowOrLoadedByNameChangeNothing)
{
    const auto repeated = [] (const char* text, int times) { return juce::String::repeatedString (text, times); };
    struct Crafted { const char* name; juce::String text; };
    const Crafted crafted[] = {
        { "zz minus before a quote", "[-\"," + repeated ("[", 100000) },
        { "zz minus before brackets", repeated ("[-],", 100000) },
        { "zz minus at the end", R"({"parameters": {"time": -)" },
    };

    for (const auto& c : crafted)
    {
        SCOPED_TRACE (c.name);
        const auto file = userFolder().getChildFile (juce::String (c.name) + ".json");
        ASSERT_TRUE (file.replaceWithText (c.text));

        const auto list = presets().getPresetList();
        const auto position = list.indexOf (c.name);
        ASSERT_GE (position, 0);
        // Makes the preset just before the crafted one current, so one arrow step lands on it;
        // adding list.size() keeps the index from going negative, e.g. position 0 in a list of 5
        // gives (0 + 5 - 1) % 5 = 4, the last.
        presets().setCurrentPresetName (list[(position + list.size() - 1) % list.size()]);
        const auto valuesBefore = processor().apvts.copyState().createXml()->toString();
        const auto currentBefore = presets().getCurrentPresetName();
        const auto quoted = juce::JSON::toString (c.name);

        // The step answers the crafted name, and each of two loads must fail and leave the
        // parameters and current name as they were.
        EXPECT_EQ (call ("selectNextPreset"), quoted);
        EXPECT_EQ (call ("loadPreset", quoted), "false");
        EXPECT_EQ (call ("loadPreset", quoted), "false");

        EXPECT_EQ (processor().apvts.copyState().createXml()->toString(), valuesBefore);
        EXPECT_EQ (presets().getCurrentPresetName(), currentBefore);
        EXPECT_TRUE (file.deleteFile());
    }
}
