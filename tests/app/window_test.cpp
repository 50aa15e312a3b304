// The main window as laid out: controls, menu, focus, cursors, start state.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QScrollBar>

#include "picture/snapshot.h"
#include "tests/support/window_fixture.h"

namespace {

// Compares a live main window with literal expectations for geometry, captions, icon pixels, start
// colours, focus order, cursors and resizing. Two tables drive the parameterised tests. Their rows
// are built before any window exists, so a row holds a pointer to a TForm1 member, and the test
// applies it to the fixture's form to reach the control. The other tests use that form directly
// and call Settle between a resize and the measurements after it. Checks that depend on window
// position or activation stand behind a Wayland skip.
struct Placement {
  const char* name;
  QWidget* TForm1::*widget;
  // Relative to the control's own parent, as QWidget::geometry() reports it, so Image1's 0, 0 and
  // SBLine's 8, 0 need not share an origin.
  QRect geometry;
};

class LayoutTest : public WindowTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(LayoutTest, ControlSitsWhereTheLayoutPutsIt) {
  const Placement& p = GetParam();
  QWidget* widget = form.get()->*p.widget;
  ASSERT_NE(widget, nullptr) << p.name;
  EXPECT_EQ(widget->geometry(), p.geometry) << p.name;
}

// Member pointers to QWidget* need a cast from the concrete member types.
#define PLACE(member, l, t, w, h) \
  Placement { #member, reinterpret_cast < QWidget* TForm1::*>(&TForm1::member), QRect(l, t, w, h) }

// The numbers are left, top, width and height in pixels: SBLine covers x 8 to 40, which leaves 7
// pixels before the column at 48. The member's name becomes the test's name, so a member can have
// one row at most, and it must itself be a pointer to a widget.
INSTANTIATE_TEST_SUITE_P(
    Controls, LayoutTest,
    ::testing::Values(PLACE(SBLine, 8, 0, 33, 33), PLACE(SBRectangle, 48, 0, 33, 33), PLACE(SBEllipse, 8, 40, 33, 33),
                      PLACE(SBPen, 48, 40, 33, 33), PLACE(SBErase, 8, 80, 33, 33), PLACE(SBRect, 48, 80, 33, 33),
                      PLACE(SBFillRec, 8, 120, 33, 33), PLACE(SBBrush, 48, 120, 33, 33), PLACE(SBColor, 8, 160, 33, 33),
                      PLACE(Image2, 16, 384, 25, 25), PLACE(Image3, 56, 384, 25, 25), PLACE(SBText, 8, 256, 33, 33),
                      PLACE(Zoom, 48, 184, 33, 25), PLACE(Edit1, 48, 272, 41, 21), PLACE(Button1, 241, 540, 46, 17),
                      PLACE(Edit2, 8, 296, 81, 21), PLACE(Edit3, 182, 540, 27, 21), PLACE(Button2, 143, 540, 33, 20),
                      PLACE(ScrollBox1, 98, 0, 728, 534), PLACE(Image1, 0, 0, 722, 527),
                      PLACE(Edit4, 293, 540, 39, 21)),
    [](const auto& info) { return std::string(info.param.name); });

#undef PLACE

// The comparison is exact, so spellings such as "ellips" and "povorot" are part of what is
// expected, and changing a caption means changing it here too. Speed buttons hold their text in
// Caption, Qt's own controls in text().
TEST_F(WindowTest, CaptionsAndTextsAreTheSystemsOwn) {
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Графический редактор"));
  EXPECT_EQ(form->SBRectangle->Caption, "rec-le");
  EXPECT_EQ(form->SBEllipse->Caption, "ellips");
  EXPECT_EQ(form->SBPen->Caption, "pen");
  EXPECT_EQ(form->SBErase->Caption, "erase");
  EXPECT_EQ(form->SBRect->Caption, "rect");
  EXPECT_EQ(form->SBFillRec->Caption, "fillrec");
  EXPECT_EQ(form->SBBrush->Caption, "brush");
  EXPECT_EQ(form->SBColor->Caption, "color");
  EXPECT_TRUE(form->SBText->Caption.isEmpty());
  EXPECT_TRUE(form->SBText->Glyph().isNull());
  EXPECT_EQ(form->Label1->text(), QString::fromUtf8("Шрифт"));
  EXPECT_EQ(form->Label1->pos(), QPoint(48, 256));
  EXPECT_EQ(form->Button1->text(), "povorot");
  EXPECT_EQ(form->Button2->text(), "mas");
  EXPECT_TRUE(form->Zoom->text().isEmpty());
  EXPECT_EQ(form->Edit2->Text(), QString::fromUtf8("Текст"));
  EXPECT_TRUE(form->Edit1->Text().isEmpty());
  EXPECT_TRUE(form->Edit3->Text().isEmpty());
  EXPECT_TRUE(form->Edit4->Text().isEmpty());
  EXPECT_EQ(form->N1->title(), QString::fromUtf8("Файл"));
  EXPECT_EQ(form->MOpen->text(), QString::fromUtf8("Открыть"));
  EXPECT_EQ(form->MSave->text(), QString::fromUtf8("Сохранить"));
  EXPECT_EQ(form->N2->title(), QString::fromUtf8("Правка"));
  EXPECT_EQ(form->Undo->text(), QString::fromUtf8("Отмена"));
  // Comparing whole lists fixes the order as well, and fails on an extra entry, since a separator
  // also counts as an action.
  EXPECT_EQ(form->N1->actions(), (QList<QAction*>{form->MOpen, form->MSave}));
  EXPECT_EQ(form->N2->actions(), (QList<QAction*>{form->Undo}));
}

// Every caption and text fits inside its control at the layout's sizes in
// the window's font, a button's with a pixel to spare on each side.
struct Captioned {
  const char* name;
  QWidget* TForm1::*widget;
};

class CaptionFitTest : public WindowTest, public ::testing::WithParamInterface<Captioned> {};

// Works out the room the style leaves for text in the control and the room the caption takes, then
// compares widths and heights. No sizes are listed in the table; both sides come from the live
// widget.
TEST_P(CaptionFitTest, CaptionFitsItsControl) {
  QWidget* widget = form.get()->*GetParam().widget;
  ASSERT_NE(widget, nullptr);
  // QFontInfo describes the font really matched, not the one asked for, so a substituted font
  // fails here rather than as a puzzling width further down.
  EXPECT_EQ(QFontInfo(widget->font()).family(), "Liberation Sans");  // the font is installed and used
  EXPECT_EQ(QFontInfo(widget->font()).pixelSize(), 11);
  QString caption;
  QRect room = widget->rect();
  if (auto* speed = qobject_cast<TSpeedButton*>(widget)) {
    caption = speed->Caption;
  } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
    caption = button->text();
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    caption = label->text();
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    caption = edit->text();
  }
  // An empty caption would fit anywhere and prove nothing. A control of a class not handled above
  // ends here too.
  ASSERT_FALSE(caption.isEmpty());
  if (qobject_cast<TSpeedButton*>(widget) || qobject_cast<QPushButton*>(widget)) {
    // Inside the bevel, where the style puts a button's label.
    QStyleOptionButton option;
    // Gives the style the widget's rectangle and state, from which it works out the contents. A
    // label skips both branches and keeps its full rectangle.
    option.initFrom(widget);
    room = widget->style()->subElementRect(QStyle::SE_PushButtonContents, &option, widget);
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    // initFrom leaves the line width at 0, and the frame would then be counted as room for text.
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    room =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).marginsRemoved(edit->textMargins());
  }
  const QFontMetrics metrics = widget->fontMetrics();
  // Glyphs can reach past their advance width, so the width is taken from the union of the inked
  // box and the advance box. With ink from -1 to 40 and an advance of 38, the wider span counts.
  const QRect needed =
      metrics.boundingRect(caption) | QRect(0, 0, metrics.horizontalAdvance(caption), metrics.height());
  // Two pixels make one on each side: a 40-pixel caption on a button needs 42. Edit fields get the
  // same allowance.
  const int air = qobject_cast<QLabel*>(widget) ? 0 : 2;  // a label, sized to its caption, has no edge to touch
  EXPECT_LE(needed.width() + air, room.width()) << caption.toStdString() << " in " << room.width() << " pixels";
  EXPECT_LE(metrics.height(), room.height()) << caption.toStdString();
}

#define CAPTIONED(member) \
  Captioned { #member, reinterpret_cast < QWidget* TForm1::*>(&TForm1::member) }

// SBText, Zoom, Edit1, Edit3 and Edit4 start without text and would fail the test's check for an
// empty caption, so they have no row.
INSTANTIATE_TEST_SUITE_P(Controls, CaptionFitTest,
                         ::testing::Values(CAPTIONED(SBRectangle), CAPTIONED(SBEllipse), CAPTIONED(SBPen),
                                           CAPTIONED(SBErase), CAPTIONED(SBRect), CAPTIONED(SBFillRec),
                                           CAPTIONED(SBBrush), CAPTIONED(SBColor), CAPTIONED(Label1),
                                           CAPTIONED(Button1), CAPTIONED(Button2), CAPTIONED(Edit2)),
                         [](const auto& info) { return std::string(info.param.name); });

#undef CAPTIONED

// The size is checked ahead of the skip, so it is still covered on Wayland. The position is that
// of the frame's outer corner, not of the client area.
TEST_F(WindowTest, WindowHasItsDesignedPlaceAndOuterSize) {
  EXPECT_EQ(form->Width(), 841);
  EXPECT_EQ(form->Height(), 617);
  SKIP_ON_WAYLAND("a window has no position on the screen that its client may set or know");
  EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(138, 96));
}

TEST_F(WindowTest, WindowShowsTheInstalledIconAndNamesItsDesktopEntry) {
  // The desktop pairs the window with the installed entry by this name.
  EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral(GRAFEDIT_APP_ID));
  const QIcon icon = form->windowIcon();
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString installed =
        QStringLiteral(GRAFEDIT_SOURCE_DIR "/data/icons/hicolor/%1x%1/apps/grafedit.png").arg(size);
    // QImage equality also compares formats, so both sides are brought to the same one.
    // Premultiplying also makes fully transparent pixels equal whatever colour they carried.
    const QImage expected = QImage(installed).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(expected.isNull()) << installed.toStdString();
    // A size absent from the window's icon would come back scaled or smaller, and so differ from
    // the installed file.
    EXPECT_EQ(icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), expected)
        << size;
  }
}

TEST_F(WindowTest, LineButtonShowsOnlyItsDiagonal) {
  const QImage& glyph = form->SBLine->Glyph();
  ASSERT_EQ(glyph.size(), QSize(25, 25));
  int black = 0;
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 25; ++x) {
      const QRgb p = glyph.pixel(x, y);
      if (qAlpha(p) == 0) continue;
      // qRgb gives full alpha, so a half-transparent pixel, as smoothing would leave, fails as
      // well as a coloured one.
      EXPECT_EQ(p, qRgb(0, 0, 0)) << x << "," << y;
      ++black;
    }
  }
  // One pixel in each column from x = 1 to x = 22 makes 22, while y goes from 3 to 20.
  EXPECT_EQ(black, 22);
  EXPECT_EQ(glyph.pixel(1, 3), qRgb(0, 0, 0));
  EXPECT_EQ(glyph.pixel(22, 20), qRgb(0, 0, 0));
}

TEST_F(WindowTest, StartStateIsWhitePictureBlackAndWhiteIndicatorsNoTool) {
  ASSERT_NE(form->Image1->Picture().BitmapOrNull(), nullptr);
  EXPECT_EQ(Picture().Width(), 722);
  EXPECT_EQ(Picture().Height(), 527);
  EXPECT_EQ(Picture().BitsPerPixel(), 32);
  // The first and last pixels of the 722 x 527 picture and one inside it stand for the whole.
  for (auto [x, y] : {std::pair{0, 0}, {721, 526}, {300, 200}}) EXPECT_EQ(Pixel(x, y), clWhite);
  for (TImage* indicator : {form->Image2, form->Image3}) {
    TBitmap* bitmap = indicator->Picture().BitmapOrNull();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 25);
    EXPECT_EQ(bitmap->Height(), 25);
    const TColor expected = indicator == form->Image2 ? clBlack : clWhite;
    for (int y = 0; y < 25; ++y) {
      for (int x = 0; x < 25; ++x) ASSERT_EQ(bitmap->GetPixel(x, y), expected) << x << "," << y;
    }
  }
  // The brush is checked apart from the pixels, since an indicator could be painted in one colour
  // and hold another.
  EXPECT_EQ(form->Image2->Canvas().Brush.Color, clBlack);
  EXPECT_EQ(form->Image3->Canvas().Brush.Color, clWhite);
  // SBColor is not among them: it opens a dialog instead of staying down as a tool.
  for (TSpeedButton* b : {form->SBLine, form->SBRectangle, form->SBEllipse, form->SBPen, form->SBErase, form->SBRect,
                          form->SBFillRec, form->SBBrush, form->SBText}) {
    EXPECT_FALSE(b->Down());
  }
  // The snapshot object exists from the start, and a size of 0 x 0 means that it holds no picture
  // yet.
  ASSERT_NE(UndoBitmap, nullptr);
  EXPECT_EQ(UndoBitmap->Width(), 0);
  EXPECT_EQ(UndoBitmap->Height(), 0);
}

TEST_F(WindowTest, FocusStartsOnZoomAndTabWalksTheFieldsAndButtons) {
  SKIP_ON_WAYLAND("the compositor, not the client, activates a window");
  form->activateWindow();
  // Activation arrives later from the window system, and until then the application has no focus
  // widget to send keys to.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  EXPECT_EQ(QApplication::focusWidget(), form->Zoom);
  // The list ends on Zoom, where the walk began, so seven presses of Tab prove a closed ring.
  const QList<QWidget*> order{form->Edit1,   form->Button1, form->Edit2, form->Edit3,
                              form->Button2, form->Edit4,   form->Zoom};
  for (QWidget* expected : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected) << expected->metaObject()->className();
  }
}

// NoFocus also rules out focus by click, so pressing a tool button does not take the caret from an
// edit field.
TEST_F(WindowTest, NoControlOutsideTheTabOrderTakesTheFocus) {
  for (QWidget* w : std::initializer_list<QWidget*>{form->SBLine, form->SBColor, form->SBText, form->ScrollBox1,
                                                    form->Image1, form->Image2, form->Image3}) {
    EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << w->metaObject()->className();
  }
}

TEST_F(WindowTest, CursorIsACrossOverTheWindowAndDrawnControlsOnly) {
  for (QWidget* w : std::initializer_list<QWidget*>{form->SBLine, form->SBColor, form->Image2, form->Image3,
                                                    form->Label1, form->SBText->parentWidget()}) {
    EXPECT_EQ(w->cursor().shape(), Qt::CrossCursor) << w->metaObject()->className();
  }
  // A widget without a cursor of its own reports its parent's. These need an arrow set on
  // themselves or on a nearer parent, or the window's cross would show through.
  for (QWidget* w :
       std::initializer_list<QWidget*>{form->Image1, form->ScrollBox1, form->Zoom, form->Button1, form->Button2}) {
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor) << w->metaObject()->className();
  }
  EXPECT_EQ(form->Edit1->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(WindowTest, ClicksOnInertControlsChangeNothing) {
  const int errorsBefore = errors.size();
  for (QWidget* w : std::initializer_list<QWidget*>{form->Zoom, form->Image2, form->Image3, form->Label1}) Click(w);
  EXPECT_EQ(errors.size(), errorsBefore);
  EXPECT_EQ(Pixel(5, 5), clWhite);
}

// The controls reach x = 826 (98 + 728) and y = 561 (540 + 21), so 400 x 300 needs both scroll
// bars and 1200 x 900 neither. Geometry is relative to the parent, so it must stay the same at
// both sizes.
TEST_F(WindowTest, ShrinkingTheWindowMovesNoControlAndBringsScrollBars) {
  auto* area = qobject_cast<QScrollArea*>(form->centralWidget());
  ASSERT_NE(area, nullptr);
  form->resize(400, 300);
  Settle();
  EXPECT_EQ(form->ScrollBox1->geometry(), QRect(98, 0, 728, 534));
  EXPECT_EQ(form->Edit4->geometry(), QRect(293, 540, 39, 21));
  EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(area->verticalScrollBar()->isVisible());
  form->resize(1200, 900);
  Settle();
  EXPECT_EQ(form->ScrollBox1->geometry(), QRect(98, 0, 728, 534));
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(area->verticalScrollBar()->isVisible());
}

}  // namespace
