// libFuzzer target of Open's header-first reading of bitmaps: the bytes the
// first ones say are needed read exactly as the whole file does.
#include <cstdio>
#include <cstdlib>

#include "fuzz/bmp_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = CheckBmpReadsWhatItNeeds(std::span(data, size));
  if (!problem.empty()) {
    std::fprintf(stderr, "header-first reading: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
