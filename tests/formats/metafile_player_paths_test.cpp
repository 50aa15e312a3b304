// The metafile player's paths against QPainterPath. The open path: the
// same steps, taken at random from points chosen to meet (the same point
// again, one a hair away, the figure's start, coordinates QPainterPath
// refuses), end in the same elements and bounds, and a copy kept before
// more steps holds what it held. A clip path's figures: grouped to be
// filled into the same polygons.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <cmath>
#include <limits>

#include "formats/metafile/fill_polygons.h"
#include "formats/metafile/player_path.h"

namespace {

using metafile::playing::OpenPath;

// What the player did with a QPainterPath it had continued: put it into an
// empty one.
void Settled(QPainterPath& path) {
  QPainterPath settled;
  settled.addPath(path);
  path = settled;
}

void ExpectSame(const OpenPath& path, const QPainterPath& expected, const std::string& steps) {
  const QPainterPath got = path.Path();
  ASSERT_EQ(got.elementCount(), expected.elementCount()) << steps;
  ASSERT_EQ(path.Count(), static_cast<std::size_t>(expected.elementCount())) << steps;
  for (int i = 0; i < expected.elementCount(); ++i) {
    const QPainterPath::Element a = got.elementAt(i), b = expected.elementAt(i);
    ASSERT_EQ(a.type, b.type) << "element " << i << steps;
    ASSERT_EQ(a.x, b.x) << "element " << i << steps;
    ASSERT_EQ(a.y, b.y) << "element " << i << steps;
  }
  EXPECT_EQ(path.Empty(), expected.isEmpty()) << steps;
  const QRectF bounds = path.Bounds(), want = expected.boundingRect();
  // To the last places: the bounds are put together from pieces' bounds.
  auto near = [&](double a, double b) {
    if (a != b) {
      EXPECT_NEAR(a, b, 1e-9 * (1 + std::abs(b))) << steps;
    }
  };
  near(bounds.left(), want.left());
  near(bounds.right(), want.right());
  near(bounds.top(), want.top());
  near(bounds.bottom(), want.bottom());
}

struct Walk {
  QRandomGenerator random;
  OpenPath path;
  QPainterPath expected;
  std::string steps;

  explicit Walk(quint32 seed) : random(seed) {}

  QPointF Point() {
    const QPointF last =
        expected.elementCount() > 0 ? QPointF(expected.elementAt(expected.elementCount() - 1)) : QPointF();
    switch (random.bounded(12)) {
      case 0: return last;                                                                      // where the path is
      case 1: return last + QPointF(1e-13, 0);                                                  // a hair away
      case 2: return expected.elementCount() > 0 ? QPointF(expected.elementAt(0)) : QPointF();  // where it began
      case 3: return QPointF(0, 1e-14);                                                         // near the origin
      case 4: return QPointF(std::numeric_limits<double>::infinity(), 1);
      case 5: return QPointF(1e130, 0);
      default: return QPointF(random.bounded(8), random.bounded(8));
    }
  }

  void Step() {
    switch (random.bounded(10)) {
      case 0:
      case 1: {
        const QPointF p = Point();
        steps += " M";
        path.MoveTo(p);
        expected.moveTo(p);
        break;
      }
      case 2:
      case 3:
      case 4: {
        const QPointF p = Point();
        steps += " L";
        path.LineTo(p);
        expected.lineTo(p);
        break;
      }
      case 5: {
        const QPointF a = Point(), b = Point(), c = Point();
        steps += " C";
        path.CubicTo(a, b, c);
        expected.cubicTo(a, b, c);
        break;
      }
      case 6:
        steps += " Z";
        path.CloseFigure();
        expected.closeSubpath();
        break;
      case 7: {
        QPainterPath piece;
        switch (random.bounded(3)) {
          case 0: piece.addRect(QRectF(Point(), QSizeF(random.bounded(3), random.bounded(3)))); break;
          case 1: piece.addEllipse(QRectF(Point(), QSizeF(3, 2))); break;
          default: piece.addPolygon(QPolygonF({Point(), Point(), Point()})); break;
        }
        if (random.bounded(2)) piece.closeSubpath();
        steps += " A";
        path.Add(piece);
        expected.addPath(piece);
        break;
      }
      case 8: {
        QPainterPath arc;
        const QRectF box(Point(), QSizeF(4, 4));
        const double start = random.bounded(360), sweep = random.bounded(720) - 360.0;
        arc.arcMoveTo(box, start);
        arc.arcTo(box, start, random.bounded(4) == 0 ? 0 : sweep);
        steps += " N";
        const QPointF first = arc.elementCount() > 0 ? QPointF(arc.elementAt(0)) : QPointF();
        path.LineTo(first);
        expected.lineTo(first);
        path.Connect(arc);
        expected.connectPath(arc);
        break;
      }
      default:
        steps += " S";
        if (path.Empty()) {
          path.Clear();
          expected = QPainterPath();
        } else {
          path.Settle();
          Settled(expected);
        }
        break;
    }
  }
};

TEST(MetafileOpenPath, TakesEachStepAsQPainterPath) {
  for (quint32 seed = 1; seed <= 3000; ++seed) {
    Walk walk(seed);
    const int steps = static_cast<int>(walk.random.bounded(60));
    for (int i = 0; i < steps; ++i) walk.Step();
    ExpectSame(walk.path, walk.expected, " (seed " + std::to_string(seed) + ":" + walk.steps + ")");
    if (HasFatalFailure()) return;
  }
}

// Copies kept along the way, each after sharing, hold the path as it was
// then however the walk goes on; one of them taken back goes on as the
// path it was. As with QPainterPath, whichever of a path and its copy
// changes first forgets that its next line starts a new figure.
TEST(MetafileOpenPath, CopiesKeepWhatTheyHeld) {
  for (quint32 seed = 1; seed <= 300; ++seed) {
    Walk walk(seed);
    std::vector<std::pair<OpenPath, QPainterPath>> kept;
    for (int i = 0; i < 3000; ++i) {
      walk.Step();
      if (walk.random.bounded(50) == 0) {
        walk.path.Share();
        kept.emplace_back(walk.path, walk.expected);
      }
      if (!kept.empty() && walk.random.bounded(400) == 0) {
        const std::size_t back = walk.random.bounded(static_cast<quint32>(kept.size()));
        walk.path = kept[back].first;
        walk.expected = kept[back].second;
        kept.resize(back);
      }
    }
    const std::string where = " (seed " + std::to_string(seed) + ")";
    ExpectSame(walk.path, walk.expected, where);
    for (const auto& [path, expected] : kept) ExpectSame(path, expected, where);
    if (HasFatalFailure()) return;
  }
}

// A million lines and a thousand copies, each with a line more: the copies
// share the lines they have in common.
TEST(MetafileOpenPath, ManyCopiesOfALongPathShareIt) {
  OpenPath path;
  path.MoveTo(QPointF(0, 0));
  path.LineTo(QPointF(1, 1));
  path.LineTo(QPointF(2, 0));
  std::size_t copied = path.Share();
  for (int i = 1; i <= 1000000; ++i) path.LineTo(QPointF(i % 700, i % 2));
  // A long tail after a small piece becomes a piece of its own, uncopied.
  EXPECT_EQ(path.ShareCopies(), 0u);
  copied += path.Share();
  EXPECT_EQ(copied, 0u);
  std::vector<OpenPath> saved;
  for (int i = 0; i < 1000; ++i) {
    copied += path.Share();
    saved.push_back(path);
    path.LineTo(QPointF(i, 100 + i % 2));
  }
  EXPECT_LE(copied, 1000 * OpenPath::kPieceElements);
  EXPECT_EQ(path.Count(), 1001003u);
  EXPECT_EQ(saved[10].Count(), 1000013u);
  const QPainterPath last = saved.back().Path();
  EXPECT_EQ(QPointF(last.elementAt(last.elementCount() - 1)), QPointF(998, 100));
}

}  // namespace

namespace {

// The figures of a clip path grouped to be filled as QPainterPath groups
// them, to the same polygons: figures that overlap in chains, touch, lie
// apart, are lines of two points or of three points in a row; and many
// small ones, which QPainterPath compares two by two.
TEST(MetafileFillPolygons, GroupTheFiguresAsQPainterPath) {
  const auto pay = [](double) { return true; };
  for (quint32 seed = 1; seed <= 500; ++seed) {
    QRandomGenerator random(seed);
    QPainterPath path;
    const int figures = static_cast<int>(random.bounded(1, 40));
    const int spread = static_cast<int>(random.bounded(4, 200));
    for (int f = 0; f < figures; ++f) {
      const QPointF at(random.bounded(spread), random.bounded(spread));
      switch (random.bounded(5)) {
        case 0: path.addRect(QRectF(at, QSizeF(random.bounded(1, 12), random.bounded(1, 12)))); break;
        case 1:  // a line
          path.moveTo(at);
          path.lineTo(at + QPointF(random.bounded(10), random.bounded(10)));
          break;
        case 2:  // three points in a row
          path.moveTo(at);
          path.lineTo(at + QPointF(5, 0));
          path.lineTo(at + QPointF(9, 0));
          break;
        default:
          path.moveTo(at);
          path.lineTo(at + QPointF(random.bounded(12), random.bounded(12)));
          path.lineTo(at + QPointF(random.bounded(12), random.bounded(12)));
          if (random.bounded(2)) path.closeSubpath();
          break;
      }
    }
    const std::optional<QList<QPolygonF>> got = metafile::playing::FillPolygons(path, pay);
    ASSERT_TRUE(got);
    const QList<QPolygonF> expected = path.toFillPolygons();
    ASSERT_EQ(got->size(), expected.size()) << "seed " << seed;
    for (qsizetype i = 0; i < expected.size(); ++i) {
      ASSERT_EQ((*got)[i].size(), expected[i].size()) << "seed " << seed << ", polygon " << i;
      for (qsizetype k = 0; k < expected[i].size(); ++k) {
        ASSERT_EQ((*got)[i][k].x(), expected[i][k].x()) << "seed " << seed;
        ASSERT_EQ((*got)[i][k].y(), expected[i][k].y()) << "seed " << seed;
      }
    }
  }
  // A budget that refuses: no polygons.
  QPainterPath path;
  path.addRect(0, 0, 2, 2);
  EXPECT_FALSE(metafile::playing::FillPolygons(path, [](double) { return false; }));
}

}  // namespace
