// Files named on the command line and files dropped on the window, opened
// through the real window as Open opens the name its dialog gives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>

#include "app/command_line.h"
#include "app/file_drops.h"
#include "formats/bmp_codec.h"
#include "picture/snapshot.h"
#include "tests/app/small_bitmap.h"
#include "tests/support/window_fixture.h"

namespace {

const QString kCorpus = QStringLiteral(GRAFEDIT_CORPUS_DIR);

enum class Content { Bitmap, Corpus, Missing, Folder, Fifo };
enum class Way { CommandLine, Drop };

struct NamedFile {
  const char* label;
  const char* name;
  Content content;
  const char* corpusFile;  // for Content::Corpus
  // What the picture holds afterwards; the start picture when `message`
  // tells of a failed load.
  GraphicKind kind;
  int width;
  const char* message;  // "" for none; %1 is the file's full path
};

// A 3 x 2 24-bit picture with a red top-left pixel.
class NamedFileFixture : public WindowFolderTest {
 protected:
  void Make(const NamedFile& f) {
    const QString path = Path(QString::fromUtf8(f.name));
    switch (f.content) {
      case Content::Bitmap: WriteSmallBitmap(QString::fromUtf8(f.name)); break;
      case Content::Corpus: {
        // The public files sit beside the clone; a clone without them skips.
        const QString original = kCorpus + QLatin1Char('/') + QString::fromUtf8(f.corpusFile);
        if (!QFile::exists(original)) GTEST_SKIP() << "no corpus file " << f.corpusFile;
        ASSERT_TRUE(QFile::copy(original, path));
        break;
      }
      case Content::Missing: break;
      case Content::Folder: ASSERT_TRUE(QDir().mkdir(path)); break;
      case Content::Fifo: ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); break;
    }
  }
  // Named on the command line relative to the current folder, as a shell
  // gives it; dropped as the file's address.
  void OpenBy(Way way, const QString& name) {
    if (way == Way::CommandLine) {
      ASSERT_TRUE(QDir::setCurrent(folder.path()));
      QStringList arguments{QStringLiteral("grafedit")};
      if (name.startsWith(u'-')) arguments << QStringLiteral("--");
      const CommandLine command = ReadCommandLine(arguments << name);
      ASSERT_FALSE(command.Ends()) << command.Error.toStdString();
      OpenOnceShown(*form, command.FileName);
    } else {
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(Path(name))});
      EXPECT_TRUE(Drop(form->Image1, data));
    }
    Settle();
  }

  // The folder the Open dialog starts in next, from a working folder of
  // its own (where a dialog starts without a folder).
  QString NextOpenFolder() {
    EXPECT_TRUE(QDir::setCurrent(startFolder));
    QString startedIn;
    AnswerNextDialog([&startedIn](QWidget* dialog) {
      auto* files = qobject_cast<QFileDialog*>(dialog);
      ASSERT_NE(files, nullptr);
      startedIn = files->directory().absolutePath();
      files->reject();
    });
    form->MOpen->trigger();
    Settle();
    return startedIn;
  }

  void WriteSmallBitmap(const QString& name) {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(SmallBitmap());
  }
};

class NamedFileTest : public NamedFileFixture, public ::testing::WithParamInterface<std::tuple<NamedFile, Way>> {};

TEST_P(NamedFileTest, OpensAsTheOpenCommandDoes) {
  const auto& [f, way] = GetParam();
  Make(f);
  if (HasFatalFailure() || IsSkipped()) return;
  Picture().SetPixel(5, 5, clBlack);
  OpenBy(way, QString::fromUtf8(f.name));

  const QString message = QString::fromUtf8(f.message).replace(QStringLiteral("%1"), Path(QString::fromUtf8(f.name)));
  EXPECT_EQ(errors, message.isEmpty() ? QStringList() : QStringList{message});
  const TGraphic* graphic = form->Image1->Picture().Graphic();
  ASSERT_NE(graphic, nullptr);
  EXPECT_EQ(graphic->Kind(), f.kind);
  EXPECT_EQ(graphic->Width(), f.width);
  if (f.kind != GraphicKind::Bitmap) {
    EXPECT_EQ(UndoBitmap->Width(), 0);  // the snapshot of a bitmap only
  } else if (f.width == 722) {
    EXPECT_EQ(Pixel(5, 5), clBlack);  // a failed load leaves the picture as it was
    EXPECT_EQ(UndoBitmap->Width(), 0);
  } else {
    EXPECT_EQ(Pixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(UndoBitmap->Width(), 3);
    EXPECT_EQ(UndoBitmap->GetPixel(0, 0), RGB(255, 0, 0));
  }
  EXPECT_EQ(form->Image1->Width(), 722);  // the area keeps its size
}

constexpr const char* kNotBitmap = "Cannot assign a TPicture to a TBitmap.";

INSTANTIATE_TEST_SUITE_P(
    Table, NamedFileTest,
    ::testing::Combine(
        ::testing::Values(NamedFile{"bitmap", "small.bmp", Content::Bitmap, nullptr, GraphicKind::Bitmap, 3, ""},
                          NamedFile{"icon", "hopper.ico", Content::Corpus, "ico/pillow/hopper.ico", GraphicKind::Icon,
                                    16, kNotBitmap},
                          NamedFile{"metafile", "drawing.wmf", Content::Corpus, "wmf/pillow/drawing.wmf",
                                    GraphicKind::Metafile, 110, kNotBitmap},
                          NamedFile{"enhanced_metafile", "drawing.EMF", Content::Corpus, "emf/pillow/drawing.emf",
                                    GraphicKind::Metafile, 110, kNotBitmap},
                          NamedFile{"missing", "absent.bmp", Content::Missing, nullptr, GraphicKind::Bitmap, 722,
                                    "Cannot open file \"%1\". No such file or directory."},
                          NamedFile{"folder", "folder.bmp", Content::Folder, nullptr, GraphicKind::Bitmap, 722,
                                    "Cannot open file \"%1\". Is a directory."},
                          NamedFile{"fifo", "pipe.bmp", Content::Fifo, nullptr, GraphicKind::Bitmap, 722,
                                    "Cannot open file \"%1\". Is a named pipe, not a file."},
                          NamedFile{"unknown_extension", "notes.txt", Content::Bitmap, nullptr, GraphicKind::Bitmap,
                                    722, "Unknown picture file extension (.txt)"},
                          NamedFile{"spaces_and_cyrillic", "мой рисунок #1.bmp", Content::Bitmap, nullptr,
                                    GraphicKind::Bitmap, 3, ""},
                          NamedFile{"dash_first", "-dash.bmp", Content::Bitmap, nullptr, GraphicKind::Bitmap, 3, ""}),
        ::testing::Values(Way::CommandLine, Way::Drop)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).label) +
             (std::get<1>(info.param) == Way::CommandLine ? "_on_the_command_line" : "_dropped");
    });

// The next Open starts in the folder of the file named or dropped, as after
// a file chosen in its dialog.
class NextOpenTest : public NamedFileFixture, public ::testing::WithParamInterface<Way> {};

TEST_P(NextOpenTest, StartsInTheFolderOfTheFileOpened) {
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("inner")));
  WriteSmallBitmap(QStringLiteral("inner/small.bmp"));
  OpenBy(GetParam(), QStringLiteral("inner/small.bmp"));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_EQ(NextOpenFolder(), Path(QStringLiteral("inner")));
}

INSTANTIATE_TEST_SUITE_P(Ways, NextOpenTest, ::testing::Values(Way::CommandLine, Way::Drop),
                         [](const auto& info) { return info.param == Way::CommandLine ? "CommandLine" : "Drop"; });

// "link/../pic.bmp" with link leading to real/sub is real/pic.bmp, as the
// system resolves it, not the pic.bmp beside the link that its text shows;
// the next Open starts in real/.
using LinkedFolderTest = NamedFileFixture;

TEST_F(LinkedFolderTest, ANameThroughALinkedFolderOpensTheFileTheSystemFinds) {
  ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("real/sub")));
  ASSERT_EQ(::symlink("real/sub", QFile::encodeName(Path("link")).constData()), 0);
  WriteSmallBitmap(QStringLiteral("real/pic.bmp"));
  QFile beside(Path("pic.bmp"));
  ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
  beside.write(WriteBmp(TBitmap(5, 1, PixelLayout::Rgb24(), clWhite)));
  beside.close();

  OpenBy(Way::CommandLine, QStringLiteral("link/../pic.bmp"));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_EQ(form->Image1->Picture().Graphic()->Width(), 3);
  EXPECT_EQ(Pixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(NextOpenFolder(), Path(QStringLiteral("real")));
}

// A drop of what is not one local file is refused at once and changes
// nothing, even if it is let fall.
struct Refused {
  const char* label;
  QList<QUrl> urls;
};

using RefusedDropTest = NamedFileFixture;

TEST_F(RefusedDropTest, SeveralFilesOrAnythingButALocalFileChangeNothing) {
  WriteSmallBitmap("small.bmp");
  const QUrl local = QUrl::fromLocalFile(Path("small.bmp"));
  const Refused cases[] = {
      {"two files", {local, QUrl::fromLocalFile(Path("small.bmp"))}},
      {"a web address", {QUrl(QStringLiteral("https://example.org/small.bmp"))}},
      {"a remote file", {QUrl(QStringLiteral("sftp://host/tmp/small.bmp"))}},
  };
  Picture().SetPixel(5, 5, clBlack);
  for (const Refused& r : cases) {
    QMimeData data;
    data.setUrls(r.urls);
    EXPECT_FALSE(Drop(form->Image1, data)) << r.label;
    EXPECT_FALSE(Drop(form->Edit2, data)) << r.label;
    Settle();
    EXPECT_TRUE(errors.isEmpty()) << r.label;
    EXPECT_EQ(Picture().Width(), 722) << r.label;
    EXPECT_EQ(Pixel(5, 5), clBlack) << r.label;
    EXPECT_EQ(form->Edit2->Text(), QString::fromUtf8("Текст")) << r.label;
  }
  // A file offered only to be moved is not taken: the file manager would
  // delete it afterwards.
  QMimeData data;
  data.setUrls({local});
  EXPECT_FALSE(Drop(form->Image1, data, Qt::MoveAction));
  Settle();
  EXPECT_EQ(Picture().Width(), 722);
  EXPECT_EQ(UndoBitmap->Width(), 0);
}

TEST_F(RefusedDropTest, NoDropWhileADialogIsOpen) {
  WriteSmallBitmap("small.bmp");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(Path("small.bmp"))});
  bool taken = true;
  AnswerNextDialog([&](QWidget* dialog) {
    taken = Drop(form->Image1, data);
    static_cast<QDialog*>(dialog)->reject();
  });
  form->MOpen->trigger();
  Settle();
  EXPECT_FALSE(taken);
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_EQ(Picture().Width(), 722);
  EXPECT_TRUE(Drop(form->Image1, data));  // and once it is closed, the drop is taken
}

TEST_F(RefusedDropTest, AFileDroppedOnAnEditFieldOpensAndTextStillDropsThere) {
  WriteSmallBitmap("small.bmp");
  QMimeData picture;
  picture.setUrls({QUrl::fromLocalFile(Path("small.bmp"))});
  picture.setText(Path("small.bmp"));  // file managers offer the path as text too
  EXPECT_TRUE(Drop(form->Edit4, picture));
  Settle();
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_EQ(Picture().Width(), 3);
  EXPECT_TRUE(form->Edit4->Text().isEmpty());

  QMimeData text;
  text.setText(QStringLiteral("90"));
  EXPECT_TRUE(Drop(form->Edit4, text));
  Settle();
  EXPECT_EQ(form->Edit4->Text(), "90");
  EXPECT_EQ(Picture().Width(), 3);
}

}  // namespace
