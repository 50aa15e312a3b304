// Files made, read and listed by names in any bytes, which Qt's own file
// classes (QFile, QDir, QTemporaryDir) cannot reach: they read names as
// UTF-8 and lose the bytes that are not.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace byte_files {

// Makes the file at path (or empties it) and writes content; false when it cannot.
inline bool Write(const QByteArray& path, const QByteArray& content) {
  const int fd = ::open(path.constData(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = ::write(fd, content.constData(), static_cast<std::size_t>(content.size())) == content.size();
  return ::close(fd) == 0 && written;
}

inline QByteArray Read(const QByteArray& path) {
  QFile file;
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "(missing)";
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return "(unreadable)";
  }
  return file.readAll();
}

// Every file below folder, by its path from there, with its content; sorted.
inline QList<std::pair<QByteArray, QByteArray>> Contents(const QByteArray& folder, const QByteArray& under = {}) {
  QList<std::pair<QByteArray, QByteArray>> contents;
  DIR* listing = ::opendir((folder + under).constData());
  if (!listing) return contents;
  while (const dirent* entry = ::readdir(listing)) {
    const QByteArray name(entry->d_name);
    if (name == "." || name == "..") continue;
    const QByteArray relative = (under.isEmpty() ? QByteArray() : under.mid(1) + '/') + name;
    if (entry->d_type == DT_DIR) {
      contents << Contents(folder, under + '/' + name);
    } else {
      contents.push_back({relative, Read(folder + '/' + relative)});
    }
  }
  ::closedir(listing);
  std::sort(contents.begin(), contents.end());
  return contents;
}

// Removes what is inside folder, whatever the names' bytes, so that a
// QTemporaryDir can remove the folder itself.
inline void Empty(const QByteArray& folder) {
  DIR* listing = ::opendir(folder.constData());
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing)) {
    const QByteArray name(entry->d_name);
    if (name == "." || name == "..") continue;
    const QByteArray path = folder + '/' + name;
    if (entry->d_type == DT_DIR) {
      ::chmod(path.constData(), 0700);
      Empty(path);
      ::rmdir(path.constData());
    } else {
      ::unlink(path.constData());
    }
  }
  ::closedir(listing);
}

}  // namespace byte_files
