#include "BenchCandidates.h"

#include "tests/support/TempHome.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

// Measures what each candidate costs a host: 20 s of white noise at 48 kHz through prepared
// instances, block by block, repetitions interleaved across candidates so that they share the
// machine's state. Prints ns per sample frame and channel (median and minimum over the
// repetitions) and the real-time factor of one instance.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double audioSeconds = 20.0;
constexpr int repetitions = 7;
constexpr juce::int64 noiseSeed = 1;

struct Row
{
    std::string name;
    int blockSize;
    int numChannels;
    std::unique_ptr<BenchCandidate> candidate;
    std::vector<double> nanoseconds; // per pass
};

juce::AudioBuffer<float> whiteNoise (int numChannels, int numSamples)
{
    juce::Random random (noiseSeed);
    juce::AudioBuffer<float> noise (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            noise.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

    return noise;
}

// One pass over the whole signal; the work buffer is refilled from the noise block by block, as
// a host's input would arrive, so each candidate always sees the same audio.
double timePass (BenchCandidate& candidate, const juce::AudioBuffer<float>& noise,
                 juce::AudioBuffer<float>& work, int blockSize)
{
    double nanoseconds = 0.0;

    for (int start = 0; start + blockSize <= noise.getNumSamples(); start += blockSize)
    {
        for (int channel = 0; channel < work.getNumChannels(); ++channel)
            work.copyFrom (channel, 0, noise, channel, start, blockSize);

        juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), work.getNumChannels(), 0, blockSize);
        const auto begin = std::chrono::steady_clock::now();
        candidate.process (block);
        const auto end = std::chrono::steady_clock::now();
        nanoseconds += std::chrono::duration<double, std::nano> (end - begin).count();
    }

    return nanoseconds;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}
} // namespace

int main()
{
    // Building the plug-in writes its factory presets under HOME: keep them out of the real one.
    ScopedTempHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    DelaySettings typical;
    DelaySettings synced = typical;
    synced.sync = true;

    const std::vector<std::pair<std::string, std::function<std::unique_ptr<BenchCandidate>()>>> makers {
        { "pass-through", [] { return makePassThrough(); } },
        { "reference delay", [typical] { return makeReferenceDelay (typical); } },
        { "Skarvel", [typical] { return makeSkarvel (typical); } },
        { "Skarvel (sync 1/8)", [synced] { return makeSkarvel (synced); } },
    };

    const int numSamples = static_cast<int> (sampleRate * audioSeconds);
    const auto noise = whiteNoise (2, numSamples);

    std::vector<Row> rows;

    for (const int blockSize : { 64, 256, 512, 1024 })
        for (const int numChannels : { 1, 2 })
            for (const auto& [name, make] : makers)
            {
                Row row { name, blockSize, numChannels, make(), {} };
                row.candidate->prepare (sampleRate, blockSize, numChannels);
                rows.push_back (std::move (row));
            }

    juce::AudioBuffer<float> work (2, 1024);

    // A warm-up pass each, then the measured passes, candidates taking turns.
    for (int pass = 0; pass <= repetitions; ++pass)
        for (auto& row : rows)
        {
            juce::AudioBuffer<float> channels (work.getArrayOfWritePointers(), row.numChannels, 0, row.blockSize);
            const double nanoseconds = timePass (*row.candidate, noise, channels, row.blockSize);

            if (pass > 0)
                row.nanoseconds.push_back (nanoseconds);
        }

    std::printf ("Skarvel bench: %.0f Hz, %.0f s of white noise (seed %lld), %d interleaved repetitions\n",
                 sampleRate, audioSeconds, (long long) noiseSeed, repetitions);
    std::printf ("settings: time %.0f ms, feedback %.0f %%, mod %.0f %%, spread %.0f %%, wet %.0f %%, dry %.0f %%;"
                 " sync: \"1/8\" at 120 bpm\n\n",
                 typical.timeMs, typical.feedbackPercent, typical.modPercent, typical.spreadPercent,
                 typical.wetPercent, typical.dryPercent);
    std::printf ("%-20s %6s %3s %22s %19s %18s\n", "candidate", "block", "ch",
                 "ns/frame/ch (median)", "ns/frame/ch (min)", "x real time (med)");

    for (const auto& row : rows)
    {
        const double perSampleDivisor = static_cast<double> ((numSamples / row.blockSize) * row.blockSize) * row.numChannels;
        const double medianNs = median (row.nanoseconds);
        const double minimumNs = *std::min_element (row.nanoseconds.begin(), row.nanoseconds.end());
        const double realTime = audioSeconds / (medianNs * 1.0e-9);

        std::printf ("%-20s %6d %3d %22.2f %19.2f %18.0f\n", row.name.c_str(), row.blockSize, row.numChannels,
                     medianNs / perSampleDivisor, minimumNs / perSampleDivisor, realTime);
    }

    return 0;
}
