// The play budget: files within it play exactly as without one, and the
// costliest files stop where it ends, with the calls before that unchanged.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <functional>

#include "formats/metafile/player.h"
#include "formats/metafile/player_path.h"
#include "formats/metafile/reader.h"
#include "raster/exceptions.h"
#include "tests/formats/metafile_recording.h"
#include "tests/support/costly_copies.h"
#include "tests/support/costly_documents.h"
#include "tests/support/costly_metafiles.h"
#include "tests/support/costly_paths.h"
#include "tests/support/costly_texts.h"

namespace {

// Brushes and pictures made anew at each play (the shading of a triangle,
// a pattern in the colours of the moment) are the same when their pixels are.
bool SameBrush(const std::optional<QBrush>& a, const std::optional<QBrush>& b) {
  if (!a || !b) return !a && !b;
  if (a->style() != Qt::TexturePattern) return *a == *b;
  return b->style() == Qt::TexturePattern && a->textureImage() == b->textureImage() && a->transform() == b->transform();
}

bool SameImage(const std::shared_ptr<const QImage>& a, const std::shared_ptr<const QImage>& b) {
  return a == b || (a && b && *a == *b);
}

bool SameCall(const RecordedCall& a, const RecordedCall& b) {
  const metafile::ShapeStyle &s = a.Style, &t = b.Style;
  const metafile::TextRun &r = a.Run, &q = b.Run;
  const metafile::ImageDraw &d = a.Draw, &e = b.Draw;
  return a.What == b.What && a.Path == b.Path && s.Pen == t.Pen && SameBrush(s.Brush, t.Brush) && s.Fill == t.Fill &&
         s.Rop2 == t.Rop2 && s.Background == t.Background && r.Text == q.Text && r.Origin == q.Origin &&
         r.Positions == q.Positions && r.Font == q.Font && r.Angle == q.Angle && r.Colour == q.Colour &&
         r.Background == q.Background && r.BackgroundBox == q.BackgroundBox && SameImage(d.Image, e.Image) &&
         d.Source == e.Source && d.Transform == e.Transform && d.Dest == e.Dest && d.RasterOp == e.RasterOp &&
         SameBrush(d.Brush, e.Brush) && d.Opacity == e.Opacity && a.Clip == b.Clip && a.Fill.At == b.Fill.At &&
         a.Fill.Colour == b.Fill.Colour && a.Fill.Border == b.Fill.Border && SameBrush(a.Fill.Brush, b.Fill.Brush);
}

// Where two lists of calls first differ, or -1 when one is the start of the other.
std::ptrdiff_t FirstDifference(const std::vector<RecordedCall>& a, const std::vector<RecordedCall>& b) {
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (!SameCall(a[i], b[i])) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

metafile::Document ReadBytes(const QByteArray& bytes) {
  return metafile::ReadMetafile(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
}

struct Played {
  std::vector<RecordedCall> Calls;
  metafile::PlayCost Cost;
};

Played PlayInto(const metafile::Document& document, int width, int height, double budget) {
  RecordingOutput output;
  Played played;
  played.Cost = metafile::Play(document, output, width, height, budget);
  played.Calls = std::move(output.Calls);
  return played;
}

const int kSizes[][2] = {{722, 527}, {1280, 960}, {96, 96}};

TEST(MetafileBudget, EveryPublicFileWithinTheBudgetPlaysAsWithoutOne) {
  const QString corpus = QStringLiteral(GRAFEDIT_CORPUS_DIR);
  if (!QDir(corpus + QStringLiteral("/emf")).exists()) GTEST_SKIP() << "no corpus at " GRAFEDIT_CORPUS_DIR;
  int compared = 0, cut = 0;
  double largest = 0;
  QDirIterator files(corpus, {QStringLiteral("*.emf"), QStringLiteral("*.wmf")}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    metafile::Document document;
    try {
      document = ReadBytes(file.readAll());
    } catch (const EInvalidGraphic&) {
      continue;
    }
    for (const auto& [width, height] : kSizes) {
      const Played unlimited = PlayInto(document, width, height, metafile::kUnlimitedPlay);
      const Played budgeted = PlayInto(document, width, height, metafile::kPlayBudget);
      largest = std::max(largest, unlimited.Cost.Units);
      if (unlimited.Cost.Units > metafile::kPlayBudget) {
        ++cut;
        EXPECT_TRUE(budgeted.Cost.Cut) << qPrintable(path);
        continue;
      }
      ++compared;
      EXPECT_FALSE(budgeted.Cost.Cut) << qPrintable(path);
      EXPECT_EQ(budgeted.Calls.size(), unlimited.Calls.size())
          << qPrintable(path) << " at " << width << " x " << height;
      EXPECT_EQ(FirstDifference(budgeted.Calls, unlimited.Calls), -1) << qPrintable(path);
    }
  }
  EXPECT_GT(compared, 500);
  // No public file is anywhere near the budget: the costliest takes a fraction of it.
  EXPECT_EQ(cut, 0);
  std::cout << "[          ] costliest public file: " << largest / metafile::kPlayBudget * 100 << " % of the budget\n";
}

TEST(MetafileBudget, TheCostliestFilesStopWhereTheBudgetEnds) {
  const struct {
    const char* name;
    std::function<QByteArray()> make;
  } cases[] = {
      {"wide-pen ellipses", [] { return WidePenEllipses(5000, 16384); }},
      {"texts", [] { return LargeTexts(20000, 16, 40); }},
      {"large letters", [] { return LargeTexts(200, 64, 2048); }},
      {"stretched bitmaps", [] { return StretchedBitmaps(2000, 2, 2); }},
      {"zigzag polygons", [] { return ZigzagPolygons(20, 1000); }},
      {"thin zigzag lines", [] { return costly_documents::ZigzagPolylines(200, 20000); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const metafile::Document document = ReadBytes(c.make());
    for (const auto& [width, height] : kSizes) {
      SCOPED_TRACE(testing::Message() << width << " x " << height);
      const Played unlimited = PlayInto(document, width, height, metafile::kUnlimitedPlay);
      const Played budgeted = PlayInto(document, width, height, metafile::kPlayBudget);
      // Every one is past the budget at the start size; a smaller area may take all of some.
      if (width == 722) {
        EXPECT_GT(unlimited.Cost.Units, metafile::kPlayBudget);
      }
      if (unlimited.Cost.Units <= metafile::kPlayBudget) {
        EXPECT_FALSE(budgeted.Cost.Cut);
        continue;
      }
      EXPECT_TRUE(budgeted.Cost.Cut);
      EXPECT_LE(budgeted.Cost.Units, metafile::kPlayBudget);
      EXPECT_LT(budgeted.Calls.size(), unlimited.Calls.size());
      // What is drawn is what an unbounded play draws first, and the same each time.
      EXPECT_EQ(FirstDifference(budgeted.Calls, unlimited.Calls), -1);
      EXPECT_EQ(PlayInto(document, width, height, metafile::kPlayBudget).Calls.size(), budgeted.Calls.size());
    }
  }
}

// The player's own work is paid for as it is done, at what it costs: each
// file plays past a budget that only the output's calls would stay within,
// stops inside it, and draws what an unbounded play draws first. The
// budgets are small so that the unbounded plays stay quick.
TEST(MetafileBudget, ThePlayersOwnWorkIsPaidBeforeItIsDone) {
  const struct {
    const char* name;
    std::function<QByteArray()> make;
    double budget;
  } cases[] = {
      // Each triangle's shading of half the frame costs more than filling it.
      {"gradient triangles", [] { return GradientTriangles(10); }, 2e7},
      // Uniting 4,000 pieces that do not merge into one clip.
      {"region of many pieces", [] { return RegionSelects(4000, 1); }, 5e6},
      // Making the outline of a widened zigzag one area compares its pieces two by two.
      {"widened zigzag", [] { return costly_paths::WidenedZigzag(300, 9); }, 2e7},
      // Making colours of the part of a pattern the area shows.
      {"pattern larger than the area", [] { return MonochromePatternRectangles(1000, 3); }, 1e6},
      // Mapping the corners of gradient pieces that reach past the coordinate limit.
      {"gradient pieces past the limit", [] { return costly_copies::GradientRectanglesPastTheLimit(200000); }, 2e6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const metafile::Document document = ReadBytes(c.make());
    const Played unlimited = PlayInto(document, 722, 527, metafile::kUnlimitedPlay);
    const Played budgeted = PlayInto(document, 722, 527, c.budget);
    EXPECT_GT(unlimited.Cost.Units, c.budget);
    EXPECT_TRUE(budgeted.Cost.Cut);
    EXPECT_LE(budgeted.Cost.Units, c.budget);
    EXPECT_LT(budgeted.Calls.size(), unlimited.Calls.size());
    EXPECT_EQ(FirstDifference(budgeted.Calls, unlimited.Calls), -1);
  }
}

// A shape of more points than an open path may hold is not built (a
// polygon and a path of 40 bytes a point would be made for it), and what
// follows it is drawn; one point fewer is drawn.
TEST(MetafileBudget, AShapeOfMorePointsThanAPathHoldsIsLeftOut) {
  for (const std::size_t points :
       {metafile::playing::OpenPath::kMaxElements + 1, metafile::playing::OpenPath::kMaxElements}) {
    SCOPED_TRACE(points);
    EnhancedMetafileWriter writer;
    writer.SelectPen(1, 0x000000);
    Bytes body;
    for (int i = 0; i < 4; ++i) append_u32(body, 0);  // bounds
    append_u32(body, static_cast<std::uint32_t>(points));
    body.reserve(body.size() + points * 4);
    for (std::size_t i = 0; i < points; ++i) {
      append_u16(body, static_cast<std::uint32_t>(i % 2 * 10));  // back and forth over ten pixels
      append_u16(body, 5);
    }
    writer.Record(costly_copies::kPolyline16, body);
    writer.Record(costly_paths::kRectangle, {20, 20, 30, 30});
    const Played played = PlayInto(ReadBytes(writer.Finish()), 722, 527, metafile::kPlayBudget);
    EXPECT_FALSE(played.Cost.Cut);
    ASSERT_FALSE(played.Calls.empty());
    EXPECT_EQ(played.Calls.back().What, "Rectangle");
    EXPECT_EQ(played.Calls.size(), points > metafile::playing::OpenPath::kMaxElements ? 1u : 2u);
  }
}

// The player's own work on paths within the budget: an open path of
// 100,000 points kept by 1,100 saved states, each with a line more (each
// state once held a copy of its own, gigabytes in all); 50,000 lines added
// to a path one record at a time; a clip path of 50,000 triangles, whose
// figures were compared two by two. Each plays whole.
TEST(MetafileBudget, LongPathsAndTheirSavedStatesPlayWhole) {
  const struct {
    const char* name;
    QByteArray bytes;
    const char* last;      // the last call, if any
    int lastElements = 0;  // of its path, when it has one
  } cases[] = {
      {"saved states of a long path", costly_paths::SavedStatesOfLongPath(100000, 1100), nullptr},
      {"lines into a path", costly_paths::LinesIntoPath(50000), "Path", 50001},
      {"clip path of many figures", costly_paths::TrianglesClipPath(50000), "Rectangle", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Played played = PlayInto(ReadBytes(c.bytes), 722, 527, metafile::kPlayBudget);
    EXPECT_FALSE(played.Cost.Cut);
    EXPECT_LT(played.Cost.Units, metafile::kPlayBudget / 2);
    if (!c.last) {
      EXPECT_TRUE(played.Calls.empty());
      continue;
    }
    ASSERT_FALSE(played.Calls.empty());
    EXPECT_EQ(played.Calls.back().What, c.last);
    EXPECT_EQ(played.Calls.back().Path.elementCount(), c.lastElements);
  }
}

// The player's work on text is paid for before it is done, whether the
// run is drawn or carried past the coordinate limit by its spacing array:
// a font the first time the play uses it (the runs after it in the same
// font pay nothing more for it), each advance of a spacing array, each
// unit the font shapes.
TEST(MetafileBudget, TextWorkIsPaidBeforeItIsDone) {
  using namespace costly_texts;
  using metafile::PlayBudget;
  auto units = [](const QByteArray& bytes) {
    return PlayInto(ReadBytes(bytes), 722, 527, metafile::kUnlimitedPlay).Cost.Units;
  };
  for (const std::int32_t advance : {0, 1 << 30}) {
    SCOPED_TRACE(advance);
    EXPECT_NEAR(units(RunsInNewFaces(200, 200, advance)) - units(RunsInNewFaces(200, 1, advance)),
                199 * PlayBudget::kFontCost, 1e-6);
    // Runs enough to spend the budget on fonts alone stop inside it.
    const Played budgeted = PlayInto(ReadBytes(RunsInNewFaces(20000, 20000, advance)), 722, 527, 1e8);
    EXPECT_TRUE(budgeted.Cost.Cut);
    EXPECT_LE(budgeted.Cost.Units, 1e8);
  }
  // 28 texts sharing 10,000 letters, each carried past the limit: each
  // advance is paid for, though nothing is drawn or measured.
  const Played shared = PlayInto(ReadBytes(SharedPolyText(28, 10000, 2000)), 722, 527, metafile::kUnlimitedPlay);
  EXPECT_TRUE(shared.Calls.empty());
  EXPECT_GE(shared.Cost.Units, 28 * 10000 * PlayBudget::kAdvanceCost);
  const Played marks = PlayInto(ReadBytes(CombiningMarks(1000)), 722, 527, metafile::kUnlimitedPlay);
  EXPECT_GE(marks.Cost.Units, 31 * PlayBudget::kShapedUnitCost);
}

}  // namespace
