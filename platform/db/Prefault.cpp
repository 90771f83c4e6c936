#include "Prefault.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#ifdef __linux__
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

#ifdef __linux__
namespace {
struct Queue {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::pair<char *, std::size_t>> ranges;
    bool started = false;
    bool unsupported = false;
};

// Never destroyed: the worker may still wait on it while the program exits.
Queue &queue()
{
    static Queue *q = new Queue;
    return *q;
}

void work(Queue &q)
{
    // Behind the window's thread, level with the readers whose pages it maps.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 5);
    // A step at a time, so that a remap of the same pages by the window's thread, which waits
    // for the address space, waits for one step at most.
    constexpr std::size_t step = std::size_t(256) << 10;
    for (;;) {
        std::pair<char *, std::size_t> r;
        {
            std::unique_lock<std::mutex> l(q.lock);
            q.wake.wait(l, [&] { return !q.ranges.empty(); });
            r = q.ranges.front();
            q.ranges.pop_front();
        }
        for (std::size_t off = 0; off < r.second; off += step) {
            if (madvise(r.first + off, std::min(step, r.second - off), MADV_POPULATE_WRITE) != 0) {
                if (errno == EINVAL) { // a kernel before 5.14
                    std::lock_guard<std::mutex> l(q.lock);
                    q.unsupported = true;
                    q.ranges.clear();
                }
                break; // unmapped or not writable any more: nothing left to do
            }
        }
    }
}
} // namespace
#endif

void Prefault::ahead(void *p, std::size_t bytes)
{
#ifdef __linux__
    constexpr std::uintptr_t page = 4096;
    auto *first = reinterpret_cast<char *>((reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1));
    auto *end = reinterpret_cast<char *>((reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(page - 1));
    if (end <= first)
        return;
    Queue &q = queue();
    {
        std::lock_guard<std::mutex> l(q.lock);
        if (q.unsupported)
            return;
        q.ranges.emplace_back(first, std::size_t(end - first));
        if (!q.started) {
            q.started = true;
            std::thread([&q] { work(q); }).detach();
        }
    }
    q.wake.notify_one();
#else
    (void)p;
    (void)bytes;
#endif
}
