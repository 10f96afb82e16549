#include "foundation/LargeMemory.h"
#include "support/LargePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace ormo;

namespace
{
constexpr size_t mib = (size_t) 1 << 20;

juce::uint8 byte_at (size_t i, size_t seed) { return (juce::uint8) ((i * 131 + seed * 7) >> 3); }

void fill (juce::uint8* data, size_t size, size_t seed)
{
    for (size_t i = 0; i < size; ++i)
        data[i] = byte_at (i, seed);
}

/** The first index whose byte is not the pattern's, or `size`. */
size_t first_changed (const juce::uint8* data, size_t size, size_t seed)
{
    for (size_t i = 0; i < size; ++i)
        if (data[i] != byte_at (i, seed))
            return i;
    return size;
}
} // namespace

TEST (LargeMemory, BlocksOfEverySizeKeepTheirContentsAndOnlyLargeOnesAreAdvised)
{
    // Written before advice and after: advice never changes a byte, inside the range or next to it.
    const size_t min = LargeMemory::min_advised_size;
    const bool advice_works = test::large_pages_on_advice();
    for (size_t size : { (size_t) 0, (size_t) 1, (size_t) 4097, min - 1, min, min + 3, 5 * LargeMemory::huge_page_size + 12345 })
    {
        SCOPED_TRACE (size);
        std::unique_ptr<juce::uint8, LargeMemory::Free> data (static_cast<juce::uint8*> (LargeMemory::allocate (size)));
        ASSERT_NE (data, nullptr);
        const auto address = reinterpret_cast<std::uintptr_t> (data.get());
        if (size >= min)
        {
            EXPECT_EQ (address % LargeMemory::huge_page_size, 0u);
            if (advice_works) // the first and the last extent, before anything touched them
            {
                EXPECT_TRUE (test::in_large_page_memory (data.get()));
                EXPECT_TRUE (test::in_large_page_memory (data.get() + size - 1));
            }
        }
        fill (data.get(), size, size);
        EXPECT_EQ (first_changed (data.get(), size, size), size);

        // Advice on memory already written, at an offset that is not page-aligned.
        for (size_t offset : { (size_t) 0, (size_t) 5 })
        {
            if (offset > size)
                continue;
            const auto advised = LargeMemory::advise (data.get() + offset, size - offset);
            EXPECT_EQ (advised % LargeMemory::huge_page_size, 0u);
            EXPECT_LE (advised, size - offset);
            if (size - offset < min)
            {
                EXPECT_EQ (advised, 0u);
            }
            else if (advice_works) // every whole extent inside the range, nothing beyond it
            {
                EXPECT_GE (advised + 2 * LargeMemory::huge_page_size, size - offset);
            }
            EXPECT_EQ (first_changed (data.get(), size, size), size);
        }
    }
}

TEST (LargeMemory, AdviceOnAPlainBlockCoversItsWholeExtentsAndLeavesItsNeighboursAlone)
{
    // A block from malloc is not page-aligned: the advice must round inwards, or the
    // system refuses it, and must not reach past the block into memory that others use.
    if (! test::large_pages_on_advice())
        GTEST_SKIP() << "this system gives no large pages on advice";

    const size_t size = 24 * mib + 777;
    std::vector<juce::uint8> block (size + 2 * LargeMemory::huge_page_size);
    fill (block.data(), block.size(), 3);
    auto* inner = block.data() + LargeMemory::huge_page_size + 13;
    const auto advised = LargeMemory::advise (inner, size);
    EXPECT_GE (advised, size - 2 * LargeMemory::huge_page_size);

    const auto first_whole = (reinterpret_cast<std::uintptr_t> (inner) + LargeMemory::huge_page_size - 1) & ~(std::uintptr_t) (LargeMemory::huge_page_size - 1);
    EXPECT_TRUE (test::in_large_page_memory (reinterpret_cast<const void*> (first_whole)));
    EXPECT_TRUE (test::in_large_page_memory (reinterpret_cast<const void*> (first_whole + advised - 1)));
    if (! test::large_pages_always())
    {
        EXPECT_FALSE (test::in_large_page_memory (reinterpret_cast<const void*> (first_whole - 1)));
        EXPECT_FALSE (test::in_large_page_memory (reinterpret_cast<const void*> (first_whole + advised)));
    }
    EXPECT_EQ (first_changed (block.data(), block.size(), 3), block.size());
}
