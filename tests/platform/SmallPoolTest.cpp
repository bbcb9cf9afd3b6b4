// SmallPool: blocks that never overlap while in use, are aligned for any type, and come back
// for the next request of their size; the objects and lists built on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/PoolAllocator.h"
#include "platform/SmallPool.h"

namespace {

struct Block {
    unsigned char* p;
    std::size_t size;
    unsigned char mark;
};

// Fills each block with its own mark, then checks every byte: blocks that overlap, or that
// are shorter than asked, overwrite each other's marks.
void ExpectIntact(const std::vector<Block>& blocks) {
    for (const Block& b : blocks)
        for (std::size_t i = 0; i < b.size; ++i)
            ASSERT_EQ(b.p[i], b.mark) << "block of " << b.size << " bytes, byte " << i;
}

TEST(SmallPoolTest, BlocksOfEverySizeAreAlignedAndApart) {
    std::vector<Block> blocks;
    unsigned char mark = 1;
    for (std::size_t size : {1u, 15u, 16u, 17u, 33u, 100u, 255u, 256u, 257u, 1000u, 4095u, 4096u, 4097u, 20000u})
        for (int copies = 0; copies < 3; ++copies) {
            auto* p = static_cast<unsigned char*>(SmallPool::Allocate(size));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << size;
            std::memset(p, mark, size);
            blocks.push_back({p, size, mark++});
        }
    ExpectIntact(blocks);
    for (const Block& b : blocks) SmallPool::Free(b.p, b.size);
}

TEST(SmallPoolTest, AFreedBlockServesTheNextRequestOfItsSize) {
    if (!SmallPool::Pooled()) GTEST_SKIP() << "the sanitizer build sends every block to the heap";
    // Sizes that round to the same class share blocks; a block is never made twice for them.
    void* first = SmallPool::Allocate(40);
    SmallPool::Free(first, 40);
    const std::uint64_t made = SmallPool::BlocksMade();
    void* again = SmallPool::Allocate(64);
    EXPECT_EQ(again, first);
    EXPECT_EQ(SmallPool::BlocksMade(), made);
    // A request of another class does not take it.
    SmallPool::Free(again, 64);
    void* other = SmallPool::Allocate(65);
    EXPECT_NE(other, first);
    SmallPool::Free(other, 65);
}

TEST(SmallPoolTest, ThreadsSharingThePoolNeverGetTheSameBlock) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &failures] {
            const auto mark = static_cast<unsigned char>(t + 1);
            std::vector<Block> held;
            auto release = [&] {
                for (const Block& b : held) {
                    if (std::any_of(b.p, b.p + b.size, [mark](unsigned char c) { return c != mark; }))
                        ++failures[static_cast<std::size_t>(t)];
                    SmallPool::Free(b.p, b.size);
                }
                held.clear();
            };
            for (int r = 0; r < kRounds; ++r) {
                const std::size_t size = std::size_t{16} << (r % 5);
                auto* p = static_cast<unsigned char*>(SmallPool::Allocate(size));
                std::memset(p, mark, size);
                held.push_back({p, size, mark});
                if (held.size() == 8) release();
            }
            release();
        });
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

// Deleting through the base hands the pool the size of the real type, so the block goes back
// on the list it came from and serves the next object of that type.
class Large : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Large>(*this); }
    char payload[900] = {};
};

TEST(SmallPoolTest, AComponentDeletedThroughItsBaseGoesBackToItsOwnSize) {
    if (!SmallPool::Pooled()) GTEST_SKIP() << "the sanitizer build sends every block to the heap";
    std::unique_ptr<Component> c = std::make_unique<Large>();
    const void* where = c.get();
    c.reset();
    auto next = std::make_unique<Large>();
    EXPECT_EQ(static_cast<const void*>(next.get()), where);
}

TEST(SmallPoolTest, PoolVectorsCopyGrowAndCompareLikeVectors) {
    PoolVector<int> v;
    for (int i = 0; i < 1000; ++i) v.push_back(i);  // past the pool's largest block
    PoolVector<int> copy = v;
    ASSERT_EQ(copy.size(), 1000u);
    EXPECT_EQ(copy, v);
    copy.resize(3);
    EXPECT_EQ(copy, (PoolVector<int>{0, 1, 2}));
    PoolString s = "a name long enough to leave the string's own buffer";
    s += " (Instance)";
    EXPECT_EQ(std::string_view(s), "a name long enough to leave the string's own buffer (Instance)");
}

// A spawned block's whole hierarchy (object, components, child lists) is pooled: once the
// pool has held one, spawning and destroying another makes no new blocks.
class Spark : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Spark>(*this); }
    Ref<GameObject> child;
};

TEST(SmallPoolTest, InstantiatingAgainReusesTheBlocksOfADestroyedCopy) {
    if (!SmallPool::Pooled()) GTEST_SKIP() << "the sanitizer build sends every block to the heap";
    Engine engine;
    GameObject& original = engine.CreateObject("Spark");
    GameObject& child = engine.CreateObject("Glow", &original);
    original.AddComponent<Spark>().child = &child;
    original.SetActive(false);
    auto spawnAndDestroy = [&] {
        GameObject& copy = engine.Instantiate(original);
        copy.SetActive(true);
        engine.Frame(1.0 / 60.0);
        engine.Destroy(copy);
        engine.Frame(1.0 / 60.0);
    };
    spawnAndDestroy();
    spawnAndDestroy();
    const std::uint64_t made = SmallPool::BlocksMade();
    const std::uint64_t inUse = SmallPool::BlocksInUse();
    for (int i = 0; i < 5; ++i) spawnAndDestroy();
    EXPECT_EQ(SmallPool::BlocksMade(), made);
    EXPECT_EQ(SmallPool::BlocksInUse(), inUse);  // a destroyed copy gives back all it took
}

}  // namespace
