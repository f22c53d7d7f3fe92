#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace skarvel
{
// A mono delay line that returns, bit for bit, what the framework's DelayLine with third-order
// Lagrange interpolation returns for the same pushes and pops, without its per-sample cost.
//
// The ring has exactly the framework's size (two slots more than the longest delay), so a read
// that reaches past the oldest sample wraps onto the same sample the framework's would. Samples
// are stored in time order, and the first three slots are repeated past the end: the four taps
// of any read are then four neighbouring floats, with no modulo per sample.
class LagrangeDelayLine
{
public:
    // The delay as the framework splits it: the integer part one lower and the fraction one
    // higher (in 1..2), so that the taps sit around the read point.
    struct Split
    {
        int whole;
        float fraction;
    };

    // Sizes the ring for delays up to maxDelayInSamples and clears it. Allocates: never call it
    // on the audio thread.
    void setMaximumDelayInSamples (int maxDelayInSamples);

    // Clears the content and starts writing at the first slot again.
    void reset();

    int getMaximumDelayInSamples() const noexcept { return size - 2; }

    // The framework limits the delay to 0..maximum in float, takes its floor and lowers the
    // integer part by one whenever it can.
    Split split (float delayInSamples) const noexcept
    {
        Split result;
        split (&delayInSamples, &result.whole, &result.fraction, 1);
        return result;
    }

    // split() over a run of delays, in a loop the compiler vectorises.
    void split (const float* delays, int* wholes, float* fractions, int count) const noexcept
    {
        const auto upperLimit = static_cast<float> (getMaximumDelayInSamples());

        for (int i = 0; i < count; ++i)
        {
            const float notNegative = delays[i] < 0.0f ? 0.0f : delays[i];
            const float delay = upperLimit < notNegative ? upperLimit : notNegative;
            // Never negative here, so truncation is the floor.
            const int whole = static_cast<int> (delay);
            const float fraction = delay - static_cast<float> (whole);
            const float raisedFraction = fraction + 1.0f;
            const bool lower = (fraction < 2.0f) & (whole >= 1);

            wholes[i] = whole - (lower ? 1 : 0);
            fractions[i] = lower ? raisedFraction : fraction;
        }
    }

    // The slot `steps` (at most the ring's size) after `slot`.
    int slotAfter (int slot, int steps) const noexcept { return slot + steps < size ? slot + steps : slot + steps - size; }

    // Stores the newest sample (and its copy past the end for the first slots).
    void write (int slot, float sample) noexcept
    {
        ring[(std::size_t) slot] = sample;

        if (slot < mirroredSlots)
            ring[(std::size_t) (size + slot)] = sample;
    }

    // Stores four successive samples from `slot` on, as four write() calls would.
    void writeFour (int slot, const float* samples) noexcept
    {
        if (slot + 4 > size)
        {
            for (int i = 0; i < 4; ++i)
                write (slotAfter (slot, i), samples[i]);

            return;
        }

        std::copy (samples, samples + 4, ring.data() + slot);

        for (int i = slot; i < mirroredSlots; ++i)
            ring[(std::size_t) (size + i)] = samples[i - slot];
    }

    // The interpolated sample `split` before the one written at `newestSlot`.
    float read (int newestSlot, Split split) const noexcept
    {
        const float* taps = tapsFrom (oldestTapSlot (newestSlot, split.whole));
        return interpolate (taps[3], taps[2], taps[1], taps[0], split.fraction);
    }

    // The framework's weights and sum, operation for operation (the divisions by 6 stay
    // divisions): any other order rounds differently. value1 is the newest of the four taps.
    static float interpolate (float value1, float value2, float value3, float value4, float delayFrac) noexcept
    {
        const auto d1 = delayFrac - 1.f;
        const auto d2 = delayFrac - 2.f;
        const auto d3 = delayFrac - 3.f;

        const auto c1 = -d1 * d2 * d3 / 6.f;
        const auto c2 = d2 * d3 * 0.5f;
        const auto c3 = -d1 * d3 * 0.5f;
        const auto c4 = d1 * d2 / 6.f;

        return value1 * c1 + delayFrac * (value2 * c2 + value3 * c3 + value4 * c4);
    }

    // Four neighbouring samples from `slot` on, the oldest first.
    const float* tapsFrom (int slot) const noexcept { return ring.data() + slot; }

    // Where the oldest tap of each of `count` successive reads lies, the first read being of the
    // sample written next. (A split delay is at most the ring's size less 3, so one wrap will do.)
    void oldestTapSlots (const int* wholes, int* slots, int count) const noexcept
    {
        // Copies, so that the writes through `slots` cannot be taken to change them.
        const int ringSize = size, newest = writeSlot;

        if (newest + count <= ringSize)
        {
            for (int i = 0; i < count; ++i)
            {
                const int oldest = newest + i - wholes[i] - 3;
                slots[i] = oldest < 0 ? oldest + ringSize : oldest;
            }

            return;
        }

        for (int i = 0, slot = newest; i < count; ++i, slot = slotAfter (slot, 1))
            slots[i] = oldestTapSlot (slot, wholes[i]);
    }

    // Where the four taps of a read start: the oldest of them, `whole` + 3 samples back.
    int oldestTapSlot (int newestSlot, int whole) const noexcept
    {
        int slot = newestSlot - whole - 3;

        while (slot < 0)
            slot += size;

        return slot;
    }

    // True when reads at these integer delays from successive slots touch none of the four
    // slots written meanwhile: at least 4 samples back, and not wrapping round onto them.
    bool readsMissTheNextFourWrites (const int* wholes, int count) const noexcept
    {
        const int longest = size - 4;
        int clear = 1;

        for (int i = 0; i < count; ++i)
            clear &= (wholes[i] >= 4) & (wholes[i] <= longest);

        return clear != 0;
    }

    int writeSlot = 0;

private:
    static constexpr int mirroredSlots = 3;

    std::vector<float> ring = std::vector<float> (4 + mirroredSlots);
    int size = 4;
};
} // namespace skarvel
