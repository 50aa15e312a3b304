// The editor prints nothing of what Qt or a decoder beneath it complains of:
// run as a user runs it, with a picture whose PNG is spoilt named on its
// command line and no runtime folder set.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/spoilt_png.h"
#include "tests/xcb/server_windows.h"

#ifdef GRAFEDIT_EDITOR
namespace {

TEST(QuietEditor, PrintsNothingForASpoiltPngWithoutARuntimeFolder) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QFile file(folder.filePath(QStringLiteral("spoilt.ico")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(SpoiltPngIcon());
  file.close();

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  QProcess editor;
  editor.setProcessEnvironment(environment);
  editor.start(QStringLiteral(GRAFEDIT_EDITOR), {file.fileName()});
  ASSERT_TRUE(editor.waitForStarted());
  QDeadlineTimer deadline(60000);
  bool shown = false;
  // The error box's window shows that the editor has read the file and failed.
  while (!(shown = ServerHasWindowNamed(QStringLiteral("Project1"))) && !deadline.hasExpired() &&
         editor.state() == QProcess::Running) {
    QTest::qWait(20);
  }
  editor.kill();
  editor.waitForFinished();
  EXPECT_TRUE(shown) << "the editor showed no error box";
  EXPECT_EQ(editor.readAllStandardError().toStdString(), "");
  EXPECT_EQ(editor.readAllStandardOutput().toStdString(), "");
}

}  // namespace
#endif
