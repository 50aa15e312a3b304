// Not a fuzz target: run before the targets, it shows that this build's
// sanitizer sees the pixel stores. Every store comes from the heap, so a
// write past a store's end is reported, and a new store holds
// kUnwrittenByte, so that a byte its writer misses cannot show the picture
// that had the memory before. Exits 0 with one line when all holds.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "raster/bitmap.h"
#include "raster/pixel_memory.h"
#include "raster/pixel_memory_for_tests.h"

static_assert(kStoresOnHeap, "the fuzz build's AddressSanitizer is not detected");
static_assert(kStoresFilled, "the fuzz build leaves new stores unmarked");

namespace {

constexpr std::size_t kBytes = std::size_t{12} << 20;  // a large store
constexpr std::size_t kMissed = kBytes / 2 + 3;        // the byte the writer misses

bool Fail(const char* what) {
  std::printf("check-stores: FAILED: %s\n", what);
  return false;
}

// A writer that misses one byte of every store it makes, after a picture
// of the same size went.
bool MissedByteShows() {
  {
    PixelStore previous(kBytes);
    std::memset(previous.data(), 0x11, kBytes);
  }
  PixelStore store(kBytes);
  std::memset(store.data(), 0x22, kMissed);
  std::memset(store.data() + kMissed + 1, 0x22, kBytes - kMissed - 1);
  if (store[kMissed] != kUnwrittenByte) return Fail("a pixel store's missed byte shows another picture's");

  // The kept large store, taken again for the next of its size.
  for_tests::ReleaseKeptStore();
  auto* first = static_cast<std::uint8_t*>(AllocateLargeStore(kBytes));
  std::memset(first, 0x11, kBytes);
  FreeLargeStore(first, kBytes);
  auto* again = static_cast<std::uint8_t*>(AllocateLargeStore(kBytes));
  const bool kept = again == first;
  std::memset(again, 0x22, kMissed);
  const bool shown = again[kMissed] == kUnwrittenByte;
  FreeLargeStore(again, kBytes);
  for_tests::ReleaseKeptStore();
  if (!kept) return Fail("the large store was not kept for the next of its size");
  if (!shown) return Fail("the kept store's missed byte shows the picture before");
  return true;
}

// A write one byte past a large store's end, in a child: the sanitizer
// must stop it with its report.
bool OverrunIsReported() {
  int report[2];
  if (::pipe(report) != 0) return Fail("no pipe");
  const pid_t child = ::fork();
  if (child < 0) return Fail("no child");
  if (child == 0) {
    ::dup2(report[1], STDERR_FILENO);
    ::close(report[0]);
    PixelStore store(kBytes);
    volatile std::uint8_t* end = store.data() + store.size();
    *end = 1;
    ::_exit(0);
  }
  ::close(report[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Fail("a write past a store's end went unseen");
  if (text.find("heap-buffer-overflow") == std::string::npos) return Fail("no overflow report for a store's overrun");
  return true;
}

}  // namespace

int main() {
  if (!MissedByteShows() || !OverrunIsReported()) return 1;
  std::printf("check-stores: the sanitizer sees overruns of the pixel stores, and missed bytes show\n");
  return 0;
}
