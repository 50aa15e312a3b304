// libFuzzer target of the icon reader: it fails only with the editor's own
// exceptions, and what it reads draws.
#include <cstdio>
#include <cstdlib>

#include "raster/quiet_messages.h"
#include "fuzz/reader_checks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceQtMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = CheckIconReadsAndDraws(std::span(data, size));
  if (!problem.empty()) {
    std::fprintf(stderr, "icon: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
