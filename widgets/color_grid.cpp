#include "widgets/color_grid.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

#include "raster/qt_colour.h"
#include "widgets/application.h"

namespace {
// The system's 20-colour palette without its four middle entries.
constexpr std::array<TColor, TColorGrid::kCells> kPalette = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// Their names, in the same order.
constexpr std::array<const char*, TColorGrid::kCells> kPaletteNames = {
    "Black", "Maroon", "Green", "Olive",  "Navy", "Purple",  "Teal", "Silver",
    "Grey",  "Red",    "Lime",  "Yellow", "Blue", "Fuchsia", "Aqua", "White",
};

bool IsCell(int cell) { return cell >= 0 && cell < TColorGrid::kCells; }

// Black text on light cells, white on dark ones, by perceived brightness.
QColor LabelColourOn(TColor c) {
  const int brightness = (299 * RedOf(c) + 587 * GreenOf(c) + 114 * BlueOf(c)) / 1000;
  return brightness >= 128 ? Qt::black : Qt::white;
}

// The index of the cell band holding pixel p, for bands of the given size.
// The clamp covers a grid whose size is not a whole multiple of its cells
// (the last pixels belong to the last band) and one too small for a band.
int BandOf(int p, int extent, int band, int bands) {
  p = std::clamp(p, 0, std::max(extent - 1, 0));
  if (band <= 0) return 0;
  return std::min(p / band, bands - 1);
}

}  // namespace

TColorGrid::TColorGrid(QWidget* parent) : MouseControl(parent) {
  setFocusPolicy(Qt::NoFocus);
  // Set explicitly: the window's cross cursor would otherwise show here.
  setCursor(Qt::ArrowCursor);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

TColor TColorGrid::CellColor(int cell) { return IsCell(cell) ? kPalette[static_cast<std::size_t>(cell)] : clBlack; }

void TColorGrid::SetForegroundIndex(int cell) {
  if (!IsCell(cell) || cell == foreground_) return;
  foreground_ = cell;
  update();
}

void TColorGrid::SetBackgroundIndex(int cell) {
  if (!IsCell(cell) || cell == background_) return;
  background_ = cell;
  update();
}

int TColorGrid::CellAt(int x, int y) const {
  return BandOf(y, height(), CellHeight(), kRows) * kColumns + BandOf(x, width(), CellWidth(), kColumns);
}

QRect TColorGrid::CellRect(int cell) const {
  if (!IsCell(cell)) return QRect();
  return QRect((cell % kColumns) * CellWidth(), (cell / kColumns) * CellHeight(), CellWidth(), CellHeight());
}

QString TColorGrid::LabelOf(int cell) const {
  const bool fg = cell == foreground_;
  const bool bg = cell == background_;
  if (fg && bg) return QStringLiteral("FB");
  if (fg) return QStringLiteral("FG");
  if (bg) return QStringLiteral("BG");
  return QString();
}

QString TColorGrid::ColourName(TColor colour) {
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    if (kPalette[i] == colour) return QString::fromLatin1(kPaletteNames[i]);
  }
  return QStringLiteral("Red %1, green %2, blue %3").arg(RedOf(colour)).arg(GreenOf(colour)).arg(BlueOf(colour));
}

void TColorGrid::PressCell(int cell, Qt::MouseButton button) {
  if (!IsCell(cell)) return;
  TShiftState shift = 0;
  if (button == Qt::LeftButton) shift |= ssLeft;
  if (button == Qt::RightButton) shift |= ssRight;
  PressAt(button, CellRect(cell).center(), shift);
}

void TColorGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  for (int cell = 0; cell < kCells; ++cell) {
    const QRect r = CellRect(cell);
    painter.fillRect(r, ToQColor(CellColor(cell)));
    const QString label = LabelOf(cell);
    if (label.isEmpty()) continue;
    painter.setPen(LabelColourOn(CellColor(cell)));
    painter.drawText(r, Qt::AlignCenter, label);
  }
}

void TColorGrid::MarkWith(Qt::MouseButton button, int cell) {
  if (button == Qt::LeftButton) SetForegroundIndex(cell);
  if (button == Qt::RightButton) SetBackgroundIndex(cell);
}

void TColorGrid::Press(QMouseEvent* event, bool doubleClick) {
  TMouseButton button;
  if (!MouseButtonOf(event->button(), button)) return;
  // Every button holds the pointer while it is down (Qt's implicit grab), so
  // the moves and the release of a drag come here wherever they happen.
  dragging_ = event->button();
  PressAt(dragging_, PixelAt(*this, *event), ShiftStateOf(*event, doubleClick));
}

void TColorGrid::PressAt(Qt::MouseButton qtButton, QPoint p, TShiftState shift) {
  TMouseButton button;
  if (!MouseButtonOf(qtButton, button)) return;
  MarkWith(qtButton, CellAt(p.x(), p.y()));
  if (OnMouseDown) TApplication::CallHandler([&] { OnMouseDown(this, button, shift, p.x(), p.y()); });
}

void TColorGrid::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ == Qt::NoButton) return;
  // A release that went elsewhere (a modal box took the pointer) ends the drag.
  if (!(event->buttons() & dragging_)) {
    dragging_ = Qt::NoButton;
    return;
  }
  const QPoint p = PixelAt(*this, *event);
  MarkWith(dragging_, CellAt(p.x(), p.y()));
}

void TColorGrid::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == dragging_) dragging_ = Qt::NoButton;
}
