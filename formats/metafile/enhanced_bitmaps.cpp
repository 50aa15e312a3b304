// The enhanced metafile's picture records: the blits, the device-
// independent bitmaps, and the gradient fills.
#include "formats/metafile/enhanced_reader_parts.h"

namespace metafile::enhanced {

// BitBlt, StretchBlt and MaskBlt: the source through a raster operation.
// The source's transform takes its logical units to the bitmap's pixels.
// StretchBlt names the source's size; BitBlt and MaskBlt copy the bitmap
// from the source's origin onto the destination, as the bitmap a writer
// stores is the part it copied. A mask leaves out the source where its
// bits are clear, which is how masks are used to draw a picture's shape;
// the operation there, for the background, is not played.
void EnhancedReader::Blit(ByteReader& r, BlitKind kind) {
  r.Skip(16);
  BitmapRecord b;
  const double x = r.I32(), y = r.I32(), cx = r.I32(), cy = r.I32();
  b.Dest = QRectF(x, y, cx, cy);
  b.RasterOp = r.U32();
  if (kind == BlitKind::Mask) b.RasterOp &= 0x00FFFFFF;  // the foreground operation
  const double xSrc = r.I32(), ySrc = r.I32();
  const QTransform toSourcePixels = XForm(r);
  r.Skip(4);  // background colour
  b.PaletteIndices = r.U32() == DIB_PAL_COLORS;
  const PicturePlace place = ReadPicturePlace(r);
  double cxSrc = cx, cySrc = cy;
  if (kind == BlitKind::Stretch) {
    cxSrc = r.I32();
    cySrc = r.I32();
  }
  b.Image = Bitmap(r, place, false, b.PaletteIndices);
  // Without a bitmap the operation uses the brush and the destination alone.
  if (!b.Image) return Keep(std::move(b));
  // Corner by corner, so that a source turned over stays turned over.
  const QPointF origin = toSourcePixels.map(QPointF(xSrc, ySrc));
  const QPointF far = kind == BlitKind::Stretch ? toSourcePixels.map(QPointF(xSrc + cxSrc, ySrc + cySrc))
                                                : QPointF(b.Image->width(), b.Image->height());
  // A transform that takes the source past any number draws nothing.
  if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()) || !std::isfinite(far.x()) || !std::isfinite(far.y()) ||
      std::abs(origin.x()) > kMaxSourcePixel || std::abs(origin.y()) > kMaxSourcePixel) {
    return;
  }
  b.Source = QRectF(origin, far);
  if (kind == BlitKind::Mask) {
    const double xMask = r.I32(), yMask = r.I32();
    r.Skip(4);  // colour usage
    const PicturePlace maskPlace = ReadPicturePlace(r);
    if (const auto mask = Bitmap(r, maskPlace, false)) {
      auto shift = [](double v) { return static_cast<int>(std::clamp(v, -kMaxSourcePixel, kMaxSourcePixel)); };
      const QPoint offset(shift(xMask - origin.x()), shift(yMask - origin.y()));
      b.Image = detail::Masked(std::move(b.Image), *mask, offset);
    }
  }
  Keep(std::move(b));
}

// StretchDIBits and SetDIBitsToDevice; the latter draws at the source's size.
void EnhancedReader::DeviceIndependentBits(ByteReader& r, bool stretch) {
  r.Skip(16);
  BitmapRecord b;
  const double x = r.I32(), y = r.I32();
  const double xSrc = r.I32(), ySrc = r.I32(), cxSrc = r.I32(), cySrc = r.I32();
  const PicturePlace place = ReadPicturePlace(r);
  double cx = cxSrc, cy = cySrc;
  b.PaletteIndices = r.U32() == DIB_PAL_COLORS;
  if (stretch) {
    b.RasterOp = r.U32();
    cx = r.I32();
    cy = r.I32();
  }
  b.Dest = QRectF(x, y, cx, cy);
  b.Image = Bitmap(r, place, false, b.PaletteIndices);
  if (!b.Image) return;
  b.Source = detail::SourceFromBottom(*b.Image, xSrc, ySrc, cxSrc, cySrc);
  Keep(std::move(b));
}

// PlgBlt: the source onto the parallelogram of three destination corners
// (top-left, top-right, bottom-left), left out where a mask's bits are clear.
void EnhancedReader::PlgBlt(ByteReader& r) {
  r.Skip(16);  // bounds
  BitmapRecord b;
  const QPointF topLeft = PointL(r), topRight = PointL(r), bottomLeft = PointL(r);
  b.Parallelogram = std::array<QPointF, 3>{topLeft, topRight, bottomLeft};
  const double xSrc = r.I32(), ySrc = r.I32(), cxSrc = r.I32(), cySrc = r.I32();
  const QTransform toSourcePixels = XForm(r);
  r.Skip(4);  // background colour
  b.PaletteIndices = r.U32() == DIB_PAL_COLORS;
  const PicturePlace place = ReadPicturePlace(r);
  b.Image = Bitmap(r, place, false, b.PaletteIndices);
  if (!b.Image) return;
  const QPointF origin = toSourcePixels.map(QPointF(xSrc, ySrc));
  const QPointF far = toSourcePixels.map(QPointF(xSrc + cxSrc, ySrc + cySrc));
  if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()) || !std::isfinite(far.x()) || !std::isfinite(far.y()) ||
      std::abs(origin.x()) > kMaxSourcePixel || std::abs(origin.y()) > kMaxSourcePixel) {
    return;
  }
  b.Source = QRectF(origin, far);
  b.Dest = QRectF(topLeft, topLeft);
  const double xMask = r.I32(), yMask = r.I32();
  r.Skip(4);  // colour usage
  const PicturePlace maskPlace = ReadPicturePlace(r);
  if (const auto mask = Bitmap(r, maskPlace, false)) {
    auto shift = [](double v) { return static_cast<int>(std::clamp(v, -kMaxSourcePixel, kMaxSourcePixel)); };
    b.Image = detail::Masked(std::move(b.Image), *mask, QPoint(shift(xMask - origin.x()), shift(yMask - origin.y())));
  }
  Keep(std::move(b));
}

// AlphaBlend and TransparentBlt share their layout; the one has a blend
// function where the other has the colour that is left out.
void EnhancedReader::BlendedBlit(ByteReader& r, bool transparent) {
  r.Skip(16);
  BitmapRecord b;
  const double x = r.I32(), y = r.I32(), cx = r.I32(), cy = r.I32();
  b.Dest = QRectF(x, y, cx, cy);
  std::uint32_t leftOut = 0;
  if (transparent) {
    leftOut = r.U32();
  } else {
    r.Skip(2);  // operation and flags
    b.ConstantAlpha = r.U8();
    b.SourceAlpha = (r.U8() & 1) != 0;
  }
  const double xSrc = r.I32(), ySrc = r.I32();
  XForm(r);
  r.Skip(8);
  const PicturePlace place = ReadPicturePlace(r);
  const double cxSrc = r.I32(), cySrc = r.I32();
  b.Source = QRectF(xSrc, ySrc, cxSrc, cySrc);
  b.Image = Bitmap(r, place, b.SourceAlpha);
  if (!b.Image) return;
  if (transparent) b.Image = detail::LeaveOut(std::move(b.Image), leftOut);
  Keep(std::move(b));
}

// GradientFill: coloured vertices, then rectangles (two vertex indices
// each) or triangles (three).
void EnhancedReader::Gradient(ByteReader& r) {
  r.Skip(16);
  const std::uint32_t vertices = r.U32(), pieces = r.U32(), mode = r.U32();
  if (mode > GRADIENT_FILL_TRIANGLE) return;
  const std::size_t corners = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
  if (vertices > r.Remaining() / 16 || pieces > (r.Remaining() - vertices * 16) / (4 * corners)) {
    throw ReadFailure{ReadReason::MetaCountPastRecord};
  }
  GradientRecord g;
  g.Vertical = mode == GRADIENT_FILL_RECT_V;
  g.Triangles = mode == GRADIENT_FILL_TRIANGLE;
  budget_.Add(0, vertices * (sizeof(QPointF) + sizeof(TColor)) + pieces * corners * sizeof(std::uint32_t));
  // Reserved, so that the lists hold no more than the budget counts.
  g.Points.reserve(vertices);
  g.Colours.reserve(vertices);
  g.Indices.reserve(pieces * corners);
  for (std::uint32_t i = 0; i < vertices; ++i) {
    g.Points.push_back(PointL(r));
    // Sixteen bits per channel, of which the high byte counts.
    const int red = r.U16() >> 8, green = r.U16() >> 8, blue = r.U16() >> 8;
    r.Skip(2);
    g.Colours.push_back(RGB(red, green, blue));
  }
  for (std::size_t i = 0; i < pieces * corners; ++i) {
    const std::uint32_t index = r.U32();
    if (index >= vertices) throw ReadFailure{ReadReason::MetaGradientVertex};
    g.Indices.push_back(index);
  }
  Keep(std::move(g));
}

}  // namespace metafile::enhanced
