#pragma once

#include "LagrangeDelayLine.h"

// The delay line's group operations, built into the engine's loop that includes this.

namespace skarvel
{
inline LagrangeDelayLine::Splits LagrangeDelayLine::split (const lanes::Floats& delays) const noexcept
{
    using namespace lanes;
    const auto upperLimit = broadcast (static_cast<float> (getMaximumDelayInSamples()));
    const auto zero = broadcast (0.0f);

    const auto notNegative = select (delays < zero, zero, delays);
    const auto delay = select (upperLimit < notNegative, upperLimit, notNegative);
    // Never negative here, so truncation is the floor.
    const auto whole = truncate (delay);
    const auto fraction = delay - toFloats (whole);
    const auto lower = (fraction < broadcast (2.0f)) & (whole > broadcast (0));

    return { select (lower, whole - broadcast (1), whole), select (lower, fraction + 1.0f, fraction) };
}

// At least a group and a sample, so that the lowered integer part is at least a group; short of
// the ring's size less 3, so that it is at most the size less 4 and needs no upper limit.
inline bool LagrangeDelayLine::holdsWithoutLimits (const lanes::Floats& delays) const noexcept
{
    using namespace lanes;
    return allOf ((delays >= broadcast (static_cast<float> (width + 1)))
                  & (delays < broadcast (static_cast<float> (size - 3))));
}

inline LagrangeDelayLine::Splits LagrangeDelayLine::splitWithoutLimits (const lanes::Floats& delays) noexcept
{
    using namespace lanes;
    const auto whole = truncate (delays);
    return { whole - broadcast (1), (delays - toFloats (whole)) + 1.0f };
}

// A read's taps lie `whole` + 3 to `whole` samples back: with `whole` at least a group, none is a
// slot the group wrote before it; with `whole` at most the size less 4, none wraps round onto one.
inline bool LagrangeDelayLine::nextReadsPrecedeTheirWrites (const lanes::Ints& wholes) const noexcept
{
    using namespace lanes;
    return allOf ((wholes > broadcast (width - 1)) & (wholes < broadcast (size - 3)));
}

inline lanes::Floats LagrangeDelayLine::readNext (const Splits& splits) const noexcept
{
    using namespace lanes;
    const int firstOldest = oldestTapSlot (writeSlot, splits.whole[0]);

    // One integer delay for the whole group, with no wrap within it: the taps of successive
    // reads are successive, and each tap of all the reads is one load.
    if (allEqual (splits.whole) && firstOldest <= size - width)
    {
        const float* taps = tapsFrom (firstOldest);
        return interpolate (load (taps + 3), load (taps + 2), load (taps + 1), load (taps), splits.fraction);
    }

    alignas (32) float tapRows[4][width];

    for (int lane = 0; lane < width; ++lane)
    {
        const float* taps = tapsFrom (oldestTapSlot (slotAfter (writeSlot, lane), splits.whole[lane]));

        for (int tap = 0; tap < 4; ++tap)
            tapRows[tap][lane] = taps[tap];
    }

    return interpolate (load (tapRows[3]), load (tapRows[2]), load (tapRows[1]), load (tapRows[0]), splits.fraction);
}

inline void LagrangeDelayLine::writeNext (const lanes::Floats& samples) noexcept
{
    using namespace lanes;

    if (writeSlot >= mirroredSlots && writeSlot + width <= size)
    {
        store (ring.data() + writeSlot, samples);
    }
    else
    {
        alignas (32) float each[width];
        store (each, samples);

        for (int i = 0; i < width; ++i)
            write (slotAfter (writeSlot, i), each[i]);
    }

    writeSlot = slotAfter (writeSlot, width);
}
} // namespace skarvel
