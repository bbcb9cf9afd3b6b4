#include "platform/SmallPool.h"

#include <array>
#include <atomic>
#include <mutex>
#include <new>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kMinShift = 4;  // 16 bytes
constexpr std::size_t kClasses = 9;   // 16 .. 4096
constexpr std::size_t kChunkBytes = 64 * 1024;
static_assert((std::size_t{1} << (kMinShift + kClasses - 1)) == SmallPool::kMaxBlock);

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::mutex mutex;
    std::array<FreeBlock*, kClasses> free{};
    // The unused tail of the chunk blocks are carved from.
    char* carve = nullptr;
    std::size_t carveLeft = 0;
    // Every chunk, linked through its first bytes, so the memory stays reachable for the
    // leak checker.
    void* chunks = nullptr;
    std::atomic<std::uint64_t> made{0};
    std::atomic<std::uint64_t> inUse{0};
};

Pool& ThePool() {
    // Never destroyed: blocks may be given back by objects that outlive static teardown.
    static Pool* pool = new Pool;
    return *pool;
}

std::size_t ClassOf(std::size_t bytes) {
    std::size_t c = 0;
    while ((std::size_t{1} << (kMinShift + c)) < bytes) ++c;
    return c;
}

}  // namespace

void* SmallPool::Allocate(std::size_t bytes) {
    if (!kPooled || bytes > kMaxBlock) return ::operator new(bytes);
    const std::size_t c = ClassOf(bytes == 0 ? 1 : bytes);
    const std::size_t size = std::size_t{1} << (kMinShift + c);
    Pool& pool = ThePool();
    pool.inUse.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (FreeBlock* block = pool.free[c]) {
        pool.free[c] = block->next;
        return block;
    }
    if (pool.carveLeft < size) {
        // What is left of the old chunk goes to the free lists, largest blocks first.
        while (pool.carveLeft >= (std::size_t{1} << kMinShift)) {
            std::size_t k = kClasses - 1;
            while ((std::size_t{1} << (kMinShift + k)) > pool.carveLeft) --k;
            auto* rest = reinterpret_cast<FreeBlock*>(pool.carve);
            rest->next = pool.free[k];
            pool.free[k] = rest;
            pool.carve += std::size_t{1} << (kMinShift + k);
            pool.carveLeft -= std::size_t{1} << (kMinShift + k);
        }
        char* chunk = static_cast<char*>(::operator new(kChunkBytes));
        *reinterpret_cast<void**>(chunk) = pool.chunks;
        pool.chunks = chunk;
        // The link takes the first 16 bytes, so blocks stay 16-byte aligned.
        pool.carve = chunk + 16;
        pool.carveLeft = kChunkBytes - 16;
    }
    void* block = pool.carve;
    pool.carve += size;
    pool.carveLeft -= size;
    pool.made.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void SmallPool::Free(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (!kPooled || bytes > kMaxBlock) {
        ::operator delete(block);
        return;
    }
    const std::size_t c = ClassOf(bytes == 0 ? 1 : bytes);
    Pool& pool = ThePool();
    pool.inUse.fetch_sub(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(pool.mutex);
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = pool.free[c];
    pool.free[c] = freed;
}

std::uint64_t SmallPool::BlocksMade() { return ThePool().made.load(std::memory_order_relaxed); }

std::uint64_t SmallPool::BlocksInUse() { return ThePool().inUse.load(std::memory_order_relaxed); }

bool SmallPool::Pooled() { return kPooled; }
