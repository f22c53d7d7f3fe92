/*
 * Sizes the ring, mirrored slots included, for a longest delay, then clears it so writing restarts
 * at slot 0.
 */
#include "LagrangeDelayLine.h"

#include <algorithm>

namespace skarvel
{
void LagrangeDelayLine::setMaximumDelayInSamples (int maxDelayInSamples)
{
    // Two slots past the longest delay, and never under four, the taps of one read.
    size = std::max (4, maxDelayInSamples + 2);
    // For a longest delay of 100: size 102, ring 105 floats.
    ring.resize ((std::size_t) (size + mirroredSlots));
    reset();
}

void LagrangeDelayLine::reset()
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    writeSlot = 0;
}
} // namespace skarvel
