#pragma once

#include <cstddef>
#include <cstdlib>

namespace ormo
{
/** Large blocks written right after they are made (the samples of a large state, hundreds
    of MB). Such a pass is bound by the first write to each page: a kernel fault and a page
    cleared per 4 KiB. Backed by 2 MiB pages, the block takes 512 times fewer faults. Linux
    gives those to memory advised so before it is first written, and only for whole
    2 MiB-aligned extents: advice on touched memory, or on a range that is not page-aligned
    (as a pointer from `malloc` is not), does nothing for the pass. Elsewhere, and for
    blocks below `min_advised_size`, these are plain allocations. */
struct LargeMemory
{
    /** The size (and alignment) of the system's large pages. */
    static constexpr size_t huge_page_size = (size_t) 2 << 20;

    /** Smaller blocks get no advice: they hold too few whole extents to matter. */
    static constexpr size_t min_advised_size = (size_t) 8 << 20;

    /** Advises backing every whole 2 MiB-aligned extent inside [data, data + size) with
        large pages; call it on a new block before anything writes there. Contents are
        kept either way. Returns the number of bytes advised (0: none, or not supported). */
    static size_t advise (void* data, size_t size) noexcept;

    /** `size` uninitialised bytes, to be freed with `std::free` (see `Free`), nullptr when
        there is no memory. A block of at least `min_advised_size` starts on a 2 MiB
        boundary and is advised whole (its last extent included). */
    static void* allocate (size_t size) noexcept;

    /** Frees what `allocate` gave (as `std::unique_ptr`'s deleter). */
    struct Free
    {
        void operator() (void* data) const noexcept { std::free (data); }
    };
};
} // namespace ormo
