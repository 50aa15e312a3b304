// What the save tests share: saving a bitmap over a file of the test's
// folder, looking at a file, and running work in a child process, as
// another user where the tests run as the superuser.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files/file_path.h"
#include "files/picture_files.h"
#include "formats/bmp_codec.h"
#include "raster/bitmap.h"
#include "tests/files/files_fixture.h"

inline struct stat StatusOf(const QString& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
  return status;
}

inline mode_t ModeOf(const QString& path) { return StatusOf(path).st_mode & 07777; }

inline QByteArray OtherBitmapFile() { return WriteBmp(TBitmap(5, 1, PixelLayout::Rgb24(), RGB(1, 2, 3))); }

class SaveKeepsTest : public PictureFilesTest {
 protected:
  void Save(const QString& name) {
    TBitmap bitmap;
    ReadBmp(OtherBitmapFile(), bitmap);
    SaveBitmapToFile(bitmap, FilePath::FromText(Path(name)));
  }
};

inline constexpr uid_t kNobody = 65534;

// Runs work in a child process, as "nobody" where the tests run as the
// superuser (who may write anything anywhere), and gives back what it
// reports; "skip: why" where the child cannot become nobody or cannot reach
// folder (a folder above it that only its owner may enter: a private
// temporary folder, a build root of mode 700).
inline std::string AsAnotherUserOrSelf(bool another, const QByteArray& folder,
                                       const std::function<std::string()>& work) {
  int results[2];
  if (::pipe(results) != 0) return "skip: no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(results[0]);
    std::string report;
    if (another && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      report = std::string("skip: cannot become nobody: ") + std::strerror(errno);
    } else if (another && ::access(folder.constData(), X_OK) != 0) {
      report = "skip: " + folder.toStdString() + " cannot be reached: " + std::strerror(errno);
    } else {
      report = work();
    }
    const ssize_t written = ::write(results[1], report.data(), report.size());
    ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  ::close(results[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t got; (got = ::read(results[0], buffer, sizeof buffer)) > 0;) report.append(buffer, got);
  ::close(results[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return report;
}

inline std::string AsAnotherUser(const QByteArray& folder, const std::function<std::string()>& work) {
  return AsAnotherUserOrSelf(true, folder, work);
}

// Runs work in a child process and gives back what it reports.
inline std::string InChild(const std::function<std::string()>& work) { return AsAnotherUserOrSelf(false, {}, work); }
