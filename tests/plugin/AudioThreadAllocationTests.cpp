/*
 * Checks that the engine's processing calls never allocate on the heap. The first test shows the
 * counter catches both operator new and the framework's buffer allocation. The second applies each
 * setting in turn, then runs every kind of block and sums only the allocations made during
 * processing.
 */
#include "EngineHarness.h"
#include "support/AllocationCounter.h"
#include "support/TestPlayHead.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
// Kept visible so that the compiler cannot drop the allocations below.
void* volatile allocationSink = nullptr;

TEST (AudioThread, CounterSeesBothOperatorNewAndTheFrameworksBuffers)
{
    int allocations = 0;
    {
        ScopedAllocationCounter counter;
        auto fromNew = std::make_unique<int[]> (16);
        allocationSink = fromNew.get();
        juce::HeapBlock<float> fromMalloc (16);
        allocationSink = fromMalloc.get();
        // Read before the scope ends, so the count covers just the two allocations above.
        allocations = counter.count();
    }

    EXPECT_EQ (allocations, 2);
}

// Every setting and every kind of block a host can send, with the changes made between blocks
// as automation would; only the processing calls are counted.
TEST (AudioThread, ProcessingNeverAllocates)
{
    TestPlayHead playHead;
    playHead.tempo = 128.0;

    Engine engine;
    engine.processor.setPlayHead (&playHead);
    engine.prepare (48000.0, 256);

    auto stereo = makeNoise (2, 8192, 31);
    auto mono = makeNoise (1, 256, 32);
    auto fourChannels = makeNoise (4, 256, 33);
    // Two channels with no samples: a zero-length block.
    juce::AudioBuffer<float> noSamples (2, 0);
    // A NaN in the input, so processing of bad samples is counted too.
    stereo.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    juce::MidiBuffer midi;

    const std::vector<std::pair<const char*, float>> settings {
        { ParameterIds::time, 1.0f },      { ParameterIds::feedback, 100.0f }, { ParameterIds::spread, 100.0f },
        { ParameterIds::mod, 100.0f },     { ParameterIds::wet, 100.0f },      { ParameterIds::dry, 0.0f },
        { ParameterIds::sync, 1.0f },      { ParameterIds::division, 11.0f },  { ParameterIds::bypass, 1.0f },
        { ParameterIds::bypass, 0.0f },    { ParameterIds::sync, 0.0f },       { ParameterIds::time, 2000.0f },
    };

    int allocations = 0;

    for (const auto& [id, value] : settings)
    {
        // Set before the counter exists, so only the processing below is counted.
        engine.set (id, value);

        ScopedAllocationCounter counter;
        for (auto* audio : { &stereo, &mono, &fourChannels, &noSamples })
            engine.processor.processBlock (*audio, midi);
        engine.processor.processBlockBypassed (stereo, midi);
        allocations += counter.count();
    }

    EXPECT_EQ (allocations, 0);
}
} // namespace
