// Files whose names are not valid UTF-8 (Latin-1 "\xe9", a stray "\xff"),
// opened and saved through the real window: by the Open and Save dialogs,
// from the command line and by a drop. The file named is the one read or
// written, and no other file appears or changes.
#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>
#include <sys/stat.h>

#include "app/command_line.h"
#include "formats/bmp_codec.h"
#include "picture/snapshot.h"
#include "tests/app/small_bitmap.h"
#include "tests/support/byte_files.h"
#include "tests/support/window_fixture.h"

namespace {

// A 3 x 2 24-bit picture with a red top-left pixel.
enum class Way { OpenDialog, CommandLine, Drop };

class ByteNamesFixture : public WindowFolderTest {
 protected:
  void SetUp() override {
    WindowFolderTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(::mkdir(Folder() + "/d\xe9", 0755), 0);
  }
  void TearDown() override {
    WindowFolderTest::TearDown();
    byte_files::Empty(Folder());
  }
  QByteArray Folder() const { return QFile::encodeName(folder.path()); }
  // The name as Qt's file functions read it, U+FFFD for each byte that is
  // not UTF-8: the text its dialogs give back.
  QString Shown(const QByteArray& name) const { return folder.path() + u'/' + QFile::decodeName(name); }
  void WriteBytes(const QByteArray& name, const QByteArray& content) const {
    ASSERT_TRUE(byte_files::Write(Folder() + "/" + name, content)) << name.toStdString();
  }
  QByteArray ReadBytes(const QByteArray& name) const { return byte_files::Read(Folder() + "/" + name); }
  QList<std::pair<QByteArray, QByteArray>> Contents() const { return byte_files::Contents(Folder()); }
};

class ByteNamesWindowTest : public ByteNamesFixture,
                            public ::testing::WithParamInterface<std::tuple<const char*, Way>> {};

TEST_P(ByteNamesWindowTest, TheFileNamedOpens) {
  const auto& [name, way] = GetParam();
  WriteBytes(name, SmallBitmap());
  // Files of the names Qt shows alike, which must not be taken instead.
  WriteBytes("caf\xc3\xa9.bmp", "not this one");
  const auto before = Contents();
  switch (way) {
    case Way::OpenDialog:
      ChooseFileInNextDialog(Shown(name));
      form->MOpen->trigger();
      break;
    case Way::CommandLine: {
      // As the program's own argv, relative to the current folder.
      ASSERT_TRUE(QDir::setCurrent(folder.path()));
      QByteArray program = "grafedit", argument = name;
      char* argv[] = {program.data(), argument.data(), nullptr};
      const CommandLine command = ReadCommandLine(RawArguments(2, argv));
      ASSERT_FALSE(command.Ends()) << command.Error.toStdString();
      EXPECT_EQ(command.FileName.Bytes().toStdString(), (Folder() + "/" + name).toStdString());
      OpenOnceShown(*form, command.FileName);
      break;
    }
    case Way::Drop: {
      // A file manager's address, its bytes percent-escaped.
      QMimeData data;
      data.setUrls({QUrl::fromEncoded("file://" + (Folder() + "/" + name).toPercentEncoding("/"))});
      EXPECT_TRUE(Drop(form->Image1, data));
      break;
    }
  }
  Settle();
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_EQ(Picture().Width(), 3);
  EXPECT_EQ(Pixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(UndoBitmap->Width(), 3);
  EXPECT_EQ(Contents(), before);
}

std::string RowName(const ::testing::TestParamInfo<std::tuple<const char*, Way>>& info) {
  static const char* const kWays[] = {"OpenDialog", "CommandLine", "Drop"};
  return "name" + std::to_string(info.index / 3) + "_" + kWays[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Table, ByteNamesWindowTest,
                         ::testing::Combine(::testing::Values("caf\xe9.bmp", "bad\xff\xfe.bmp", "d\xe9/pic.bmp"),
                                            ::testing::Values(Way::OpenDialog, Way::CommandLine, Way::Drop)),
                         RowName);

using ByteNamesSaveTest = ByteNamesFixture;

// Save over a file the list shows: exactly that file gets the picture.
TEST_F(ByteNamesSaveTest, SaveWritesTheFileTheListShows) {
  const struct {
    QByteArray chosen;   // the file picked in the list
    QByteArray written;  // the file that gets the picture
  } cases[] = {
      {"sav\xff.bmp", "sav\xff.bmp"},
      {"d\xe9/sav\xe9.bmp", "d\xe9/sav\xe9.bmp"},
      {"old\xe9.wmf", "old\xe9.wmf.bmp"},  // ".bmp" added to the bytes
  };
  for (const auto& c : cases) WriteBytes(c.chosen, "old");
  WriteBytes("other.bmp", "other");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen.toStdString());
    auto expected = Contents();
    const auto at =
        std::find_if(expected.begin(), expected.end(), [&](const auto& entry) { return entry.first == c.written; });
    if (at != expected.end()) expected.erase(at);
    ChooseFileInNextDialog(Shown(c.chosen));
    form->MSave->trigger();
    Settle();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QByteArray picture = WriteBmp(*UndoBitmap);  // the snapshot Save wrote
    EXPECT_EQ(ReadBytes(c.written), picture);
    expected.push_back({c.written, picture});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Contents(), expected);
  }
}

// Two files that the list shows under one name: Save cannot tell which was
// meant, and writes neither.
TEST_F(ByteNamesSaveTest, SaveRefusesANameThatTwoFilesShowAs) {
  WriteBytes("x\xff.bmp", "one");
  WriteBytes("x\xfe.bmp", "two");
  const auto before = Contents();
  const QString shown =
      folder.path() + QStringLiteral("/x") + QChar(QChar::ReplacementCharacter) + QStringLiteral(".bmp");
  ChooseFileInNextDialog(shown);
  form->MSave->trigger();
  Settle();
  EXPECT_EQ(errors, QStringList{"Cannot create file \"" + shown +
                                "\". More than one file has this name as the file list shows it."});
  EXPECT_EQ(Contents(), before);
}

}  // namespace
