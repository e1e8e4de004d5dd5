#include "launch/CanvasMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace vantor::launch {

namespace {

std::size_t pageRounded(std::size_t bytes)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

}  // namespace

void* CanvasMemory::do_allocate(std::size_t bytes, std::size_t alignment)
{
    if (bytes < kMappedFrom || alignment > kHugePage)
        return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    const std::size_t length = pageRounded(bytes);
    // Mapped with a huge page of slack, then trimmed to a start on a huge page boundary.
    const std::size_t mapped = length + kHugePage;
    void* map = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) throw std::bad_alloc();
    auto* const base = static_cast<std::uint8_t*>(map);
    const std::size_t misalign = reinterpret_cast<std::uintptr_t>(base) % kHugePage;
    std::uint8_t* const start = base + (misalign == 0 ? 0 : kHugePage - misalign);
    if (start > base) ::munmap(base, static_cast<std::size_t>(start - base));
    if (std::uint8_t* const end = start + length; end < base + mapped)
        ::munmap(end, static_cast<std::size_t>(base + mapped - end));
    // Only advice: where the kernel offers no huge pages the canvas simply has small ones.
    ::madvise(start, length / kHugePage * kHugePage, MADV_HUGEPAGE);
    return start;
}

void CanvasMemory::do_deallocate(void* p, std::size_t bytes, std::size_t alignment)
{
    if (bytes < kMappedFrom || alignment > kHugePage) {
        std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
        return;
    }
    ::munmap(p, pageRounded(bytes));
}

CanvasMemory& canvasMemory()
{
    // Never destroyed: a canvas may be freed by a static's destructor at exit.
    static CanvasMemory* const memory = new CanvasMemory;
    return *memory;
}

}  // namespace vantor::launch
