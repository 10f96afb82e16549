#include "foundation/LargeMemory.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ormo
{
size_t LargeMemory::advise (void* data, size_t size) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (data == nullptr || size < min_advised_size)
        return 0;
    // Only the whole extents inside the block: advice beyond it would reach other blocks.
    const auto begin = reinterpret_cast<std::uintptr_t> (data);
    const auto first = (begin + huge_page_size - 1) & ~(std::uintptr_t) (huge_page_size - 1);
    const auto last = (begin + size) & ~(std::uintptr_t) (huge_page_size - 1);
    if (last <= first || madvise (reinterpret_cast<void*> (first), last - first, MADV_HUGEPAGE) != 0)
        return 0;
    return last - first;
#else
    (void) data;
    (void) size;
    return 0;
#endif
}

void* LargeMemory::allocate (size_t size) noexcept
{
#if defined(__linux__)
    if (size >= min_advised_size && size <= SIZE_MAX - huge_page_size)
    {
        // Rounded up to whole extents, so that the last one is advised too.
        const auto whole = (size + huge_page_size - 1) & ~(huge_page_size - 1);
        if (auto* data = std::aligned_alloc (huge_page_size, whole))
        {
            advise (data, whole);
            return data;
        }
        return nullptr;
    }
#endif
    return std::malloc (size > 0 ? size : 1);
}
} // namespace ormo
