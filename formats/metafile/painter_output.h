// The output that draws the player's calls with a painter on an image (or
// any device).
#pragma once

#include "formats/metafile/output.h"

class QPainter;

namespace metafile {

class PainterOutput final : public Output {
 public:
  explicit PainterOutput(QPainter& painter) : painter_(painter) {}
  void SetClip(const std::optional<QRegion>& clip) override;
  void Shape(const char* what, const QPainterPath& path, const ShapeStyle& style) override;
  void Text(const TextRun& run) override;
  void Image(const ImageDraw& draw) override;
  // Fills on the image the painter draws on; on another device nothing.
  void FloodFill(const FloodFillDraw& fill) override;

 private:
  void DrawGlyphs(const TextRun& run);

  QPainter& painter_;
};

}  // namespace metafile
