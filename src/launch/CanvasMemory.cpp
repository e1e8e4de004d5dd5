#include "launch/CanvasMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <system_error>

namespace vantor::launch {

namespace {

std::size_t smallPage()
{
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

std::size_t pageRounded(std::size_t bytes)
{
    return (bytes + smallPage() - 1) / smallPage() * smallPage();
}

// `length` bytes mapped on their own, starting on a huge page boundary, their whole huge pages
// offered as such; null when the system has no room.
std::uint8_t* mapAligned(std::size_t length)
{
    // Mapped with a huge page of slack, then trimmed to a start on a huge page boundary.
    const std::size_t mapped = length + CanvasMemory::kHugePage;
    void* map = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    auto* const base = static_cast<std::uint8_t*>(map);
    const std::size_t misalign = reinterpret_cast<std::uintptr_t>(base) % CanvasMemory::kHugePage;
    std::uint8_t* const start = base + (misalign == 0 ? 0 : CanvasMemory::kHugePage - misalign);
    if (start > base) ::munmap(base, static_cast<std::size_t>(start - base));
    if (std::uint8_t* const end = start + length; end < base + mapped)
        ::munmap(end, static_cast<std::size_t>(base + mapped - end));
    // Only advice: where the kernel offers no huge pages the canvas simply has small ones.
    ::madvise(start, length / CanvasMemory::kHugePage * CanvasMemory::kHugePage, MADV_HUGEPAGE);
    return start;
}

}  // namespace

void* CanvasMemory::do_allocate(std::size_t bytes, std::size_t alignment)
{
    if (bytes < kMappedFrom || alignment > kHugePage)
        return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    const std::size_t length = pageRounded(bytes);
    std::uint8_t* start = takeReserved(length);
    if (start == nullptr) start = mapAligned(length);
    if (start == nullptr) throw std::bad_alloc();
    return start;
}

void CanvasMemory::reserve(std::size_t bytes)
{
    release();
    if (bytes < kMappedFrom) return;
    const std::size_t length = pageRounded(bytes);
    std::future<std::uint8_t*> ready;
    try {
        ready = std::async(std::launch::async, [length] {
            std::uint8_t* const start = mapAligned(length);
            // A write in each small page faults the whole mapping in, huge pages once each.
            if (start != nullptr)
                for (std::size_t at = 0; at < length; at += smallPage())
                    static_cast<volatile std::uint8_t*>(start)[at] = 0;
            return start;
        });
    } catch (const std::system_error&) {
        return;  // no thread to be had: the canvas maps its own
    }
    const std::lock_guard lock(mutex_);
    reserved_ = std::move(ready);
    reservedLength_ = length;
}

void CanvasMemory::release()
{
    const std::lock_guard lock(mutex_);
    if (!reserved_.valid()) return;
    if (std::uint8_t* unused = reserved_.get()) ::munmap(unused, reservedLength_);
}

std::uint8_t* CanvasMemory::takeReserved(std::size_t length)
{
    const std::lock_guard lock(mutex_);
    if (!reserved_.valid() || length != reservedLength_) return nullptr;
    return reserved_.get();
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
