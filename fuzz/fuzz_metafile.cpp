// libFuzzer target of a metafile reader and the player: reading may fail
// only with the metafile message, playing never. Built for each format
// (FUZZ_ENHANCED for the enhanced one, else the Windows one), each once
// quick and once long (FUZZ_LONG: at the image area's size, from inputs of
// megabytes, run with a time limit of seconds, so that a slow or greedy
// file is a finding).
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "raster/quiet_messages.h"
#include "fuzz/reader_checks.h"

// The font library keeps what it loads for each new family until the
// process ends; that is not a leak of the reader or the player.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

// Without the stacks of every allocation, which only a report of a freed
// block would show: the player allocates much, and recording them took a
// sixth of each run. ASAN_OPTIONS=malloc_context_size=30 gives them back
// when a finding is looked into.
extern "C" const char* __asan_default_options() { return "malloc_context_size=0"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Text needs the font database of an application object.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  SilenceQtMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#ifdef FUZZ_ENHANCED
  constexpr bool kEnhanced = true;
#else
  constexpr bool kEnhanced = false;
#endif
#ifdef FUZZ_LONG
  constexpr MetafilePlay kPlay = kAreaPlay;
#else
  constexpr MetafilePlay kPlay = kQuickPlay;
#endif
  const std::string problem = CheckMetafileReadsAndPlays(std::span(data, size), kEnhanced, kPlay);
  if (!problem.empty()) {
    std::fprintf(stderr, "metafile: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
