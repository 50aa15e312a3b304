// Draws a picture in the editor's window through real pointer events and
// saves what the window shows: the README's screenshot. With --compare the
// window is drawn the same way and checked against a saved screenshot.
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <cstdio>
#include <initializer_list>

#include "app/unit1.h"
#include "raster/canvas.h"
#include "tests/support/test_fonts.h"
#include "widgets/application.h"
#include "widgets/color_grid.h"

namespace {

void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void Click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  QTest::mouseClick(widget, button, Qt::NoModifier, at);
  Settle();
}

void Drag(QWidget* widget, std::initializer_list<QPoint> points) {
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, *points.begin());
  for (const QPoint& p : points) QTest::mouseMove(widget, p);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, *(points.end() - 1));
  Settle();
}

// The palette cells, numbered row by row: a left press picks the
// foreground colour, a right press the background colour.
enum Cell {
  kBlack = 0,
  kMaroon = 1,
  kGreen = 2,
  kOlive = 3,
  kNavy = 4,
  kSilver = 7,
  kGray = 8,
  kRed = 9,
  kLime = 10,
  kYellow = 11,
  kBlue = 12,
  kAqua = 14,
  kWhite = 15
};
void Colours(TForm1& form, Cell foreground, Cell background) {
  Click(form.ColorGrid1, form.ColorGrid1->CellRect(foreground).center());
  Click(form.ColorGrid1, form.ColorGrid1->CellRect(background).center(), Qt::RightButton);
}

void Tool(TSpeedButton* button) { Click(button, QPoint(16, 16)); }

// A house under a sun on a green field, drawn with most of the tools.
void DrawPicture(TForm1& form) {
  TImage* area = form.Image1;
  Colours(form, kAqua, kWhite);
  Tool(form.SBBrush);
  Click(area, QPoint(5, 5));  // the sky

  Colours(form, kGreen, kLime);
  Tool(form.SBFillRec);
  Drag(area, {QPoint(0, 400), QPoint(360, 470), QPoint(722, 527)});  // the field

  Colours(form, kBlack, kRed);
  Drag(area, {QPoint(190, 260), QPoint(400, 420)});  // the wall
  Colours(form, kBlack, kYellow);
  Drag(area, {QPoint(220, 300), QPoint(270, 350)});  // a window
  Colours(form, kBlack, kOlive);
  Drag(area, {QPoint(310, 320), QPoint(360, 420)});  // the door

  Colours(form, kBlack, kWhite);
  Tool(form.SBLine);
  Drag(area, {QPoint(175, 261), QPoint(295, 160)});
  Drag(area, {QPoint(295, 160), QPoint(415, 261)});
  Drag(area, {QPoint(175, 261), QPoint(415, 261)});
  Colours(form, kMaroon, kWhite);
  Tool(form.SBBrush);
  Click(area, QPoint(295, 220));  // the roof

  Colours(form, kYellow, kWhite);
  Tool(form.SBEllipse);
  Drag(area, {QPoint(560, 40), QPoint(650, 130)});
  Tool(form.SBBrush);
  Click(area, QPoint(605, 85));  // the sun

  Colours(form, kGray, kWhite);
  Tool(form.SBPen);
  Drag(area, {QPoint(355, 200), QPoint(362, 180), QPoint(352, 160), QPoint(366, 140), QPoint(356, 120),
              QPoint(372, 100), QPoint(364, 82)});  // smoke

  form.Edit1->setText(QStringLiteral("16"));
  form.Edit2->setText(QString::fromUtf8("Дом"));
  Tool(form.SBText);
  Click(area, QPoint(505, 328));  // on the sun's yellow brush
  Colours(form, kNavy, kAqua);
  Tool(form.SBRectangle);
  Drag(area, {QPoint(480, 310), QPoint(590, 370)});  // a frame round the text
  Tool(form.SBRectangle);                            // no tool is left down
}

}  // namespace

int main(int argc, char** argv) {
  // Always the same picture: headless, at 96 pixels per inch, in Qt's own
  // style and the editor's typeface whatever the desktop sets or has.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  UseTestFonts();
  for (const char* setting :
       {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI", "QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME"}) {
    qunsetenv(setting);
  }
  const bool compare = argc == 3 && QByteArray(argv[1]) == "--compare";
  if (argc != 2 && !compare) {
    std::fputs("usage: grafedit-screenshot OUT.png | --compare SAVED.png\n", stderr);
    return 2;
  }
  TApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setFont(QFont(QString::fromLatin1(kFallbackFontFamily), 9));
  TForm1 form;
  Form1 = &form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  Settle();
  DrawPicture(form);
  const QImage shown = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
  Form1 = nullptr;
  if (!compare) return shown.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;

  const QString savedName = QString::fromLocal8Bit(argv[2]);
  const QImage saved = QImage(savedName).convertToFormat(QImage::Format_RGB32);
  if (saved == shown) return 0;
  const QString now = QStringLiteral("screenshot-now.png");
  shown.save(now);
  std::fprintf(stderr,
               "%s is not what the window shows now (saved as %s); if the change is meant, run "
               "scripts/make-screenshot.sh\n",
               qPrintable(savedName), qPrintable(now));
  return 1;
}
