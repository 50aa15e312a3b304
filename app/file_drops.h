// Files dropped on the window from a file manager: a drop of one local file
// opens it; several files, or anything that is not a local file, are
// refused and change nothing.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "files/file_path.h"

class QMimeData;
class QWidget;

// The one local file a drag carries, as the bytes its address names (which
// need not be UTF-8), or an empty path.
FilePath DroppedFile(const QMimeData* data);

class FileDrops : public QObject {
  Q_OBJECT

 public:
  // Takes drops on the window and on every control of it that takes drops
  // of its own (the edit fields take dragged text, and keep doing so).
  FileDrops(QWidget& window, std::function<void(const FilePath& fileName)> open);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void(const FilePath&)> open_;
};
