#pragma once
// Counts heap allocations made through operator new, so --stats and the benchmarks can
// show that a steady frame allocates nothing. Only targets that link the object library
// shunt_alloc_counter may include this: it replaces the global operator new and delete.
#include <cstdint>

namespace AllocCounter {
// Successful allocations since the program started, across all threads.
std::uint64_t Allocations();
// True: the counting operators are linked into this program.
bool Active();
}  // namespace AllocCounter
