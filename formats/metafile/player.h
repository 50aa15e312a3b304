// Plays the checked records of a metafile onto an output: a device context
// (mapping, transforms, objects, colours, modes, position, path, clip) and
// one part per record family.
#pragma once

#include "formats/metafile/budget.h"
#include "formats/metafile/output.h"
#include "formats/metafile/records.h"

namespace metafile {

// What a play cost, in the budget's units, and whether the budget ended
// it before its last record.
struct PlayCost {
  double Units = 0;
  bool Cut = false;
};

// Plays the document so that its frame fills a target of width x height
// pixels, within a budget of that many units (PlayBudget). Never fails: a
// record the context cannot use is skipped.
PlayCost Play(const Document& document, Output& output, int width, int height, double budget = kPlayBudget);

// The limits that keep drawing bounded whatever a file says: coordinates
// past this many target pixels are not drawn, pens and fonts are capped.
constexpr double kMaxCoordinate = 1 << 24;
constexpr double kMaxPenWidth = 1 << 14;
constexpr int kMaxFontPixels = 2048;
constexpr std::size_t kMaxSavedStates = 1024;
constexpr int kMaxClipRects = 4096;
// The pixels of the pattern brushes a play keeps made, 64 MB.
constexpr std::int64_t kKeptPatternPixels = std::int64_t{1} << 24;
// The fonts a play keeps made for its runs.
constexpr std::size_t kKeptFonts = 256;

}  // namespace metafile
