// What the editor takes from the user's desktop and leaves in it: Qt's
// dialogs speak the desktop's language, and a session leaves nothing in the
// user's home. Each case runs this program again in a process of its own,
// under the environment the case sets, and reads what it reports.
#include <gtest/gtest.h>

#include <QAbstractFileIconProvider>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

#include "tests/support/own_process.h"
#include "tests/support/window_fixture.h"

namespace {

// Every file and folder under `root`, with its size and time of change, one
// a line.
std::string Contents(const QString& root) {
  const QDir base(root);
  QStringList contents;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    contents << QStringLiteral("%1 %2 %3")
                    .arg(base.relativeFilePath(info.filePath()))
                    .arg(info.size())
                    .arg(info.lastModified().toMSecsSinceEpoch());
  }
  contents.sort();
  return contents.join(u'\n').toStdString();
}

// A session with both file dialogs and the colour dialog, a custom colour
// defined and confirmed, in the folder GRAFEDIT_TEST_FOLDER names.
TEST_F(WindowTest, DISABLED_SessionWithEveryDialog) {
  const QString folder = qEnvironmentVariable("GRAFEDIT_TEST_FOLDER");
  ASSERT_FALSE(folder.isEmpty());
  ChooseFileInNextDialog(folder + "/saved.bmp");
  form->MSave->trigger();
  Settle();
  ChooseFileInNextDialog(folder + "/saved.bmp");
  form->MOpen->trigger();
  Settle();
  bool defined = false;
  AnswerNextDialog([&](QWidget* widget) {
    auto* dialog = qobject_cast<QColorDialog*>(widget);
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentColor(QColor(1, 2, 3));
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->text().contains(QLatin1String("Custom"))) {
        button->click();
        defined = true;
      }
    }
    dialog->accept();
  });
  Click(form->SBColor);
  EXPECT_TRUE(defined) << "no button adds a custom colour";
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_TRUE(QFileInfo::exists(folder + "/saved.bmp"));
}

TEST(Desktop, ASessionLeavesTheHomeAndSettingsFoldersAsTheyWere) {
  QTemporaryDir home, config, cache, files;
  ASSERT_TRUE(home.isValid() && config.isValid() && cache.isValid() && files.isValid());
  // Something of the user's own, which must stay as it is.
  ASSERT_TRUE(QDir(home.path()).mkpath(".config"));
  ASSERT_TRUE(QDir(config.path()).mkpath("other-program"));
  const std::string homeBefore = Contents(home.path()), configBefore = Contents(config.path());
  QProcessEnvironment environment;
  environment.insert("HOME", home.path());
  environment.insert("XDG_CONFIG_HOME", config.path());
  environment.insert("XDG_CACHE_HOME", cache.path());  // the font cache may be written there
  environment.insert("GRAFEDIT_TEST_FOLDER", files.path());
  const QString output = RunInOwnProcess("WindowTest.DISABLED_SessionWithEveryDialog", environment);
  ASSERT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
  EXPECT_EQ(Contents(home.path()), homeBefore);
  EXPECT_EQ(Contents(config.path()), configBefore);
}

// The texts of the Open dialog's buttons, and the type its list gives a
// folder, on lines of their own.
TEST_F(WindowTest, DISABLED_PrintFileDialogTexts) {
  QStringList texts;
  QString folderType;
  AnswerNextDialog([&](QWidget* widget) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    ASSERT_NE(dialog, nullptr);
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    for (QAbstractButton* button : buttons->buttons()) texts << button->text();
    folderType = dialog->iconProvider()->type(QFileInfo(QDir::tempPath()));
    dialog->reject();
  });
  form->MOpen->trigger();
  Settle();
  std::printf("buttons: %s\nfolder: %s\n", texts.join(u'|').toUtf8().constData(), folderType.toUtf8().constData());
}

struct Language {
  const char* label;
  const char* locale;
  const char* buttons;
  const char* folder;  // the type the file list shows for a folder
};

class LanguageTest : public ::testing::TestWithParam<Language> {};

TEST_P(LanguageTest, FileDialogSpeaksTheDesktopsLanguage) {
  if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm")) {
    GTEST_SKIP() << "Qt's translations are not installed";
  }
  QProcessEnvironment environment;
  environment.insert("LANG", GetParam().locale);
  environment.insert("GRAFEDIT_TEST_LOCALE", GetParam().locale);  // LC_ALL in the test program
  const QString output = RunInOwnProcess("WindowTest.DISABLED_PrintFileDialogTexts", environment);
  auto line = [&output](const char* name) {
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^%1: (.*)$").arg(name), QRegularExpression::MultilineOption).match(output);
    EXPECT_TRUE(match.hasMatch()) << output.toStdString();
    return match.captured(1).toStdString();
  };
  EXPECT_EQ(line("buttons"), GetParam().buttons);
  EXPECT_EQ(line("folder"), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(Table, LanguageTest,
                         ::testing::Values(Language{"Russian", "ru_RU.UTF-8", "&Открыть|Отмена", "Папка"},
                                           Language{"C", "C", "&Open|Cancel", "Folder"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
