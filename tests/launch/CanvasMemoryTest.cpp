#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "collage/Compose.h"
#include "launch/CanvasMemory.h"

namespace vantor::launch {
namespace {

bool mapped(const void* p, std::size_t bytes)
{
    std::vector<unsigned char> pages(bytes / static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + 1);
    return ::mincore(const_cast<void*>(p), bytes, pages.data()) == 0 || errno != ENOMEM;
}

// How many of the pages of [p, p + bytes) are in memory.
std::size_t residentPages(const void* p, std::size_t bytes)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages((bytes + page - 1) / page);
    if (::mincore(const_cast<void*>(p), bytes, pages.data()) != 0) return 0;
    std::size_t in = 0;
    for (const unsigned char bit : pages) in += bit & 1u;
    return in;
}

// A large block starts on a huge page, is ours to its last byte, and is gone once given back; a
// small one comes from the heap.
TEST(CanvasMemory, LargeBlocksAreMappedOnAHugePageBoundaryAndUnmappedWhenFreed)
{
    CanvasMemory& memory = canvasMemory();
    for (const std::size_t bytes : {CanvasMemory::kMappedFrom, std::size_t{1233} * 6396 * 4, std::size_t{5} << 20}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<std::uint8_t*>(memory.allocate(bytes, 64));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % CanvasMemory::kHugePage, 0u);
        for (std::size_t i = 0; i < bytes; i += 4096) block[i] = static_cast<std::uint8_t>(i >> 12);
        block[bytes - 1] = 0xAB;
        EXPECT_EQ(block[bytes - 1], 0xAB);
        EXPECT_EQ(block[bytes / 2 / 4096 * 4096], static_cast<std::uint8_t>(bytes / 2 / 4096));
        memory.deallocate(block, bytes, 64);
        EXPECT_FALSE(mapped(block, bytes));
    }
    void* small = memory.allocate(1000, 64);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small) % 64, 0u);
    memory.deallocate(small, 1000, 64);
}

// A reserved block is in memory before anyone writes to it, for the next block of its size only;
// one released, or of another size, is fresh memory.
TEST(CanvasMemory, AReservationIsInMemoryForTheNextBlockOfItsSize)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t bytes = std::size_t{822} * 1806 * 4;  // a 2x canvas
    const std::size_t pages = (bytes + page - 1) / page;
    CanvasMemory memory;

    memory.reserve(bytes);
    void* block = memory.allocate(bytes, 16);
    EXPECT_EQ(residentPages(block, bytes), pages);
    memory.deallocate(block, bytes, 16);

    memory.reserve(bytes);
    void* other = memory.allocate(bytes + 8 * page, 16);  // another size: not the reservation
    EXPECT_LT(residentPages(other, bytes + 8 * page), pages / 2);
    memory.deallocate(other, bytes + 8 * page, 16);
    memory.release();
    void* after = memory.allocate(bytes, 16);  // the reservation went with release()
    EXPECT_LT(residentPages(after, bytes), pages / 2);
    memory.deallocate(after, bytes, 16);

    memory.reserve(CanvasMemory::kMappedFrom - 1);  // the heap's size: nothing reserved
    void* small = memory.allocate(CanvasMemory::kMappedFrom - 1, 16);
    EXPECT_NE(small, nullptr);
    memory.deallocate(small, CanvasMemory::kMappedFrom - 1, 16);
}

// The compositor's canvas from this memory, reserved ahead, is the canvas it makes on the heap,
// pixel for pixel.
TEST(CanvasMemory, ACanvasFromItIsTheSameCanvas)
{
    std::vector<collage::Image> photos;
    photos.reserve(100);
    for (int i = 0; i < 100; ++i)
        photos.push_back(collage::Image::filled(225, 225, false, 0xFF000000u | static_cast<collage::Pixel>(i * 2621)));
    collage::Compositor heap;
    collage::Compositor mapped;
    mapped.setCanvasMemory(&canvasMemory());
    const collage::Image expected = heap.compose(photos, 2, 4, 100, 3).canvas;
    // Its memory reserved ahead, as a screen does while the photos come in.
    const collage::CanvasSize size = collage::canvasSize(2, 4, 100, 3);
    ASSERT_EQ(size.width, expected.width());
    ASSERT_EQ(size.height, expected.height());
    canvasMemory().reserve(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4);
    const collage::Image canvas = mapped.compose(photos, 2, 4, 100, 3).canvas;
    ASSERT_FALSE(canvas.isNull());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(canvas.row(0)) % CanvasMemory::kHugePage, 0u);
    ASSERT_EQ(canvas.width(), expected.width());
    ASSERT_EQ(canvas.height(), expected.height());
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) ASSERT_EQ(canvas.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
}

}  // namespace
}  // namespace vantor::launch
