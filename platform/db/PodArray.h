#pragma once
// A growable array of plain values for the columns of a long result. Its large buffers are
// mapped pages that grow by remapping rather than by copying: a column of a million rows is
// never copied as it grows, and the pages already written are not faulted in afresh (in a
// virtual machine each fault is dear, and the window's thread pays for them).

#include "Prefault.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#ifdef __linux__
#include <sys/mman.h>
#endif

template<typename T>
class PodArray {
    static_assert(std::is_trivially_copyable_v<T>, "plain values only");

public:
    PodArray() = default;
    ~PodArray() { release(); }
    PodArray(const PodArray &) = delete;
    PodArray &operator=(const PodArray &) = delete;
    PodArray(PodArray &&o) noexcept { take(o); }
    PodArray &operator=(PodArray &&o) noexcept
    {
        if (this != &o) {
            release();
            take(o);
        }
        return *this;
    }

    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T *begin() { return m_data; }
    T *end() { return m_data + m_size; }
    const T *begin() const { return m_data; }
    const T *end() const { return m_data + m_size; }
    T &operator[](std::size_t i) { return m_data[i]; }
    const T &operator[](std::size_t i) const { return m_data[i]; }
    T &back() { return m_data[m_size - 1]; }

    void reserve(std::size_t n)
    {
        if (n > m_capacity)
            regrow(n);
    }
    void push_back(const T &v)
    {
        if (m_size == m_capacity)
            regrow(std::max<std::size_t>(16, m_capacity * 2));
        m_data[m_size++] = v;
        mapAhead();
    }
    void pop_back() { --m_size; }
    // Appends [first, last) at the end (the only place this array inserts).
    void insert(T *at, const T *first, const T *last)
    {
        (void)at;
        const std::size_t n = std::size_t(last - first);
        if (n == 0)
            return;
        if (m_size + n > m_capacity)
            regrow(std::max(m_capacity * 2, m_size + n));
        std::memcpy(static_cast<void *>(m_data + m_size), first, n * sizeof(T));
        m_size += n;
        mapAhead();
    }
    void resize(std::size_t n, const T &v = T())
    {
        if (n > m_capacity)
            regrow(std::max(n, m_capacity * 2));
        for (std::size_t i = m_size; i < n; ++i)
            m_data[i] = v;
        m_size = n;
        mapAhead();
    }

private:
    // Small, so that moving from the heap copies little: every column of a result crosses it
    // in the same chunk, and the copies' fresh pages all fault there at once.
    static constexpr std::size_t kMappedFrom = std::size_t(64) << 10; // bytes

    void regrow(std::size_t capacity)
    {
        std::size_t bytes = capacity * sizeof(T);
#ifdef __linux__
        if (bytes >= kMappedFrom) {
            constexpr std::size_t page = 4096;
            bytes = (bytes + page - 1) / page * page;
            void *p;
            if (m_mapped) {
                p = mremap(m_data, m_bytes, bytes, MREMAP_MAYMOVE);
            } else {
                p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (p != MAP_FAILED && m_size)
                    std::memcpy(p, static_cast<const void *>(m_data), m_size * sizeof(T));
                if (p != MAP_FAILED)
                    std::free(m_data);
            }
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            m_data = static_cast<T *>(p);
            m_bytes = bytes;
            m_mapped = true;
            m_capacity = bytes / sizeof(T);
            m_ahead = std::min(m_ahead, m_bytes);
            m_askAt = 0;
            mapAhead();
            return;
        }
#endif
        void *p = std::realloc(static_cast<void *>(m_data), std::max<std::size_t>(bytes, sizeof(T)));
        if (!p)
            throw std::bad_alloc();
        m_data = static_cast<T *>(p);
        m_capacity = capacity;
    }
    // The room just ahead of the writes is mapped in off this thread, a window of a sixteenth of
    // the mapping at a time, so that it is ready when written, without every page of a doubled
    // mapping being taken at once.
    void mapAhead()
    {
        if (m_size * sizeof(T) < m_askAt)
            return;
        const std::size_t written = m_size * sizeof(T);
        const std::size_t window = std::max<std::size_t>(std::size_t(256) << 10, m_bytes / 16);
        const std::size_t from = std::max(m_ahead, written);
        m_ahead = std::min(m_bytes, from + window);
        m_askAt = m_ahead >= m_bytes ? SIZE_MAX : m_ahead - window / 2;
        if (m_ahead > from)
            Prefault::ahead(reinterpret_cast<char *>(m_data) + from, m_ahead - from);
    }
    void release()
    {
#ifdef __linux__
        if (m_mapped) {
            munmap(m_data, m_bytes);
            m_data = nullptr;
            return;
        }
#endif
        std::free(static_cast<void *>(m_data));
        m_data = nullptr;
    }
    void take(PodArray &o)
    {
        m_data = o.m_data;
        m_size = o.m_size;
        m_capacity = o.m_capacity;
        m_bytes = o.m_bytes;
        m_mapped = o.m_mapped;
        m_ahead = o.m_ahead;
        m_askAt = o.m_askAt;
        o.m_data = nullptr;
        o.m_size = o.m_capacity = o.m_bytes = o.m_ahead = 0;
        o.m_askAt = SIZE_MAX;
        o.m_mapped = false;
    }

    T *m_data = nullptr;
    std::size_t m_size = 0, m_capacity = 0;
    std::size_t m_bytes = 0; // of the mapping
    std::size_t m_ahead = 0;          // bytes of the mapping asked to be mapped in
    std::size_t m_askAt = SIZE_MAX; // written bytes at which to ask for more
    bool m_mapped = false;
};
