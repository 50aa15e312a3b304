// Display scaling: the sizes it computes and what the image area does with them.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QWheelEvent>

#include "formats/metafile.h"

#include "raster/qt_colour.h"
#include "tests/support/costly_metafiles.h"
#include "tests/support/window_fixture.h"
#include "tools/interaction_state.h"
#include "transforms/scale.h"

namespace {

struct Scaling {
  std::vector<const char*> percents;  // applied in turn
  std::int32_t width, height;
};

class ScaleCommandTest : public WindowTest, public ::testing::WithParamInterface<Scaling> {};

TEST_P(ScaleCommandTest, SetsTheAreaSizeFromThePercentage) {
  for (const char* p : GetParam().percents) {
    form->Edit3->setText(QString::fromUtf8(p));
    Click(form->Button2);
  }
  EXPECT_EQ(form->Image1->Width(), GetParam().width);
  EXPECT_EQ(form->Image1->Height(), GetParam().height);
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_EQ(Picture().Width(), 722);  // the picture itself keeps its size
  EXPECT_EQ(Picture().Height(), 527);
}

INSTANTIATE_TEST_SUITE_P(Examples, ScaleCommandTest,
                         ::testing::Values(Scaling{{"100"}, 722, 527}, Scaling{{"50"}, 361, 263},
                                           Scaling{{"150"}, 1083, 790}, Scaling{{"200"}, 1444, 1054},
                                           Scaling{{"33"}, 238, 173}, Scaling{{"0"}, 0, 0},
                                           Scaling{{"-50"}, -361, -263}, Scaling{{"3000000"}, -21289672, 15810000},
                                           Scaling{{"50", "200"}, 722, 526}, Scaling{{"-100", "-100"}, 722, 527},
                                           Scaling{{"0", "500"}, 0, 0}, Scaling{{"$64"}, 722, 527}));

TEST(ScaledExtentTest, WrapsTheProductAndTruncatesTowardZero) {
  EXPECT_EQ(ScaledExtent(3000000, 722), -21289672);  // 2166000000 wraps to -2128967296
  EXPECT_EQ(ScaledExtent(-50, 527), -263);           // -263.5 toward zero
  EXPECT_EQ(ScaledExtent(INT32_MIN, INT32_MIN), 0);
  EXPECT_EQ(ScaledExtent(INT32_MAX, 1), 21474836);
}

TEST_F(WindowTest, EmptyScaleFieldFailsAndLeavesTheSize) {
  Click(form->Button2);
  EXPECT_EQ(errors, QStringList{QStringLiteral("'' is not a valid integer value.")});
  EXPECT_EQ(form->Image1->Width(), 722);
  EXPECT_EQ(form->Image1->Height(), 527);
}

TEST_F(WindowTest, PointerPositionsStayPictureCoordinatesWhenScaled) {
  form->Edit3->setText(QStringLiteral("200"));
  Click(form->Button2);
  Click(form->Image1, Qt::LeftButton, QPoint(300, 200));
  EXPECT_EQ(Interaction.StartX, 300);
  EXPECT_EQ(Interaction.StartY, 200);
}

TEST_F(WindowTest, ScrollBoxShowsScrollBarsOnlyWhileTheAreaIsLarger) {
  form->Edit3->setText(QStringLiteral("200"));
  Click(form->Button2);
  EXPECT_TRUE(form->ScrollBox1->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(form->ScrollBox1->verticalScrollBar()->isVisible());
  form->Edit3->setText(QStringLiteral("25"));
  Click(form->Button2);
  EXPECT_FALSE(form->ScrollBox1->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(form->ScrollBox1->verticalScrollBar()->isVisible());
}

TEST_F(WindowTest, AreaOfNoSizeTakesNoPresses) {
  for (const char* p : {"0", "-50"}) {
    form->Edit3->setText(QString::fromUtf8(p));
    Click(form->Button2);
    Interaction.StartX = 99;
    Click(form->ScrollBox1->viewport(), Qt::LeftButton, QPoint(10, 10));
    EXPECT_EQ(Interaction.StartX, 99) << p;
    form->Edit3->setText(QStringLiteral("-100"));
    Click(form->Button2);  // back from negative; zero stays zero
  }
}

// Scrolled to the right edge of an area larger than a widget can be, the
// view shows the stretched picture pixel that falls there: (720, 0), each
// picture pixel being some 23,300 area pixels wide and high.
TEST_F(WindowTest, HugeAreaPaintsOnlyWhatIsVisible) {
  const TColor shownColour = 0x336699;
  Picture().SetPixel(720, 0, shownColour);
  for (const TPoint p : {TPoint{719, 0}, TPoint{721, 0}, TPoint{720, 1}}) Picture().SetPixel(p.X, p.Y, 0x00FF00);
  for (const char* p : {"23300", "10000"}) {  // 168226 x 122791, then 16822600 x 12279100
    form->Edit3->setText(QString::fromUtf8(p));
    Click(form->Button2);
  }
  EXPECT_EQ(form->Image1->Width(), 16822600);
  EXPECT_GT(form->Image1->Width(), 16777215);
  EXPECT_EQ(form->Image1->width(), 16777215);
  form->ScrollBox1->horizontalScrollBar()->setValue(form->ScrollBox1->horizontalScrollBar()->maximum());
  const QImage shown = form->ScrollBox1->viewport()->grab().toImage();
  ASSERT_FALSE(shown.isNull());
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) ASSERT_EQ(shown.pixel(x, y), ToQRgb(shownColour)) << x << "," << y;
}

// An enhanced metafile of the frame's size tiled with rectangles of 8 x 8
// units in turning colours: thousands of records.
QByteArray Tiles() {
  EnhancedMetafileWriter writer;
  int tile = 0;
  for (std::uint32_t y = 0; y < EnhancedMetafileWriter::kFrameHeight; y += 8) {
    for (std::uint32_t x = 0; x < EnhancedMetafileWriter::kFrameWidth; x += 8, ++tile) {
      writer.SelectBrush(static_cast<std::uint32_t>(tile) * 0x2F4B9Du & 0xFFFFFF);
      writer.Record(43, {x, y, x + 8, y + 8});  // Rectangle
    }
  }
  return writer.Finish();
}

// At 1000 % the area (7220 x 5270) is past the pixels kept whole: the
// part played around what is shown is kept, and ten steps of the wheel,
// down and across, show what the records draw there without playing them
// again.
TEST_F(WindowTest, ZoomedMetafileScrollsWithoutPlayingAgain) {
  const QByteArray bytes = Tiles();
  const auto span =
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
  auto owned = TMetafile::Read(span);
  const TMetafile* metafile = owned.get();
  form->Image1->Picture().SetGraphic(std::move(owned));
  form->Edit3->setText(QStringLiteral("1000"));
  Click(form->Button2);
  ASSERT_EQ(form->Image1->width(), 7220);
  QWidget* viewport = form->ScrollBox1->viewport();
  viewport->grab();
  // Once at the start size, once at the new one.
  const int played = metafile->Plays();
  EXPECT_LE(played, 2);
  const QPointF at(100, 100);
  for (int step = 0; step < 10; ++step) {
    const QPoint turn = step % 2 == 0 ? QPoint(0, -120) : QPoint(-120, 0);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), turn, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(viewport, &wheel);
    Settle();
    viewport->grab();
  }
  EXPECT_GT(form->ScrollBox1->verticalScrollBar()->value(), 0);
  EXPECT_GT(form->ScrollBox1->horizontalScrollBar()->value(), 0);
  EXPECT_EQ(metafile->Plays(), played);
  // What is shown is what a play of the part visible alone draws.
  const QRect visible = form->Image1->visibleRegion().boundingRect();
  const QImage shown = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QImage alone(visible.size(), QImage::Format_RGB32);
  alone.fill(form->Image1->palette().color(QPalette::Window));
  TMetafile::Read(span)->Draw(alone, visible, 7220, 5270, true);
  EXPECT_EQ(shown.copy(QRect(QPoint(0, 0), visible.size())), alone);
}

}  // namespace
