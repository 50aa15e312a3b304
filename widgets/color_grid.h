// The 16-colour palette grid: a left press marks the foreground cell, a right
// press the background cell, and only the press is reported to a handler.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include "widgets/mouse.h"
#include "raster/types.h"

class TColorGrid : public MouseControl {
  Q_OBJECT

 public:
  static constexpr int kColumns = 4;
  static constexpr int kRows = 4;
  static constexpr int kCells = kColumns * kRows;

  explicit TColorGrid(QWidget* parent = nullptr);

  // The colour of cell 0 .. 15, numbered row by row from the top left.
  static TColor CellColor(int cell);

  int ForegroundIndex() const { return foreground_; }
  int BackgroundIndex() const { return background_; }
  // A number outside 0 .. 15 names no cell and is ignored.
  void SetForegroundIndex(int cell);
  void SetBackgroundIndex(int cell);
  TColor ForegroundColor() const { return CellColor(foreground_); }
  TColor BackgroundColor() const { return CellColor(background_); }

  // The cell a press at (x, y) picks; points outside pick the nearest edge cell.
  int CellAt(int x, int y) const;
  QRect CellRect(int cell) const;
  // "FG", "BG", "FB" for a cell carrying both marks, or empty.
  QString LabelOf(int cell) const;
  // The name a screen reader says for a colour: the palette's own name for
  // its 16 colours, otherwise its red, green and blue.
  static QString ColourName(TColor colour);

  // What a press of the button at the cell's centre does, made without a
  // pointer: how assistive technology presses a cell.
  void PressCell(int cell, Qt::MouseButton button);

  TMouseEvent OnMouseDown;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int CellWidth() const { return width() / kColumns; }
  int CellHeight() const { return height() / kRows; }
  // Moves the mark that the given button sets; the middle button sets none.
  void MarkWith(Qt::MouseButton button, int cell);
  // A press marks the cell under it; while that button stays down, its mark
  // follows the pointer.
  void Press(QMouseEvent* event, bool doubleClick) override;
  // Marks the cell at p with the button's mark and reports the press.
  void PressAt(Qt::MouseButton button, QPoint p, TShiftState shift);
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

  int foreground_ = 0;
  int background_ = 0;
  // The button of the last press while it stays down; its mark follows the pointer.
  Qt::MouseButton dragging_ = Qt::NoButton;
};
