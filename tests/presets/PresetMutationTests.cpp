/*
 * Damages copies of two factory files and one user file saved from non-default values, then loads
 * each damaged copy. Every load is counted as applied or refused, and the test requires some of
 * each.
 */
#include "support/Mutations.h"
#include "support/ProcessorInTempHome.h"

using DamagedPresetFiles = ProcessorInTempHome;

// Thousands of damaged copies of real preset files, loaded by name and from a
// chosen file: either nothing changes and the answer is false, or the preset
// applies with every value inside its range; the bypass switch never moves.
TEST_F (DamagedPresetFiles, NeverBreakTheLibrary)
{
    setAwayFromDefaults();
    ASSERT_TRUE (presets.savePreset ("Mine"));

    const std::string originals[] = {
        readBytes (factoryFolder().getChildFile ("Clean Repeat.json")),
        readBytes (factoryFolder().getChildFile ("Dotted Eighth.json")),
        readBytes (userFolder().getChildFile ("Mine.json")),
    };
    // Characters handed to the mutator: JSON punctuation, digits, number and literal letters,
    // space, backslash, apostrophe and a few non-ASCII bytes.
    const std::string meaningful = "{}[]\",:0123456789.eE+-tfnul \\'\xc3\xa9\xe2";
    const auto chosen = home.folder().getChildFile ("chosen.json");

    Mutator mutator (0x5eed);
    int applied = 0, refused = 0;
    constexpr int runs = 4000;

    for (int run = 0; run < runs; ++run)
    {
        // Because 2 and 3 share no factor, every six runs use each original once by name and once
        // from the chosen file.
        const auto& original = originals[run % 3];
        const auto damaged = mutator.mutate (original, meaningful);
        const auto byName = run % 2 == 0;
        const auto file = byName ? userFolder().getChildFile ("Damaged.json") : chosen;

        // A JUCE FileOutputStream writes after any existing content, so the old copy is deleted
        // first; the stream is a temporary, closed before the load reads the file.
        file.deleteFile();
        juce::FileOutputStream (file).write (damaged.data(), damaged.size());

        setNormalised ("bypass", 1.0f);
        presets.setCurrentPresetName ("Before");
        const auto before = allNormalised();
        log.clear();

        const auto loaded = byName ? presets.loadPreset ("Damaged") : presets.loadPresetFromFile (file);

        SCOPED_TRACE (juce::String (run) + ": " + juce::String (damaged).quoted().toStdString());
        EXPECT_EQ (normalised ("bypass"), 1.0f);

        if (loaded)
        {
            ++applied;
            for (auto value : allNormalised())
                ASSERT_TRUE (value >= 0.0f && value <= 1.0f);
            EXPECT_EQ (presets.getCurrentPresetName(), byName ? "Damaged" : "chosen");
        }
        else
        {
            ++refused;
            ASSERT_EQ (allNormalised(), before);
            EXPECT_EQ (presets.getCurrentPresetName(), "Before");
            // A refused load by name writes no log line, a refused chosen file exactly one.
            EXPECT_EQ (presetLog().size(), byName ? 0 : 1);
        }
    }

    std::cout << "preset files: " << runs << " damaged copies (" << mutator.summary() << "); "
              << applied << " applied, " << refused << " refused" << std::endl;
    EXPECT_GT (applied, 0);
    EXPECT_GT (refused, 0);
}
