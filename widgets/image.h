// An image area: shows a picture, gives access to its drawing surface and
// reports pointer events as the editor's tools expect them.
#pragma once

#include <QWidget>
#include <cstdint>

#include "raster/canvas.h"
#include "widgets/mouse.h"
#include "raster/picture.h"

class TImage : public MouseControl {
  Q_OBJECT

 public:
  explicit TImage(QWidget* parent = nullptr);
  ~TImage() override;

  TPicture& Picture() { return picture_; }
  const TPicture& Picture() const { return picture_; }

  // The picture's drawing surface. With no graphic yet, first makes a white
  // bitmap of the area's size. Throws EInvalidOperation "Can only modify an
  // image if it contains a bitmap" for an icon or a metafile.
  TCanvas& Canvas();

  // Stretch: the picture is drawn scaled to the area's whole size.
  bool Stretch = false;
  // A colour indicator: assistive technology reads out the colour it shows.
  bool ShowsColour = false;

  // The area's size as the program sees it: any 32-bit value, negative
  // included. The widget itself can only be 0 .. 16777215 wide and high;
  // an area of zero or negative size shows nothing and takes no presses.
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  void SetWidth(std::int32_t width);
  void SetHeight(std::int32_t height);
  void SetBounds(int left, int top, std::int32_t width, std::int32_t height);

  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void ApplySize();
  void PictureChanged(const TRect& changed);
  bool Inside(const QPointF& position) const;
  // A press counts over the area. While the left button is down, its moves
  // and release count wherever they happen; other moves only over the area.
  void Press(QMouseEvent* event, bool doubleClick) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

  TPicture picture_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  // Whether the left button holds the pointer: then every move and release
  // is reported wherever it happens. Other buttons hold nothing, so their
  // moves and releases count only over the area.
  bool leftHeld_ = false;
};
