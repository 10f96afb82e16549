#pragma once

namespace ormo::test
{
/** Whether this system backs memory with large pages when asked to (Linux's transparent
    huge pages set to "always" or "madvise"). */
bool large_pages_on_advice();

/** Whether it backs all memory with large pages, advised or not ("always"). */
bool large_pages_always();

/** Whether the system may back the 2 MiB extent holding `address` with a large page: the
    mapping holding it is eligible (Linux's "THPeligible" of /proc/self/smaps). */
bool in_large_page_memory (const void* address);
} // namespace ormo::test
