// A file's type and icon for the file dialogs, told from its name alone.
#pragma once

#include <QFileIconProvider>
#include <QIcon>
#include <QString>

// Tells a file's type and icon from its name alone. Qt's own provider reads
// the start of every file the list shows to judge its type, and does so on
// the thread that runs the window: a file whose read never returns, such as
// /proc/kmsg, would stop the window for good. Nothing here opens a file.
class NameOnlyIconProvider final : public QFileIconProvider {
 public:
  NameOnlyIconProvider() { setOptions(DontUseCustomDirectoryIcons); }

  using QFileIconProvider::icon;  // the icons by kind
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;
  // The same for an entry known by its name only (one whose bytes are not
  // a name Qt can look up).
  QIcon IconOfName(const QString& name, bool folder) const;
  QString TypeOfName(const QString& name, bool folder) const;
};

// One for every dialog, living as long as the program: a dialog's file list
// uses it until the dialog is gone.
NameOnlyIconProvider& FileIcons();
