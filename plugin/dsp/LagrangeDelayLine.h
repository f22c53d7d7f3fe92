#pragma once

#include "Lanes.h"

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

    // The splits of lanes::width successive delays.
    struct Splits
    {
        lanes::Ints whole;
        lanes::Floats fraction;
    };

    // Sizes the ring for delays up to maxDelayInSamples and clears it. Allocates: never call it
    // on the audio thread.
    void setMaximumDelayInSamples (int maxDelayInSamples);

    // Clears the content and starts writing at the first slot again.
    void reset();

    int getMaximumDelayInSamples() const noexcept { return size - 2; }

    // The framework limits the delay to 0..maximum in float, takes its floor and lowers the
    // integer part by one whenever it can; here for a group of delays at once.
    Splits split (const lanes::Floats& delays) const noexcept;

    // Delays that need neither limit and whose integer part is always lowered, with every read
    // before the writes of its group (see below).
    bool holdsWithoutLimits (const lanes::Floats& delays) const noexcept;

    // split() for such delays.
    static Splits splitWithoutLimits (const lanes::Floats& delays) noexcept;

    // True when no read of the next group, at these integer delays, touches a slot written
    // before it within the group (at least a group back, and not wrapping round onto the
    // group): all the reads can then be done before the writes.
    bool nextReadsPrecedeTheirWrites (const lanes::Ints& wholes) const noexcept;

    // The interpolated samples `splits` before the next group written, whose reads must precede
    // their writes (see above).
    lanes::Floats readNext (const Splits& splits) const noexcept;

    // Stores the next group of samples, as that many write() calls would, and moves on past them.
    void writeNext (const lanes::Floats& samples) noexcept;

    // (The group operations are defined in LagrangeDelayLineGroups.h, for the engine's loop to
    // build them in.)

    // One sample in the framework's order: the input is written, then the read taken from
    // the slot it went to; then the line moves on.
    float writeThenRead (float sample, Split split) noexcept
    {
        write (writeSlot, sample);
        const float* taps = tapsFrom (oldestTapSlot (writeSlot, split.whole));
        writeSlot = slotAfter (writeSlot, 1);
        return interpolate (taps[3], taps[2], taps[1], taps[0], split.fraction);
    }

    // The framework's weights and sum, operation for operation (the divisions by 6 stay
    // divisions): any other order rounds differently. value1 is the newest of the four taps.
    template <typename Value>
    static Value interpolate (Value value1, Value value2, Value value3, Value value4, Value delayFrac) noexcept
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

private:
    static constexpr int mirroredSlots = 3;

    // The slot `steps` (at most the ring's size) after `slot`.
    int slotAfter (int slot, int steps) const noexcept { return slot + steps < size ? slot + steps : slot + steps - size; }

    // Stores a sample (and its copy past the end for the first slots).
    void write (int slot, float sample) noexcept
    {
        ring[(std::size_t) slot] = sample;

        if (slot < mirroredSlots)
            ring[(std::size_t) (size + slot)] = sample;
    }

    // Four neighbouring samples from `slot` on, the oldest first.
    const float* tapsFrom (int slot) const noexcept { return ring.data() + slot; }

    // Where the four taps of a read start: the oldest of them, `whole` + 3 samples back.
    int oldestTapSlot (int newestSlot, int whole) const noexcept
    {
        int slot = newestSlot - whole - 3;

        while (slot < 0)
            slot += size;

        return slot;
    }

    std::vector<float> ring = std::vector<float> (4 + mirroredSlots);
    int size = 4;
    int writeSlot = 0;
};
} // namespace skarvel
