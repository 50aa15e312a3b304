// Saves that stop part-way (a full disk, a write past the file-size limit)
// or are killed: the old content is put back or kept in a synced backup,
// and what a killed save leaves is cleared by the next; the names of the
// temporaries and backups.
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

// picture-tool ignores the file-size limit's signal as the editor does: a
// resave past the limit fails with the message of a write that stopped,
// and the file it would have replaced stays as it was.
TEST_F(SaveKeepsTest, PictureToolFailsAWritePastTheFileSizeLimit) {
  Write("big.bmp", WriteBmp(TBitmap(100, 100, PixelLayout::Rgb24(), RGB(9, 8, 7))));
  Write("old.bmp", SmallBitmapFile());
  QProcess tool;
  LimitFileSize(tool, 4096);
  tool.start(QStringLiteral(GRAFEDIT_PICTURE_TOOL), {"resave", Path("big.bmp"), Path("old.bmp")});
  ASSERT_TRUE(tool.waitForFinished(60000));
  EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit) << "ended by signal " << tool.exitCode();
  EXPECT_NE(tool.exitCode(), 0);
  EXPECT_TRUE(tool.readAllStandardError().contains("Stream write error"));
  EXPECT_EQ(Read(Path("old.bmp")), SmallBitmapFile());
  EXPECT_EQ(Entries(), (QStringList{"big.bmp", "old.bmp"}));
}

// Saves data as the file at path in a child process that the file-size
// limit's signal ends in the middle of the write; the child's process
// number, or nothing when it was not ended so.
std::optional<pid_t> KilledPartWay(const QString& path, const QByteArray& data, for_tests::TemporaryFiles temporaries) {
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
    for_tests::ReplaceFileContents(FilePath::FromText(path), data, temporaries);
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFSIGNALED(status) || WTERMSIG(status) != SIGXFSZ) return std::nullopt;
  return child;
}

// A write in place that stops part-way (a full disk) puts the old content
// back; a kill in the middle leaves the synced backup of the old content,
// which no later save removes.
TEST_F(SaveKeepsTest, AWriteInPlaceThatStopsLosesNothing) {
  Write("pic.bmp", SmallBitmapFile());
  ASSERT_EQ(::link(QFile::encodeName(Path("pic.bmp")).constData(), QFile::encodeName(Path("other.bmp")).constData()),
            0);
  const QByteArray big(1 << 20, 'x');
  {
    const FileSizeLimit limit(4096);
    ExpectFailure<EWriteError>([&] { ReplaceFileContents(FilePath::FromText(Path("pic.bmp")), big); },
                               "Stream write error");
  }
  EXPECT_EQ(Read(Path("other.bmp")), SmallBitmapFile());
  EXPECT_EQ(Read(Path("pic.bmp")), SmallBitmapFile());
  EXPECT_EQ(Entries(), (QStringList{"other.bmp", "pic.bmp"}));

  ASSERT_TRUE(KilledPartWay(Path("pic.bmp"), big, for_tests::TemporaryFiles::UnnamedWhereSupported).has_value());
  const QStringList left = Entries();
  ASSERT_EQ(left.size(), 3) << left.join(u' ').toStdString();
  EXPECT_EQ(left.mid(0, 2), (QStringList{"other.bmp", "pic.bmp"}));
  const QString backup = left[2];
  EXPECT_TRUE(backup.startsWith("pic.bmp.grafedit-backup-")) << backup.toStdString();
  EXPECT_EQ(Read(Path(backup)), SmallBitmapFile());
  Save("pic.bmp");
  EXPECT_EQ(Entries(), left);
  EXPECT_EQ(Read(Path("other.bmp")), OtherBitmapFile());
}

// A save killed at any point in a folder that takes no files: the file is
// whole, or the copy in the temporary folder holds its old content exactly,
// and no part of a copy is ever left. The kill is the file-size limit's
// signal, at its default disposition, at a byte of the writes: inside the
// copy, at its end, inside the write over the old content, or past the
// whole. Where the temporary folder takes no copy either, nothing is written.
TEST_F(SaveKeepsTest, ASaveKilledInAFolderThatTakesNoFilesLeavesTheOldContentSomewhere) {
  ASSERT_EQ(::chmod(QFile::encodeName(folder_.path()).constData(), 0755), 0);
  ASSERT_TRUE(QDir(folder_.path()).mkdir("shut"));
  const QByteArray old(64 << 10, 'o');
  const QByteArray big(256 << 10, 'n');
  const struct {
    const char* label;
    rlim_t limit;      // 0: none
    bool backupTaken;  // the temporary folder takes files
    const char* outcome;
  } cases[] = {
      {"inside the copy", 4096, true, "killed"},
      {"at the copy's end", 64 << 10, true, "killed"},
      {"inside the write over the old content", 100 << 10, true, "killed"},
      {"past the whole", 0, true, "saved"},
      {"a temporary folder that takes no copy", 0, false, "Cannot create file \"%1\". Permission denied"},
  };
  const QString file = Path("shut/pic.bmp");
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const QString backups = Path(QStringLiteral("backups%1").arg(row++));
    ASSERT_TRUE(QDir().mkdir(backups));
    ASSERT_EQ(::chmod(QFile::encodeName(backups).constData(), c.backupTaken ? 0777 : 0555), 0);
    ::chmod(QFile::encodeName(Path("shut")).constData(), 0755);
    Write("shut/pic.bmp", old);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(Path("shut")).constData(), 0555), 0);
    const std::string report = AsAnotherUser(QFile::encodeName(folder_.path()), [&]() -> std::string {
      ::setenv("TMPDIR", QFile::encodeName(backups).constData(), 1);
      if (c.limit == 0) {
        try {
          ReplaceFileContents(FilePath::FromText(file), big);
          return "saved";
        } catch (const Exception& e) {
          return e.Message().toStdString();
        }
      }
      const pid_t saver = ::fork();
      if (saver == 0) {
        const rlimit limit{c.limit, c.limit};
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
        try {
          ReplaceFileContents(FilePath::FromText(file), big);
        } catch (const Exception&) {
          ::_exit(1);
        }
        ::_exit(0);
      }
      int status = 0;
      ::waitpid(saver, &status, 0);
      if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGXFSZ ? "killed" : "killed otherwise";
      return WEXITSTATUS(status) == 0 ? "saved" : "failed";
    });
    if (report.starts_with("skip: ")) GTEST_SKIP() << report;
    const QByteArray now = Read(file);
    const QStringList left = QDir(backups).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_EQ(report, QString::fromUtf8(c.outcome).replace(QStringLiteral("%1"), file).toStdString());
    if (report == "saved") {
      EXPECT_EQ(now, big);
      EXPECT_EQ(left, QStringList()) << "the copy stays after a save";
    } else if (now == old) {
      EXPECT_EQ(left, QStringList()) << "a part of a copy is left";
    } else {
      ASSERT_EQ(left.size(), 1) << "the file was damaged with no copy of it";
      const QByteArray expectedStart =
          TemporaryFolderBackupName(QFile::encodeName(QFileInfo(file).canonicalFilePath()), "");
      EXPECT_TRUE(left.first().startsWith(QFile::decodeName(expectedStart))) << left.first().toStdString();
      EXPECT_EQ(Read(backups + '/' + left.first()), old);
    }
    EXPECT_EQ(QDir(Path("shut")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"pic.bmp"});
  }
  ::chmod(QFile::encodeName(Path("shut")).constData(), 0755);
}

// A write in place that stops, and whose putting back of the old content
// stops too (here the file-size limit lowered while the content is
// written): the message names the backup, which holds the old content.
TEST_F(SaveKeepsTest, AnOldContentThatCannotBePutBackIsNamedWhereItIsKept) {
  const QByteArray old(64 << 10, 'o');
  Write("pic.bmp", old);
  ASSERT_EQ(::link(QFile::encodeName(Path("pic.bmp")).constData(), QFile::encodeName(Path("other.bmp")).constData()),
            0);
  std::optional<FileSizeLimit> limit;
  const QByteArray piece(32 << 10, 'n');
  const FileContent content = [&](const std::function<void(std::span<const std::uint8_t>)>& write) {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(piece.constData()),
                          static_cast<std::size_t>(piece.size()));
    write(bytes);
    limit.emplace(4096);
    write(bytes);
  };
  QString message;
  try {
    ReplaceFileContents(FilePath::FromText(Path("pic.bmp")), content);
  } catch (const EWriteError& e) {
    message = e.Message();
  }
  limit.reset();
  const QStringList left = Entries();
  ASSERT_EQ(left.size(), 3) << left.join(u' ').toStdString();
  const QString backup = left[2];
  EXPECT_TRUE(backup.startsWith("pic.bmp.grafedit-backup-")) << backup.toStdString();
  EXPECT_EQ(Read(Path(backup)), old);
  const QString here = QFileInfo(folder_.path()).canonicalFilePath();
  EXPECT_EQ(message.toStdString(), QStringLiteral("Stream write error. The old content of \"%1\" is kept in \"%2\"")
                                       .arg(Path("pic.bmp"), here + '/' + backup)
                                       .toStdString());
}

TEST(TemporaryFolderBackupNames, AreTheFullPathMadeOneName) {
  const QByteArray deep = '/' + QByteArray(240, 'd') + "/\xC3\xA9" + QByteArray(3, 'x') + "/pic.bmp";
  const struct {
    QByteArray path;
    QByteArray expected;
  } cases[] = {
      {"/srv/pics/pic.bmp", "%srv%pics%pic.bmp.grafedit-backup-Ab3dE9"},
      {"/home/u/100%/a b.bmp", "%home%u%100%%%a b.bmp.grafedit-backup-Ab3dE9"},
      // Too long: the start goes, never a part of a character.
      {deep, "xxx%pic.bmp.grafedit-backup-Ab3dE9"},
  };
  for (const auto& c : cases) {
    const QByteArray made = TemporaryFolderBackupName(c.path, "Ab3dE9");
    EXPECT_TRUE(made.endsWith(c.expected)) << made.toStdString();
    EXPECT_LE(made.size(), 255);
    EXPECT_FALSE(made.contains('/'));
  }
  EXPECT_EQ(TemporaryFolderBackupName("/srv/pics/pic.bmp", "Ab3dE9").toStdString(),
            "%srv%pics%pic.bmp.grafedit-backup-Ab3dE9");
}

// A process that ran and has ended: its id names no running process.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// Only what this host's killed saves left is removed: a temporary of
// another machine, one that a save still holds locked, or a name that does
// not say whose it is may be a save in progress.
TEST_F(SaveKeepsTest, OnlyThisHostsUnlockedTemporariesOfEndedSavesAreRemoved) {
  const pid_t ended = EndedProcess();
  const QByteArray here = TemporaryHostName();
  const QByteArray locked = TemporaryFileName("pic.bmp", here, ended, "Lock3d");
  const struct {
    QByteArray name;
    bool removed;
  } cases[] = {
      {TemporaryFileName("pic.bmp", here, ended, "Ab3dE9"), true},
      {TemporaryFileName("elsewhere.bmp", here, ended, "zzzzzz"), true},     // any file's, in the folder saved into
      {TemporaryFileName("pic.bmp", here, ::getpid(), "Qw12er"), true},      // this process saves one file at a time
      {TemporaryFileName("pic.bmp", here, ::getppid(), "Ab3dE9"), false},    // a running process may still be saving
      {TemporaryFileName("pic.bmp", "other-host", ended, "Ab3dE9"), false},  // its process number means nothing here
      {locked, false},
      {"pic.bmp.grafedit-save-" + QByteArray::number(ended) + "-Ab3dE9", false},  // no host: whose is it?
      {BackupFileName("pic.bmp", "Ab3dE9"), false},  // a backup may hold the only old content
      {"pic.bmp.old", false},
      {"pic.bmp.grafedit-save-" + here + "-12x-Ab3dE9", false},
      {"pic.bmp.grafedit-save-" + here + "-" + QByteArray::number(ended) + "-Ab3d", false},
  };
  for (const auto& c : cases) Write(QString::fromUtf8(c.name), "leftover");
  // Held as a save holds its temporary while it writes.
  const int holder = ::open(QFile::encodeName(Path(QString::fromUtf8(locked))).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  Write("pic.bmp", SmallBitmapFile());
  Save("pic.bmp");
  ::close(holder);
  for (const auto& c : cases) {
    EXPECT_EQ(QFileInfo::exists(Path(QString::fromUtf8(c.name))), !c.removed) << c.name.toStdString();
    if (!c.removed) {
      EXPECT_EQ(Read(Path(QString::fromUtf8(c.name))), QByteArray("leftover")) << c.name.toStdString();
    }
  }
  EXPECT_EQ(Read(Path("pic.bmp")), OtherBitmapFile());
}

TEST_F(SaveKeepsTest, ASaveKilledPartWayLeavesTheOldFileAndANamedTemporary) {
  Write("pic.bmp", SmallBitmapFile());
  const QByteArray big(1 << 20, 'x');
  const std::optional<pid_t> child = KilledPartWay(Path("pic.bmp"), big, for_tests::TemporaryFiles::NamedOnly);
  ASSERT_TRUE(child.has_value());

  EXPECT_EQ(Read(Path("pic.bmp")), SmallBitmapFile());
  const QStringList left = Entries();
  ASSERT_EQ(left.size(), 2) << left.join(u' ').toStdString();
  pid_t saver = 0;
  QByteArray host;
  const QString temporary = left[0] == QStringLiteral("pic.bmp") ? left[1] : left[0];
  EXPECT_TRUE(IsTemporaryFileName(QFile::encodeName(temporary), &host, &saver)) << temporary.toStdString();
  EXPECT_EQ(saver, *child);
  EXPECT_EQ(host, TemporaryHostName());

  Save("pic.bmp");
  EXPECT_EQ(Entries(), QStringList{"pic.bmp"});
  EXPECT_EQ(Read(Path("pic.bmp")), OtherBitmapFile());
}

TEST_F(SaveKeepsTest, NamedTemporariesWorkAsUnnamedOnes) {
  Write("pic.bmp", SmallBitmapFile());
  ASSERT_EQ(::chmod(QFile::encodeName(Path("pic.bmp")).constData(), 0640), 0);
  for_tests::ReplaceFileContents(FilePath::FromText(Path("pic.bmp")), OtherBitmapFile(),
                                 for_tests::TemporaryFiles::NamedOnly);
  EXPECT_EQ(Read(Path("pic.bmp")), OtherBitmapFile());
  EXPECT_EQ(ModeOf(Path("pic.bmp")), 0640u);
  EXPECT_EQ(Entries(), QStringList{"pic.bmp"});
}

TEST(TemporaryFileNames, StayWithinTheNameLimitAndAreRecognised) {
  // An accented letter where the name would be cut: it goes whole.
  const QByteArray longName = QByteArray(224, 'a') + "\xC3\xA9" + QByteArray(20, 'b') + ".bmp";
  const struct {
    QByteArray name;
    QByteArray host;
    QByteArray expected;
  } cases[] = {
      {"pic.bmp", "box", "pic.bmp.grafedit-save-box-1234-Ab3dE9"},
      {"pic.bmp", "my-box.lan", "pic.bmp.grafedit-save-my-box.lan-1234-Ab3dE9"},
      {longName, "box", QByteArray(224, 'a') + ".grafedit-save-box-1234-Ab3dE9"},
  };
  for (const auto& c : cases) {
    const QByteArray made = TemporaryFileName(c.name, c.host, 1234, "Ab3dE9");
    EXPECT_EQ(made.toStdString(), c.expected.toStdString());
    EXPECT_LE(made.size(), 255);
    pid_t pid = 0;
    QByteArray host;
    EXPECT_TRUE(IsTemporaryFileName(made, &host, &pid));
    EXPECT_EQ(pid, 1234);
    EXPECT_EQ(host, c.host);
  }
  const QByteArray here = TemporaryHostName();
  EXPECT_FALSE(here.isEmpty());
  EXPECT_LE(here.size(), 64);
}

}  // namespace
