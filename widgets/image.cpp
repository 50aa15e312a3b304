/*
 * Draws a picture into a widget and turns pointer events into handler calls with whole-pixel
 * coordinates. The program's 32-bit size is kept in width_ and height_, while the widget gets a
 * clamped copy; scaling uses the former, hit tests the latter. A change to the picture comes back
 * through its OnChange, is mapped to area pixels and only schedules an update, so the drawing
 * itself happens later in paintEvent. The press, move and release handlers share leftHeld_, which
 * keeps a left drag reported outside the area.
 */
#include "widgets/image.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "widgets/application.h"
#include "widgets/device_pixels.h"
#include "raster/bitmap.h"
#include "raster/exceptions.h"
#include "raster/messages.h"

namespace {
constexpr std::int32_t kLargestWidget = 16777215;  // Qt's limit for a widget's size

int WidgetExtent(std::int32_t logical) { return std::clamp<std::int32_t>(logical, 0, kLargestWidget); }

}  // namespace

TImage::TImage(QWidget* parent) : MouseControl(parent) {
  setMouseTracking(true);  // moves without a button are reported too
  setFocusPolicy(Qt::NoFocus);
  // With this off, Qt paints the background first, so paintEvent may return without drawing
  // anything.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  picture_.OnChange = [this](const TRect& changed) { PictureChanged(changed); };
}

TImage::~TImage() = default;

// The bitmap takes its size from the area once, at the first call without a graphic; resizing the
// area later leaves it as it is.
TCanvas& TImage::Canvas() {
  if (!picture_.Graphic()) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetWidth(width_);
    bitmap->SetHeight(height_);
    picture_.SetGraphic(std::move(bitmap));
  }
  TBitmap* bitmap = picture_.BitmapOrNull();
  if (!bitmap) throw EInvalidOperation(message::ImageWithoutBitmap());
  return bitmap->Canvas();
}

void TImage::SetWidth(std::int32_t width) {
  width_ = width;
  ApplySize();
}

void TImage::SetHeight(std::int32_t height) {
  height_ = height;
  ApplySize();
}

void TImage::SetBounds(int left, int top, std::int32_t width, std::int32_t height) {
  move(left, top);
  width_ = width;
  height_ = height;
  ApplySize();
}

void TImage::ApplySize() {
  resize(WidgetExtent(width_), WidgetExtent(height_));
  // resize does nothing when the clamped size is unchanged, for example from -5 to 0, so the
  // repaint is asked for separately.
  update();
}

void TImage::PictureChanged(const TRect& changed) {
  // A redraw is only scheduled: Qt merges pending ones and paints when idle.
  const TGraphic* graphic = picture_.Graphic();
  // Unstretched, picture and area pixels coincide and the rectangle is used as it stands. An empty
  // rectangle, or a stretched picture without a size to divide by, repaints everything.
  if (changed.IsEmpty() || !graphic || graphic->Width() <= 0 || graphic->Height() <= 0 || !Stretch) {
    if (!changed.IsEmpty() && !Stretch) {
      update(QRect(changed.Left, changed.Top, static_cast<int>(changed.Width()), static_cast<int>(changed.Height())));
    } else {
      update();
    }
    return;
  }
  // The area rectangle that shows the changed picture pixels, rounded out.
  auto toArea = [](std::int64_t v, std::int64_t size, std::int64_t shown) { return v * shown / size; };
  const std::int64_t w = graphic->Width(), h = graphic->Height();
  // The margins cover what the division cuts off. A picture 100 wide shown 250 wide, with column
  // 10 changed (10 to 11), gives 25 - 1 = 24 and 27 + 2 = 29. The products need 64 bits, and the
  // clamp comes before the narrowing to int.
  const std::int64_t left = toArea(changed.Left, w, width_) - 1, top = toArea(changed.Top, h, height_) - 1;
  const std::int64_t right = toArea(changed.Right, w, width_) + 2, bottom = toArea(changed.Bottom, h, height_) + 2;
  const QRect area = QRect(QPoint(static_cast<int>(std::clamp<std::int64_t>(left, 0, kLargestWidget)),
                                  static_cast<int>(std::clamp<std::int64_t>(top, 0, kLargestWidget))),
                           QPoint(static_cast<int>(std::clamp<std::int64_t>(right, 0, kLargestWidget)),
                                  static_cast<int>(std::clamp<std::int64_t>(bottom, 0, kLargestWidget))));
  update(area);
}

void TImage::paintEvent(QPaintEvent* event) {
  const TGraphic* graphic = picture_.Graphic();
  if (!graphic || width_ <= 0 || height_ <= 0) return;
  // Only the exposed part is drawn, so a large picture or a large area
  // costs no more than the screen it covers.
  const QRect exposed = event->rect() & rect();
  if (exposed.isEmpty()) return;
  const DeviceGrid grid(devicePixelRatioF(), mapTo(window(), QPoint(0, 0)));
  // On a scaled screen a device pixel at the edge of the exposed part may
  // show the area pixel beside it, so that one is drawn too.
  const QRect drawn = grid.Scaled() ? exposed.adjusted(-1, -1, 1, 1) & rect() : exposed;
  const QRgb background = palette().color(QPalette::Window).rgb();
  QImage part(drawn.size(), QImage::Format_RGB32);
  // The graphic may not cover the whole part, and a new QImage holds undefined pixels.
  part.fill(background);
  graphic->Draw(part, drawn, width_, height_, Stretch);
  QPainter painter(this);
  if (!grid.Scaled()) {
    painter.drawImage(exposed.topLeft(), part);
    return;
  }
  const DeviceGrid::DeviceImage device = grid.Spread(part, drawn, exposed, background);
  painter.drawImage(device.Position, device.Image);
}

// The right and bottom edges are outside: at width 10, x = 9.9 counts and 10.0 does not.
bool TImage::Inside(const QPointF& position) const {
  return position.x() >= 0 && position.y() >= 0 && position.x() < width() && position.y() < height();
}

void TImage::Press(QMouseEvent* event, bool doubleClick) {
  TMouseButton button;
  if (!MouseButtonOf(event->button(), button)) return;
  if (button == TMouseButton::mbLeft) leftHeld_ = true;
  const QPoint p = PixelAt(*this, *event);
  const TShiftState shift = ShiftStateOf(*event, doubleClick);
  if (OnMouseDown) TApplication::CallHandler([&] { OnMouseDown(this, button, shift, p.x(), p.y()); });
}

void TImage::mouseMoveEvent(QMouseEvent* event) {
  // Tracking and Qt's own grab for other buttons deliver moves that are not wanted here, such as a
  // right drag that has left the area.
  if (!leftHeld_ && !Inside(PointerAt(*this, *event))) return;
  const QPoint p = PixelAt(*this, *event);
  const TShiftState shift = ShiftStateOf(*event);
  if (OnMouseMove) TApplication::CallHandler([&] { OnMouseMove(this, shift, p.x(), p.y()); });
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
  TMouseButton button;
  if (!MouseButtonOf(event->button(), button)) return;
  // Decided before leftHeld_ is cleared; otherwise a left drag that ends outside the area would
  // never report its release.
  const bool reported = leftHeld_ || Inside(PointerAt(*this, *event));
  if (button == TMouseButton::mbLeft) leftHeld_ = false;
  if (!reported) return;
  const QPoint p = PixelAt(*this, *event);
  // Qt leaves the released button out of the held ones, so a left release arrives without ssLeft;
  // handlers must look at the button argument.
  const TShiftState shift = ShiftStateOf(*event);
  if (OnMouseUp) TApplication::CallHandler([&] { OnMouseUp(this, button, shift, p.x(), p.y()); });
}
