// Memory for large pixel stores. Fresh memory costs its page faults at the
// first write, several times a copy into memory already written: the store
// of the last large picture that went is kept, lazily freed, for the next
// one of the same size (a rotation's result, the other side of a quarter
// turn, the picture Open reads), and huge pages are asked for where the
// system gives them without stopping to compact memory.
#pragma once

#include <cstddef>

// Stores of at least this many bytes are mapped on their own, 2 MiB aligned.
constexpr std::size_t kLargeStoreBytes = std::size_t{4} << 20;

// Bytes for a store of at least kLargeStoreBytes, not initialised: the kept
// store when it has the same mapped size, otherwise a new mapping (the kept
// store is given back first, so that keeping it never raises the peak).
// Throws std::bad_alloc.
void* AllocateLargeStore(std::size_t bytes);
// Gives back what AllocateLargeStore gave for as many bytes: kept for the
// next store of its size, its pages free for the system to take meanwhile.
void FreeLargeStore(void* memory, std::size_t bytes) noexcept;
// Gives the kept store back to the system now.
void ReleaseKeptStore() noexcept;

// Whether new stores get huge pages: the system gives them to aligned
// mappings by itself, or on request without compacting memory at a fault.
bool LargeStoresUseHugePages();
