// File names that are not valid UTF-8: kept as the bytes they are from the
// command line to the system calls, and shown in messages as well as text
// can show them.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files/file_path.h"
#include "files/picture_files.h"
#include "tests/files/files_fixture.h"
#include "tests/support/byte_files.h"

namespace {

TEST(FilePaths, ShowInvalidBytesAsEscapesAndKeepThemLosslessly) {
  const struct {
    QByteArray bytes;
    QString shown;
  } cases[] = {
      {"plain.bmp", "plain.bmp"},
      {"caf\xc3\xa9.bmp", QString::fromUtf8("caf\xc3\xa9.bmp")},
      {"caf\xe9.bmp", "caf\\xE9.bmp"},  // Latin-1
      {"bad\xff\xfe.bmp", "bad\\xFF\\xFE.bmp"},
      {"cut\xc3", "cut\\xC3"},                             // a character cut short
      {"over\xc0\xaf", "over\\xC0\\xAF"},                  // an overlong "/"
      {"half\xed\xa0\x80", "half\\xED\\xA0\\x80"},         // a surrogate
      {"big\xf4\x90\x80\x80", "big\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
      {"emoji\xf0\x9f\x98\x80", QString::fromUtf8("emoji\xf0\x9f\x98\x80")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.toStdString());
    const FilePath path(c.bytes);
    EXPECT_EQ(path.Shown().toStdString(), c.shown.toStdString());
    EXPECT_EQ(FilePath::FromLosslessText(path.LosslessText()).Bytes(), c.bytes);
  }
  // A real surrogate pair in the text is a character, not escaped bytes.
  EXPECT_EQ(FilePath::FromLosslessText(QString::fromUtf8("\xf0\x9f\x98\x80")).Bytes(), QByteArray("\xf0\x9f\x98\x80"));
}

// Absolute paths as the messages show them and the system is given them:
// ".." is the system's to resolve; a working folder that is gone leaves the
// name as it was given.
TEST(FilePaths, AbsolutePathsLoseOnlyDotsAndDoubledSlashes) {
  const QByteArray here = QFile::encodeName(QDir::currentPath());
  const struct {
    QByteArray given;
    QByteArray absolute;
  } cases[] = {
      {"a/./b/../c\xe9.bmp", here + "/a/b/../c\xe9.bmp"},
      {"/x//y/../z", "/x/y/../z"},
      {"/..", "/.."},
      {"/.", "/"},
      {"./pic.bmp", here + "/pic.bmp"},
      {"pic.bmp", here + "/pic.bmp"},
      {"pic.bmp/", here + "/pic.bmp/"},  // asks for a folder, as given
      {"pic.bmp/.", here + "/pic.bmp/"},
  };
  for (const auto& c : cases) EXPECT_EQ(FilePath(c.given).Absolute().Bytes().toStdString(), c.absolute.toStdString());

  QTemporaryDir gone;
  ASSERT_TRUE(QDir::setCurrent(gone.path()));
  ASSERT_TRUE(gone.remove());
  EXPECT_EQ(FilePath("pic.bmp").Absolute().Bytes().toStdString(), "pic.bmp");
  QDir::setCurrent(QFile::decodeName(here));
}

TEST(FilePaths, FileAddressesGiveTheBytesTheirEscapesStandFor) {
  const struct {
    const char* address;
    std::optional<QByteArray> bytes;
  } cases[] = {
      {"file:///tmp/caf%E9.bmp", QByteArray("/tmp/caf\xe9.bmp")},
      {"file:///tmp/bad%FF%FE.bmp", QByteArray("/tmp/bad\xff\xfe.bmp")},
      {"file:///tmp/caf%C3%A9%20x.bmp", QByteArray("/tmp/caf\xc3\xa9 x.bmp")},
      {"file://localhost/tmp/a.bmp", QByteArray("/tmp/a.bmp")},
      {"file://server/share/a.bmp", QByteArray("//server/share/a.bmp")},
      {"https://example.org/a.bmp", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const std::optional<FilePath> path = FilePath::FromLocalFileUrl(QUrl::fromEncoded(c.address));
    ASSERT_EQ(path.has_value(), c.bytes.has_value());
    if (path) {
      EXPECT_EQ(path->Bytes().toStdString(), c.bytes->toStdString());
    }
  }
}

class ByteNamesTest : public PictureFilesTest {
 protected:
  QByteArray Folder() const { return QFile::encodeName(folder_.path()); }
  void TearDown() override { byte_files::Empty(Folder()); }
  void WriteBytes(const QByteArray& name, const QByteArray& content) const {
    ASSERT_TRUE(byte_files::Write(Folder() + "/" + name, content)) << name.toStdString();
  }
  QByteArray ReadBytes(const QByteArray& name) const { return byte_files::Read(Folder() + "/" + name); }
  // Every file of the folder and its subfolders, with its content.
  QList<std::pair<QByteArray, QByteArray>> Contents() const { return byte_files::Contents(Folder()); }
};

// Qt's file list shows every byte that is not UTF-8 as U+FFFD; the name it
// gives back is looked up among the entries shown so.
TEST_F(ByteNamesTest, NamesFromTheFileListFindTheFilesTheyShow) {
  const QByteArray folder = Folder();
  ASSERT_EQ(::mkdir(folder + "/d\xe9", 0755), 0);
  for (const QByteArray name : {"caf\xe9.bmp", "d\xe9/pic.bmp", "x\xff.bmp", "x\xfe.bmp", "ok.bmp"})
    WriteBytes(name, {});
  const QString shownFolder = folder_.path() + u'/';
  const QString unknown(QChar::ReplacementCharacter);
  const struct {
    QString shown;
    QByteArray found;
    bool ambiguous;
  } cases[] = {
      {shownFolder + "caf" + unknown + ".bmp", folder + "/caf\xe9.bmp", false},
      {shownFolder + "d" + unknown + "/pic.bmp", folder + "/d\xe9/pic.bmp", false},
      {shownFolder + "ok.bmp", folder + "/ok.bmp", false},
      // Two files show as one name: neither can be told to be the one meant.
      {shownFolder + "x" + unknown + ".bmp", (shownFolder + "x" + unknown + ".bmp").toUtf8(), true},
      // No file shows so: a new name, as the text says.
      {shownFolder + "new" + unknown + ".bmp", (shownFolder + "new" + unknown + ".bmp").toUtf8(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown.toStdString());
    const ShownPathMatch match = FindShownPath(c.shown);
    EXPECT_EQ(match.Path.Bytes().toStdString(), c.found.toStdString());
    EXPECT_EQ(match.Ambiguous, c.ambiguous);
  }
}

// What a program printed (standard output and error together) and its exit status.
struct ToolRun {
  int Status = -1;
  QByteArray Output;
};

// Runs picture-tool with arguments passed as bytes, as a shell passes them.
ToolRun RunPictureTool(const QList<QByteArray>& arguments) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  const QByteArray program = GRAFEDIT_PICTURE_TOOL;
  std::vector<char*> argv{const_cast<char*>(program.constData())};
  for (const QByteArray& argument : arguments) argv.push_back(const_cast<char*>(argument.constData()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeEnds[1], 1);
    ::dup2(pipeEnds[1], 2);
    ::close(pipeEnds[0]);
    ::execv(program.constData(), argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  ToolRun run;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) run.Output.append(buffer, got);
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// info and resave through picture-tool: each name opens, resave writes
// exactly the name given, and no other file appears or changes.
TEST_F(ByteNamesTest, PictureToolOpensAndWritesNamesInAnyBytes) {
  ASSERT_EQ(::mkdir(Folder() + "/d\xe9", 0755), 0);
  const QByteArray old = "old picture";
  const struct {
    QByteArray in;
    QByteArray out;  // what resave writes
    bool outExists;  // out is there before, and is replaced
  } cases[] = {
      {"bad\xff\xfe.bmp", "sav\xff.bmp", false},
      {"caf\xe9.bmp", "caf\xe9-copy.bmp", false},
      {"d\xe9/pic.bmp", "d\xe9/over\xe9.bmp", true},
      {"ok-\xc3\xa9.bmp", "out\xfe", false},  // ".bmp" is added to the bytes
  };
  for (const auto& c : cases) {
    WriteBytes(c.in, SmallBitmapFile());
    if (c.outExists) WriteBytes(c.out, old);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(FilePath(c.in).Shown().toStdString());
    const auto before = Contents();
    const ToolRun info = RunPictureTool({"info", Folder() + "/" + c.in});
    EXPECT_EQ(info.Status, 0) << info.Output.toStdString();
    const QJsonObject described = QJsonDocument::fromJson(info.Output).object();
    EXPECT_EQ(described.value("kind").toString(), QStringLiteral("bitmap"));
    EXPECT_EQ(described.value("width").toInt(), 3);

    const ToolRun resave = RunPictureTool({"resave", Folder() + "/" + c.in, Folder() + "/" + c.out});
    EXPECT_EQ(resave.Status, 0) << resave.Output.toStdString();
    const QByteArray written = c.out.endsWith(".bmp") ? c.out : c.out + ".bmp";
    EXPECT_EQ(ReadBytes(written), SmallBitmapFile());
    EXPECT_EQ(ReadBytes(c.in), SmallBitmapFile());
    auto expected = before;
    expected.removeIf([&](const auto& entry) { return entry.first == written; });
    expected.push_back({written, SmallBitmapFile()});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Contents(), expected);
  }
}

TEST_F(ByteNamesTest, MessagesShowTheBytesThatAreNotText) {
  const QString shownFolder = folder_.path();
  const struct {
    QList<QByteArray> arguments;
    QString message;
  } cases[] = {
      {{"info", Folder() + "/missing\xff.bmp"},
       "Cannot open file \"" + shownFolder + "/missing\\xFF.bmp\". No such file or directory."},
      {{"info", Folder() + "/pic.\xe9"}, "Unknown picture file extension (.\\xE9)"},
      {{"resave", Folder() + "/in.bmp", Folder() + "/no\xff/out.bmp"},
       "Cannot create file \"" + shownFolder + "/no\\xFF/out.bmp\". No such file or directory."},
  };
  WriteBytes("in.bmp", SmallBitmapFile());
  const auto before = Contents();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    const ToolRun run = RunPictureTool(c.arguments);
    EXPECT_EQ(run.Status, 1);
    const QByteArray shown = c.arguments.first() == "info"
                                 ? QJsonDocument::fromJson(run.Output).object().value("error").toString().toUtf8()
                                 : run.Output.trimmed();
    EXPECT_EQ(shown.toStdString(), c.message.toStdString());
  }
  EXPECT_EQ(Contents(), before);
}

}  // namespace
