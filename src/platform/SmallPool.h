#pragma once
// Free lists of small blocks for what game events create and drop every few frames: scene
// objects, their components and lists, event bindings, coroutine frames. A block that is
// given back goes on its size's free list and the next request of that size takes it, so a
// game in its steady state makes no trip to the heap. Blocks are never handed back to the
// heap; the pool keeps the most that was ever in use at once.
//
// Sizes are rounded up to a power of two from 16 bytes; larger requests go to the heap.
// Blocks are aligned for any type (16 bytes). Safe from any thread. Sanitizer builds skip
// the pool, so that the address checker still sees every block come and go.
#include <cstddef>
#include <cstdint>

class SmallPool {
public:
    static constexpr std::size_t kMaxBlock = 4096;

    static void* Allocate(std::size_t bytes);
    // `bytes` is what was asked for when the block was made.
    static void Free(void* block, std::size_t bytes) noexcept;

    // Blocks carved out of the pool's chunks so far, for all sizes (a block reused from a free
    // list is not counted), and those now in use; both count pooled sizes only.
    static std::uint64_t BlocksMade();
    static std::uint64_t BlocksInUse();
    // False in sanitizer builds, where every request goes to the heap.
    static bool Pooled();
};

// A type whose objects come from the pool: derive from it (a derived class inherits the
// operators, and a virtual destructor hands back the size of the real type).
struct PooledObject {
    static void* operator new(std::size_t bytes) { return SmallPool::Allocate(bytes); }
    static void operator delete(void* block, std::size_t bytes) noexcept { SmallPool::Free(block, bytes); }
};

