// The main window: every control, the menu bar and the dialogs, and one
// short handler per event that reads the controls and calls the subsystem.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "files/file_path.h"
#include "widgets/controls.h"
#include "widgets/dialogs.h"
#include "widgets/image.h"
#include "widgets/mouse.h"
#include "tools/tool_controls.h"

class TColorGrid;

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  TForm1();
  ~TForm1() override;

  // The window's outer size, frame, caption bar and menu bar included.
  int Width() const;
  int Height() const;

  // The components, in their stored order.
  TSpeedButton* SBLine;                    // tool: straight line
  TSpeedButton* SBRectangle;               // tool: rectangle outline
  TSpeedButton* SBEllipse;                 // tool: filled ellipse
  TSpeedButton* SBPen;                     // tool: freehand pen
  TSpeedButton* SBErase;                   // tool: eraser
  TSpeedButton* SBRect;                    // tool: rectangular selection (move, Ctrl copies)
  TSpeedButton* SBFillRec;                 // tool: filled rectangle
  TSpeedButton* SBBrush;                   // tool: flood fill
  TSpeedButton* SBColor;                   // "color": picks the surface brush and the foreground in a dialog
  QMenuBar* MainMenu1;                     // the menu bar
  QMenu* N1;                               // the "Файл" menu
  QAction* MOpen;                          // its Open entry
  QAction* MSave;                          // its Save entry
  QMenu* N2;                               // the "Правка" menu
  QAction* Undo;                           // its Undo entry: back to the snapshot
  TOpenPictureDialog* OpenPictureDialog1;  // the Open dialog, with its preview
  TSavePictureDialog* SavePictureDialog1;  // the Save dialog
  TColorDialog* ColorDialog1;              // the colour dialog of SBColor
  TColorGrid* ColorGrid1;                  // the 16-colour palette grid
  TButton* Zoom;                           // a button with no caption and no handler
  TImage* Image2;                          // the foreground colour indicator
  TImage* Image3;                          // the background colour indicator
  TSpeedButton* SBText;                    // tool: text stamp
  TEdit* Edit1;                            // the text tool's font size
  TButton* Button1;                        // "povorot": rotates the picture by Edit4
  TLabel* Label1;                          // the label above Edit1
  TEdit* Edit2;                            // the text the text tool stamps
  TEdit* Edit3;                            // the display scale in percent, for Button2
  TButton* Button2;                        // "mas": scales the picture's display by Edit3
  TScrollBox* ScrollBox1;                  // scrolls Image1 when it outgrows it
  TImage* Image1;                          // the image area: the picture, and the drawing on it
  TEdit* Edit4;                            // the rotation angle in degrees, for Button1

  // The handlers.
  void FormCreate(QObject* Sender);
  void FormDestroy(QObject* Sender);
  void MOpenClick(QObject* Sender);
  void UndoClick(QObject* Sender);
  void Image1MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
  void SBBrushClick(QObject* Sender);
  void Image1MouseMove(QObject* Sender, TShiftState Shift, std::int32_t X, std::int32_t Y);
  void Image1MouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
  void MSaveClick(QObject* Sender);
  void SBColorClick(QObject* Sender);
  void Button2Click(QObject* Sender);
  void Button1Click(QObject* Sender);

  // The controls the tools read.
  ToolControls Tools() const;

  // Opens a file named elsewhere than in the open dialog (on the command
  // line, or dropped on the window) as Open does with the name it chose.
  void OpenFile(const FilePath& fileName);

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void BuildLayout();
  void FixOuterSize();
  bool outerSizeFixed_ = false;
};

// The one main window, made by the start-up sequence.
extern TForm1* Form1;
