/*
 * Replaces malloc, calloc, realloc and the aligned allocators with versions that bump a per-thread
 * tally while counting is on, then hand the request to glibc's internal entry points.
 * ScopedAllocationCounter zeroes the tally and switches counting on when built, and switches it
 * off when destroyed; count reads the running total. Both flags are thread_local, so allocations
 * made on other threads never show up in a counter.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>

// The C library's allocator is taken over for the whole test program and forwards to glibc's
// own entry points, so the framework's malloc-based buffers are counted as well as operator new.

namespace
{
thread_local bool counting = false;
thread_local int allocations = 0;

void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}
} // namespace

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);

void* malloc (std::size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* block, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_realloc (block, size);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    // A power of two has a single bit set, so clearing its lowest bit leaves zero: 16 & 15 is 0,
    // while 24 & 23 is 16.
    const bool powerOfTwo = alignment != 0 && (alignment & (alignment - 1)) == 0;

    // Bad alignments are refused before noteAllocation, so a rejected request is not counted.
    // Errors come back as the return value, not through errno.
    if (! powerOfTwo || alignment % sizeof (void*) != 0)
        return EINVAL;

    noteAllocation();
    void* block = __libc_memalign (alignment, size);

    if (block == nullptr)
        return ENOMEM;

    *result = block;
    return 0;
}
}

ScopedAllocationCounter::ScopedAllocationCounter()
{
    allocations = 0;
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    counting = false;
}

int ScopedAllocationCounter::count() const
{
    return allocations;
}
