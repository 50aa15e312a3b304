// Plays the checked records of a metafile onto an output: a device context
// (mapping, transforms, objects, colours, modes, position, path, clip) and
// one part per record family.
#pragma once

#include "formats/metafile/output.h"
#include "formats/metafile/records.h"

namespace metafile {

// Plays the document so that its frame fills a target of width x height
// pixels. Never fails: a record the context cannot use is skipped.
void Play(const Document& document, Output& output, int width, int height);

// The limits that keep drawing bounded whatever a file says: coordinates
// past this many target pixels are not drawn, pens and fonts are capped.
constexpr double kMaxCoordinate = 1 << 24;
constexpr double kMaxPenWidth = 1 << 14;
constexpr int kMaxFontPixels = 2048;
constexpr std::size_t kMaxSavedStates = 1024;
constexpr int kMaxClipRects = 4096;

}  // namespace metafile
