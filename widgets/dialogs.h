// The modal dialogs: open and save a picture file, choose a colour.
#pragma once

#include <QFileDialog>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSize>
#include <functional>
#include <QString>
#include <QWidget>

#include "raster/types.h"

// While it lives, a modal dialog is open over `owner`; when it ends, the
// keyboard goes back to the owner's window. A window manager does so too,
// but an X server may have none, and then the keys would follow the pointer.
class KeyboardBack {
 public:
  explicit KeyboardBack(QWidget* owner) : window_(owner ? owner->window() : nullptr) {}
  ~KeyboardBack() {
    if (window_ && window_->isVisible()) window_->activateWindow();
  }
  KeyboardBack(const KeyboardBack&) = delete;
  KeyboardBack& operator=(const KeyboardBack&) = delete;

 private:
  QPointer<QWidget> window_;
};

// One entry of a file dialog's type list: its label and the patterns that match.
struct FileType {
  QString Label;         // shown, e.g. "Bitmaps (*.bmp)"
  QStringList Patterns;  // matched, e.g. {"*.bmp"}
};

// What the preview beside a file list shows for the selected file: its
// picture, or a short line saying why there is none.
struct FilePreview {
  QImage Picture;
  QString Note;  // shown where Picture is null; empty: the area stays blank
};

// The system's open-file dialog with a preview of the selected picture. One
// dialog object serves every Execute of the component. The picture dialogs
// of one owner window start where the last Open or Save through any of them
// was made.
class TOpenPictureDialog {
 public:
  explicit TOpenPictureDialog(QWidget* owner) : TOpenPictureDialog(owner, false) {}
  virtual ~TOpenPictureDialog();
  TOpenPictureDialog(const TOpenPictureDialog&) = delete;
  TOpenPictureDialog& operator=(const TOpenPictureDialog&) = delete;

  QList<FileType> FileTypes;
  QString FileName;  // after a confirmed Execute: the chosen file's full path
  // After a confirmed Execute of a file picked in the list whose name is not
  // text (not valid UTF-8): its full path as the system's bytes, which
  // FileName shows as ShownName shows them. Empty otherwise.
  QByteArray FileBytes;
  // The text a file name's bytes are shown as in the list; without it, Qt's
  // reading of them.
  std::function<QString(const QByteArray& name)> ShownName;
  // Makes the preview of the selected file (its full path as bytes), fitted
  // into the given size.
  std::function<FilePreview(const QByteArray& path, QSize box)> Preview;
  // Shows the dialog; true when the user confirmed a file name.
  bool Execute();
  // The next dialog, of either kind, starts in the folder of a file named
  // elsewhere (on the command line, dropped), as after one chosen in it.
  void StartInFolderOf(const QString& fileName);
  // The dialog object, made at the first use.
  QFileDialog* Dialog();

 protected:
  // save: a save-file dialog.
  TOpenPictureDialog(QWidget* owner, bool save) : owner_(owner), save_(save) {}
  QWidget* owner_;

 private:
  bool save_;
  void UsePatterns(QFileDialog& dialog, const QString& label) const;
  QByteArray SelectedFile() const;  // the one entry selected in the list, if any
  void ShowPreview();
  QPointer<QFileDialog> dialog_;  // the owner's child: it may go with the owner first
};

// The same as a save-file dialog: no default extension, no question before
// a file is replaced.
class TSavePictureDialog : public TOpenPictureDialog {
 public:
  explicit TSavePictureDialog(QWidget* owner) : TOpenPictureDialog(owner, true) {}
};

// The system's colour chooser. Custom colours the user defines are kept for
// the rest of the run, and taken over only when the user confirms; none are
// kept between runs.
class TColorDialog {
 public:
  static constexpr int kCustomColours = 16;

  explicit TColorDialog(QWidget* owner);
  TColor Color = clBlack;  // preset before Execute; the chosen colour after OK
  // Shows the dialog modally; true when the user confirmed. A cancel leaves
  // Color as it was.
  bool Execute();
  const QList<TColor>& CustomColours() const { return customColours_; }

 private:
  QWidget* owner_;
  QList<TColor> customColours_;
};
