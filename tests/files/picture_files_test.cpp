// Loading pictures by extension and saving bitmaps safely, on real files in
// a temporary folder.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "files/picture_files.h"
#include "files/replace_file.h"
#include "raster/picture.h"
#include "tests/files/files_fixture.h"
#include "tests/support/address_space.h"
#include "tests/support/bytes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/spoilt_png.h"
#include "tests/support/read_reason.h"
#include "tests/support/refused_calls.h"

namespace {

TEST(PictureFileNames, TheExtensionIsTakenFromTheFilesOwnName) {
  const struct {
    const char* path;
    const char* extension;
  } cases[] = {
      {"/home/me/pic.BMP", "BMP"}, {"/home/me/pic", ""},          {"/home/my.pictures/pic", ""},
      {"/home/me/pic.", ""},       {"/home/me/a.tar.bmp", "bmp"}, {"relative.ico", "ico"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PictureFileExtension(FilePath(c.path)), QString::fromUtf8(c.extension)) << c.path;
  }
}

TEST(PictureFileNames, SaveAddsBmpUnlessTheNameEndsInIt) {
  const struct {
    const char* chosen;
    const char* written;
  } cases[] = {
      {"/p/pic", "/p/pic.bmp"},
      {"/p/pic.bmp", "/p/pic.bmp"},
      {"/p/pic.BmP", "/p/pic.BmP"},
      {"/p/pic.wmf", "/p/pic.wmf.bmp"},
      {"/p/pic.bmp.png", "/p/pic.bmp.png.bmp"},
      {"/p/pic.", "/p/pic..bmp"},
  };
  for (const auto& c : cases) EXPECT_EQ(BitmapFileName(FilePath(c.chosen)).Bytes(), QByteArray(c.written)) << c.chosen;
}

TEST(PictureFileNames, TheDialogsFileTypesInTheirOrder) {
  const std::vector<PictureFileType> types = PictureFileTypes();
  QStringList labels;
  for (const PictureFileType& t : types) labels << t.Label();
  EXPECT_EQ(labels, (QStringList{"All (*.bmp;*.ico;*.emf;*.wmf)", "Bitmaps (*.bmp)", "Icons (*.ico)",
                                 "Enhanced Metafiles (*.emf)", "Metafiles (*.wmf)"}));
  // Stops here when the count is off, because the next line indexes the list.
  ASSERT_EQ(types.size(), 5u);
  EXPECT_EQ(types[0].Pattern, QStringLiteral("*.bmp;*.ico;*.emf;*.wmf"));
}

TEST_F(PictureFilesTest, OpenFailuresLeaveThePictureAsItWas) {
  Write("bad.bmp", "BMgarbage that is no header at all");
  QByteArray cut = SmallBitmapFile();
  cut.chop(5);
  Write("cut.bmp", cut);
  Write("pic.png", SmallBitmapFile());
  Write("noext", SmallBitmapFile());
  Write("pic.", SmallBitmapFile());
  Write("icon.ico", SmallBitmapFile());
  Write("drawing.emf", SmallBitmapFile());
  Write("drawing.WMF", SmallBitmapFile());
  ASSERT_TRUE(QDir(folder_.path()).mkdir("folder.bmp"));

  // The reason names the reader's check; a message that says it all has none.
  const struct {
    QString name;
    QString message;
    const char* reason = "none";
  } cases[] = {
      {"pic.png", "Unknown picture file extension (.png)"},
      {"noext", "Unknown picture file extension (.)"},
      {"pic.", "Unknown picture file extension (.)"},
      {"missing.png", "Unknown picture file extension (.png)"},  // the extension is checked first
      {"missing.bmp", "Cannot open file \"" + Path("missing.bmp") + "\". No such file or directory"},
      {"folder.bmp", "Cannot open file \"" + Path("folder.bmp") + "\". Is a directory"},
      {"bad.bmp", "Bitmap image is not valid", "DibHeaderSize"},
      {"cut.bmp", "Stream read error", "DibRowsCut"},
      {"icon.ico", "Icon image is not valid", "IconReserved"},
      {"drawing.emf", "Metafile is not valid", "MetafileHeader"},
      {"drawing.WMF", "Metafile is not valid", "MetafileHeader"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    TPicture picture;
    picture.SetGraphic(std::make_unique<TBitmap>(4, 4));
    const TGraphic* before = picture.Graphic();
    try {
      LoadPictureFromFile(picture, FilePath::FromText(Path(c.name)));
      ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
      EXPECT_EQ(ReasonNameOf(e), c.reason);
    }
    EXPECT_EQ(picture.Graphic(), before);
  }
}

// The smallest enhanced metafile: its header and the end record.
QByteArray SmallEnhancedMetafile() {
  QByteArray b(108, '\0');
  SetU32(b, 0, 1);
  SetU32(b, 4, 88);
  SetU32(b, 32, 2540);  // a frame of one inch square
  SetU32(b, 36, 2540);
  SetU32(b, 40, 0x464D4520);
  SetU32(b, 72, 100);  // a reference device of 100 pixels on 100 mm
  SetU32(b, 76, 100);
  SetU32(b, 80, 100);
  SetU32(b, 84, 100);
  SetU32(b, 88, 14);
  SetU32(b, 92, 20);
  return b;
}

// Opens the file and ends the process with status 0 and the failure's
// message and reason on standard error, or with 1 when it opens.
[[noreturn]] void OpenAndReport(const QString& path) {
  try {
    LoadGraphicFromFile(FilePath::FromText(path));
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s: %s\n", e.Message().toUtf8().constData(), ReasonNameOf(e).c_str());
    std::_Exit(0);
  }
  std::_Exit(1);
}

// What the system refuses while Open reads a file: the reading itself, or
// the memory for the file's bytes. Each is refused in a child process,
// which cannot take the refusal back.
using OpenRefusedDeathTest = PictureFilesTest;

TEST_F(OpenRefusedDeathTest, AReadTheSystemRefusesIsAStreamReadError) {
  if (!SystemCallsCanBeRefused()) GTEST_SKIP() << "no system call filter here";
  Write("pic.bmp", SmallBitmapFile());
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!RefuseSystemCalls({SYS_read, SYS_preadv}).empty()) std::_Exit(2);
        OpenAndReport(Path("pic.bmp"));
      },
      ::testing::ExitedWithCode(0), "Stream read error: FileReadFailed");
}

TEST_F(OpenRefusedDeathTest, NoMemoryForTheFilesBytesSaysSo) {
  if (kUnderSanitizer) GTEST_SKIP() << "a sanitizer's own mappings need more address space than the limit leaves";
  if (!AddressSpaceLimitHolds()) GTEST_SKIP() << "this system does not hold the process to an address-space limit";
  // A metafile of 192 MiB, within what Open reads of one: its header, then
  // a hole that takes no room on the disk.
  Write("drawing.emf", SmallEnhancedMetafile());
  ASSERT_TRUE(QFile::resize(Path("drawing.emf"), qint64{192} << 20));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!LimitAddressSpace(std::uint64_t{32} << 20)) std::_Exit(2);
        OpenAndReport(Path("drawing.emf"));
      },
      ::testing::ExitedWithCode(0), "Not enough memory to read the picture file: FileNoMemory");
}

// Both metafile extensions read either kind; the content decides.
TEST_F(PictureFilesTest, MetafileExtensionsOpenEitherKind) {
  Write("enhanced.wmf", SmallEnhancedMetafile());
  Write("enhanced.EMF", SmallEnhancedMetafile());
  TPicture picture;
  for (const char* name : {"enhanced.wmf", "enhanced.EMF"}) {
    LoadPictureFromFile(picture, FilePath::FromText(Path(name)));
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Graphic()->Kind(), GraphicKind::Metafile) << name;
    EXPECT_EQ(picture.Graphic()->Width(), 96) << name;
  }
  QByteArray cut = SmallEnhancedMetafile();
  cut.truncate(100);  // not more than 100 bytes: no enhanced metafile
  Write("cut.emf", cut);
  ExpectFailure<EInvalidGraphic>([&] { LoadPictureFromFile(picture, FilePath::FromText(Path("cut.emf"))); },
                                 QStringLiteral("Metafile is not valid"));
}

// picture-tool info names the check that refused a file, or that ended a
// metafile's records, beside the editor's message.
TEST_F(PictureFilesTest, PictureToolInfoNamesTheReason) {
  QByteArray cutRows = SmallBitmapFile();
  cutRows.chop(5);
  Write("cut.bmp", cutRows);
  QByteArray brokenRecord = SmallEnhancedMetafile();
  brokenRecord[92] = 4;  // the end record's size: less than its own type and size
  Write("broken.emf", brokenRecord);
  Write("fine.emf", SmallEnhancedMetafile());
  const struct {
    const char* name;
    int exitCode;
    const char* reason;  // empty: no reason given
    const char* text;
  } cases[] = {
      {"cut.bmp", 1, "DibRowsCut", "the bytes end before the last row"},
      {"broken.emf", 0, "MetaRecordSize", "a record smaller than its type and size"},
      {"fine.emf", 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QProcess tool;
    tool.start(QStringLiteral(GRAFEDIT_PICTURE_TOOL), {QStringLiteral("info"), Path(c.name)});
    ASSERT_TRUE(tool.waitForFinished(10000));
    EXPECT_EQ(tool.exitCode(), c.exitCode);
    const QJsonObject info = QJsonDocument::fromJson(tool.readAllStandardOutput()).object();
    EXPECT_EQ(info.value(QStringLiteral("reason")).toString().toStdString(), c.reason);
    EXPECT_EQ(info.value(QStringLiteral("reasonText")).toString().toStdString(), c.text);
  }
}

// picture-tool prints its answers and its own failures, and nothing that Qt
// or a decoder beneath it says: not libpng's complaint of a broken chunk,
// not Qt's of a missing runtime folder.
TEST_F(PictureFilesTest, PictureToolPrintsNothingOfQtsOrTheDecodersOwn) {
  Write("spoilt.ico", SpoiltPngIcon());
  Write("small.bmp", SmallBitmapFile());
  const struct {
    QStringList arguments;
    int exitCode;
    const char* error;
  } cases[] = {
      {{"info", Path("spoilt.ico")}, 1, ""},
      {{"show", Path("spoilt.ico"), "8", "8", Path("out.bmp")}, 1, "Icon image is not valid.\n"},
      {{"show", Path("small.bmp"), "8", "8", Path("out.bmp")}, 0, ""},
  };
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(GRAFEDIT_PICTURE_TOOL), c.arguments);
    ASSERT_TRUE(tool.waitForFinished(10000));
    EXPECT_EQ(tool.exitCode(), c.exitCode);
    EXPECT_EQ(tool.readAllStandardError().toStdString(), c.error);
  }
}

// picture-tool's answers to its command lines: help and the version on
// standard output with status 0, a command line it cannot use on standard
// error with status 2, a file it cannot read with status 1.
TEST_F(PictureFilesTest, PictureToolAnswersEachCommandLineWithItsStatus) {
  Write("small.bmp", SmallBitmapFile());
  const std::string usage =
      "usage: picture-tool info FILE\n"
      "       picture-tool resave IN OUT\n"
      "       picture-tool show IN WIDTH HEIGHT OUT.bmp\n"
      "       picture-tool --help | --version\n";
  const std::string missing = Path("missing.bmp").toStdString();
  const struct {
    QStringList arguments;
    int exitCode;
    std::string output;  // "usage..." : begins with the usage, then the help
    std::string error;
  } cases[] = {
      {{"--help"}, 0, "usage...", ""},
      {{"-h", "info"}, 0, "usage...", ""},
      {{"--version"}, 0, "picture-tool " GRAFEDIT_VERSION "\n", ""},
      {{}, 2, "", usage},
      {{"frobnicate", Path("small.bmp")}, 2, "", usage},
      {{"info"}, 2, "", usage},
      {{"info", Path("small.bmp"), Path("small.bmp")}, 2, "", usage},
      {{"show", Path("small.bmp"), "0", "8", Path("out.bmp")},
       2,
       "",
       "picture-tool: WIDTH and HEIGHT must be positive whole numbers\n"},
      {{"resave", Path("missing.bmp"), Path("out.bmp")},
       1,
       "",
       "Cannot open file \"" + missing + "\". No such file or directory.\n"},
      {{"info", Path("missing.bmp")},
       1,
       "{\"error\":\"Cannot open file \\\"" + missing + "\\\". No such file or directory.\"}\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QProcess tool;
    tool.start(QStringLiteral(GRAFEDIT_PICTURE_TOOL), c.arguments);
    ASSERT_TRUE(tool.waitForFinished(10000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), c.exitCode);
    const std::string output = tool.readAllStandardOutput().toStdString();
    if (c.output == "usage...") {
      EXPECT_EQ(output.substr(0, usage.size()), usage);
      EXPECT_NE(output.find("Exit status: 0 on success, 1 when a file cannot be read or written, 2 for"),
                std::string::npos)
          << output;
    } else {
      EXPECT_EQ(output, c.output);
    }
    EXPECT_EQ(tool.readAllStandardError().toStdString(), c.error);
  }
}

TEST_F(PictureFilesTest, OpenReplacesThePictureByTheFilesBitmap) {
  Write("PIC.BMP", SmallBitmapFile());
  Write("empty.bmp", QByteArray());
  TPicture picture;
  int changes = 0;
  picture.OnChange = [&](const TRect&) { ++changes; };

  LoadPictureFromFile(picture, FilePath::FromText(Path("PIC.BMP")));
  ASSERT_NE(picture.BitmapOrNull(), nullptr);
  EXPECT_EQ(picture.Graphic()->Width(), 3);
  EXPECT_EQ(picture.BitmapOrNull()->BitsPerPixel(), 4);
  EXPECT_EQ(picture.BitmapOrNull()->GetPixel(1, 0), RGB(255, 0, 0));
  EXPECT_EQ(changes, 1);

  // A zero-length bitmap file is an empty picture, and no failure.
  LoadPictureFromFile(picture, FilePath::FromText(Path("empty.bmp")));
  ASSERT_NE(picture.BitmapOrNull(), nullptr);
  EXPECT_TRUE(picture.BitmapOrNull()->Empty());
}

TEST_F(PictureFilesTest, SaveWritesTheBitmapUnderTheNameWithBmp) {
  TBitmap bitmap;
  ReadBmp(SmallBitmapFile(), bitmap);
  const FilePath written = SaveBitmapToFile(bitmap, FilePath::FromText(Path("out.wmf")));
  EXPECT_EQ(written, FilePath::FromText(Path("out.wmf.bmp")));
  EXPECT_EQ(Read(Path("out.wmf.bmp")), SmallBitmapFile());
  EXPECT_EQ(Entries(), QStringList{"out.wmf.bmp"});

  // Saving again over a longer file replaces all of it.
  Write("big.bmp", QByteArray(10000, 'x'));
  SaveBitmapToFile(bitmap, FilePath::FromText(Path("big.bmp")));
  EXPECT_EQ(Read(Path("big.bmp")), SmallBitmapFile());

  // An empty picture leaves a file of length zero.
  SaveBitmapToFile(TBitmap(), FilePath::FromText(Path("big.bmp")));
  EXPECT_TRUE(QFileInfo::exists(Path("big.bmp")));
  EXPECT_EQ(QFileInfo(Path("big.bmp")).size(), 0);
}

TEST_F(PictureFilesTest, SaveFailsToCreateWhereTheFolderCannotBeWritten) {
  Write("blocker", "a file where a folder should be");
  ASSERT_TRUE(QDir(folder_.path()).mkdir("folder.bmp"));
  const struct {
    QString chosen;
    QString message;
  } cases[] = {
      {Path("no/such/folder/pic.bmp"),
       "Cannot create file \"" + Path("no/such/folder/pic.bmp") + "\". No such file or directory"},
      {Path("blocker/pic"), "Cannot create file \"" + Path("blocker/pic.bmp") + "\". Not a directory"},
      {Path("folder.bmp"), "Cannot create file \"" + Path("folder.bmp") + "\". Is a directory"},
      // 252 characters, 256 with ".bmp": one more than a name may have.
      {Path(QString(252, u'n')), "Cannot create file \"" + Path(QString(252, u'n')) + ".bmp\". File name too long"},
  };
  TBitmap bitmap(2, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen.toStdString());
    ExpectFailure<EFCreateError>([&] { SaveBitmapToFile(bitmap, FilePath::FromText(c.chosen)); }, c.message);
  }
  EXPECT_EQ(Entries(), (QStringList{"blocker", "folder.bmp"}));
}

TEST_F(PictureFilesTest, SaveRespectsWriteProtection) {
  if (geteuid() == 0) GTEST_SKIP() << "write protection does not hold for the superuser";
  Write("locked.bmp", "old");
  ASSERT_TRUE(QFile::setPermissions(Path("locked.bmp"), QFile::ReadOwner));
  ASSERT_TRUE(QDir(folder_.path()).mkdir("shut"));
  ASSERT_TRUE(QFile::setPermissions(Path("shut"), QFile::ReadOwner | QFile::ExeOwner));
  const struct {
    QString chosen;
    QString message;
  } cases[] = {
      {Path("locked.bmp"), "Cannot create file \"" + Path("locked.bmp") + "\". Permission denied"},
      {Path("shut/pic.bmp"), "Cannot create file \"" + Path("shut/pic.bmp") + "\". Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen.toStdString());
    ExpectFailure<EFCreateError>([&] { SaveBitmapToFile(TBitmap(2, 2), FilePath::FromText(c.chosen)); }, c.message);
  }
  EXPECT_EQ(Read(Path("locked.bmp")), QByteArray("old"));
  QFile::setPermissions(Path("shut"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(PictureFilesTest, AWriteThatStopsPartWayKeepsTheOldFile) {
  const QByteArray old = SmallBitmapFile();
  Write("pic.bmp", old);
  TBitmap large(200, 200, PixelLayout::Rgb24());
  ExpectFailure<EWriteError>(
      [&] {
        FileSizeLimit limit(4096);
        SaveBitmapToFile(large, FilePath::FromText(Path("pic.bmp")));
      },
      "Stream write error");
  EXPECT_EQ(Read(Path("pic.bmp")), old);
  EXPECT_EQ(Entries(), QStringList{"pic.bmp"});  // no temporary file left behind
}

// Save makes the file band by band while it writes: a band that cannot be
// made ends the save as a write that stops does, also when the file is
// written in place (it has another name), which puts the old content back.
TEST_F(PictureFilesTest, ContentThatFailsWhileWrittenKeepsTheOldFile) {
  const QByteArray old = SmallBitmapFile();
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "written in place" : "replaced");
    Write("pic.bmp", old);
    if (linked) {
      ASSERT_EQ(
          ::link(QFile::encodeName(Path("pic.bmp")).constData(), QFile::encodeName(Path("other.bmp")).constData()), 0);
    }
    ExpectFailure<EOutOfMemory>(
        [&] {
          ReplaceFileContents(FilePath::FromText(Path("pic.bmp")),
                              [](const std::function<void(std::span<const std::uint8_t>)>& write) {
                                const std::uint8_t first[] = {'B', 'M'};
                                write(first);
                                throw EOutOfMemory(QStringLiteral("no band"));
                              });
        },
        "no band");
    EXPECT_EQ(Read(Path("pic.bmp")), old);
    if (linked) {
      EXPECT_EQ(Read(Path("other.bmp")), old);
    }
    EXPECT_EQ(Entries(), linked ? (QStringList{"other.bmp", "pic.bmp"}) : QStringList{"pic.bmp"});
  }
}

}  // namespace
