// Enhanced metafiles whose cost is the player's own work on paths rather
// than what it draws: a long open path kept by many saved states, paths
// built a line at a time, a widened zigzag, a clip path of many figures.
// For the play budget's tests and benchmarks.
#pragma once

#include <cmath>

#include "tests/support/costly_metafiles.h"

namespace costly_paths {

constexpr std::uint32_t kBeginPath = 59, kEndPath = 60, kFillPath = 62, kStrokePath = 64, kWidenPath = 66,
                        kSelectClipPath = 67, kSaveDC = 33, kLineTo = 54, kMoveTo = 27, kPolylineTo16 = 89,
                        kPolyPolygon16 = 91, kRectangle = 43;

inline std::uint32_t Word(std::int32_t v) { return static_cast<std::uint32_t>(v); }

// A record of no parameters.
inline void Bare(EnhancedMetafileWriter& writer, std::uint32_t type) {
  writer.Record(type, std::initializer_list<std::uint32_t>{});
}

// A record of 16-bit points after its bounds and count: PolylineTo16 and
// the like.
inline void Points16(EnhancedMetafileWriter& writer, std::uint32_t type, const std::vector<QPoint>& points) {
  Bytes body;
  for (int i = 0; i < 4; ++i) append_u32(body, 0);  // bounds
  append_u32(body, static_cast<std::uint32_t>(points.size()));
  for (const QPoint& p : points) {
    append_u16(body, static_cast<std::uint16_t>(p.x()));
    append_u16(body, static_cast<std::uint16_t>(p.y()));
  }
  writer.Record(type, body);
}

// n points zigzagging across the frame between rows top and bottom.
inline std::vector<QPoint> Zigzag(int n, int top, int bottom) {
  std::vector<QPoint> points;
  points.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    points.emplace_back(static_cast<int>(static_cast<std::int64_t>(i) * EnhancedMetafileWriter::kFrameWidth / n),
                        i % 2 == 0 ? top : bottom);
  }
  return points;
}

// An open path of points points, then saves times a saved state and a line
// added to the path: each saved state holds the path as it was.
inline QByteArray SavedStatesOfLongPath(int points, int saves) {
  EnhancedMetafileWriter writer;
  writer.SelectPen(1, 0x000000);
  Bare(writer, kBeginPath);
  Points16(writer, kPolylineTo16, Zigzag(points, 100, 110));
  for (int i = 0; i < saves; ++i) {
    Bare(writer, kSaveDC);
    writer.Record(kLineTo, {Word(i % 700), Word(200 + i % 300)});
  }
  return writer.Finish();
}

// A path of count lines added one record at a time, a pixel each along the
// rows of the frame, then stroked.
inline QByteArray LinesIntoPath(int count) {
  EnhancedMetafileWriter writer;
  writer.SelectPen(1, 0x000000);
  Bare(writer, kBeginPath);
  writer.Record(kMoveTo, {0, 10});
  for (int i = 1; i <= count; ++i) writer.Record(kLineTo, {Word(i % 722), Word(10 + i / 722 % 500)});
  Bare(writer, kEndPath);
  writer.Record(kStrokePath, {0, 0, 0, 0});
  return writer.Finish();
}

// A path of the points given, widened with a pen penWidth units wide and
// filled.
inline QByteArray WidenedPath(const std::vector<QPoint>& points, std::uint32_t penWidth) {
  EnhancedMetafileWriter writer;
  writer.SelectPen(penWidth, 0x0000FF);
  writer.SelectBrush(0x00FF00);
  Bare(writer, kBeginPath);
  writer.Record(kMoveTo, {Word(points.front().x()), Word(points.front().y())});
  Points16(writer, kPolylineTo16, std::vector<QPoint>(points.begin() + 1, points.end()));
  Bare(writer, kEndPath);
  Bare(writer, kWidenPath);
  writer.Record(kFillPath, {0, 0, 0, 0});
  return writer.Finish();
}

// A zigzag of points points from side to side of the frame and down it,
// each line crossing the widened outline of its neighbours.
inline QByteArray WidenedZigzag(int points, std::uint32_t penWidth) {
  std::vector<QPoint> zigzag{QPoint(0, 0)};
  for (int i = 0; i < points; ++i) {
    zigzag.emplace_back(i % 2 == 0 ? static_cast<int>(EnhancedMetafileWriter::kFrameWidth) : 0,
                        static_cast<int>(static_cast<std::int64_t>(i) * EnhancedMetafileWriter::kFrameHeight / points));
  }
  return WidenedPath(zigzag, penWidth);
}

// A circle of points corners, whose outline crosses nothing.
inline QByteArray WidenedCircle(int points, std::uint32_t penWidth) {
  std::vector<QPoint> circle;
  for (int i = 0; i <= points; ++i) {
    const double angle = 2 * 3.141592653589793 * i / points;
    circle.emplace_back(361 + static_cast<int>(std::lround(250 * std::cos(angle))),
                        263 + static_cast<int>(std::lround(250 * std::sin(angle))));
  }
  return WidenedPath(circle, penWidth);
}

// A line through points points at random over the frame, which crosses
// itself everywhere.
inline QByteArray WidenedScribble(int points, std::uint32_t penWidth) {
  std::vector<QPoint> scribble;
  std::uint32_t seed = 1;
  for (int i = 0; i < points; ++i) {
    seed = seed * 1103515245u + 12345u;
    const auto x = static_cast<int>((seed >> 8) % EnhancedMetafileWriter::kFrameWidth);
    seed = seed * 1103515245u + 12345u;
    const auto y = static_cast<int>((seed >> 8) % EnhancedMetafileWriter::kFrameHeight);
    scribble.emplace_back(x, y);
  }
  return WidenedPath(scribble, penWidth);
}

// A clip path of count small triangles in rows over the frame, then a
// rectangle over the whole frame drawn through it.
inline QByteArray TrianglesClipPath(int count) {
  EnhancedMetafileWriter writer;
  writer.SelectBrush(0xFF8000);
  Bare(writer, kBeginPath);
  Bytes body;
  for (int i = 0; i < 4; ++i) append_u32(body, 0);  // bounds
  append_u32(body, static_cast<std::uint32_t>(count));
  append_u32(body, static_cast<std::uint32_t>(3 * count));
  for (int i = 0; i < count; ++i) append_u32(body, 3);
  for (int i = 0; i < count; ++i) {
    const int x = (i * 3) % 720, y = (i * 3 / 720 * 3) % 525;
    for (const QPoint p : {QPoint(x, y), QPoint(x + 2, y), QPoint(x, y + 2)}) {
      append_u16(body, static_cast<std::uint16_t>(p.x()));
      append_u16(body, static_cast<std::uint16_t>(p.y()));
    }
  }
  writer.Record(kPolyPolygon16, body);
  Bare(writer, kEndPath);
  writer.Record(kSelectClipPath, {5});  // copy
  writer.Record(kRectangle, {0, 0, EnhancedMetafileWriter::kFrameWidth, EnhancedMetafileWriter::kFrameHeight});
  return writer.Finish();
}

}  // namespace costly_paths
