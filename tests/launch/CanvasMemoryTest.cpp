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

// The compositor's canvas from this memory is the canvas it makes on the heap, pixel for pixel.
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
