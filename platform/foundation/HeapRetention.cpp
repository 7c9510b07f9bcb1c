#include "platform/foundation/HeapRetention.h"

#include <malloc.h>

#include <mutex>

#include "platform/foundation/MemoryPressure.h"

namespace platform {

void retainFreedHeapMemory() {
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr int kMegabyte = 1024 * 1024;
        // Fixed values also end the allocator's own sliding threshold. 32 MB is the largest
        // block it lets come from the heap; above it blocks are mapped as before.
        ::mallopt(M_MMAP_THRESHOLD, 32 * kMegabyte);
        ::mallopt(M_TRIM_THRESHOLD, 128 * kMegabyte);
        // The heap grows by this much more than asked, in one step instead of many.
        ::mallopt(M_TOP_PAD, 16 * kMegabyte);
        MemoryPressure::shared().addObserver([] { ::malloc_trim(0); });
    });
}

}  // namespace platform
