#pragma once
// Memory for the collage's canvases. A 3x canvas is up to 30 MB that is written whole at once:
// from the heap it faults in 4 KiB at a time (7,500 faults, most of the time its fill takes).
// Here a large one is mapped on its own, aligned to 2 MiB, and its whole 2 MiB pages are offered
// to the kernel as transparent huge pages (15 faults); the tail past the last whole page stays in
// small pages, so it holds no more memory than its size. Small canvases come from the heap.
#include <memory_resource>

namespace vantor::launch {

class CanvasMemory final : public std::pmr::memory_resource {
public:
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    static constexpr std::size_t kMappedFrom = 2 * kHugePage;  // smaller: the heap

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

// The one the front ends hand their compositor; it lives as long as the process.
CanvasMemory& canvasMemory();

}  // namespace vantor::launch
