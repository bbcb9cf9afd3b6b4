/*
 * Replaces the global operator new and delete with versions built on malloc, aligned_alloc and
 * free, counting each block handed out. The new forms wrap one of two null-returning helpers in a
 * shared retry loop, and the helpers bump one atomic counter that Allocations reads. Deletes leave
 * the counter alone, so it only grows.
 */
#include "alloc/AllocCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// Plain malloc/free underneath, so sanitizers still see every block.

namespace {

// Constant-initialized, so it is ready for allocations made by other static constructors before
// main.
std::atomic<std::uint64_t> gAllocations{0};

// Relaxed order is enough: no increment is lost, and no other data is published through the
// counter.
void Count() { gAllocations.fetch_add(1, std::memory_order_relaxed); }

void* AllocateOrNull(std::size_t size) {
    // malloc(0) may return null, which new must not.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p != nullptr) Count();
    return p;
}

// Returns null for an alignment that isn't a power of two (24 & 23 is 16, not 0), since the
// rounding mask below works only for powers of two. For example, size 20 at alignment 16 becomes
// 35, then 32.
void* AllocateAlignedOrNull(std::size_t size, std::align_val_t align) {
    const std::size_t a = static_cast<std::size_t>(align);
    if (a == 0 || (a & (a - 1)) != 0) return nullptr;
    // aligned_alloc wants a size that is a multiple of the alignment (ASan checks).
    std::size_t rounded = size == 0 ? a : size + (a - 1);
    // Near the top of the range the addition wraps: the maximum size minus 2, plus 15, gives 12.
    if (rounded < size) return nullptr;  // overflow
    rounded &= ~(a - 1);
    void* p = std::aligned_alloc(a, rounded);
    if (p != nullptr) Count();
    return p;
}

// The throwing forms retry through the new-handler, as the standard ones do.
template <typename Alloc>
void* AllocateOrThrow(Alloc&& alloc) {
    // The handler is fetched again on each pass because it may free memory, install another
    // handler or throw. Without one, the failure becomes bad_alloc.
    for (;;) {
        if (void* p = alloc()) return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

}  // namespace

namespace AllocCounter {
std::uint64_t Allocations() { return gAllocations.load(std::memory_order_relaxed); }
bool Active() { return true; }
}  // namespace AllocCounter

void* operator new(std::size_t size) {
    return AllocateOrThrow([size] { return AllocateOrNull(size); });
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow([size] { return AllocateOrNull(size); });
}
// Runs the same handler loop as the throwing form, then turns bad_alloc, or whatever the handler
// throws, into null; an exception leaving a noexcept function would end the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return AllocateOrThrow([size] { return AllocateOrNull(size); });
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return AllocateOrThrow([size] { return AllocateOrNull(size); });
    } catch (...) {
        return nullptr;
    }
}

void* operator new(std::size_t size, std::align_val_t align) {
    return AllocateOrThrow([size, align] { return AllocateAlignedOrNull(size, align); });
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return AllocateOrThrow([size, align] { return AllocateAlignedOrNull(size, align); });
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    try {
        return AllocateOrThrow([size, align] { return AllocateAlignedOrNull(size, align); });
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    try {
        return AllocateOrThrow([size, align] { return AllocateAlignedOrNull(size, align); });
    } catch (...) {
        return nullptr;
    }
}

// Every delete form ends in free, which takes blocks from both malloc and aligned_alloc and
// ignores null, so size and alignment aren't needed.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
