#include "RowMemory.h"

#include <chrono>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VELMORA_ASAN 1
#endif

namespace {
// AddressSanitizer is told which bytes of a pooled block are in use: a block waiting in the pool,
// and the rounding at the end of one in use, are poisoned as freed memory is.
void poison([[maybe_unused]] void *p, [[maybe_unused]] std::size_t bytes)
{
#ifdef VELMORA_ASAN
    ASAN_POISON_MEMORY_REGION(p, bytes);
#endif
}
void unpoison([[maybe_unused]] void *p, [[maybe_unused]] std::size_t bytes)
{
#ifdef VELMORA_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#endif
}

// Arrays below this size are many and small; the allocator serves them well.
constexpr std::size_t kSmallest = std::size_t(16) << 10;
// Sizes are rounded up to classes four to a doubling (at most a quarter more than asked).
constexpr int kStepsPerDoubling = 4;

int classOf(std::size_t bytes, std::size_t &rounded)
{
    int power = 0;
    while ((std::size_t(2) << power) <= bytes - 1)
        ++power;
    // bytes is in (2^power, 2^(power+1)]; split that range into four steps.
    const std::size_t base = std::size_t(1) << power, step = base / kStepsPerDoubling;
    const std::size_t k = (bytes - base + step - 1) / step; // 1..4
    rounded = base + k * step;
    return power * kStepsPerDoubling + int(k);
}

std::size_t sizeOfClass(int c)
{
    const int power = c / kStepsPerDoubling, k = c % kStepsPerDoubling;
    // classOf gives k in 1..4, so class power*4+4 is the next doubling's k = 0.
    return (std::size_t(1) << power) + std::size_t(k) * ((std::size_t(1) << power) / kStepsPerDoubling);
}

struct Pool {
    std::mutex mutex;
    std::vector<std::vector<void *>> free; // by class
    std::size_t idle = 0;
    std::chrono::steady_clock::time_point lastTaken = std::chrono::steady_clock::now();
};

Pool &pool()
{
    static Pool *p = new Pool; // never destroyed: arrays may be freed during static destruction
    return *p;
}
} // namespace

void *RowMemory::allocate(std::size_t bytes)
{
    if (bytes < kSmallest)
        return ::operator new(bytes);
    std::size_t rounded = 0;
    const int c = classOf(bytes, rounded);
    Pool &p = pool();
    void *block = nullptr;
    {
        std::lock_guard g(p.mutex);
        p.lastTaken = std::chrono::steady_clock::now();
        if (std::size_t(c) < p.free.size() && !p.free[std::size_t(c)].empty()) {
            block = p.free[std::size_t(c)].back();
            p.free[std::size_t(c)].pop_back();
            p.idle -= rounded;
        }
    }
    if (!block)
        block = ::operator new(rounded);
    unpoison(block, bytes);
    poison(static_cast<char *>(block) + bytes, rounded - bytes);
    return block;
}

void RowMemory::deallocate(void *block, std::size_t bytes)
{
    if (!block)
        return;
    if (bytes < kSmallest) {
        ::operator delete(block);
        return;
    }
    std::size_t rounded = 0;
    const int c = classOf(bytes, rounded);
    Pool &p = pool();
    std::lock_guard g(p.mutex);
    try {
        if (p.free.size() <= std::size_t(c))
            p.free.resize(std::size_t(c) + 1);
        p.free[std::size_t(c)].push_back(block);
        p.idle += rounded;
        poison(block, rounded);
    } catch (const std::bad_alloc &) {
        unpoison(block, rounded);
        ::operator delete(block);
    }
}

std::size_t RowMemory::idleBytes()
{
    Pool &p = pool();
    std::lock_guard g(p.mutex);
    return p.idle;
}

void RowMemory::trimIdle(int idleSeconds)
{
    Pool &p = pool();
    std::vector<std::vector<void *>> blocks;
    {
        std::lock_guard g(p.mutex);
        if (p.idle == 0 || std::chrono::steady_clock::now() - p.lastTaken < std::chrono::seconds(idleSeconds))
            return;
        blocks.swap(p.free);
        p.idle = 0;
    }
    for (std::size_t c = 0; c < blocks.size(); ++c)
        for (void *block : blocks[c]) {
            unpoison(block, sizeOfClass(int(c)));
            ::operator delete(block);
        }
}
