#pragma once
// A standard allocator over SmallPool, for the lists that scene objects and events keep:
// `PoolVector<Transform*>` grows and shrinks without a trip to the heap once the game has
// run for a while.
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "platform/SmallPool.h"

template <class T>
class PoolAllocator {
public:
    using value_type = T;
    PoolAllocator() noexcept = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(SmallPool::Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { SmallPool::Free(p, n * sizeof(T)); }

    friend bool operator==(const PoolAllocator&, const PoolAllocator&) noexcept { return true; }
};

template <class T>
using PoolVector = std::vector<T, PoolAllocator<T>>;
template <class T>
using PoolDeque = std::deque<T, PoolAllocator<T>>;
using PoolString = std::basic_string<char, std::char_traits<char>, PoolAllocator<char>>;
