#include "formats/metafile.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "formats/metafile/painter_output.h"
#include "formats/metafile/player.h"
#include "formats/metafile/reader.h"
#include "raster/messages.h"
#include "raster/exceptions.h"
#include "formats/read_failure.h"

namespace {

// The part of an area of width x height to play and keep when the whole
// is more than kMaxPlayedPixels: as much of it as they allow, as wide as
// it is high where the area allows, around the part shown, so that
// scrolling nearby copies what was played. Empty when the part shown is
// itself too large.
QRect KeptPart(const QRect& shown, int width, int height) {
  const auto side = static_cast<std::int64_t>(std::sqrt(static_cast<double>(kMaxPlayedPixels)));
  std::int64_t w = std::min<std::int64_t>(width, std::max<std::int64_t>(shown.width(), side));
  const std::int64_t h = std::min<std::int64_t>(height, kMaxPlayedPixels / w);
  if (h == height) w = std::min<std::int64_t>(width, kMaxPlayedPixels / h);
  if (w < shown.width() || h < shown.height()) return {};
  const auto left = std::clamp<std::int64_t>(shown.center().x() - w / 2, 0, width - w);
  const auto top = std::clamp<std::int64_t>(shown.center().y() - h / 2, 0, height - h);
  return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(w), static_cast<int>(h));
}

}  // namespace

TMetafile::TMetafile(metafile::Document document) : document_(std::move(document)) {}

std::unique_ptr<TMetafile> TMetafile::Read(std::span<const std::uint8_t> bytes) {
  return std::make_unique<TMetafile>(metafile::ReadMetafile(bytes));
}

std::unique_ptr<TMetafile> TMetafile::Read(const ByteSource& source) {
  HeldBytes held(source);
  // Its kind shows in its first bytes; its records run to the end.
  static_assert(kPictureStartBytes >= metafile::kMetafileStartBytes, "the kind shows in the first bytes");
  if (!metafile::HasMetafileHeader(held.Span())) ThrowEditorFailure(ReadReason::MetafileHeader, PictureKind::Metafile);
  if (held.Size() > metafile::kMaxDocumentBytes) {
    throw ReasonedFailure<EOutOfMemory>(
        message::FileBeyondReadCap(static_cast<std::int64_t>(metafile::kMaxDocumentBytes)),
        ReadReason::MetafileBeyondRecordCap);
  }
  held.Hold(held.Size());
  return Read(held.Span());
}

QImage TMetafile::PlayPart(const QRect& part, int width, int height) const {
  QImage image(part.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.translate(-part.topLeft());
  metafile::PainterOutput output(painter);
  metafile::Play(document_, output, width, height);
  ++plays_;
  return image;
}

void TMetafile::Draw(QImage& target, const QRect& exposed, std::int64_t areaWidth, std::int64_t areaHeight,
                     bool stretch) const {
  const std::int64_t shownWidth = stretch ? areaWidth : document_.Width;
  const std::int64_t shownHeight = stretch ? areaHeight : document_.Height;
  if (shownWidth <= 0 || shownHeight <= 0 || target.isNull()) return;
  // Qt's images and painters count in int; no area is larger.
  constexpr std::int64_t kLargest = 16777215;
  const int width = static_cast<int>(std::min(shownWidth, kLargest));
  const int height = static_cast<int>(std::min(shownHeight, kLargest));
  const QRect shown = QRect(0, 0, width, height) & exposed;
  if (shown.isEmpty()) return;

  QPainter onTarget(&target);
  const QSize size(width, height);
  if (playedSize_ != size || !playedPart_.contains(shown)) {
    const QRect part =
        std::int64_t{width} * height <= kMaxPlayedPixels ? QRect(QPoint(0, 0), size) : KeptPart(shown, width, height);
    if (part.isEmpty()) {
      // Too large to keep: the part shown is played on its own.
      onTarget.drawImage(shown.topLeft() - exposed.topLeft(), PlayPart(shown, width, height));
      return;
    }
    played_ = QImage();  // the old part goes before the new one is made
    played_ = PlayPart(part, width, height);
    playedSize_ = size;
    playedPart_ = part;
  }
  onTarget.drawImage(shown.topLeft() - exposed.topLeft(), played_, shown.translated(-playedPart_.topLeft()));
}
