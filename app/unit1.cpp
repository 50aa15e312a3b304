#include "app/unit1.h"

#include <QFile>
#include <QRect>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <iterator>

#include "app/accessible_names.h"
#include "app/file_drops.h"
#include "colours/colours.h"
#include "files/commands.h"
#include "picture/snapshot.h"
#include "widgets/color_grid.h"
#include "widgets/application.h"
#include "widgets/numbers.h"
#include "tools/dispatch.h"
#include "tools/interaction_state.h"
#include "transforms/rotate_command.h"
#include "transforms/scale.h"
#include "widgets/wait_cursor.h"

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

// One control of the client area and its place in logical pixels. The
// rows are in the order the controls are made, which is their stacking
// order and the start of the keyboard focus chain.
struct ControlPlace {
  void (*Make)(TForm1& form, QWidget* client, const ControlPlace& place);
  const char* Caption;  // a button's caption, a field's first text
  QRect Bounds;         // a label's size follows its caption
};

// The makers, one for each kind of control, each setting the form's member.
template <TSpeedButton* TForm1::*Member>
void MakeToolButton(TForm1& form, QWidget* client, const ControlPlace& place) {
  auto* button = new TSpeedButton(client);
  button->Caption = QString::fromUtf8(place.Caption);
  button->GroupIndex = 1;
  button->AllowAllUp = true;
  button->setGeometry(place.Bounds);
  form.*Member = button;
}

template <TButton* TForm1::*Member>
void MakeButton(TForm1& form, QWidget* client, const ControlPlace& place) {
  form.*Member = new TButton(QString::fromUtf8(place.Caption), client);
  (form.*Member)->setGeometry(place.Bounds);
}

template <TEdit* TForm1::*Member>
void MakeEdit(TForm1& form, QWidget* client, const ControlPlace& place) {
  auto* edit = new TEdit(client);
  edit->setGeometry(place.Bounds);
  edit->setText(QString::fromUtf8(place.Caption));
  form.*Member = edit;
}

template <TImage* TForm1::*Member>
void MakeImage(TForm1& form, QWidget* client, const ControlPlace& place) {
  form.*Member = new TImage(client);
  (form.*Member)->SetBounds(place.Bounds.left(), place.Bounds.top(), place.Bounds.width(), place.Bounds.height());
}

void MakeLabel(TForm1& form, QWidget* client, const ControlPlace& place) {
  form.Label1 = new TLabel(QString::fromUtf8(place.Caption), client);
  form.Label1->move(place.Bounds.topLeft());
}

void MakeColorGrid(TForm1& form, QWidget* client, const ControlPlace& place) {
  form.ColorGrid1 = new TColorGrid(client);
  form.ColorGrid1->setGeometry(place.Bounds);
}

void MakeScrollBox(TForm1& form, QWidget* client, const ControlPlace& place) {
  form.ScrollBox1 = new TScrollBox(client);
  form.ScrollBox1->setGeometry(place.Bounds);
}

// The image area: the stretched picture the scroll box holds, placed in it.
void MakeImageArea(TForm1& form, QWidget*, const ControlPlace& place) {
  form.Image1 = new TImage;
  form.Image1->Stretch = true;
  form.Image1->SetBounds(place.Bounds.left(), place.Bounds.top(), place.Bounds.width(), place.Bounds.height());
  form.ScrollBox1->setWidget(form.Image1);
}

const ControlPlace kControls[] = {
    {MakeToolButton<&TForm1::SBLine>, "", {8, 0, 33, 33}},
    {MakeToolButton<&TForm1::SBRectangle>, "rec-le", {48, 0, 33, 33}},
    {MakeToolButton<&TForm1::SBEllipse>, "ellips", {8, 40, 33, 33}},
    {MakeToolButton<&TForm1::SBPen>, "pen", {48, 40, 33, 33}},
    {MakeToolButton<&TForm1::SBErase>, "erase", {8, 80, 33, 33}},
    {MakeToolButton<&TForm1::SBRect>, "rect", {48, 80, 33, 33}},
    {MakeToolButton<&TForm1::SBFillRec>, "fillrec", {8, 120, 33, 33}},
    {MakeToolButton<&TForm1::SBBrush>, "brush", {48, 120, 33, 33}},
    {MakeToolButton<&TForm1::SBColor>, "color", {8, 160, 33, 33}},
    {MakeColorGrid, "", {8, 416, 76, 140}},
    {MakeButton<&TForm1::Zoom>, "", {48, 184, 33, 25}},
    {MakeImage<&TForm1::Image2>, "", {16, 384, 25, 25}},
    {MakeImage<&TForm1::Image3>, "", {56, 384, 25, 25}},
    {MakeToolButton<&TForm1::SBText>, "", {8, 256, 33, 33}},
    {MakeLabel, "Шрифт", {48, 256, 0, 0}},
    {MakeEdit<&TForm1::Edit1>, "", {48, 272, 41, 21}},
    {MakeButton<&TForm1::Button1>, "povorot", {241, 540, 46, 17}},
    {MakeEdit<&TForm1::Edit2>, "Текст", {8, 296, 81, 21}},
    {MakeEdit<&TForm1::Edit3>, "", {182, 540, 27, 21}},
    {MakeButton<&TForm1::Button2>, "mas", {143, 540, 33, 20}},
    {MakeScrollBox, "", {98, 0, 728, 534}},
    {MakeImageArea, "", {0, 0, 722, 527}},
    {MakeEdit<&TForm1::Edit4>, "", {293, 540, 39, 21}},
};

// The area the controls cover, to the scroll box's right edge and the
// bottom row's lower edge: beyond it the window's scroll bars appear.
constexpr QSize kClientExtent(98 + 728, 540 + 21);

// The client area scrolls its controls when the window is made smaller
// than they are; the controls never move or resize with the window.
QWidget* MakeClientArea(TForm1& form) {
  auto* autoScroll = new QScrollArea(&form);
  autoScroll->setFrameShape(QFrame::NoFrame);
  autoScroll->setWidgetResizable(true);
  autoScroll->setFocusPolicy(Qt::NoFocus);
  auto* client = new QWidget;
  client->setCursor(Qt::CrossCursor);  // over the window's own background and its drawn-on controls
  autoScroll->setWidget(client);
  form.setCentralWidget(autoScroll);
  return client;
}

void MakeControls(TForm1& form, QWidget* client) {
  for (const ControlPlace& place : kControls) place.Make(form, client, place);
  form.SBLine->SetGlyph(LineGlyph());
  form.SBColor->GroupIndex = 0;  // a plain push button that springs back
  form.SBColor->AllowAllUp = false;
  client->setMinimumSize(kClientExtent);
}

void MakeMenu(TForm1& form) {
  form.MainMenu1 = new QMenuBar(&form);
  form.setMenuBar(form.MainMenu1);
  form.N1 = form.MainMenu1->addMenu(QString::fromUtf8("Файл"));
  form.MOpen = form.N1->addAction(QString::fromUtf8("Открыть"));
  form.MSave = form.N1->addAction(QString::fromUtf8("Сохранить"));
  form.N2 = form.MainMenu1->addMenu(QString::fromUtf8("Правка"));
  form.Undo = form.N2->addAction(QString::fromUtf8("Отмена"));
  // A menu is a window of its own and takes no font from the window: its
  // entries would be drawn in the desktop's menu font, larger than the bar's
  // captions. Both are drawn in the bar's.
  for (QMenu* menu : {form.N1, form.N2}) menu->setFont(form.MainMenu1->font());
  // F10 opens the first menu, as in the desktop's other programs; the arrow
  // keys then move through the entries and the menus, and F10 again closes
  // the menu that is open, which has the keys then.
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), &form);
  QObject::connect(f10, &QShortcut::activated, form.MainMenu1,
                   [bar = form.MainMenu1, first = form.N1] { bar->setActiveAction(first->menuAction()); });
  for (QMenu* menu : {form.N1, form.N2}) {
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_F10), menu), &QShortcut::activated, menu, &QMenu::close);
  }
}

void MakeDialogs(TForm1& form) {
  form.OpenPictureDialog1 = new TOpenPictureDialog(&form);
  form.SavePictureDialog1 = new TSavePictureDialog(&form);
  form.OpenPictureDialog1->FileTypes = PictureDialogFileTypes();
  form.SavePictureDialog1->FileTypes = PictureDialogFileTypes();
  for (TOpenPictureDialog* dialog :
       {form.OpenPictureDialog1, static_cast<TOpenPictureDialog*>(form.SavePictureDialog1)}) {
    dialog->Preview = [](const QByteArray& path, QSize box) { return PicturePreview(FilePath(path), box); };
    dialog->ShownName = [](const QByteArray& name) { return FilePath(name).Shown(); };
  }
  form.ColorDialog1 = new TColorDialog(&form);
}

// The keyboard's order through the fields and buttons; the first takes the
// focus when the window first becomes active.
void SetTabOrder(TForm1& form) {
  QWidget* const order[] = {form.Zoom, form.Edit1, form.Button1, form.Edit2, form.Edit3, form.Button2, form.Edit4};
  for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  form.Zoom->setFocus();
}

// The events and their handlers.
void ConnectHandlers(TForm1& form) {
  auto menu = [&form](QAction* item, void (TForm1::*handler)(QObject*)) {
    QObject::connect(item, &QAction::triggered, &form, [&form, item, handler] {
      TApplication::CallHandler([&form, item, handler] { (form.*handler)(item); });
    });
  };
  menu(form.MOpen, &TForm1::MOpenClick);
  menu(form.MSave, &TForm1::MSaveClick);
  menu(form.Undo, &TForm1::UndoClick);
  form.SBBrush->OnClick = [&form](QObject* sender) { form.SBBrushClick(sender); };
  form.SBColor->OnClick = [&form](QObject* sender) { form.SBColorClick(sender); };
  form.Button1->OnClick = [&form](QObject* sender) { form.Button1Click(sender); };
  form.Button2->OnClick = [&form](QObject* sender) { form.Button2Click(sender); };
  form.ColorGrid1->OnMouseDown = [&form](QObject* s, TMouseButton b, TShiftState sh, std::int32_t x, std::int32_t y) {
    form.Image1MouseDown(s, b, sh, x, y);
  };
  form.Image1->OnMouseDown = [&form](QObject* s, TMouseButton b, TShiftState sh, std::int32_t x, std::int32_t y) {
    form.Image1MouseDown(s, b, sh, x, y);
  };
  form.Image1->OnMouseMove = [&form](QObject* s, TShiftState sh, std::int32_t x, std::int32_t y) {
    form.Image1MouseMove(s, sh, x, y);
  };
  form.Image1->OnMouseUp = [&form](QObject* s, TMouseButton b, TShiftState sh, std::int32_t x, std::int32_t y) {
    form.Image1MouseUp(s, b, sh, x, y);
  };
}

}  // namespace

TForm1::TForm1() {
  // The first window made is the application's main window.
  if (TApplication* application = TApplication::Instance()) application->SetMainForm(this);
  BuildLayout();
  NameControlsForScreenReaders(*this);
  new FileDrops(
      *this, [this](const FilePath& fileName) { TApplication::CallHandler([this, fileName] { OpenFile(fileName); }); });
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
  MakeControls(*this, MakeClientArea(*this));
  MakeMenu(*this);
  MakeDialogs(*this);
  SetTabOrder(*this);
  ConnectHandlers(*this);
}

int TForm1::Width() const { return frameGeometry().width(); }
int TForm1::Height() const { return frameGeometry().height(); }

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  FixOuterSize();
}

void TForm1::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  FixOuterSize();
}

// The outer size includes the frame, which is known only once the window
// is shown: at once where Qt draws the frame itself (Wayland), after the
// window manager has framed the window on X11 (a move of the client area
// follows), and never without a window manager, where there is none.
void TForm1::FixOuterSize() {
  if (outerSizeFixed_ || !isVisible()) return;
  const QSize frame = frameGeometry().size() - size();
  if (frame.width() <= 0 && frame.height() <= 0) return;
  outerSizeFixed_ = true;
  resize(kOuterWidth - frame.width(), kOuterHeight - frame.height());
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

void TForm1::Image1MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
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
  Interaction.Dragging = false;
  Interaction.Moving = false;
  Interaction.Selected = false;
}

void TForm1::UndoClick(QObject*) { UndoPicture(Image1->Picture(), *UndoBitmap); }

void TForm1::MOpenClick(QObject*) { OpenPicture(*OpenPictureDialog1, Image1->Picture(), *UndoBitmap); }
void TForm1::OpenFile(const FilePath& fileName) {
  // Also when the file then fails to open. The dialogs take text: a folder
  // whose name is not UTF-8 is one they cannot start in. They would take
  // ".." out of the text, so the folder is the one the system finds.
  OpenPictureDialog1->StartInFolderOf(QFile::decodeName(fileName.WithSystemFolder().Bytes()));
  const WaitCursor busy;
  OpenPictureFile(fileName, Image1->Picture(), *UndoBitmap);
}
void TForm1::MSaveClick(QObject*) { SavePicture(*SavePictureDialog1, Image1->Picture(), *UndoBitmap); }
void TForm1::SBColorClick(QObject*) {
  ChooseForegroundColour(*ColorDialog1, Image1->Canvas(), *Image2, {Width(), Height()});
}
void TForm1::Button2Click(QObject*) { ScaleImageArea(*Image1, StrToInt(Edit3->Text())); }
void TForm1::Button1Click(QObject*) { RotatePicture(*Image1, StrToInt(Edit4->Text())); }
