// Memory for large pixel stores. Fresh memory costs its page faults at the
// first write, several times a copy into memory already written: the store
// of the last large picture that went is kept, lazily freed, for the next
// one of the same size (a rotation's result, the other side of a quarter
// turn, the picture Open reads), and huge pages are asked for where the
// system gives them without stopping to compact memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The sanitizers, in GCC's spelling and in clang's. Under AddressSanitizer
// and MemorySanitizer every store comes from the heap, where an overrun or
// a read of a byte never written is reported; a mapping's rounded-up slack
// and the kept store would hide both.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GRAFEDIT_SANITIZED 1
#endif
#if defined(__SANITIZE_ADDRESS__)
#define GRAFEDIT_STORES_ON_HEAP 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define GRAFEDIT_STORES_ON_HEAP 1
#endif
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define GRAFEDIT_SANITIZED 1
#endif
#if __has_feature(memory_sanitizer)
#define GRAFEDIT_MEMORY_SANITIZED 1
#endif
#endif

#ifdef GRAFEDIT_STORES_ON_HEAP
constexpr bool kStoresOnHeap = true;
#else
constexpr bool kStoresOnHeap = false;
#endif

// Whether every new store is first filled with kUnwrittenByte, so that a
// byte its writer misses shows as that and not as a byte of the picture
// that had the memory before: in builds with assertions or sanitizers (but
// MemorySanitizer, which reports the read of such a byte itself). Release
// builds write each byte once.
#if (!defined(NDEBUG) || defined(GRAFEDIT_SANITIZED)) && !defined(GRAFEDIT_MEMORY_SANITIZED)
constexpr bool kStoresFilled = true;
#else
constexpr bool kStoresFilled = false;
#endif
constexpr std::uint8_t kUnwrittenByte = 0xA5;

// Fills a new store where kStoresFilled says so.
inline void MarkUnwritten(void* store, std::size_t bytes) {
  if constexpr (kStoresFilled) std::memset(store, kUnwrittenByte, bytes);
}

// Stores of at least this many bytes are mapped on their own, 2 MiB aligned.
constexpr std::size_t kLargeStoreBytes = std::size_t{4} << 20;

// Bytes for a store of at least kLargeStoreBytes, not initialised (but
// marked as MarkUnwritten does): the kept store when it has the same mapped
// size, otherwise a new mapping (the kept store is given back first, so
// that keeping it never raises the peak). Throws std::bad_alloc.
void* AllocateLargeStore(std::size_t bytes);
// While one lives, the large stores this thread takes are new mappings,
// which the system gives zeroed and whose pages cost memory only once
// written: for a store most of which may stay zero. The kept store, which
// would have to be written whole, is given back instead.
class ZeroedLargeStores {
 public:
  ZeroedLargeStores();
  ~ZeroedLargeStores();
  ZeroedLargeStores(const ZeroedLargeStores&) = delete;
  ZeroedLargeStores& operator=(const ZeroedLargeStores&) = delete;
};
// Gives back what AllocateLargeStore gave for as many bytes: kept for the
// next store of its size, its pages free for the system to take meanwhile.
void FreeLargeStore(void* memory, std::size_t bytes) noexcept;
