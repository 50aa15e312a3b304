#include "widgets/file_icons.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QMimeType>

namespace {
QMimeType ByName(const QString& name) { return QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension); }

// Qt's catalogues of some languages lack its word for a folder; the MIME
// database has one in the desktop's language.
QString FolderWord(const QString& qtWord) {
  const QLocale::Language language = QLocale().language();
  if (qtWord != QLatin1String("Folder") || language == QLocale::C || language == QLocale::English) return qtWord;
  const QString comment = QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment();
  return comment.isEmpty() ? qtWord : comment;
}
}  // namespace

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
  if (info.isRoot()) return icon(Drive);
  return IconOfName(info.fileName(), info.isDir());
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
  if (info.isDir() && !info.isRoot()) return FolderWord(QFileIconProvider::type(info));
  // Qt names links and the rest without reading them.
  if (!info.isFile()) return QFileIconProvider::type(info);
  return TypeOfName(info.fileName(), false);
}

QIcon NameOnlyIconProvider::IconOfName(const QString& name, bool folder) const {
  if (folder) return icon(Folder);
  const QMimeType mime = ByName(name);
  QIcon themed = QIcon::fromTheme(mime.iconName());
  if (themed.isNull()) themed = QIcon::fromTheme(mime.genericIconName());
  return themed.isNull() ? icon(File) : themed;
}

QString NameOnlyIconProvider::TypeOfName(const QString& name, bool folder) const {
  // Qt's word for any folder that is not a root.
  if (folder) return FolderWord(QFileIconProvider::type(QFileInfo(QDir::tempPath())));
  const QMimeType mime = ByName(name);
  return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

NameOnlyIconProvider& FileIcons() {
  static NameOnlyIconProvider provider;
  return provider;
}
