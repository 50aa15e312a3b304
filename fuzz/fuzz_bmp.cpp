// libFuzzer target of the bitmap reader and writer: arbitrary bytes either
// fail with the reader's own exceptions or make a picture that writes and
// reads back exactly.
#include <cstdio>
#include <cstdlib>

#include "fuzz/bmp_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = CheckBmpRoundTrip(std::span(data, size));
  if (!problem.empty()) {
    std::fprintf(stderr, "round trip: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
