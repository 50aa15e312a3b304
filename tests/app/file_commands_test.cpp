// The Open, Save and Undo menu commands and the rotate command, through the
// real window and its dialogs.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <QFileInfo>
#include <QLineEdit>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QAbstractItemView>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <sys/stat.h>

#include "picture/snapshot.h"
#include "tests/app/small_bitmap.h"
#include "formats/bmp_codec.h"
#include "tests/support/access_lists.h"
#include "tests/support/bytes.h"
#include "tests/support/sparse_bitmap.h"
#include "tests/support/waited_for.h"
#include "tests/support/window_fixture.h"

namespace {

class FileCommandsTest : public WindowFolderTest {
 protected:
  void WriteFile(const QString& name, const QByteArray& bytes) {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // A 3 x 2 24-bit picture with a red top-left pixel.
  void Open(const QString& path) {
    ChooseFileInNextDialog(path);
    form->MOpen->trigger();
    Settle();
  }
  void Save(const QString& path) {
    ChooseFileInNextDialog(path);
    form->MSave->trigger();
    Settle();
  }
  void Undo() {
    form->Undo->trigger();
    Settle();
  }
  // Chooses the folder's file `name` in the list of the file dialog `widget`
  // and waits until the preview shows it or says why not. The preview, or
  // null when the dialog lacks one.
  QLabel* ChooseInList(QWidget* widget, const QString& name) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    auto* model = dialog ? dialog->findChild<QFileSystemModel*>() : nullptr;
    auto* list = dialog ? dialog->findChild<QAbstractItemView*>("listView") : nullptr;
    auto* preview = dialog ? dialog->findChild<QLabel*>("picturePreview") : nullptr;
    if (!model || !list || !preview) {
      ADD_FAILURE() << "no file dialog with a list and a preview";
      return nullptr;
    }
    dialog->setDirectory(folder.path());
    EXPECT_TRUE(WaitedFor(
        [&] {
          list->setCurrentIndex(model->index(Path(name)));
          return !preview->pixmap().isNull() || !preview->text().isEmpty();
        },
        "the preview"));
    return preview;
  }
  std::unique_ptr<TBitmap> ReadBack(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    auto bitmap = std::make_unique<TBitmap>();
    ReadBmp(file.readAll(), *bitmap);
    return bitmap;
  }
};

TEST_F(FileCommandsTest, OpenReplacesThePictureAndTakesASnapshot) {
  WriteFile("small.BMP", SmallBitmap());  // the extension in capitals
  Open(Path("small.BMP"));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_EQ(Picture().Width(), 3);
  EXPECT_EQ(Picture().Height(), 2);
  EXPECT_EQ(Pixel(0, 0), RGB(255, 0, 0));
  // The snapshot is taken from the picture just loaded, not from the one it replaced, so an Undo
  // right after Open brings back the opened file.
  EXPECT_EQ(UndoBitmap->Width(), 3);
  EXPECT_EQ(UndoBitmap->GetPixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(form->Image1->Width(), 722);  // the area keeps its size
}

struct OpenFailure {
  const char* name;  // written into the folder unless `missing`
  QByteArray content;
  bool missing;
  const char* message;  // %1 is the file's full path
};

class OpenFailureTest : public FileCommandsTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFailureTest, ShowsTheMessageAndLeavesPictureAndSnapshot) {
  const OpenFailure& f = GetParam();
  if (!f.missing) WriteFile(f.name, f.content);
  // The start picture is white, so a black mark tells an untouched picture from one that was reset
  // or loaded again.
  Picture().SetPixel(5, 5, clBlack);
  Open(Path(f.name));
  ASSERT_EQ(errors.size(), 1);
  // replace() rather than arg(), because several messages hold no %1 and arg() would print a
  // warning for them.
  EXPECT_EQ(errors[0], QString::fromUtf8(f.message).replace(QStringLiteral("%1"), Path(f.name)));
  EXPECT_EQ(Picture().Width(), 722);
  EXPECT_EQ(Pixel(5, 5), clBlack);
  // Width 0 is the state before a first snapshot, so a failed load has taken none.
  EXPECT_EQ(UndoBitmap->Width(), 0);
}

// The first two rows fail on the extension although the files exist. The last two differ in how
// far the reading gets: the text does not start with "BM", while the other file does but ends
// after 6 bytes, short of the 14-byte file header. Its length is given explicitly because the
// literal holds zero bytes; read as a C string it would stop after 3.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenFailureTest,
    ::testing::Values(OpenFailure{"picture.png", "x", false, "Unknown picture file extension (.png)"},
                      OpenFailure{"noextension", "x", false, "Unknown picture file extension (.)"},
                      OpenFailure{"absent.bmp", "", true, "Cannot open file \"%1\". No such file or directory."},
                      OpenFailure{"text.bmp", "this is not a picture at all", false, "Bitmap image is not valid."},
                      OpenFailure{"short.bmp", QByteArray("BM\x46\0\0\0", 6), false, "Stream read error."}));

TEST_F(FileCommandsTest, ZeroLengthBitmapOpensAsAnEmptyPicture) {
  WriteFile("empty.bmp", QByteArray());
  Open(Path("empty.bmp"));
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_EQ(Picture().Width(), 0);
  EXPECT_EQ(UndoBitmap->Width(), 0);
  // The pen needs a picture to draw on; with one of no size the whole drag must pass without a
  // message.
  Click(form->SBPen);
  Drag(form->Image1, Qt::LeftButton, {QPoint(1, 1), QPoint(20, 20)});  // draws nothing, reports nothing
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(FileCommandsTest, CancelledDialogsDoNothing) {
  Open(QString());
  Save(QString());
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_EQ(UndoBitmap->Width(), 0);  // a cancelled Save takes no snapshot
  EXPECT_EQ(Picture().Width(), 722);
}

TEST_F(FileCommandsTest, SaveWritesTheStartPictureUnderTheNameWithBmpAdded) {
  Save(Path("first"));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_FALSE(QFile::exists(Path("first")));
  const auto saved = ReadBack(Path("first.bmp"));
  EXPECT_EQ(saved->Width(), 722);
  EXPECT_EQ(saved->Height(), 527);
  // The start picture has 32 bits per pixel and is saved that way. A turn changes this, even one
  // by zero degrees, as a later test shows.
  EXPECT_EQ(saved->BitsPerPixel(), 32);
  EXPECT_EQ(saved->GetPixel(400, 300), clWhite);
  EXPECT_EQ(UndoBitmap->Width(), 722);  // the snapshot is taken before the write
  // A name that already ends in the extension, in capitals too, gets no second one.
  Save(Path("second.BMP"));
  EXPECT_TRUE(QFile::exists(Path("second.BMP")));
  EXPECT_FALSE(QFile::exists(Path("second.BMP.bmp")));
}

// A file that others share through an access list, with the origin a
// browser recorded, saved over through the window: it keeps both, and its
// owning group gains no right.
TEST_F(FileCommandsTest, SaveKeepsTheFilesAccessListAndAttributes) {
  WriteFile("shared.bmp", SmallBitmap());
  ASSERT_TRUE(QFile::setPermissions(Path("shared.bmp"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
  const std::string notShared = ShareFile(Path("shared.bmp"));
  if (!notShared.empty()) GTEST_SKIP() << notShared;
  Save(Path("shared.bmp"));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_EQ(ReadBack(Path("shared.bmp"))->Width(), 722);
  EXPECT_EQ(AccessListOf(Path("shared.bmp")), kSharedAccessListText);
  EXPECT_EQ(OriginOf(Path("shared.bmp")), kOrigin);
  struct stat status {};
  ASSERT_EQ(::stat(QFile::encodeName(Path("shared.bmp")).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0660u);  // the group's bits are the mask's
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"shared.bmp"});
}

// An icon file with one 8 x 8 PNG image: blue, its right half transparent.
QByteArray BlueIcon() {
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(0xFF0000FF);
  for (int y = 0; y < 8; ++y) {
    // Value 0 has zero alpha, so columns 4 to 7 are fully transparent and columns 0 to 3 stay
    // opaque blue.
    for (int x = 4; x < 8; ++x) image.setPixel(x, y, 0);
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  Bytes file;
  // The icon header takes 6 bytes, three 16-bit values. The directory entry after it takes 16:
  // four single bytes, two 16-bit values and two 32-bit ones.
  append_u16(file, 0);
  append_u16(file, 1);  // an icon
  append_u16(file, 1);  // one image
  file.insert(file.end(), {8, 8, 0, 0});
  append_u16(file, 1);
  append_u16(file, 32);
  append_u32(file, static_cast<std::uint32_t>(png.size()));
  // Offset of the image data: 6 bytes of header plus 16 of the one entry make 22, so the PNG must
  // follow directly. A second entry would move it to 38.
  append_u32(file, 22);
  QByteArray bytes(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
  return bytes + png;
}

TEST_F(FileCommandsTest, OpenOfAnIconShowsItAndThenTheSnapshotMessage) {
  WriteFile("small.bmp", SmallBitmap());
  // Opening a bitmap first gives the snapshot a width of 3, which differs from both the icon's 8
  // and the 0 of no snapshot.
  Open(Path("small.bmp"));
  WriteFile("blue.ico", BlueIcon());
  Open(Path("blue.ico"));
  // The icon is loaded and shown before the snapshot fails, so the message does not mean that the
  // open was undone.
  EXPECT_EQ(errors, QStringList{"Cannot assign a TPicture to a TBitmap."});
  ASSERT_NE(form->Image1->Picture().Graphic(), nullptr);
  EXPECT_EQ(form->Image1->Picture().Graphic()->Kind(), GraphicKind::Icon);
  EXPECT_EQ(UndoBitmap->Width(), 3);  // the snapshot keeps the bitmap opened before

  // Shown at its own size at the top-left corner, not stretched; the area
  // shows through where the icon is transparent.
  const QImage shown = form->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Taken from the palette because the window colour depends on the theme. Both this value and the
  // pixels of the RGB32 image read as opaque, so they compare directly.
  const QRgb background = form->Image1->palette().color(QPalette::Window).rgb();
  EXPECT_EQ(shown.pixel(0, 0), 0xFF0000FFu);
  // Column 3 and row 7 are the last opaque ones, and row 8 below is the first outside the icon. At
  // (300, 300) a stretched icon would show: 300 * 8 / 722 falls in column 3, which is blue.
  EXPECT_EQ(shown.pixel(3, 7), 0xFF0000FFu);
  EXPECT_EQ(shown.pixel(5, 2), background);
  EXPECT_EQ(shown.pixel(0, 8), background);
  EXPECT_EQ(shown.pixel(300, 300), background);

  // The message from Open is still in the list and would otherwise be taken for the first one of
  // the drag.
  errors.clear();
  Click(form->SBPen);
  Drag(form->Image1, Qt::LeftButton, {QPoint(1, 1), QPoint(3, 3)});
  ASSERT_FALSE(errors.isEmpty());
  EXPECT_EQ(errors[0], QStringLiteral("Can only modify an image if it contains a bitmap."));
  EXPECT_EQ(form->Image1->Picture().Graphic()->Kind(), GraphicKind::Icon);

  Undo();
  EXPECT_EQ(Picture().Width(), 3);
  EXPECT_EQ(Pixel(0, 0), RGB(255, 0, 0));
}

TEST_F(FileCommandsTest, PictureWithoutABitmapIsNeitherSavedNorSnapshotted) {
  form->Image1->Picture().SetGraphic(std::make_unique<StandInIcon>());
  Save(Path("icon.bmp"));
  EXPECT_EQ(errors, QStringList{"Cannot assign a TPicture to a TBitmap."});
  // The snapshot comes before the write, so when it fails no file is left behind.
  EXPECT_FALSE(QFile::exists(Path("icon.bmp")));
  EXPECT_EQ(UndoBitmap->Width(), 0);
  Undo();  // brings back the bitmap of the last snapshot
  // No snapshot was taken in this test, yet Undo still puts a bitmap object in the icon's place.
  EXPECT_NE(form->Image1->Picture().BitmapOrNull(), nullptr);
}

TEST_F(FileCommandsTest, SaveAfterATurnByZeroWrites24Bits) {
  // Button1 reads its angle from Edit4. Zero degrees still goes through the rotation, which turns
  // the 32-bit start picture into a 24-bit one.
  form->Edit4->setText("0");
  Click(form->Button1);
  Save(Path("turned.bmp"));
  EXPECT_EQ(ReadBack(Path("turned.bmp"))->BitsPerPixel(), 24);
}

TEST_F(FileCommandsTest, UndoBeforeAnySnapshotEmptiesThePictureAndSavesNothing) {
  Undo();
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_EQ(Picture().Width(), 0);
  Save(Path("nothing.bmp"));
  EXPECT_TRUE(errors.isEmpty());
  QFile file(Path("nothing.bmp"));
  ASSERT_TRUE(file.exists());
  // A picture of no size is written as a file of no bytes, the same form that
  // ZeroLengthBitmapOpensAsAnEmptyPicture reads back.
  EXPECT_EQ(file.size(), 0);
}

TEST_F(FileCommandsTest, UndoRestoresTheSnapshotWithAFreshSurfaceEveryTime) {
  Save(Path("kept.bmp"));  // snapshot of the white picture
  TCanvas& before = form->Image1->Canvas();
  // Pen, brush and pen position are moved away from their defaults, so that the checks after Undo
  // can tell a new canvas from the old one. The line from (10, 10) to (100, 10) passes through the
  // tested pixel (50, 10).
  before.Pen.Color = RGB(255, 0, 0);
  before.Brush.Color = RGB(0, 0, 255);
  before.MoveTo(10, 10);
  before.LineTo(100, 10);
  Undo();
  EXPECT_EQ(Pixel(50, 10), clWhite);
  // The canvas is fetched anew because Undo replaces the surface; `before` must not be used from
  // here on.
  TCanvas& after = form->Image1->Canvas();
  EXPECT_EQ(after.Pen.Color, clBlack);
  EXPECT_EQ(after.Pen.Mode, TPenMode::pmCopy);
  EXPECT_EQ(after.Brush.Color, clWhite);
  EXPECT_EQ(after.Font.Size, 8);
  EXPECT_EQ(after.PenPos, (TPoint{0, 0}));
  // A second Undo gives the same picture, so the first one did not use the snapshot up.
  Undo();
  EXPECT_EQ(Picture().Width(), 722);
  EXPECT_EQ(Pixel(50, 10), clWhite);
}

TEST_F(FileCommandsTest, FileDialogsOfferTheFileTypesInOrderAndMatchThem) {
  WriteFile("a.bmp", SmallBitmap());
  WriteFile("b.txt", "x");
  QStringList labels, selected, patterns;
  bool previewed = false;
  AnswerNextDialog([&](QWidget* widget) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    ASSERT_NE(dialog, nullptr);
    labels = dialog->nameFilters();
    selected << dialog->selectedNameFilter();
    if (auto* files = dialog->findChild<QFileSystemModel*>()) patterns = files->nameFilters();
    auto* preview = dialog->findChild<QLabel*>("picturePreview");
    ASSERT_NE(preview, nullptr);
    dialog->setDirectory(folder.path());
    // The folder is listed in the background: select once it is there.
    auto* model = dialog->findChild<QFileSystemModel*>();
    auto* list = dialog->findChild<QAbstractItemView*>("listView");
    ASSERT_TRUE(model && list);
    previewed = QTest::qWaitFor(
        [&] {  // as a user's click on the file does
          list->setCurrentIndex(model->index(Path("a.bmp")));
          return !preview->pixmap().isNull();
        },
        3000);
    dialog->reject();
  });
  form->MOpen->trigger();
  Settle();
  EXPECT_EQ(labels, (QStringList{"All (*.bmp;*.ico;*.emf;*.wmf)", "Bitmaps (*.bmp)", "Icons (*.ico)",
                                 "Enhanced Metafiles (*.emf)", "Metafiles (*.wmf)"}));
  EXPECT_EQ(selected, QStringList{"All (*.bmp;*.ico;*.emf;*.wmf)"});
  EXPECT_EQ(patterns, (QStringList{"*.bmp", "*.ico", "*.emf", "*.wmf"}));
  EXPECT_TRUE(previewed);
}

// A bitmap opened from a file and saved unrotated keeps the file's bits per
// pixel, colour table (also the spare one of a 24-bit file) and pixel
// density: these files come back byte for byte.
class SavedAsOpenedTest : public FileCommandsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SavedAsOpenedTest, SavingAnOpenedFileWritesItBack) {
  QFile original(QStringLiteral(GRAFEDIT_CORPUS_DIR "/bmp/bmpsuite/g/") + GetParam());
  // Without the corpus the test is skipped, not failed.
  if (!original.open(QIODevice::ReadOnly)) GTEST_SKIP() << "no corpus file " << GetParam();
  const QByteArray bytes = original.readAll();
  WriteFile("opened.bmp", bytes);
  Open(Path("opened.bmp"));
  Save(Path("saved.bmp"));
  ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  QFile saved(Path("saved.bmp"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), bytes);
}

INSTANTIATE_TEST_SUITE_P(Corpus, SavedAsOpenedTest, ::testing::Values("rgb24pal.bmp", "rgb24.bmp", "pal8.bmp"));

TEST_F(FileCommandsTest, ATurnedPictureDropsTheSpareTableAndKeepsTheDensity) {
  QFile original(QStringLiteral(GRAFEDIT_CORPUS_DIR "/bmp/bmpsuite/g/rgb24pal.bmp"));
  if (!original.open(QIODevice::ReadOnly)) GTEST_SKIP() << "no corpus";
  WriteFile("opened.bmp", original.readAll());
  Open(Path("opened.bmp"));
  form->Edit4->setText("0");
  Click(form->Button1);
  Save(Path("turned.bmp"));
  QFile saved(Path("turned.bmp"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray bytes = saved.readAll();
  // Guards the raw reads below: the highest one starts at byte 46 and ends at byte 49.
  ASSERT_GE(bytes.size(), 54);
  auto u32 = [&](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
  // The 14-byte file header and the 40-byte info header make 54, so a colour table in between
  // would raise this offset.
  EXPECT_EQ(u32(10), 54u);    // the pixels follow the header: no table
  EXPECT_EQ(u32(46), 0u);     // no colours declared
  // The file stores pixels per metre: 72 per inch times 39.37 inches is 2834.6, rounded to 2835.
  EXPECT_EQ(u32(38), 2835u);  // 72 pixels per inch, both ways
  EXPECT_EQ(u32(42), 2835u);
}

// The file the preview read is not read again by Open while it is unchanged;
// a file changed since is read anew.
struct PreviewedOpen {
  const char* label;
  bool sameTime;        // the rewritten file keeps the time of the previewed one
  TColor shownTopLeft;  // what Open puts in the picture
};

class PreviewedOpenTest : public FileCommandsTest, public ::testing::WithParamInterface<PreviewedOpen> {};

TEST_P(PreviewedOpenTest, OpenTakesThePreviewedPictureOnlyWhileTheFileIsUnchanged) {
  const PreviewedOpen& p = GetParam();
  WriteFile("seen.bmp", SmallBitmap());  // red top-left pixel
  const QDateTime previewedTime = QFileInfo(Path("seen.bmp")).lastModified();
  AnswerNextDialog([&](QWidget* dialog) {
    QLabel* preview = ChooseInList(dialog, "seen.bmp");
    ASSERT_TRUE(preview && !preview->pixmap().isNull());
    // The same size of file, with a blue top-left pixel.
    TBitmap blue(3, 2, PixelLayout::Rgb24(), clWhite);
    blue.SetPixel(0, 0, RGB(0, 0, 255));
    WriteFile("seen.bmp", WriteBmp(blue));
    QFile file(Path("seen.bmp"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(p.sameTime ? previewedTime : previewedTime.addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    auto* nameField = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(nameField, nullptr);
    nameField->setText(Path("seen.bmp"));
    static_cast<QDialog*>(dialog)->accept();
  });
  form->MOpen->trigger();
  Settle();
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_EQ(Pixel(0, 0), p.shownTopLeft);
  EXPECT_EQ(UndoBitmap->GetPixel(0, 0), p.shownTopLeft);
}

// In the first row the disk already holds blue, so red can come only from the picture kept by the
// preview. In the second, 5 seconds' difference makes Open read the file again.
INSTANTIATE_TEST_SUITE_P(Table, PreviewedOpenTest,
                         ::testing::Values(PreviewedOpen{"Unchanged", true, RGB(255, 0, 0)},
                                           PreviewedOpen{"ChangedSince", false, RGB(0, 0, 255)}),
                         [](const auto& info) { return std::string(info.param.label); });

// What the Open dialog's preview shows for a file chosen in its list, on
// every platform: a bitmap too large to read whole while browsing shows its
// rows, and a file that shows nothing says why in a line.
struct ListedPreview {
  const char* label;
  const char* name;
  QByteArray content;  // written unless empty, when the file is the large bitmap
  QRgb centre;         // the preview's middle pixel, where one is shown
  const char* note;
};

class ListedPreviewTest : public FileCommandsTest, public ::testing::WithParamInterface<ListedPreview> {};

TEST_P(ListedPreviewTest, ShowsTheFileChosenInTheListOrSaysWhyNot) {
  const ListedPreview& p = GetParam();
  const QString path = Path(QString::fromLatin1(p.name));
  if (p.content.isEmpty()) {
    ASSERT_TRUE(WriteLargeBitmap(path));
  } else {
    WriteFile(p.name, p.content);
  }
  QImage shown;
  QString note;
  AnswerNextDialog([&](QWidget* dialog) {
    QLabel* preview = ChooseInList(dialog, QString::fromLatin1(p.name));
    ASSERT_NE(preview, nullptr);
    shown = preview->pixmap().toImage();
    note = preview->text();
    static_cast<QDialog*>(dialog)->reject();
  });
  form->MOpen->trigger();
  Settle();
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_EQ(note.toStdString(), p.note);
  if (*p.note == '\0') {
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2), p.centre);
  } else {
    EXPECT_TRUE(shown.isNull());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ListedPreviewTest,
                         ::testing::Values(ListedPreview{"SmallBitmap", "small.bmp", SmallBitmap(), qRgb(255, 255, 255),
                                                         ""},
                                           ListedPreview{"LargeBitmap", "large.bmp", QByteArray(), qRgb(0, 0, 0), ""},
                                           ListedPreview{"NotABitmap", "broken.bmp", QByteArray("BM, but no bitmap"), 0,
                                                         "Картинка не читается"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(WindowTest, RotateCommandTurnsThePictureAndFailsOnAnEmptyField) {
  Click(form->Button1);
  EXPECT_EQ(errors, QStringList{"'' is not a valid integer value."});
  EXPECT_EQ(Picture().BitsPerPixel(), 32);  // not even converted
  form->Edit4->setText("90");
  Picture().SetPixel(0, 0, clBlack);
  Click(form->Button1);
  EXPECT_EQ(Picture().Width(), 527);
  EXPECT_EQ(Picture().Height(), 722);
  // A quarter turn clockwise takes (x, y) to (height - 1 - y, x): with height 527, (0, 0) goes to
  // (526, 0).
  EXPECT_EQ(Pixel(526, 0), clBlack);  // the top-left pixel lands at the top right
  EXPECT_EQ(form->Image1->Width(), 722);
  form->Image1->Picture().SetGraphic(std::make_unique<StandInIcon>());
  Click(form->Button1);  // an icon becomes an empty bitmap, and stays empty
  // The one message is still that of the first click on the empty field; neither later turn added
  // another.
  EXPECT_EQ(errors.size(), 1);
  EXPECT_EQ(Picture().Width(), 0);
  EXPECT_EQ(Picture().Height(), 0);
}

}  // namespace
