// An output that records the calls a metafile makes, in target pixels, so
// a test can state them instead of comparing rasterised pixels.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "formats/metafile/player.h"

struct RecordedCall {
  std::string What;                // "Rectangle", "Polygon", "Text", "Image", "Clip", "FloodFill"
  QPainterPath Path{};             // shapes
  metafile::ShapeStyle Style{};    // shapes
  metafile::TextRun Run{};         // text
  metafile::ImageDraw Draw{};      // images
  std::optional<QRegion> Clip{};   // clips
  metafile::FloodFillDraw Fill{};  // flood fills
};

class RecordingOutput final : public metafile::Output {
 public:
  void SetClip(const std::optional<QRegion>& clip) override {
    RecordedCall call{"Clip"};
    call.Clip = clip;
    Calls.push_back(call);
  }
  void Shape(const char* what, const QPainterPath& path, const metafile::ShapeStyle& style) override {
    RecordedCall call{what};
    call.Path = path;
    call.Style = style;
    Calls.push_back(call);
  }
  void Text(const metafile::TextRun& run) override {
    RecordedCall call{"Text"};
    call.Run = run;
    Calls.push_back(call);
  }
  void Image(const metafile::ImageDraw& draw) override {
    RecordedCall call{"Image"};
    call.Draw = draw;
    Calls.push_back(call);
  }

  void FloodFill(const metafile::FloodFillDraw& fill) override {
    RecordedCall call{"FloodFill"};
    call.Fill = fill;
    Calls.push_back(call);
  }

  // The calls of one kind, in order.
  std::vector<RecordedCall> Of(const std::string& what) const {
    std::vector<RecordedCall> found;
    for (const RecordedCall& call : Calls) {
      if (call.What == what) found.push_back(call);
    }
    return found;
  }

  std::vector<RecordedCall> Calls;
};
