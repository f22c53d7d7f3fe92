/*
 * Two stand-alone bench candidates with no framework processor behind them: a fixed whole-sample
 * stereo delay used as a yardstick, and a pass-through that leaves blocks untouched. Each is
 * handed out through its factory as a BenchCandidate. The delay reads its DelaySettings once in
 * prepare to size its lines, and again on every process call for the gains.
 */
#include "BenchCandidates.h"

#include <vector>

namespace
{
// The plainest useful stereo delay, as a yardstick: a whole-sample delay per channel with
// feedback and a wet/dry mix. No interpolation, modulation or parameter smoothing.
class ReferenceDelay : public BenchCandidate
{
public:
    explicit ReferenceDelay (const DelaySettings& delaySettings) : settings (delaySettings) {}

    std::string name() const override { return "reference delay"; }

    void prepare (double sampleRate, int, int numChannels) override
    {
        const auto samplesPerMs = sampleRate / 1000.0;
        const int leftDelay = static_cast<int> (settings.timeMs * samplesPerMs);
        // At 48 kHz with 500 ms and 50 % spread there are 48 samples per ms, so left is 24000
        // samples and right is 24000 + 0.5 × 15 × 48 = 24360. The mod setting is never read.
        const int rightDelay = leftDelay + static_cast<int> (settings.spreadPercent / 100.0f * 15.0f * samplesPerMs);

        lines.assign (static_cast<size_t> (numChannels), {});

        // One line per channel: channel 0 gets the left length, and every later channel gets the
        // right one.
        for (size_t channel = 0; channel < lines.size(); ++channel)
            lines[channel].samples.assign (static_cast<size_t> (channel == 0 ? leftDelay : rightDelay), 0.0f);
    }

    void process (juce::AudioBuffer<float>& block) override
    {
        const float feedback = settings.feedbackPercent / 100.0f;
        const float wet = settings.wetPercent / 100.0f;
        const float dry = settings.dryPercent / 100.0f;

        for (int channel = 0; channel < block.getNumChannels(); ++channel)
        {
            auto& line = lines[(size_t) channel];
            float* samples = block.getWritePointer (channel);
            const size_t length = line.samples.size();

            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                // Reading the slot before overwriting it makes the delay exactly the line's
                // length: the sample written now is read again after `length` more steps.
                const float delayed = line.samples[line.position];
                line.samples[line.position] = samples[i] + delayed * feedback;
                line.position = line.position + 1 == length ? 0 : line.position + 1;
                // The output mixes the untouched input with the delayed sample, while only the
                // line carries feedback, so the dry gain never reaches the echoes.
                samples[i] = samples[i] * dry + delayed * wet;
            }
        }
    }

private:
    struct Line
    {
        std::vector<float> samples;
        size_t position = 0;
    };

    DelaySettings settings;
    std::vector<Line> lines;
};

// The floor: what a host pays for calling a plug-in that leaves the audio as it is.
class PassThrough : public BenchCandidate
{
public:
    std::string name() const override { return "pass-through"; }
    void prepare (double, int, int) override {}
    void process (juce::AudioBuffer<float>& block) override { juce::ignoreUnused (block); }
};
} // namespace

std::unique_ptr<BenchCandidate> makeReferenceDelay (const DelaySettings& settings)
{
    return std::make_unique<ReferenceDelay> (settings);
}

std::unique_ptr<BenchCandidate> makePassThrough()
{
    return std::make_unique<PassThrough>();
}
