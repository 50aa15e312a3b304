#include "app/file_drops.h"

#include <QApplication>
#include <QDropEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

FilePath DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return FilePath();
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1) return FilePath();
  return FilePath::FromLocalFileUrl(urls.first()).value_or(FilePath());
}

FileDrops::FileDrops(QWidget& window, std::function<void(const FilePath&)> open)
    : QObject(&window), open_(std::move(open)) {
  window.setAcceptDrops(true);
  window.installEventFilter(this);
  for (QWidget* control : window.findChildren<QWidget*>()) {
    if (control->acceptDrops()) control->installEventFilter(this);
  }
}

bool FileDrops::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
    return QObject::eventFilter(watched, event);
  }
  auto* drop = static_cast<QDropEvent*>(event);
  // Dragged text without any address stays with the control under it.
  if (!drop->mimeData()->hasUrls()) return false;
  const FilePath fileName = DroppedFile(drop->mimeData());
  // Only a copy is taken: a move would have the file manager delete the file.
  // While a dialog or the error box is open the window takes no input, and
  // no drop either: the handler that opened it has not ended yet.
  if (fileName.IsEmpty() || !(drop->possibleActions() & Qt::CopyAction) || QApplication::activeModalWidget()) {
    drop->ignore();
    return true;
  }
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (type == QEvent::Drop) {
    // Opened once the drop is over, so the file manager is not kept waiting
    // while the picture is read.
    QMetaObject::invokeMethod(
        this, [this, fileName] { open_(fileName); }, Qt::QueuedConnection);
  }
  return true;
}
