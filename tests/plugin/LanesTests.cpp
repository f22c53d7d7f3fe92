#include "plugin/dsp/Lanes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>

// The lane helpers against the scalar operations they stand for, bit for bit, on floats whose
// bits a careless helper changes. Each runs inside a function built like the engine's loops, so
// the processor's own build of them is tested here and the other one under emulation.

namespace
{
using namespace skarvel::lanes;

constexpr int valueCount = 2 * width;

// Zeros of both signs, subnormals, plain values, the extremes, infinities, NaNs with a sign and a
// payload (quiet and signalling), and the floats nearest the ends of the int range.
constexpr std::uint32_t specialBits[valueCount] {
    0x00000000, 0x80000000, 0x00000001, 0x807fffff, 0xbf000000, 0x3f800000, 0x7f7fffff, 0xff7fffff,
    0x7f800000, 0xff800000, 0x7fc00000, 0xffc0beef, 0x7f80beef, 0xff800001, 0x4effffff, 0xcf000000
};

float fromBits (std::uint32_t bits)
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

std::string hex (std::uint32_t bits)
{
    std::ostringstream text;
    text << "0x" << std::hex << std::setw (8) << std::setfill ('0') << bits;
    return text.str();
}

struct Values
{
    alignas (32) float all[valueCount];
    const float* first() const { return all; }
    const float* second() const { return all + width; }

    Values()
    {
        for (int i = 0; i < valueCount; ++i)
            all[i] = fromBits (specialBits[i]);
    }
};

std::string lanesInHex (const float* lanes)
{
    std::string text;

    for (int lane = 0; lane < width; ++lane)
        text += (lane > 0 ? " " : "") + hex (bitsOf (lanes[lane]));

    return text;
}

// Each lane of `actual` has the bits of `expected`.
void expectSameBits (const float* actual, const float* expected, const std::string& what)
{
    EXPECT_EQ (lanesInHex (actual), lanesInHex (expected)) << what;
}

SKARVEL_LANES_LOOP void broadcastInto (float* out, float x) noexcept { store (out, broadcast (x)); }
SKARVEL_LANES_LOOP void absInto (float* out, const float* a) noexcept { store (out, abs (load (a))); }
SKARVEL_LANES_LOOP void shiftedInInto (float* out, float first, const float* a) noexcept { store (out, shiftedIn (first, load (a))); }

// The first `count` lanes from a, the rest from b.
SKARVEL_LANES_LOOP void selectInto (float* out, int count, const float* a, const float* b) noexcept
{
    store (out, select (laneNumbers() < broadcast (count), load (a), load (b)));
}

SKARVEL_LANES_LOOP void interleaveInto (float* firstHalf, float* secondHalf, const float* a, const float* b) noexcept
{
    Floats first, second;
    interleave (load (a), load (b), first, second);
    store (firstHalf, first);
    store (secondHalf, second);
}

SKARVEL_LANES_LOOP void truncateInto (int* wholes, float* backToFloats, const float* a) noexcept
{
    const auto truncated = truncate (load (a));
    store (wholes, truncated);
    store (backToFloats, toFloats (truncated));
}

TEST (Lanes, BroadcastAndShiftedInCarryEveryValueUnchanged)
{
    const Values values;

    for (const float x : values.all)
    {
        alignas (32) float actual[width], expected[width];
        broadcastInto (actual, x);

        for (float& lane : expected)
            lane = x;

        expectSameBits (actual, expected, "broadcast of " + hex (bitsOf (x)));

        for (const float* a : { values.first(), values.second() })
        {
            shiftedInInto (actual, x, a);
            expected[0] = x;
            std::memcpy (expected + 1, a, (width - 1) * sizeof (float));
            expectSameBits (actual, expected, "shiftedIn of " + hex (bitsOf (x)));
        }
    }
}

TEST (Lanes, AbsSelectAndInterleaveKeepEveryBitTheScalarOperationKeeps)
{
    const Values values;
    alignas (32) float actual[width], expected[width];

    for (const float* a : { values.first(), values.second() })
    {
        absInto (actual, a);

        for (int lane = 0; lane < width; ++lane)
            expected[lane] = std::abs (a[lane]);

        expectSameBits (actual, expected, "abs");
    }

    for (int count = 0; count <= width; ++count)
    {
        selectInto (actual, count, values.first(), values.second());

        for (int lane = 0; lane < width; ++lane)
            expected[lane] = lane < count ? values.first()[lane] : values.second()[lane];

        expectSameBits (actual, expected, "select of " + std::to_string (count) + " lanes");
    }

    alignas (32) float halves[2][width];
    interleaveInto (halves[0], halves[1], values.first(), values.second());

    for (int i = 0; i < 2 * width; ++i)
    {
        const float* from = i % 2 == 0 ? values.first() : values.second();
        EXPECT_EQ (hex (bitsOf (halves[i / width][i % width])), hex (bitsOf (from[i / 2]))) << "interleaved value " << i;
    }
}

// Only for floats an int holds, where the scalar cast is defined.
TEST (Lanes, ConversionsGiveWhatTheScalarCastsGive)
{
    alignas (32) float inputs[width];
    int count = 0;

    for (const auto bits : specialBits)
        if (const float x = fromBits (bits); x >= -2147483648.0f && x < 2147483648.0f)
            inputs[count++] = x;

    ASSERT_EQ (count, width);

    alignas (32) int wholes[width];
    alignas (32) float actual[width], expected[width];
    truncateInto (wholes, actual, inputs);

    for (int lane = 0; lane < width; ++lane)
    {
        EXPECT_EQ (wholes[lane], static_cast<int> (inputs[lane])) << "truncate of " << hex (bitsOf (inputs[lane]));
        expected[lane] = static_cast<float> (static_cast<int> (inputs[lane]));
    }

    expectSameBits (actual, expected, "toFloats");
}
} // namespace
