// The main window: every control, the menu bar and the dialogs, and one
// short handler per event that reads the controls and calls the subsystem.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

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
  TSpeedButton* SBLine;
  TSpeedButton* SBRectangle;
  TSpeedButton* SBEllipse;
  TSpeedButton* SBPen;
  TSpeedButton* SBErase;
  TSpeedButton* SBRect;
  TSpeedButton* SBFillRec;
  TSpeedButton* SBBrush;
  TSpeedButton* SBColor;
  QMenuBar* MainMenu1;
  QMenu* N1;
  QAction* MOpen;
  QAction* MSave;
  QMenu* N2;
  QAction* Undo;
  TOpenPictureDialog* OpenPictureDialog1;
  TSavePictureDialog* SavePictureDialog1;
  TColorDialog* ColorDialog1;
  TColorGrid* ColorGrid1;
  TButton* Zoom;
  TImage* Image2;
  TImage* Image3;
  TSpeedButton* SBText;
  TEdit* Edit1;
  TButton* Button1;
  TLabel* Label1;
  TEdit* Edit2;
  TEdit* Edit3;
  TButton* Button2;
  TScrollBox* ScrollBox1;
  TImage* Image1;
  TEdit* Edit4;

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
  void OpenFile(const QString& fileName);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildLayout();
  bool outerSizeFixed_ = false;
};

// The one main window, made by the start-up sequence.
extern TForm1* Form1;
