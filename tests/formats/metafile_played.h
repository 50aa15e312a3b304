// What the tests of played metafile records share: a pixel's colour, the
// calls of one kind, and byte strings joined.
#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "tests/formats/metafile_recording.h"
#include "tests/support/bytes.h"

inline QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

inline std::vector<RecordedCall> Of(const std::vector<RecordedCall>& calls, const std::string& what) {
  std::vector<RecordedCall> found;
  for (const RecordedCall& call : calls) {
    if (call.What == what) found.push_back(call);
  }
  return found;
}

inline Bytes Joined(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
