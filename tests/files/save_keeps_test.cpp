// Save over an existing file: what the old file had is kept, the system's
// reason is reported, and what is not a file is never replaced. Saves that
// stop or are killed part-way are in save_stops_test.cpp.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <sched.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "files/picture_files.h"
#include "files/replace_file.h"
#include "files/replace_file_for_tests.h"
#include "tests/files/files_fixture.h"
#include "tests/files/save_fixture.h"
#include "tests/support/access_lists.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/refused_calls.h"

namespace {

TEST_F(SaveKeepsTest, AReplacedFileKeepsItsMode) {
  // Modes that creating a file would not give by itself: under a umask of 022 a request for 0664
  // ends as 0644, and 0751 has execute bits a new picture does not get.
  const mode_t modes[] = {0640, 0600, 0664, 0751, 0604};
  for (const mode_t mode : modes) {
    SCOPED_TRACE(mode);
    Write("pic.bmp", SmallBitmapFile());
    // An explicit chmod, since it is not filtered by the umask as the mode of a newly created file
    // is.
    ASSERT_EQ(::chmod(QFile::encodeName(Path("pic.bmp")).constData(), mode), 0);
    Save("pic.bmp");
    EXPECT_EQ(ModeOf(Path("pic.bmp")), mode);
    EXPECT_EQ(Read(Path("pic.bmp")), OtherBitmapFile());
  }
  // A new file gets what the umask leaves of read and write for all.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // The umask can be read only by setting it, so it was set to 0 and put back at once, before this
  // save creates its file. With 022 the result is 0644.
  Save("new.bmp");
  EXPECT_EQ(ModeOf(Path("new.bmp")), 0666 & ~mask);
}

TEST_F(SaveKeepsTest, AReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file to another user";
  Write("theirs.bmp", SmallBitmapFile());
  ASSERT_EQ(::chown(QFile::encodeName(Path("theirs.bmp")).constData(), 4242, 4343), 0);
  // With 0600 only the owner gets in, so a replacement that kept the mode but had the saver's ids
  // would shut the owner out.
  ASSERT_EQ(::chmod(QFile::encodeName(Path("theirs.bmp")).constData(), 0600), 0);
  Save("theirs.bmp");
  const struct stat status = StatusOf(Path("theirs.bmp"));
  EXPECT_EQ(status.st_uid, 4242u);
  EXPECT_EQ(status.st_gid, 4343u);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(SaveKeepsTest, ASymbolicLinkKeepsLeadingToTheFileWritten) {
  ASSERT_TRUE(QDir(folder_.path()).mkdir("real"));
  Write("real/pic.bmp", SmallBitmapFile());
  ASSERT_EQ(::chmod(QFile::encodeName(Path("real/pic.bmp")).constData(), 0640), 0);
  // The link's text is relative and is resolved from the link's own folder, not from the working
  // directory of the test.
  ASSERT_EQ(::symlink("real/pic.bmp", QFile::encodeName(Path("link.bmp")).constData()), 0);
  Save("link.bmp");
  // Replacing the name link.bmp itself would leave a plain file here and the old picture in real.
  EXPECT_TRUE(S_ISLNK(StatusOf(Path("link.bmp")).st_mode));
  EXPECT_EQ(Read(Path("real/pic.bmp")), OtherBitmapFile());
  EXPECT_EQ(ModeOf(Path("real/pic.bmp")), 0640u);
  // Looks into the target's folder, hidden names included, for a temporary left beside the file
  // that was replaced.
  EXPECT_EQ(QDir(Path("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"pic.bmp"});
}

// What is not a file under the name Save writes, made in the test's folder.
enum class NodeKind { NamedPipe, Socket, Device };

// Makes the node; an empty text when it was made, else why not.
std::string MakeNode(NodeKind kind, const QByteArray& path, int& socketToClose) {
  switch (kind) {
    case NodeKind::NamedPipe: return ::mkfifo(path.constData(), 0666) == 0 ? "" : std::strerror(errno);
    case NodeKind::Socket: {
      socketToClose = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (socketToClose < 0 || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) return "no socket";
      std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
      return ::bind(socketToClose, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
                 ? ""
                 : std::strerror(errno);
    }
    case NodeKind::Device:
      // The null device's numbers: writing to it could do no harm.
      if (::geteuid() != 0) return "only the superuser can make a device";
      return ::mknod(path.constData(), S_IFCHR | 0666, ::makedev(1, 3)) == 0 ? "" : std::strerror(errno);
  }
  return "unknown kind";
}

TEST_F(SaveKeepsTest, WhatIsNotAFileIsLeftAsItIsAndRefused) {
  const struct {
    NodeKind kind;
    bool throughLink;
    const char* reason;
  } cases[] = {
      {NodeKind::NamedPipe, false, "Is a named pipe, not a file"},
      {NodeKind::NamedPipe, true, "Is a named pipe, not a file"},
      {NodeKind::Socket, false, "Is a socket, not a file"},
      {NodeKind::Socket, true, "Is a socket, not a file"},
      {NodeKind::Device, false, "Is a device, not a file"},
      {NodeKind::Device, true, "Is a device, not a file"},
  };
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << row << ": " << c.reason << (c.throughLink ? ", through a link" : ""));
    const QString node = Path(QStringLiteral("node%1.bmp").arg(row));
    const QString saved = c.throughLink ? Path(QStringLiteral("link%1.bmp").arg(row)) : node;
    ++row;
    int socketToClose = -1;
    const std::string notMade = MakeNode(c.kind, QFile::encodeName(node), socketToClose);
    if (!notMade.empty()) {
      if (socketToClose >= 0) ::close(socketToClose);
      // Skipped rows are named: the others still run.
      std::cout << "[  SKIPPED ] " << c.reason << ": the node cannot be made here (" << notMade << ")\n";
      continue;
    }
    if (c.throughLink) {
      ASSERT_EQ(::symlink(QFile::encodeName(node).constData(), QFile::encodeName(saved).constData()), 0);
    }
    const struct stat before = StatusOf(node);
    const QStringList entriesBefore = Entries();

    ExpectFailure<EFCreateError>(
        [&] { SaveBitmapToFile(TBitmap(2, 2, PixelLayout::Rgb24()), FilePath::FromText(saved)); },
        QStringLiteral("Cannot create file \"%1\". %2").arg(saved, QString::fromUtf8(c.reason)));
    const struct stat after = StatusOf(node);
    EXPECT_EQ(after.st_mode, before.st_mode) << "the node is no longer what it was";
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    if (c.throughLink) {
      EXPECT_TRUE(S_ISLNK(StatusOf(saved).st_mode));
    }
    EXPECT_EQ(Entries(), entriesBefore) << "something was written into the folder";
    if (socketToClose >= 0) ::close(socketToClose);
  }
}

// A file with another name is written in place: both names show the new
// picture, and nothing is left beside them.
TEST_F(SaveKeepsTest, AFileWithAnotherNameIsWrittenInPlace) {
  Write("pic.bmp", SmallBitmapFile());
  ASSERT_EQ(::link(QFile::encodeName(Path("pic.bmp")).constData(), QFile::encodeName(Path("other.bmp")).constData()),
            0);
  ASSERT_EQ(::chmod(QFile::encodeName(Path("pic.bmp")).constData(), 0640), 0);
  const struct stat before = StatusOf(Path("pic.bmp"));
  Save("pic.bmp");
  EXPECT_EQ(Read(Path("pic.bmp")), OtherBitmapFile());
  EXPECT_EQ(Read(Path("other.bmp")), OtherBitmapFile());
  const struct stat after = StatusOf(Path("pic.bmp"));
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(), (QStringList{"other.bmp", "pic.bmp"}));
}

// Saves as a user other than the superuser, who may write files that their
// folder does not let anyone replace, or files of another owner: each is
// written in place and keeps its owner, the copy of the old content kept
// meanwhile in the temporary folder, which is empty again afterwards. As
// anyone but the superuser the rows that need a file of another owner are
// skipped.
TEST_F(SaveKeepsTest, AFileThatMayBeWrittenIsSavedWhereItCannotBeReplaced) {
  const bool superuser = ::geteuid() == 0;
  ASSERT_EQ(::chmod(QFile::encodeName(folder_.path()).constData(), 0755), 0);
  ASSERT_TRUE(QDir(folder_.path()).mkdir("shut"));
  ASSERT_TRUE(QDir(folder_.path()).mkdir("open"));
  ASSERT_TRUE(QDir(folder_.path()).mkdir("backups"));
  Write("shut/pic.bmp", SmallBitmapFile());
  Write("shut/locked.bmp", SmallBitmapFile());
  Write("open/theirs.bmp", SmallBitmapFile());
  const struct {
    const char* name;
    mode_t mode;
    bool otherOwner;  // the file is the superuser's, saved by nobody
    const char* outcome;
  } cases[] = {
      {"shut/pic.bmp", 0666, false, "saved"},
      {"shut/locked.bmp", 0644, true, "Cannot create file \"%1\". Permission denied"},
      {"shut/new.bmp", 0, false, "Cannot create file \"%1\". Permission denied"},
      {"open/theirs.bmp", 0666, true, "saved"},
  };
  for (const auto& c : cases) {
    if (c.mode != 0) {
      ASSERT_EQ(::chmod(QFile::encodeName(Path(c.name)).constData(), c.mode), 0);
    }
  }
  ASSERT_EQ(::chmod(QFile::encodeName(Path("shut")).constData(), 0555), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(Path("open")).constData(), 0777), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(Path("backups")).constData(), 0777), 0);
  const std::string report = AsAnotherUser(QFile::encodeName(folder_.path()), [&] {
    ::setenv("TMPDIR", QFile::encodeName(Path("backups")).constData(), 1);
    std::string outcomes;
    for (const auto& c : cases) {
      try {
        Save(QString::fromUtf8(c.name));
        outcomes += "saved";
      } catch (const Exception& e) {
        outcomes += e.Message().toStdString();
      }
      outcomes += '\n';
    }
    return outcomes;
  });
  ::chmod(QFile::encodeName(Path("shut")).constData(), 0755);
  if (report.starts_with("skip: ")) GTEST_SKIP() << report;
  const QList<QByteArray> outcomes = QByteArray::fromStdString(report).split('\n');
  ASSERT_GE(outcomes.size(), std::size(cases));
  for (std::size_t row = 0; row < std::size(cases); ++row) {
    const auto& c = cases[row];
    SCOPED_TRACE(c.name);
    if (c.otherOwner && !superuser) {
      std::cout << "[  SKIPPED ] " << c.name << ": a file of another owner needs the tests to run as the superuser\n";
      continue;
    }
    // Only the messages name the file; "saved" has no place for it.
    const QString expected = QString::fromUtf8(c.outcome).replace(QStringLiteral("%1"), Path(c.name));
    EXPECT_EQ(outcomes[row].toStdString(), expected.toStdString());
    if (c.mode == 0) {
      EXPECT_FALSE(QFileInfo::exists(Path(c.name)));
      continue;
    }
    const bool saved = std::strcmp(c.outcome, "saved") == 0;
    EXPECT_EQ(Read(Path(c.name)), saved ? OtherBitmapFile() : SmallBitmapFile());
    const struct stat after = StatusOf(Path(c.name));
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    if (superuser) {
      EXPECT_EQ(after.st_uid, 0u) << "the file was given to its saver";
    }
  }
  EXPECT_EQ(QDir(Path("shut")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList{"locked.bmp", "pic.bmp"}));
  EXPECT_EQ(QDir(Path("open")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"theirs.bmp"});
  EXPECT_EQ(QDir(Path("backups")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// Where the new file cannot be given all that the old one has, because the
// system refuses to set an attribute or to give a file away, the old file
// is written in place: same file, new content, its access list, attribute,
// owner and mode as they were, and nothing left beside it. A file with
// nothing to copy is still replaced by a new one.
TEST_F(SaveKeepsTest, WhatTheNewFileCannotBeGivenKeepsTheOldFileWrittenInPlace) {
  const bool superuser = ::geteuid() == 0;
  const struct {
    const char* label;
    std::initializer_list<long> refused;
    bool accessList;
    bool origin;
    bool otherOwner;  // the file is uid 4242's, saved by the superuser
    bool inPlace;
  } cases[] = {
      {"an access list and an attribute, attributes refused", {__NR_fsetxattr}, true, true, false, true},
      {"an attribute alone, attributes refused", {__NR_fsetxattr}, false, true, false, true},
      {"nothing to copy, attributes refused", {__NR_fsetxattr}, false, false, false, false},
      {"another owner, giving files refused", {__NR_fchown, __NR_fchownat}, false, false, true, true},
      {"another owner and an attribute", {}, false, true, true, false},
  };
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.otherOwner && !superuser) {
      std::cout << "[  SKIPPED ] " << c.label << ": a file of another owner needs the tests to run as the superuser\n";
      continue;
    }
    const QString name = QStringLiteral("pic%1.bmp").arg(row++);
    Write(name, SmallBitmapFile());
    ASSERT_EQ(::chmod(QFile::encodeName(Path(name)).constData(), 0640), 0);
    if (c.otherOwner) {
      ASSERT_EQ(::chown(QFile::encodeName(Path(name)).constData(), 4242, 4343), 0);
    }
    const std::string notShared = ShareFile(Path(name), c.accessList, c.origin);
    if (!notShared.empty()) GTEST_SKIP() << notShared;
    const struct stat before = StatusOf(Path(name));
    const std::string listBefore = AccessListOf(Path(name));
    const std::string report = InChild([&]() -> std::string {
      const std::string notRefused = RefuseSystemCalls(c.refused);
      if (!notRefused.empty()) return "skip: " + notRefused;
      try {
        Save(name);
      } catch (const Exception& e) {
        return e.Message().toStdString();
      }
      return "saved";
    });
    if (report.starts_with("skip: ")) GTEST_SKIP() << report;
    EXPECT_EQ(report, "saved");
    EXPECT_EQ(Read(Path(name)), OtherBitmapFile());
    const struct stat after = StatusOf(Path(name));
    EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace) << (c.inPlace ? "replaced" : "written in place");
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(AccessListOf(Path(name)), listBefore);
    EXPECT_EQ(OriginOf(Path(name)), c.origin ? kOrigin : "");
    const QStringList left = Entries();
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](const QString& entry) { return entry.startsWith("pic"); }) &&
                left.size() == row)
        << left.join(u' ').toStdString();
  }
}

// In a user namespace (a rootless container, a toolbox) the superuser of
// the namespace cannot give a file to an owner outside it: the file is
// written in place and keeps its owner and group. As anyone else the owner
// is the tests' own, and a group of theirs that the namespace leaves out
// stands for one outside it.
TEST_F(SaveKeepsTest, AnOwnerOutsideTheUserNamespaceIsKept) {
  const bool superuser = ::geteuid() == 0;
  Write("theirs.bmp", SmallBitmapFile());
  const QByteArray file = QFile::encodeName(Path("theirs.bmp"));
  ASSERT_EQ(::chmod(file.constData(), 0666), 0);
  if (superuser) {
    ASSERT_EQ(::chown(file.constData(), 4242, 4343), 0);
  } else {
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    const auto other = std::find_if(groups.begin(), groups.end(), [](gid_t g) { return g != ::getegid(); });
    if (other == groups.end()) GTEST_SKIP() << "the tests' user is in no group but its own";
    ASSERT_EQ(::chown(file.constData(), static_cast<uid_t>(-1), *other), 0);
  }
  const struct stat before = StatusOf(Path("theirs.bmp"));
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  const std::string report = InChild([&]() -> std::string {
    if (::unshare(CLONE_NEWUSER) != 0) return std::string("skip: no user namespace here: ") + std::strerror(errno);
    const auto writeMap = [](const char* file, const std::string& text) {
      const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
      const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      if (fd >= 0) ::close(fd);
      return written;
    };
    // Only the tests' own user and group are mapped, to the namespace's root.
    if (!writeMap("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !writeMap("/proc/self/setgroups", "deny\n") ||
        !writeMap("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
      return std::string("skip: the namespace's ids cannot be mapped: ") + std::strerror(errno);
    }
    try {
      Save("theirs.bmp");
    } catch (const Exception& e) {
      return e.Message().toStdString();
    }
    return "saved";
  });
  if (report.starts_with("skip: ")) GTEST_SKIP() << report;
  EXPECT_EQ(report, "saved");
  EXPECT_EQ(Read(Path("theirs.bmp")), OtherBitmapFile());
  const struct stat after = StatusOf(Path("theirs.bmp"));
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(Entries(), QStringList{"theirs.bmp"});
}

// A file with an access list and a user attribute, resaved by picture-tool,
// keeps both, and its owning group only the rights it had.
TEST_F(SaveKeepsTest, PictureToolKeepsTheAccessListAndAttributes) {
  Write("in.bmp", OtherBitmapFile());
  Write("shared.bmp", SmallBitmapFile());
  ASSERT_EQ(::chmod(QFile::encodeName(Path("shared.bmp")).constData(), 0640), 0);
  const std::string notShared = ShareFile(Path("shared.bmp"));
  if (!notShared.empty()) GTEST_SKIP() << notShared;
  ASSERT_EQ(AccessListOf(Path("shared.bmp")), kSharedAccessListText);
  QProcess tool;
  tool.start(QStringLiteral(GRAFEDIT_PICTURE_TOOL), {"resave", Path("in.bmp"), Path("shared.bmp")});
  ASSERT_TRUE(tool.waitForFinished(60000));
  EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  EXPECT_EQ(Read(Path("shared.bmp")), OtherBitmapFile());
  EXPECT_EQ(AccessListOf(Path("shared.bmp")), kSharedAccessListText);
  EXPECT_EQ(OriginOf(Path("shared.bmp")), kOrigin);
  EXPECT_EQ(ModeOf(Path("shared.bmp")), 0660u);  // the group bits are the mask
  EXPECT_EQ(Entries(), (QStringList{"in.bmp", "shared.bmp"}));
}

TEST_F(SaveKeepsTest, AReadOnlyFilesystemIsNamedAsTheReason) {
  ASSERT_TRUE(QDir(folder_.path()).mkdir("mounted"));
  const QByteArray mountPoint = QFile::encodeName(Path("mounted"));
  // The mount lives in a namespace of one thread, so nothing outside this
  // test ever sees it.
  std::string skipped;
  // The thread only collects texts. A skip inside it would merely leave the lambda, so the verdict
  // is given after the join.
  std::vector<QString> messages;
  std::thread([&] {
    // Mounts are made private first, because a shared mount would pass the new filesystem on to
    // the namespace this one was copied from.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=1m") != 0) {
      skipped = std::string("no filesystem can be mounted here: ") + std::strerror(errno);
      return;
    }
    // The old file has to be written while the filesystem still takes writes; only then is it
    // remounted read-only.
    Write("mounted/old.bmp", SmallBitmapFile());
    if (::mount(nullptr, mountPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      skipped = std::string("the filesystem cannot be made read-only: ") + std::strerror(errno);
    } else {
      for (const char* name : {"mounted/old.bmp", "mounted/new.bmp"}) {
        // Caught inside the thread, since an exception that leaves a thread's function ends the
        // whole process.
        try {
          Save(QString::fromUtf8(name));
          messages.push_back(QStringLiteral("saved"));
        } catch (const Exception& e) {
          messages.push_back(e.Message());
        }
      }
      // Read here, because outside this thread the same path shows just the empty folder under the
      // mount.
      messages.push_back(QString::fromLatin1(Read(Path("mounted/old.bmp")) == SmallBitmapFile() ? "kept" : "changed"));
    }
    ::umount2(mountPoint.constData(), MNT_DETACH);
  }).join();
  if (!skipped.empty()) GTEST_SKIP() << skipped;
  const QString reason = QStringLiteral("Read-only file system");
  EXPECT_EQ(messages, (std::vector<QString>{
                          QStringLiteral("Cannot create file \"%1\". %2").arg(Path("mounted/old.bmp"), reason),
                          QStringLiteral("Cannot create file \"%1\". %2").arg(Path("mounted/new.bmp"), reason),
                          QStringLiteral("kept"),
                      }));
}

}  // namespace
