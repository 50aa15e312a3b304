// libFuzzer target of Open's header-first reading of one picture kind
// (FUZZ_EXTENSION): the bytes the first ones say are needed read exactly as
// the whole file does.
#include <cstdio>
#include <cstdlib>

#include "fuzz/open_checks.h"
#include "raster/quiet_messages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceQtMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = CheckReadsWhatItNeeds(QStringLiteral(FUZZ_EXTENSION), std::span(data, size));
  if (!problem.empty()) {
    std::fprintf(stderr, "Open's reading: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
