#include "support/Mutations.h"
#include "support/ProcessorInTempHome.h"

#include <memory>

using DamagedStates = ProcessorInTempHome;

// Thousands of damaged copies of real saved states, each handed over in a
// buffer of exactly its size: every restore counts, leaves every parameter in
// its range, and the processor still saves a state that restores.
TEST_F (DamagedStates, NeverBreakTheProcessor)
{
    const auto stateOf = [] (HalvernSkarvelAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return std::string (static_cast<const char*> (block.getData()), block.getSize());
    };

    std::vector<std::string> originals { stateOf (processor) };
    setAwayFromDefaults();
    processor.uiLanguage = 2;
    presets.setCurrentPresetName (juce::String::fromUTF8 ("\xe5\xbb\xb6\xe8\xbf\x9f <&\"'>"));
    originals.push_back (stateOf (processor));

    const std::string meaningful = "<>/=\"' ?!&;#x0123456789.-PARAMidvalueParameterscurrentPresetuiLanguage\xc3\xa9\xe2\xf0\x80";
    Mutator mutator (0xb10c);
    constexpr int runs = 6000;
    int usable = 0;

    for (int run = 0; run < runs; ++run)
    {
        auto damaged = mutator.mutate (originals[(size_t) run % originals.size()], meaningful);

        // Now and then a length field of any value, on an otherwise intact header.
        if (run % 7 == 0 && damaged.size() >= 8)
        {
            const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) mutator.random.nextInt());
            std::memcpy (damaged.data() + 4, &length, 4);
        }

        // Exactly as long as the data, so reading past its end would be caught by a sanitizer.
        auto exact = std::make_unique<char[]> (juce::jmax ((size_t) 1, damaged.size()));
        std::memcpy (exact.get(), damaged.data(), damaged.size());

        const auto counterBefore = processor.stateRestoreCounter.load();
        processor.setStateInformation (exact.get(), (int) damaged.size());

        ASSERT_EQ (processor.stateRestoreCounter.load(), counterBefore + 1);
        for (auto value : allNormalised())
            ASSERT_TRUE (value >= 0.0f && value <= 1.0f) << run;
        ASSERT_TRUE (processor.uiLanguage >= 0 && processor.uiLanguage <= 2);

        if (presets.getCurrentPresetName() != "Default")
            ++usable;
    }

    // Whatever was restored, the processor saves a state that restores to the same.
    const auto finalState = stateOf (processor);
    HalvernSkarvelAudioProcessor other;
    other.setStateInformation (finalState.data(), (int) finalState.size());
    EXPECT_EQ (stateOf (other), finalState);

    std::cout << "saved states: " << runs << " damaged copies (" << mutator.summary()
              << ", plus " << (runs + 6) / 7 << " random length fields)" << std::endl;
}
