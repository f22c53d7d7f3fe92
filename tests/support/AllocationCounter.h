#pragma once

// Counts the heap allocations (malloc and everything built on it, operator new included)
// that the current thread makes while an instance is alive.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    int count() const;
};
