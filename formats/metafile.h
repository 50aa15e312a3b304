// The metafile picture kind: an enhanced or Windows metafile, read and
// checked once, played into the image area's size and kept as pixels, so a
// repaint of an area whose size did not change copies what was drawn; of a
// larger area a part around what is shown is kept, so that scrolling
// within it plays nothing.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <span>

#include "formats/byte_source.h"
#include "formats/metafile/records.h"
#include "raster/graphic.h"

class TMetafile final : public TGraphic {
 public:
  explicit TMetafile(metafile::Document document);

  // Reads a metafile of either kind. Throws EInvalidGraphic "Metafile is not
  // valid" when the file has neither header.
  static std::unique_ptr<TMetafile> Read(std::span<const std::uint8_t> bytes);
  // Reads a metafile file from source, whole once its first bytes show a
  // metafile header. Throws EInvalidGraphic "Metafile is not valid" when they
  // do not, EOutOfMemory "The picture file is larger than the editor's limit
  // of 256 MiB" for a file larger than its records may hold once read
  // (before it is read), and what reading the source throws.
  static std::unique_ptr<TMetafile> Read(const ByteSource& source);

  GraphicKind Kind() const override { return GraphicKind::Metafile; }
  std::int32_t Width() const override { return document_.Width; }
  std::int32_t Height() const override { return document_.Height; }
  // Stretched, the frame fills the whole area; otherwise the picture's own
  // size at the area's top-left corner. Where it draws nothing the target
  // keeps what it had.
  void Draw(QImage& target, const QRect& exposed, std::int64_t areaWidth, std::int64_t areaHeight,
            bool stretch) const override;

  const metafile::Document& Document() const { return document_; }
  // How many times the records were played: once per new shown size, or
  // per part of a large one scrolled to.
  int Plays() const { return plays_; }

 private:
  // The records played at the area's size of width x height into its part.
  QImage PlayPart(const QRect& part, int width, int height) const;

  metafile::Document document_;
  // The records played at the last shown size, into its part playedPart_.
  mutable QImage played_;
  mutable QSize playedSize_;
  mutable QRect playedPart_;
  mutable int plays_ = 0;
};

// The most pixels of a shown size kept played (128 MB): all of an area up
// to this size, and of a larger one a part of it around what is shown.
// A part shown that is larger still is played on its own at each repaint.
constexpr std::int64_t kMaxPlayedPixels = std::int64_t{1} << 25;
