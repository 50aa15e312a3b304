#include "app/unit1.h"

#include <QScrollArea>
#include <QShowEvent>

#include "colours/colours.h"
#include "files/commands.h"
#include "picture/snapshot.h"
#include "widgets/color_grid.h"
#include "widgets/application.h"
#include "raster/numbers.h"
#include "tools/dispatch.h"
#include "tools/interaction_state.h"
#include "transforms/rotate_command.h"
#include "transforms/scale.h"

TForm1* Form1 = nullptr;

namespace {

// The window's font: Liberation Sans has Arial's widths, close to those of
// the small sans serif the layout was made with, so every caption fits its
// control at the layout's sizes; it covers the Cyrillic captions too.
constexpr const char* kWindowFontFamily = "Liberation Sans";

constexpr int kOuterWidth = 841;
constexpr int kOuterHeight = 617;

// The line tool's button picture: a black diagonal on a ground that the
// button shows as transparent.
QImage LineGlyph() {
  QImage glyph(25, 25, QImage::Format_RGB32);
  glyph.fill(qRgb(160, 160, 164));
  static constexpr int kLine[][2] = {{1, 3},   {2, 4},   {3, 5},   {4, 5},   {5, 6},   {6, 7},   {7, 8},   {8, 9},
                                     {9, 9},   {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 14}, {16, 15},
                                     {17, 16}, {18, 17}, {19, 18}, {20, 18}, {21, 19}, {22, 20}};
  for (const auto& p : kLine) glyph.setPixel(p[0], p[1], qRgb(0, 0, 0));
  return glyph;
}

TSpeedButton* ToolButton(QWidget* parent, const char* caption, int left, int top) {
  auto* button = new TSpeedButton(parent);
  button->Caption = QString::fromUtf8(caption);
  button->GroupIndex = 1;
  button->AllowAllUp = true;
  button->setGeometry(left, top, 33, 33);
  return button;
}

TEdit* Edit(QWidget* parent, int left, int top, int width, int height, const char* text = "") {
  auto* edit = new TEdit(parent);
  edit->setGeometry(left, top, width, height);
  edit->setText(QString::fromUtf8(text));
  return edit;
}

}  // namespace

TForm1::TForm1() {
  BuildLayout();
  FormCreate(this);  // after every component has been made
}

TForm1::~TForm1() {
  FormDestroy(this);
  delete OpenPictureDialog1;  // the dialog components are not widgets of their own
  delete SavePictureDialog1;
  delete ColorDialog1;
}

void TForm1::BuildLayout() {
  setWindowTitle(QString::fromUtf8("Графический редактор"));
  QFont font(QString::fromLatin1(kWindowFontFamily));
  font.setPixelSize(11);  // 8 points at 96 pixels per inch
  setFont(font);
  move(138, 96);
  resize(kOuterWidth, kOuterHeight);

  // The client area scrolls its controls when the window is made smaller
  // than they are; the controls never move or resize with the window.
  auto* autoScroll = new QScrollArea(this);
  autoScroll->setFrameShape(QFrame::NoFrame);
  autoScroll->setWidgetResizable(true);
  autoScroll->setFocusPolicy(Qt::NoFocus);
  auto* client = new QWidget;
  client->setCursor(Qt::CrossCursor);  // over the window's own background and its drawn-on controls
  autoScroll->setWidget(client);
  setCentralWidget(autoScroll);

  SBLine = ToolButton(client, "", 8, 0);
  SBLine->SetGlyph(LineGlyph());
  SBRectangle = ToolButton(client, "rec-le", 48, 0);
  SBEllipse = ToolButton(client, "ellips", 8, 40);
  SBPen = ToolButton(client, "pen", 48, 40);
  SBErase = ToolButton(client, "erase", 8, 80);
  SBRect = ToolButton(client, "rect", 48, 80);
  SBFillRec = ToolButton(client, "fillrec", 8, 120);
  SBBrush = ToolButton(client, "brush", 48, 120);
  SBColor = ToolButton(client, "color", 8, 160);
  SBColor->GroupIndex = 0;  // a plain push button that springs back
  SBColor->AllowAllUp = false;

  MainMenu1 = new QMenuBar(this);
  setMenuBar(MainMenu1);
  N1 = MainMenu1->addMenu(QString::fromUtf8("Файл"));
  MOpen = N1->addAction(QString::fromUtf8("Открыть"));
  MSave = N1->addAction(QString::fromUtf8("Сохранить"));
  N2 = MainMenu1->addMenu(QString::fromUtf8("Правка"));
  Undo = N2->addAction(QString::fromUtf8("Отмена"));

  OpenPictureDialog1 = new TOpenPictureDialog(this);
  SavePictureDialog1 = new TSavePictureDialog(this);
  OpenPictureDialog1->FileTypes = PictureDialogFileTypes();
  SavePictureDialog1->FileTypes = PictureDialogFileTypes();
  OpenPictureDialog1->Preview = PicturePreview;
  SavePictureDialog1->Preview = PicturePreview;
  ColorDialog1 = new TColorDialog(this);

  ColorGrid1 = new TColorGrid(client);
  ColorGrid1->setGeometry(8, 416, 76, 140);

  Zoom = new TButton(QString(), client);
  Zoom->setGeometry(48, 184, 33, 25);
  Image2 = new TImage(client);
  Image2->SetBounds(16, 384, 25, 25);
  Image3 = new TImage(client);
  Image3->SetBounds(56, 384, 25, 25);
  SBText = ToolButton(client, "", 8, 256);
  Label1 = new TLabel(QString::fromUtf8("Шрифт"), client);
  Label1->move(48, 256);
  Edit1 = Edit(client, 48, 272, 41, 21);
  Button1 = new TButton(QStringLiteral("povorot"), client);
  Button1->setGeometry(241, 540, 46, 17);
  Edit2 = Edit(client, 8, 296, 81, 21, "Текст");
  Edit3 = Edit(client, 182, 540, 27, 21);
  Button2 = new TButton(QStringLiteral("mas"), client);
  Button2->setGeometry(143, 540, 33, 20);
  ScrollBox1 = new TScrollBox(client);
  ScrollBox1->setGeometry(98, 0, 728, 534);
  Image1 = new TImage;
  Image1->Stretch = true;
  Image1->SetBounds(0, 0, 722, 527);
  ScrollBox1->setWidget(Image1);
  Edit4 = Edit(client, 293, 540, 39, 21);

  // The area the controls cover: beyond it the window's scroll bars appear.
  client->setMinimumSize(98 + 728, 540 + 21);

  setTabOrder(Zoom, Edit1);
  setTabOrder(Edit1, Button1);
  setTabOrder(Button1, Edit2);
  setTabOrder(Edit2, Edit3);
  setTabOrder(Edit3, Button2);
  setTabOrder(Button2, Edit4);
  Zoom->setFocus();  // the first tab stop takes the focus when the window first becomes active

  // The events and their handlers.
  auto menu = [this](QAction* item, void (TForm1::*handler)(QObject*)) {
    connect(item, &QAction::triggered, this, [this, item, handler] {
      TApplication::CallHandler([this, item, handler] { (this->*handler)(item); });
    });
  };
  menu(MOpen, &TForm1::MOpenClick);
  menu(MSave, &TForm1::MSaveClick);
  menu(Undo, &TForm1::UndoClick);
  SBBrush->OnClick = [this](QObject* sender) { SBBrushClick(sender); };
  SBColor->OnClick = [this](QObject* sender) { SBColorClick(sender); };
  Button1->OnClick = [this](QObject* sender) { Button1Click(sender); };
  Button2->OnClick = [this](QObject* sender) { Button2Click(sender); };
  ColorGrid1->OnMouseDown = [this](QObject* s, TMouseButton b, TShiftState sh, std::int32_t x, std::int32_t y) {
    Image1MouseDown(s, b, sh, x, y);
  };
  Image1->OnMouseDown = [this](QObject* s, TMouseButton b, TShiftState sh, std::int32_t x, std::int32_t y) {
    Image1MouseDown(s, b, sh, x, y);
  };
  Image1->OnMouseMove = [this](QObject* s, TShiftState sh, std::int32_t x, std::int32_t y) {
    Image1MouseMove(s, sh, x, y);
  };
  Image1->OnMouseUp = [this](QObject* s, TMouseButton b, TShiftState sh, std::int32_t x, std::int32_t y) {
    Image1MouseUp(s, b, sh, x, y);
  };
}

int TForm1::Width() const { return frameGeometry().width(); }
int TForm1::Height() const { return frameGeometry().height(); }

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The outer size includes the frame, which the window system adds only
  // once the window is shown.
  if (!outerSizeFixed_) {
    outerSizeFixed_ = true;
    const QSize frame = frameGeometry().size() - size();
    if (!frame.isEmpty()) resize(kOuterWidth - frame.width(), kOuterHeight - frame.height());
  }
}

ToolControls TForm1::Tools() const {
  ToolControls c;
  c.Image1 = Image1;
  c.Image2 = Image2;
  c.Image3 = Image3;
  c.Edit1 = Edit1;
  c.Edit2 = Edit2;
  c.SBLine = SBLine;
  c.SBRectangle = SBRectangle;
  c.SBEllipse = SBEllipse;
  c.SBPen = SBPen;
  c.SBErase = SBErase;
  c.SBRect = SBRect;
  c.SBFillRec = SBFillRec;
  c.SBBrush = SBBrush;
  c.SBText = SBText;
  return c;
}

void TForm1::FormCreate(QObject*) {
  UndoBitmap = std::make_unique<TBitmap>();
  Image1->Canvas().Brush.Color = clWhite;  // the first fetch makes the 722 x 527 white picture
  Image2->Canvas().Brush.Color = clBlack;
  Image3->Canvas().Brush.Color = clWhite;
  Image2->Canvas().FillRect(Rect(0, 0, Width(), Height()));  // larger than the indicator: all of it
  Image3->Canvas().FillRect(Rect(0, 0, Width(), Height()));
}

void TForm1::FormDestroy(QObject*) { UndoBitmap.reset(); }

void TForm1::Image1MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, std::int32_t X,
                             std::int32_t Y) {
  if (Sender == ColorGrid1) {  // the grid has set its marks already
    TakeGridColours(*ColorGrid1, *Image2, *Image3, {Width(), Height()});
    return;
  }
  PointerPress(Tools(), Button, Shift, X, Y);
}

void TForm1::Image1MouseMove(QObject*, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  PointerMove(Tools(), Shift, X, Y);
}

void TForm1::Image1MouseUp(QObject*, TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  PointerRelease(Tools(), Button, Shift, X, Y);
}

void TForm1::SBBrushClick(QObject*) {
  if (SBBrush->Down()) TakeSnapshot(*UndoBitmap, Image1->Picture());
  Dragging = false;
  Moving = false;
  Selected = false;
}

void TForm1::UndoClick(QObject*) { UndoPicture(Image1->Picture(), *UndoBitmap); }

void TForm1::MOpenClick(QObject*) { OpenPicture(*OpenPictureDialog1, Image1->Picture(), *UndoBitmap); }
void TForm1::MSaveClick(QObject*) { SavePicture(*SavePictureDialog1, Image1->Picture(), *UndoBitmap); }
void TForm1::SBColorClick(QObject*) {
  ChooseForegroundColour(*ColorDialog1, Image1->Canvas(), *Image2, {Width(), Height()});
}
void TForm1::Button2Click(QObject*) { ScaleImageArea(*Image1, StrToInt(Edit3->Text())); }
void TForm1::Button1Click(QObject*) { RotatePicture(*Image1, StrToInt(Edit4->Text())); }
