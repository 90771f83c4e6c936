#pragma once
// Room for the arrays of result rows, shared by every thread of the process.
//
// Rows are read on worker threads and freed on others. The C library's allocator gives each
// thread's allocations a heap of that thread's own and rarely returns freed room, so a long list
// freed after one read stayed resident while the next read, on another thread, took fresh memory:
// every new long list added its whole size to the process. Arrays from this pool go back to it
// when freed, and the next read reuses them whichever thread it runs on; room left unused for a
// while is given back. Small arrays come from the usual allocator.

#include <cstddef>
#include <vector>

namespace RowMemory {
void *allocate(std::size_t bytes);
void deallocate(void *p, std::size_t bytes);
// The room the pool holds for reuse.
std::size_t idleBytes();
// Gives the room held for reuse back to the allocator when no array was taken from the pool for
// the given time (0: now).
void trimIdle(int idleSeconds);
} // namespace RowMemory

template <class T>
struct RowAllocator {
    using value_type = T;
    RowAllocator() noexcept = default;
    template <class U>
    RowAllocator(const RowAllocator<U> &) noexcept {}
    T *allocate(std::size_t n) { return static_cast<T *>(RowMemory::allocate(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) noexcept { RowMemory::deallocate(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const RowAllocator<U> &) const noexcept { return true; }
};

template <class T>
using RowVector = std::vector<T, RowAllocator<T>>;
