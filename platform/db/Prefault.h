#pragma once
// Maps in fresh pages ahead of their first write, on a thread of its own. In a virtual machine a
// page fault is dear (about 12 us a page here); the window's thread fills a long result's
// columns, and would otherwise pay for every page of them as it writes.

#include <cstddef>

namespace Prefault {
// Queues [p, p + bytes) to be mapped in. Only page tables change, never contents, so a range
// that has been unmapped or reused by the time its turn comes does no harm.
void ahead(void *p, std::size_t bytes);
}
