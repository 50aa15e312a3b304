// What only a real window system shows: the dialogs leave no popup and no
// grab behind, the preview and the starting folder as a user meets them,
// and the window's class as the desktop reads it. Run on Qt's xcb platform
// against a private X server.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "tests/support/sparse_bitmap.h"
#include "tests/support/waited_for.h"
#include "tests/support/window_fixture.h"

namespace {

class XcbTest : public WindowTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "these tests need a real window system";
    WindowTest::SetUp();
    // Without a window manager nothing gives a new window the keyboard.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkpath("pictures"));
    ASSERT_TRUE(QDir(folder.path()).mkpath("other"));
    QImage picture(100, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(Path("pictures/picture.bmp"), "BMP"));
  }

  QString Path(const QString& name) const { return QDir(folder.path()).absoluteFilePath(name); }
  static QLineEdit* NameField(QFileDialog* dialog) { return dialog->findChild<QLineEdit*>("fileNameEdit"); }

  // Answers the next file dialog, once it has the keyboard, with `answer`;
  // then runs the command. The dialog is cancelled if `answer` left it open.
  void WithDialog(QAction* command, std::function<void(QFileDialog*)> answer) {
    AnswerNextDialog([answer](QWidget* widget) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      ASSERT_NE(dialog, nullptr);
      dialog->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
      ASSERT_TRUE(WaitedFor([dialog] { return NameField(dialog)->hasFocus(); }, "the name field to take the keyboard"));
      answer(dialog);
      if (dialog->isVisible()) dialog->reject();
    });
    command->trigger();
  }

  // Types into the name field as fast as keys can follow each other: no
  // event of the window system or of the file list comes in between.
  static void TypeQuickly(QFileDialog* dialog, const QString& text) { QTest::keyClicks(NameField(dialog), text); }
  static void EnterQuickly(QFileDialog* dialog) { QTest::keyClick(NameField(dialog), Qt::Key_Return); }
  // Enter through the window system, as the keyboard sends it: to the
  // completion popup while one is open, which then takes it.
  static void Enter(QFileDialog* dialog) { QTest::keyClick(dialog->windowHandle(), Qt::Key_Return); }

  // The visible top-level windows of the program besides the main window.
  QStringList OtherVisibleWindows() const {
    QStringList others;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget != form.get() && widget->isVisible()) {
        others << QString::fromLatin1(widget->metaObject()->className()) + " " + widget->objectName();
      }
    }
    return others;
  }

  // Waits until the file list has read the folder: then the name completion
  // has had its chance to come back.
  static ::testing::AssertionResult ReadsFolder(const QSignalSpy& spy, const QString& folder) {
    return WaitedFor(
               [&] {
                 return std::any_of(spy.begin(), spy.end(), [&](const QList<QVariant>& loaded) {
                   return loaded.value(0).toString() == folder;
                 });
               },
               "the file list to read the folder", 10000)
           << " " << folder.toStdString();
  }

  // A pen stroke on the image area through the window system: it draws
  // only when nothing else holds the pointer.
  void ExpectAStrokeDraws() {
    ASSERT_EQ(Pixel(30, 40), clWhite);
    Drag(form->Image1, Qt::LeftButton, {QPoint(10, 40), QPoint(50, 40)});
    EXPECT_EQ(Pixel(30, 40), clBlack) << "the click on the image area did not reach it";
  }

  QTemporaryDir folder;
};

// What is typed in a dialog's name field, and how Enter follows.
enum class Typing {
  FullPathQuickly,          // the path and Enter before the folder is read
  FullPathAfterCompletion,  // the path, then Enter once the completion shows
  FolderThenName,           // the folder's path and Enter, then the name and Enter
};

struct TypedInDialog {
  const char* label;
  QAction* TForm1::*command;
  Typing typing;
};

class NothingLeftBehindTest : public XcbTest, public ::testing::WithParamInterface<TypedInDialog> {};

TEST_P(NothingLeftBehindTest, DialogLeavesNoWindowAndTheNextClickDraws) {
  const TypedInDialog& t = GetParam();
  Click(form->SBPen);
  form->Edit2->setFocus();
  const QString pictures = Path("pictures");
  std::unique_ptr<QSignalSpy> read;
  WithDialog(form.get()->*t.command, [&](QFileDialog* dialog) {
    read = std::make_unique<QSignalSpy>(dialog->findChild<QFileSystemModel*>(), &QFileSystemModel::directoryLoaded);
    switch (t.typing) {
      case Typing::FullPathQuickly:
        TypeQuickly(dialog, pictures + "/picture.bmp");
        EnterQuickly(dialog);
        break;
      case Typing::FullPathAfterCompletion: {
        TypeQuickly(dialog, pictures + "/picture.bmp");
        QAbstractItemView* popup = NameField(dialog)->completer()->popup();
        ASSERT_TRUE(WaitedFor([popup] { return popup->isVisible(); }, "the name completion to show", 10000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        Enter(dialog);  // taken by the completion
        if (dialog->isVisible()) Enter(dialog);
        break;
      }
      case Typing::FolderThenName:
        TypeQuickly(dialog, pictures);
        EnterQuickly(dialog);
        ASSERT_EQ(dialog->directory().absolutePath(), pictures);
        // The field is empty for the name: nothing offers to complete it.
        ASSERT_TRUE(ReadsFolder(*read, pictures));
        EXPECT_FALSE(NameField(dialog)->completer()->popup()->isVisible());
        TypeQuickly(dialog, "picture.bmp");
        EnterQuickly(dialog);
        break;
    }
    EXPECT_FALSE(dialog->isVisible()) << "Enter did not confirm the name";
  });
  ASSERT_TRUE(read);
  ASSERT_TRUE(ReadsFolder(*read, pictures));
  const QStringList others = OtherVisibleWindows();
  EXPECT_TRUE(others.isEmpty()) << others.join(", ").toStdString();
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  // The keyboard is back with the window, in the field that had it.
  EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
  EXPECT_EQ(QApplication::focusWidget(), form->Edit2);
  ExpectAStrokeDraws();
}

INSTANTIATE_TEST_SUITE_P(
    Table, NothingLeftBehindTest,
    ::testing::Values(TypedInDialog{"Open_FullPathQuickly", &TForm1::MOpen, Typing::FullPathQuickly},
                      TypedInDialog{"Open_FullPathAfterCompletion", &TForm1::MOpen, Typing::FullPathAfterCompletion},
                      TypedInDialog{"Open_FolderThenName", &TForm1::MOpen, Typing::FolderThenName},
                      TypedInDialog{"Save_FullPathQuickly", &TForm1::MSave, Typing::FullPathQuickly},
                      TypedInDialog{"Save_FullPathAfterCompletion", &TForm1::MSave, Typing::FullPathAfterCompletion},
                      TypedInDialog{"Save_FolderThenName", &TForm1::MSave, Typing::FolderThenName}),
    [](const auto& info) { return std::string(info.param.label); });

// The preview shows the file selected in the list, and nothing while none is;
// a bitmap too large to read whole while browsing shows too, and a file with
// no picture says why.
struct PreviewCase {
  const char* label;
  const char* typed;  // in the open dialog that starts where the picture was opened; "" types nothing
  bool enter;
  bool shown;
  const char* note = "";  // the line shown instead of a picture
};

class PreviewTest : public XcbTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(PreviewTest, ShowsTheSelectedFileOnly) {
  const PreviewCase& p = GetParam();
  ASSERT_TRUE(WriteLargeBitmap(Path("pictures/large.bmp")));
  QFile broken(Path("pictures/broken.bmp"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly) && broken.write("BM, but no bitmap") > 0);
  broken.close();
  WithDialog(form->MOpen, [&](QFileDialog* dialog) {
    TypeQuickly(dialog, Path("pictures/picture.bmp"));
    EnterQuickly(dialog);
  });
  ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  bool shown = !p.shown;
  QString note;
  WithDialog(form->MOpen, [&](QFileDialog* dialog) {
    const QString typed = QString::fromUtf8(p.typed).replace("$", folder.path());
    NameField(dialog)->clear();
    if (!typed.isEmpty()) TypeQuickly(dialog, typed);
    if (p.enter) EnterQuickly(dialog);
    auto* preview = dialog->findChild<QLabel*>("picturePreview");
    ASSERT_NE(preview, nullptr);
    shown = !preview->pixmap().isNull();
    note = preview->text();
  });
  EXPECT_EQ(shown, p.shown);
  EXPECT_EQ(note.toStdString(), p.note);
}

INSTANTIATE_TEST_SUITE_P(Table, PreviewTest,
                         ::testing::Values(PreviewCase{"AnotherFolder", "$/other", true, false},
                                           PreviewCase{"NothingTyped", "", false, false},
                                           PreviewCase{"NameOfTheFile", "picture.bmp", false, true},
                                           PreviewCase{"LargeBitmap", "large.bmp", false, true},
                                           PreviewCase{"NotABitmap", "broken.bmp", false, false,
                                                       "Картинка не читается"}),
                         [](const auto& info) { return std::string(info.param.label); });

// Either dialog starts where the last Open or Save of the run was made.
struct FolderCase {
  const char* label;
  QAction* TForm1::*first;
  const char* typed;  // in the first dialog, under the test folder
  QAction* TForm1::*next;
};

class StartFolderTest : public XcbTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(StartFolderTest, NextDialogStartsInTheFolderOfTheLastFileChosen) {
  const FolderCase& f = GetParam();
  WithDialog(form.get()->*f.first, [&](QFileDialog* dialog) {
    TypeQuickly(dialog, Path(f.typed));
    EnterQuickly(dialog);
  });
  ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  QString startedIn;
  WithDialog(form.get()->*f.next, [&](QFileDialog* dialog) { startedIn = dialog->directory().absolutePath(); });
  EXPECT_EQ(startedIn, QFileInfo(Path(f.typed)).absolutePath());
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartFolderTest,
    ::testing::Values(FolderCase{"OpenThenSave", &TForm1::MOpen, "pictures/picture.bmp", &TForm1::MSave},
                      FolderCase{"SaveThenOpen", &TForm1::MSave, "other/saved", &TForm1::MOpen},
                      FolderCase{"OpenThenOpen", &TForm1::MOpen, "pictures/picture.bmp", &TForm1::MOpen},
                      FolderCase{"SaveThenSave", &TForm1::MSave, "other/saved", &TForm1::MSave}),
    [](const auto& info) { return std::string(info.param.label); });

// The window's class, as the window system holds it, is the name under
// which the desktop finds the entry and the one the entry names.
QString StartupWmClass() {
  return QSettings(QStringLiteral(GRAFEDIT_DESKTOP_ENTRY), QSettings::IniFormat)
      .value("Desktop Entry/StartupWMClass")
      .toString();
}
QString EntryFileName() { return QFileInfo(QStringLiteral(GRAFEDIT_DESKTOP_ENTRY)).completeBaseName(); }
QString DesktopFileName() { return QGuiApplication::desktopFileName(); }

struct ClassName {
  const char* label;
  QString (*name)();
};

class WindowClassTest : public XcbTest, public ::testing::WithParamInterface<ClassName> {};

TEST_P(WindowClassTest, WindowClassIsTheNameTheDesktopLooksFor) {
  ASSERT_TRUE(QFile::exists(QStringLiteral(GRAFEDIT_DESKTOP_ENTRY)));
  QProcess xprop;
  xprop.start("xprop", {"-id", QString::number(form->winId()), "WM_CLASS"});
  ASSERT_TRUE(xprop.waitForFinished(30000)) << "xprop did not run";
  const QString said = QString::fromLocal8Bit(xprop.readAllStandardOutput()).trimmed();
  // WM_CLASS(STRING) = "instance", "class"
  const QRegularExpressionMatch match =
      QRegularExpression(R"re(^WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)"$)re").match(said);
  ASSERT_TRUE(match.hasMatch()) << said.toStdString();
  EXPECT_EQ(match.captured(2), GetParam().name()) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, WindowClassTest,
                         ::testing::Values(ClassName{"EntryFileName", EntryFileName},
                                           ClassName{"EntryStartupWMClass", StartupWmClass},
                                           ClassName{"DesktopFileName", DesktopFileName}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
