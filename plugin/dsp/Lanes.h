#pragma once

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
 #include <xmmintrin.h>
#endif

// Eight floats (or ints) worked on side by side. Each operation is the single-precision operation
// of plain code in every lane, so the lanes give bit for bit what eight scalar runs give.
//
// With GCC or Clang a value is a vector of the compiler's own, which it maps onto the registers
// the build targets (two SSE registers, or one AVX register in a function built for AVX2);
// elsewhere it is an array the compiler may vectorise itself.

// These are built into their callers and never called across the ABI, so the compiler's note
// that a wide vector is passed differently with and without AVX does not concern them.
#if defined(__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wpsabi"
#endif

// The attributes of a function whose loop works on lanes: everything it calls is built into it,
// so the loop's constants stay in registers. Where the processor has AVX2 a second build of it,
// with each group in one register instead of two, is chosen when the module loads. Sanitizer
// runtimes start only after the loader has chosen, so sanitized builds keep the one build.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) \
    && ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
 #define SKARVEL_LANES_LOOP [[gnu::flatten, gnu::target_clones ("avx2", "default")]]
#elif defined(__GNUC__)
 #define SKARVEL_LANES_LOOP [[gnu::flatten]]
#else
 #define SKARVEL_LANES_LOOP
#endif

namespace skarvel::lanes
{
inline constexpr int width = 8;

#if defined(__GNUC__)
using Floats = float __attribute__ ((vector_size (4 * width)));
using Ints = int __attribute__ ((vector_size (4 * width)));
// -1 in a lane where a comparison holds, 0 elsewhere (what comparing two vectors gives).
using Mask = Ints;

// x in every lane, picked from the first lane of a vector holding it: adding it to zeros instead
// would turn -0 into +0 and quieten a signalling NaN.
inline Floats broadcast (float x) noexcept { return __builtin_shuffle (Floats { x }, Ints {}); }
inline Ints broadcast (int x) noexcept { return __builtin_shuffle (Ints { x }, Ints {}); }
// 0, 1, 2, ... across the lanes.
inline Ints laneNumbers() noexcept
{
    Ints numbers {};
    for (int lane = 0; lane < width; ++lane)
        numbers[lane] = lane;
    return numbers;
}

inline Floats abs (Floats a) noexcept { return reinterpret_cast<Floats> (reinterpret_cast<Ints> (a) & 0x7fffffff); }
// mask ? a : b in every lane.
inline Floats select (Mask m, Floats a, Floats b) noexcept { return m ? a : b; }
inline Ints select (Mask m, Ints a, Ints b) noexcept { return m ? a : b; }

inline bool allOf (Mask m) noexcept
{
    // The lanes four at a time, together, then (with SSE) one sign bit per lane in one instruction.
    using Four = int __attribute__ ((vector_size (16)));
    Four both;
    std::memcpy (&both, &m, sizeof (both));

    for (size_t offset = sizeof (both); offset < sizeof (m); offset += sizeof (both))
    {
        Four next;
        std::memcpy (&next, reinterpret_cast<const char*> (&m) + offset, sizeof (next));
        both &= next;
    }

   #if defined(__SSE2__)
    return _mm_movemask_ps (reinterpret_cast<__m128> (both)) == 0xf;
   #else
    return (both[0] & both[1] & both[2] & both[3]) == -1;
   #endif
}

// Towards zero, as static_cast<int> does for every value an int holds.
inline Ints truncate (Floats a) noexcept { return __builtin_convertvector (a, Ints); }
inline Floats toFloats (Ints a) noexcept { return __builtin_convertvector (a, Floats); }

// The lanes moved up by one, the first taking `first`: each lane then holds its predecessor.
inline Floats shiftedIn (float first, Floats a) noexcept
{
    // Lane numbers past the last pick from the second vector.
    const auto predecessors = laneNumbers() - 1;
    return __builtin_shuffle (a, broadcast (first), predecessors == -1 ? broadcast (width) : predecessors);
}

// The lanes of a and b taken in turns (a0, b0, a1, b1, ...), into two groups.
inline void interleave (Floats a, Floats b, Floats& firstHalf, Floats& secondHalf) noexcept
{
    const auto halfLane = laneNumbers() / 2;
    const auto fromB = (laneNumbers() & 1) * width;
    firstHalf = __builtin_shuffle (a, b, halfLane + fromB);
    secondHalf = __builtin_shuffle (a, b, halfLane + fromB + width / 2);
}
#else
struct Floats { float v[width]; float operator[] (int i) const noexcept { return v[i]; } };
struct Ints { int v[width]; int operator[] (int i) const noexcept { return v[i]; } };
struct Mask { bool v[width]; };

template <typename Result, typename Op>
inline Result eachLane (Op op) noexcept
{
    Result r;
    for (int i = 0; i < width; ++i)
        r.v[i] = op (i);
    return r;
}

inline Floats broadcast (float x) noexcept { return eachLane<Floats> ([=] (int) { return x; }); }
inline Ints broadcast (int x) noexcept { return eachLane<Ints> ([=] (int) { return x; }); }
inline Ints laneNumbers() noexcept { return eachLane<Ints> ([] (int i) { return i; }); }

inline Floats operator+ (Floats a, Floats b) noexcept { return eachLane<Floats> ([&] (int i) { return a.v[i] + b.v[i]; }); }
inline Floats operator- (Floats a, Floats b) noexcept { return eachLane<Floats> ([&] (int i) { return a.v[i] - b.v[i]; }); }
inline Floats operator* (Floats a, Floats b) noexcept { return eachLane<Floats> ([&] (int i) { return a.v[i] * b.v[i]; }); }
inline Floats operator/ (Floats a, Floats b) noexcept { return eachLane<Floats> ([&] (int i) { return a.v[i] / b.v[i]; }); }
inline Floats operator- (Floats a) noexcept { return eachLane<Floats> ([&] (int i) { return -a.v[i]; }); }
inline Floats abs (Floats a) noexcept { return eachLane<Floats> ([&] (int i) { return std::abs (a.v[i]); }); }

// A float beside the lanes stands for itself in every lane.
inline Floats operator+ (Floats a, float b) noexcept { return a + broadcast (b); }
inline Floats operator- (Floats a, float b) noexcept { return a - broadcast (b); }
inline Floats operator* (Floats a, float b) noexcept { return a * broadcast (b); }
inline Floats operator/ (Floats a, float b) noexcept { return a / broadcast (b); }
inline Floats operator* (float a, Floats b) noexcept { return broadcast (a) * b; }
inline Floats operator+ (float a, Floats b) noexcept { return broadcast (a) + b; }

inline Mask operator< (Floats a, Floats b) noexcept { return eachLane<Mask> ([&] (int i) { return a.v[i] < b.v[i]; }); }
inline Mask operator<= (Floats a, Floats b) noexcept { return eachLane<Mask> ([&] (int i) { return a.v[i] <= b.v[i]; }); }
inline Mask operator>= (Floats a, Floats b) noexcept { return eachLane<Mask> ([&] (int i) { return a.v[i] >= b.v[i]; }); }
inline Mask operator> (Ints a, Ints b) noexcept { return eachLane<Mask> ([&] (int i) { return a.v[i] > b.v[i]; }); }
inline Mask operator< (Ints a, Ints b) noexcept { return b > a; }
inline Mask operator== (Ints a, Ints b) noexcept { return eachLane<Mask> ([&] (int i) { return a.v[i] == b.v[i]; }); }
inline Mask operator& (Mask a, Mask b) noexcept { return eachLane<Mask> ([&] (int i) { return a.v[i] && b.v[i]; }); }

inline Ints operator- (Ints a, Ints b) noexcept { return eachLane<Ints> ([&] (int i) { return a.v[i] - b.v[i]; }); }

inline Floats select (Mask m, Floats a, Floats b) noexcept { return eachLane<Floats> ([&] (int i) { return m.v[i] ? a.v[i] : b.v[i]; }); }
inline Ints select (Mask m, Ints a, Ints b) noexcept { return eachLane<Ints> ([&] (int i) { return m.v[i] ? a.v[i] : b.v[i]; }); }

inline bool allOf (Mask m) noexcept
{
    for (int i = 0; i < width; ++i)
        if (! m.v[i])
            return false;
    return true;
}

inline Ints truncate (Floats a) noexcept { return eachLane<Ints> ([&] (int i) { return static_cast<int> (a.v[i]); }); }
inline Floats toFloats (Ints a) noexcept { return eachLane<Floats> ([&] (int i) { return static_cast<float> (a.v[i]); }); }

inline Floats shiftedIn (float first, Floats a) noexcept { return eachLane<Floats> ([&] (int i) { return i == 0 ? first : a.v[i - 1]; }); }
#endif

#if defined(__GNUC__)
// Through vector types of float and int alignment: unlike a copy of bytes, these stores cannot
// be taken to change the engine's other fields, which then stay in registers.
using UnalignedFloats = float __attribute__ ((vector_size (4 * width), aligned (alignof (float))));
using UnalignedInts = int __attribute__ ((vector_size (4 * width), aligned (alignof (int))));

inline Floats load (const float* p) noexcept { return *reinterpret_cast<const UnalignedFloats*> (p); }
inline void store (float* p, Floats a) noexcept { *reinterpret_cast<UnalignedFloats*> (p) = a; }
inline void store (int* p, Ints a) noexcept { *reinterpret_cast<UnalignedInts*> (p) = a; }
#else
inline Floats load (const float* p) noexcept
{
    Floats a;
    std::memcpy (&a, p, sizeof (a));
    return a;
}

inline void store (float* p, Floats a) noexcept { std::memcpy (p, &a, sizeof (a)); }
inline void store (int* p, Ints a) noexcept { std::memcpy (p, &a, sizeof (a)); }
#endif

// The ints in all lanes are the same.
inline bool allEqual (Ints a) noexcept { return allOf (a == broadcast (a[0])); }
} // namespace skarvel::lanes

#if defined(__GNUC__)
 #pragma GCC diagnostic pop
#endif
