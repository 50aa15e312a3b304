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

#ifdef GRAFEDIT_EDITOR
namespace {

// Whether the X server has a window of this caption: the error box's shows
// that the editor has read the file and failed.
bool ServerHasWindowNamed(const QString& caption) {
  QProcess tree;
  tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
  if (!tree.waitForFinished(30000)) return false;
  return QString::fromLocal8Bit(tree.readAllStandardOutput()).contains(QLatin1Char('"') + caption + QLatin1Char('"'));
}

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
