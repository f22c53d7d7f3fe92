/*
 * Feeds malformed, empty, hugely nested and unreadable preset files to the preset manager and
 * checks each is refused without touching the parameters. The fixture provides the user folder,
 * the log and the normalised values taken before each test; loading by name stays silent on
 * failure, while loading from a file logs exactly one parse failure line.
 */
#include "UnreadableFileFixture.h"

#include "presets/BoundedFileRead.h"

#include <sys/stat.h>

namespace
{
using BrokenPresetFiles = UnreadableFileFixture;

struct Broken
{
    const char* what;
    std::string bytes;
};

// ASSERT here ends only this helper, not the calling test.
void write (const juce::File& file, const std::string& bytes)
{
    // Not replaceWithData, which deletes the file when given no bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk() && out.write (bytes.data(), bytes.size()));
}

std::vector<Broken> brokenTexts()
{
    // A well-formed preset that the broken texts cut or wrap.
    const std::string valid = R"({"parameters": {"time": 0.5, "wet": 0.5}, "version": "1.9.1", "plugin": "Skarvel"})";
    const auto repeated = [] (const char* text, int times) { return juce::String::repeatedString (text, times).toStdString(); };

    // Sizes reach past ten megabytes: "0, " is three bytes, so 3500000 repeats plus two brackets
    // make 10500002 bytes.
    return {
        { "empty", "" },
        { "only white space", " \r\n\t " },
        { "truncated", valid.substr (0, valid.size() / 2) },
        { "unclosed", valid.substr (0, valid.size() - 1) },
        { "not JSON", "time=0.5" },
        { "an array", "[" + valid + "]" },
        { "a number", "0.5" },
        { "a text", "\"preset\"" },
        { "deeply nested", repeated ("[", 3000000) },
        { "nested objects", repeated ("{\"a\": ", 500000) },
        { "not UTF-8", std::string ("\xff\xfe\x00{\x01", 5) },
        { "a cut UTF-8 sequence", std::string ("{\"parameters\": {\"\xe2\x82", 19) },
        { "ten megabytes of nothing useful", "[" + repeated ("0, ", 3500000) + "0]" },
        // After a "-", the framework's reader takes any character as a digit.
        { "a minus before a quote, then deep nesting", "[-\"," + repeated ("[", 100000) },
        { "a minus before each closing bracket, each comma then a level deeper", repeated ("[-],", 100000) },
        { "a minus before a quote, then a number too long for the reader", "[-\", 99999999999999999999999]" },
        { "a minus at the end", R"({"parameters": {"time": -)" },
        { "a minus and white space at the end", "[- \t" },
    };
}
} // namespace

TEST_F (BrokenPresetFiles, LoadingByNameAnswersFalseAndChangesNothing)
{
    for (const auto& broken : brokenTexts())
    {
        SCOPED_TRACE (broken.what);
        write (userFolder().getChildFile ("Broken.json"), broken.bytes);

        // Loading by name must fail for each text, leave every parameter and the name "Kept" as
        // they were, and write no preset log line.
        EXPECT_FALSE (presets.loadPreset ("Broken"));

        EXPECT_EQ (allNormalised(), before);
        EXPECT_EQ (presets.getCurrentPresetName(), "Kept");
        EXPECT_EQ (presetLog(), juce::StringArray());
    }
}

TEST_F (BrokenPresetFiles, LoadingFromTheFileReportsAParseFailure)
{
    const auto file = home.folder().getChildFile ("Broken.json");

    for (const auto& broken : brokenTexts())
    {
        SCOPED_TRACE (broken.what);
        // Cleared per case, so the log holds only this case's line.
        log.clear();
        write (file, broken.bytes);

        EXPECT_FALSE (presets.loadPresetFromFile (file));

        EXPECT_EQ (allNormalised(), before);
        EXPECT_EQ (presets.getCurrentPresetName(), "Kept");
        EXPECT_EQ (presetLog(), juce::StringArray ("[PresetManager] Failed to parse preset file: " + file.getFullPathName()));
    }
}

TEST_F (BrokenPresetFiles, AnObjectAsLargeAsTheSizeCapStillLoads)
{
    const juce::String head = R"({"padding": ")", tail = R"(", "parameters": {"dry": 0.5}})";
    // Head and tail take 13 and 30 characters, so the padding is the size cap less 43, making the
    // file exactly as large as the cap.
    const auto padding = juce::String::repeatedString ("x", (int) largestReadableFileSize - head.length() - tail.length());
    ASSERT_TRUE (userFolder().getChildFile ("Big.json").replaceWithText (head + padding + tail));
    ASSERT_EQ (userFolder().getChildFile ("Big.json").getSize(), largestReadableFileSize);

    EXPECT_TRUE (presets.loadPreset ("Big"));
    EXPECT_EQ (normalised ("dry"), 0.5f);
    // Parameters the file leaves out return to their defaults.
    EXPECT_EQ (normalised ("wet"), parameter ("wet").getDefaultValue());
}

TEST_F (BrokenPresetFiles, AnUnreadableFileReadsAsEmpty)
{
    const auto file = userFolder().getChildFile ("Locked.json");
    ASSERT_TRUE (file.replaceWithText (R"({"parameters": {}})"));
    ASSERT_TRUE (file.setReadOnly (true));
    ::chmod (file.getFullPathName().toRawUTF8(), 0);

    // A user who still reads the file, such as one with full rights, cannot exercise this case.
    if (file.loadFileAsString().isNotEmpty())
        GTEST_SKIP() << "this user can read any file";

    // By name an unreadable file fails silently; from the file it is reported like text that does
    // not parse.
    EXPECT_FALSE (presets.loadPreset ("Locked"));
    EXPECT_TRUE (presetLog().isEmpty());
    EXPECT_FALSE (presets.loadPresetFromFile (file));
    EXPECT_EQ (presetLog(), juce::StringArray ("[PresetManager] Failed to parse preset file: " + file.getFullPathName()));
    EXPECT_EQ (allNormalised(), before);
}
