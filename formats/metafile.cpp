/*
 * Plays a parsed metafile's records through a QPainter, then composes the result onto the target.
 * Draw settles the shown size, then either reuses or refreshes played_, or plays just the exposed
 * part into a temporary image. It is const but changes played_ and plays_.
 */
#include "formats/metafile.h"

#include <QPainter>
#include <algorithm>

#include "formats/metafile/painter_output.h"
#include "formats/metafile/player.h"
#include "formats/metafile/reader.h"

TMetafile::TMetafile(metafile::Document document) : document_(std::move(document)) {}

std::unique_ptr<TMetafile> TMetafile::Read(std::span<const std::uint8_t> bytes) {
  return std::make_unique<TMetafile>(metafile::ReadMetafile(bytes));
}

void TMetafile::Draw(QImage& target, const QRect& exposed, std::int64_t areaWidth, std::int64_t areaHeight,
                     bool stretch) const {
  const std::int64_t shownWidth = stretch ? areaWidth : document_.Width;
  const std::int64_t shownHeight = stretch ? areaHeight : document_.Height;
  if (shownWidth <= 0 || shownHeight <= 0 || target.isNull()) return;
  // Qt's images and painters count in int; no area is larger.
  constexpr std::int64_t kLargest = 16777215;
  // Clamping before the cast keeps a 64-bit size from wrapping in int.
  const int width = static_cast<int>(std::min(shownWidth, kLargest));
  const int height = static_cast<int>(std::min(shownHeight, kLargest));
  const QRect shown = QRect(0, 0, width, height) & exposed;
  if (shown.isEmpty()) return;

  QPainter onTarget(&target);
  // 8192 x 4096 is exactly the limit and is still kept.
  if (std::int64_t{width} * height <= kMaxPlayedPixels) {
    // A null image has size 0 x 0, which never matches here, so the first call plays.
    if (played_.size() != QSize(width, height)) {
      played_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
      played_.fill(Qt::transparent);
      QPainter painter(&played_);
      metafile::PainterOutput output(painter);
      metafile::Play(document_, output, width, height);
      ++plays_;
    }
    onTarget.drawImage(shown.topLeft() - exposed.topLeft(), played_, shown);
    return;
  }
  // Too large to keep: play the exposed part alone.
  QImage part(shown.size(), QImage::Format_ARGB32_Premultiplied);
  part.fill(Qt::transparent);
  {
    // This block ends the painter before part is drawn.
    QPainter painter(&part);
    // Play still lays out the full size; shown at (300, 40) shifts by (-300, -40) to land on
    // part's origin.
    painter.translate(-shown.topLeft());
    metafile::PainterOutput output(painter);
    metafile::Play(document_, output, width, height);
    ++plays_;
  }
  onTarget.drawImage(shown.topLeft() - exposed.topLeft(), part);
}
