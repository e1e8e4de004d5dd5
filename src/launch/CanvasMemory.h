#pragma once
// Memory for the collage's canvases. A 3x canvas is up to 30 MB that is written whole at once:
// from the heap it faults in 4 KiB at a time (7,500 faults, most of the time its fill takes).
// Here a large one is mapped on its own, aligned to 2 MiB, and its whole 2 MiB pages are offered
// to the kernel as transparent huge pages (15 faults); the tail past the last whole page stays in
// small pages, so it holds no more memory than its size. Small canvases come from the heap.
//
// A front end that knows a canvas is coming (a download has begun) reserves it: its memory is
// mapped and faulted in on a thread of its own meanwhile, and the canvas's fill finds it there.
#include <cstdint>
#include <future>
#include <memory_resource>
#include <mutex>

namespace vantor::launch {

class CanvasMemory final : public std::pmr::memory_resource {
public:
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    static constexpr std::size_t kMappedFrom = 2 * kHugePage;  // smaller: the heap

    CanvasMemory() = default;
    ~CanvasMemory() override { release(); }
    CanvasMemory(const CanvasMemory&) = delete;
    CanvasMemory& operator=(const CanvasMemory&) = delete;

    // Readies the memory of a canvas of `bytes` for the next allocation of that size. One is held
    // at a time: a new reservation, or release(), unmaps one that no canvas took. Sizes the heap
    // serves are not reserved.
    void reserve(std::size_t bytes);
    void release();

private:
    std::uint8_t* takeReserved(std::size_t length);

    std::mutex mutex_;
    std::future<std::uint8_t*> reserved_;  // null when the mapping failed
    std::size_t reservedLength_ = 0;

    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

// The one the front ends hand their compositor; it lives as long as the process.
CanvasMemory& canvasMemory();

}  // namespace vantor::launch
