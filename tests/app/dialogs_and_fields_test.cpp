// The file dialogs, the edit fields and the keys on the push buttons, as a
// user meets them in the real window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeView>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "picture/snapshot.h"
#include "tests/support/waited_for.h"
#include "tests/support/window_fixture.h"

namespace {

class DialogTest : public WindowFolderTest {
 protected:
  static QLineEdit* NameField(QFileDialog* dialog) { return dialog->findChild<QLineEdit*>("fileNameEdit"); }
  // Puts text in the name field, as a paste does, and presses Enter.
  static void TypeAndEnter(QFileDialog* dialog, const QString& text) {
    QLineEdit* field = NameField(dialog);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    if (!text.isEmpty()) field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
  }
  // Answers the next file dialog with `answer`, then runs the command.
  void WithDialog(QAction* command, std::function<void(QFileDialog*)> answer) {
    AnswerNextDialog([answer](QWidget* widget) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      ASSERT_NE(dialog, nullptr);
      answer(dialog);
      if (dialog->isVisible()) dialog->reject();
    });
    command->trigger();
    Settle();
  }
};

// A name typed in the save dialog stays as typed while the file type is
// changed, and the file is written under it.
struct TypedName {
  const char* typed;
  const char* written;
};

class TypedNameTest : public DialogTest, public ::testing::WithParamInterface<TypedName> {};

TEST_P(TypedNameTest, ChangingTheFileTypeKeepsTheTypedName) {
  const TypedName& t = GetParam();
  QStringList namesSeen;
  WithDialog(form->MSave, [&](QFileDialog* dialog) {
    dialog->setDirectory(folder.path());
    QLineEdit* field = NameField(dialog);
    auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_TRUE(field && types);
    field->setFocus();
    QTest::keyClicks(field, t.typed);
    types->setFocus();
    for (int step = 0; step < 2; ++step) {  // "Bitmaps", then "Icons"
      QTest::keyClick(types, Qt::Key_Down);
      namesSeen << field->text();
    }
    QTest::keyClick(types, Qt::Key_Home);  // back to "All"
    namesSeen << field->text();
    EXPECT_EQ(types->currentText(), "All (*.bmp;*.ico;*.emf;*.wmf)");
    TypeAndEnter(dialog, QString());  // Enter on the name as it stands
  });
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_EQ(namesSeen, QStringList(3, t.typed));
  EXPECT_TRUE(QFile::exists(Path(t.written))) << t.written;
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{t.written});
}

INSTANTIATE_TEST_SUITE_P(Table, TypedNameTest,
                         ::testing::Values(TypedName{"pic.bmp", "pic.bmp"}, TypedName{"pic.ico", "pic.ico.bmp"},
                                           TypedName{"plain", "plain.bmp"}));

// A name the folder refuses is a file that cannot be created, with the
// system's reason; the snapshot already holds the picture.
struct SaveFailure {
  const char* label;
  QString name;         // inside the test folder
  const char* message;  // %1 is the full path written, ".bmp" added
};

class SaveFailureTest : public DialogTest, public ::testing::WithParamInterface<SaveFailure> {};

TEST_P(SaveFailureTest, SaysTheFileCannotBeCreated) {
  const SaveFailure& f = GetParam();
  ChooseFileInNextDialog(Path(f.name));
  form->MSave->trigger();
  Settle();
  EXPECT_EQ(errors, QStringList{QString::fromUtf8(f.message).arg(Path(f.name) + ".bmp")});
  EXPECT_EQ(UndoBitmap->Width(), 722);
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Table, SaveFailureTest,
                         ::testing::Values(SaveFailure{"NameTooLong", QString(253, u'n'),
                                                       "Cannot create file \"%1\". File name too long."},
                                           SaveFailure{"NoSuchFolder", "absent/pic",
                                                       "Cannot create file \"%1\". No such file or directory."}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DialogTest, EachDialogIsOneObjectThatStartsInTheFolderLastUsed) {
  ASSERT_TRUE(QDir(folder.path()).mkpath("saved"));
  ASSERT_TRUE(QDir(folder.path()).mkpath("opened"));
  QFileDialog* first = nullptr;
  WithDialog(form->MSave, [&](QFileDialog* dialog) {
    first = dialog;
    TypeAndEnter(dialog, Path("saved/one"));
  });
  ASSERT_TRUE(QFile::exists(Path("saved/one.bmp")));
  WithDialog(form->MOpen, [&](QFileDialog* dialog) {
    EXPECT_NE(dialog, first);  // the open dialog is a component of its own
    TypeAndEnter(dialog, Path("saved/one.bmp"));
  });
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  QString startedIn;
  WithDialog(form->MSave, [&](QFileDialog* dialog) {
    EXPECT_EQ(dialog, first);
    startedIn = dialog->directory().absolutePath();
  });
  EXPECT_EQ(startedIn, Path("saved"));
}

TEST_F(DialogTest, AFolderPathAndEnterShowsThatFolderAndClearsTheName) {
  ASSERT_TRUE(QDir(folder.path()).mkpath("inner"));
  QString shown, nameAfterFolder;
  WithDialog(form->MSave, [&](QFileDialog* dialog) {
    TypeAndEnter(dialog, Path("inner"));
    EXPECT_TRUE(dialog->isVisible());
    shown = dialog->directory().absolutePath();
    nameAfterFolder = NameField(dialog)->text();
    TypeAndEnter(dialog, "named");
  });
  EXPECT_EQ(shown, Path("inner"));
  EXPECT_EQ(nameAfterFolder, QString());
  EXPECT_TRUE(QFile::exists(Path("inner/named.bmp")));
}

TEST_F(DialogTest, NoColumnOfTheFileListIsCutOffAtTheFirstSize) {
  QFile file(Path("a picture with a name.bmp"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(24 * 1024 + 17, 'x'));  // shown as "24.0 KiB"
  file.close();
  std::vector<std::pair<int, int>> widths;  // shown, needed, per column after the name
  WithDialog(form->MOpen, [&](QFileDialog* dialog) {
    dialog->setDirectory(folder.path());
    auto* details = dialog->findChild<QTreeView*>("treeView");
    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_TRUE(details && model && details->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(details->rootIndex()) == 1; }, 3000));
    QCoreApplication::processEvents();
    for (int column = 1; column < model->columnCount(); ++column) {
      if (details->isColumnHidden(column)) continue;
      const QModelIndex cell = model->index(0, column, details->rootIndex());
      widths.emplace_back(details->header()->sectionSize(column), details->sizeHintForIndex(cell).width());
    }
  });
  ASSERT_FALSE(widths.empty());
  for (std::size_t i = 0; i < widths.size(); ++i) {
    EXPECT_GE(widths[i].first, widths[i].second) << "column " << i + 1;
  }
}

// Ends the program with a message unless it is destroyed within the limit: a
// window thread that is stuck runs no timer, so no check of the test could
// say so itself.
class Watchdog {
 public:
  Watchdog(const char* what, std::chrono::seconds limit)
      : thread_([this, what, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!ended_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "%s after %lld s\n", what, static_cast<long long>(limit.count()));
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    ended_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;
};

// Nothing a folder holds stops the window: the file list judges each file by
// its name, and the preview reads only regular files. /proc holds files whose
// read waits for ever (kmsg, for the system's administrator); a failed Save
// there makes the next Open start in it.
TEST_F(DialogTest, DialogsOnProcAndOnAFolderWithPipesComeBackAndClose) {
  if (!QFileInfo(QStringLiteral("/proc/self")).isDir()) GTEST_SKIP() << "no /proc";
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe")).constData(), 0600), 0);
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.bmp")).constData(), 0600), 0);
  QImage small(3, 2, QImage::Format_RGB32);
  small.fill(Qt::red);
  ASSERT_TRUE(small.save(Path("picture.bmp"), "BMP"));
  const Watchdog watchdog("a file dialog on /proc or on a folder with named pipes did not come back",
                          std::chrono::seconds(60));

  // Shows `shown` in the dialog and waits until its list has read it all.
  auto showAndRead = [](QFileDialog* dialog, const QString& shown) {
    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    QSignalSpy read(model, &QFileSystemModel::directoryLoaded);
    if (dialog->directory().absolutePath() != shown) dialog->setDirectory(shown);
    ASSERT_TRUE(
        WaitedFor([&] { return model->rowCount(model->index(shown)) > 0; }, "the file list to read the folder", 30000))
        << " " << shown.toStdString();
    Settle();
    EXPECT_TRUE(dialog->isVisible());
  };
  ChooseFileInNextDialog(QStringLiteral("/proc/picture.bmp"));
  form->MSave->trigger();
  Settle();
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors.first().startsWith("Cannot create file \"/proc/picture.bmp\"")) << errors.first().toStdString();
  errors.clear();
  for (QAction* command : {form->MOpen, form->MSave}) {
    WithDialog(command, [&](QFileDialog* dialog) {
      EXPECT_EQ(dialog->directory().absolutePath(), "/proc");
      showAndRead(dialog, "/proc");
      dialog->reject();
    });
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the dialog is still open";
  }

  WithDialog(form->MOpen, [&](QFileDialog* dialog) {
    showAndRead(dialog, folder.path());
    // Typed as a user does: the list selects the pipe, and the preview
    // looks at it; Open then refuses it.
    QTest::keyClicks(NameField(dialog), "pipe.bmp");
    Settle();
    TypeAndEnter(dialog, QString());
  });
  EXPECT_EQ(errors,
            QStringList{QStringLiteral("Cannot open file \"%1\". Is a named pipe, not a file.").arg(Path("pipe.bmp"))});
  errors.clear();
  WithDialog(form->MOpen, [&](QFileDialog* dialog) {
    EXPECT_EQ(dialog->directory().absolutePath(), folder.path());
    showAndRead(dialog, folder.path());
    TypeAndEnter(dialog, "picture.bmp");
  });
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_EQ(Picture().Width(), 3);
  EXPECT_EQ(Pixel(0, 0), RGB(255, 0, 0));
}

// The edit fields take texts beyond Qt's default limit of 32767.
class EditLengthTest : public WindowTest, public ::testing::WithParamInterface<TEdit * TForm1::*> {};

TEST_P(EditLengthTest, TakesTextOfAnyLength) {
  TEdit* edit = form.get()->*GetParam();
  edit->setFocus();
  edit->setText(QString(40000, u'7'));
  edit->end(false);
  QTest::keyClick(edit, Qt::Key_8);
  EXPECT_EQ(edit->Text().size(), 40001);
  EXPECT_EQ(edit->Text().back(), u'8');
}

INSTANTIATE_TEST_SUITE_P(Fields, EditLengthTest,
                         ::testing::Values(&TForm1::Edit1, &TForm1::Edit2, &TForm1::Edit3, &TForm1::Edit4));

// Enter and keypad Enter press the focused push button, once.
struct EnterKey {
  const char* name;
  TButton* TForm1::*button;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};

class EnterKeyTest : public WindowTest, public ::testing::WithParamInterface<EnterKey> {};

TEST_P(EnterKeyTest, PressesTheFocusedButtonOnce) {
  const EnterKey& k = GetParam();
  TButton* button = form.get()->*k.button;
  button->setFocus();
  QTest::keyClick(button, k.key, k.modifiers);
  Settle();
  // Each of the two buttons reads its empty number field and says so.
  EXPECT_EQ(errors, QStringList{"'' is not a valid integer value."});
  form->Edit3->setFocus();  // in an edit field, Enter presses nothing
  QTest::keyClick(form->Edit3, k.key, k.modifiers);
  Settle();
  EXPECT_EQ(errors.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EnterKeyTest,
    ::testing::Values(EnterKey{"povorot_Return", &TForm1::Button1, Qt::Key_Return, Qt::NoModifier},
                      EnterKey{"povorot_KeypadEnter", &TForm1::Button1, Qt::Key_Enter, Qt::KeypadModifier},
                      EnterKey{"mas_Return", &TForm1::Button2, Qt::Key_Return, Qt::NoModifier},
                      EnterKey{"mas_KeypadEnter", &TForm1::Button2, Qt::Key_Enter, Qt::KeypadModifier}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
