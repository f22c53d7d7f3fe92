/*
 * Puts things at a user preset's path that are not plain readable files (a FIFO, a link to
 * /dev/zero, a file one byte over the read cap, a folder). It checks that listing, loading by name
 * and loading from a chosen file all pass them by, while the fixture's parameter values and the
 * preset name "Kept" stay as they were. A link to a real preset file still counts as a preset, and
 * only file names that load, save and delete can address appear in the list.
 */
#include "UnreadableFileFixture.h"

#include "presets/BoundedFileRead.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace
{
using PlantedFiles = UnreadableFileFixture;

// A valid preset object padded to exactly the given size in bytes.
std::string presetOfSize (juce::int64 size)
{
    // Head and tail are 13 and 30 bytes, so a size of 100 gives 57 padding characters; the size
    // must be at least 43.
    const std::string head = R"({"padding": ")", tail = R"(", "parameters": {"dry": 0.5}})";
    return head + std::string ((size_t) size - head.size() - tail.size(), 'x') + tail;
}

// An ASSERT failing here returns from this helper only, so the calling test carries on.
void writeBytes (const juce::File& file, const std::string& bytes)
{
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk() && out.write (bytes.data(), bytes.size()));
}

// what labels the trace, plantAt creates the thing at the given path, and isFolder picks which log
// lines the loads are expected to write.
struct Plant
{
    const char* what;
    std::function<void (const juce::File&)> plantAt;
    bool isFolder;
};

std::vector<Plant> nonRegularPlants()
{
    return {
        { "a FIFO", [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0644), 0); }, false },
        { "a link to /dev/zero", [] (const juce::File& f) { ASSERT_EQ (::symlink ("/dev/zero", f.getFullPathName().toRawUTF8()), 0); }, false },
        { "a file one byte over the size cap", [] (const juce::File& f) { writeBytes (f, presetOfSize (largestReadableFileSize + 1)); }, false },
        { "an empty folder", [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory()); }, true },
    };
}
} // namespace

TEST_F (PlantedFiles, AreNeitherListedNorLoaded)
{
    for (const auto& plant : nonRegularPlants())
    {
        SCOPED_TRACE (plant.what);
        const auto file = userFolder().getChildFile ("Planted.json");
        plant.plantAt (file);
        log.clear();

        EXPECT_EQ (presets.getPresetList().indexOf ("Planted"), -1);

        EXPECT_FALSE (presets.loadPreset ("Planted"));
        // By name, only the folder is reported as not found; the other plants are passed by
        // without a line.
        EXPECT_EQ (presetLog(), plant.isFolder ? juce::StringArray ("[PresetManager] Preset not found: Planted") : juce::StringArray());

        log.clear();
        EXPECT_FALSE (presets.loadPresetFromFile (file));
        EXPECT_EQ (presetLog(), juce::StringArray ((plant.isFolder ? "[PresetManager] File not found: " : "[PresetManager] Failed to parse preset file: ")
                                                   + file.getFullPathName()));

        EXPECT_EQ (allNormalised(), before);
        EXPECT_EQ (presets.getCurrentPresetName(), "Kept");
        // unlink removes a link or FIFO itself, not the link's target.
        ASSERT_TRUE (file.isDirectory() ? file.deleteRecursively() : ::unlink (file.getFullPathName().toRawUTF8()) == 0);
    }

    log.clear();
    // The device given directly, not through a link, must also be refused as unparsable with
    // values unchanged.
    EXPECT_FALSE (presets.loadPresetFromFile (juce::File ("/dev/zero")));
    EXPECT_EQ (presetLog(), juce::StringArray ("[PresetManager] Failed to parse preset file: /dev/zero"));
    EXPECT_EQ (allNormalised(), before);
}

TEST_F (PlantedFiles, ALinkToAPresetFileIsAnOrdinaryPreset)
{
    const auto target = home.folder().getChildFile ("elsewhere.json");
    writeBytes (target, R"({"parameters": {"dry": 0.25}})");
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), userFolder().getChildFile ("Linked.json").getFullPathName().toRawUTF8()), 0);

    EXPECT_TRUE (presets.getPresetList().contains ("Linked"));
    EXPECT_TRUE (presets.loadPreset ("Linked"));
    EXPECT_EQ (normalised ("dry"), 0.25f);
}

TEST_F (PlantedFiles, OnlyFilesThatLoadDeleteAndSaveAddressAreListed)
{
    // Upper-case extensions, characters the manager rewrites or refuses, an empty name and a
    // missing extension make names no operation can reach.
    const char* unreachable[] = { "Caps.JSON", "Upper.Json", "a:b.json", "back\\slash.json", "star*.json", "quote\".json", ".json", "NoExtension" };
    for (const auto* fileName : unreachable)
        writeBytes (userFolder().getChildFile (fileName), "{}");
    writeBytes (userFolder().getChildFile ("Caps.json"), "{}");
    writeBytes (userFolder().getChildFile ("a_b.json"), "{}");

    const auto list = presets.getPresetList();

    // The two reachable names join 24 other entries; none of the eight planted above is added.
    EXPECT_EQ (list.size(), 24 + 2) << list.joinIntoString (", ");
    EXPECT_TRUE (list.contains ("Caps") && list.contains ("a_b")) << list.joinIntoString (", ");

    for (const auto& name : list)
    {
        SCOPED_TRACE (name.toStdString());
        EXPECT_TRUE (presets.loadPreset (name));
    }

    // Saving over "Caps" must leave the list as it was, with "Caps.JSON" beside it adding no
    // second entry.
    ASSERT_TRUE (presets.savePreset ("Caps"));
    EXPECT_EQ (presets.getPresetList(), list);
    EXPECT_TRUE (presets.deletePreset ("Caps"));
    EXPECT_EQ (presets.getPresetList().indexOf ("Caps"), -1);
}
