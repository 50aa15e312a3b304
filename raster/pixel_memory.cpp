#include "raster/pixel_memory.h"

#include <QFile>
#include <cstdint>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <utility>

#include "raster/pixel_memory_for_tests.h"

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t MappedSize(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

// The word in brackets of a transparent huge page setting: "[madvise]".
QByteArray HugePageSetting(const char* name) {
  QFile file(QStringLiteral("/sys/kernel/mm/transparent_hugepage/") + QString::fromLatin1(name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray text = file.readAll();
  const qsizetype open = text.indexOf('['), close = text.indexOf(']');
  return open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : QByteArray();
}

// "always" gives aligned mappings huge pages unasked. Asked for in "madvise"
// mode they are cheap only when the defrag setting does not make the fault
// compact memory, which took 36 to 430 ms at a first large picture.
enum class HugePages { None, Unasked, Asked };
HugePages HugePageMode() {
  static const HugePages mode = [] {
    const QByteArray enabled = HugePageSetting("enabled"), defrag = HugePageSetting("defrag");
    if (enabled == "always") return HugePages::Unasked;
    if (enabled == "madvise" && (defrag == "defer" || defrag == "never")) return HugePages::Asked;
    return HugePages::None;
  }();
  return mode;
}

// A mapping aligned to a huge page: the spare head and tail are unmapped.
void* MapAligned(std::size_t size) {
  void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
  if (aligned > start) ::munmap(mapped, aligned - start);
  const std::uintptr_t end = start + size + kHugePage;
  if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  void* memory = reinterpret_cast<void*>(aligned);
  if (HugePageMode() == HugePages::Asked) ::madvise(memory, size, MADV_HUGEPAGE);
  return memory;
}

// The one kept store: the last large one given back.
class KeptStore {
 public:
  void* Take(std::size_t size) {
    void* unwanted = nullptr;
    std::size_t unwantedSize = 0;
    {
      const std::lock_guard lock(mutex_);
      if (memory_ && size_ == size) return std::exchange(memory_, nullptr);
      unwanted = std::exchange(memory_, nullptr);
      unwantedSize = size_;
    }
    if (unwanted) ::munmap(unwanted, unwantedSize);
    return nullptr;
  }
  void Keep(void* memory, std::size_t size) noexcept {
    // Its pages stay until the system needs them: a store taken again
    // before then is written without a fault.
    ::madvise(memory, size, MADV_FREE);
    void* replaced = nullptr;
    std::size_t replacedSize = 0;
    {
      const std::lock_guard lock(mutex_);
      replaced = std::exchange(memory_, memory);
      replacedSize = std::exchange(size_, size);
    }
    if (replaced) ::munmap(replaced, replacedSize);
  }

 private:
  std::mutex mutex_;
  void* memory_ = nullptr;
  std::size_t size_ = 0;
};

// Never destroyed: stores held by static objects may go after it would.
KeptStore& Kept() {
  static KeptStore* const kept = new KeptStore;
  return *kept;
}

thread_local int zeroedStores = 0;  // this thread's ZeroedLargeStores

}  // namespace

ZeroedLargeStores::ZeroedLargeStores() { ++zeroedStores; }
ZeroedLargeStores::~ZeroedLargeStores() { --zeroedStores; }

void* AllocateLargeStore(std::size_t bytes) {
  const std::size_t size = MappedSize(bytes);
  if (zeroedStores > 0) {
    Kept().Take(0);  // given back: it would have to be written whole
    return MapAligned(size);
  }
  void* store = Kept().Take(size);
  if (!store) store = MapAligned(size);
  MarkUnwritten(store, bytes);
  return store;
}

void FreeLargeStore(void* memory, std::size_t bytes) noexcept { Kept().Keep(memory, MappedSize(bytes)); }

void for_tests::ReleaseKeptStore() noexcept { Kept().Take(0); }

bool for_tests::LargeStoresUseHugePages() { return HugePageMode() != HugePages::None; }
