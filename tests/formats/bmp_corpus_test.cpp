// The bitmap reader on the public test files: the good ones open with their
// reference pixels, the bad ones fail with the editor's messages, and
// nothing crashes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <map>
#include <set>

#include "raster/bitmap.h"
#include "formats/bmp_codec.h"
#include "raster/exceptions.h"
#include "tests/formats/reference_picture.h"

namespace {

// The macro is joined to the text by literal concatenation, so the build has to define it as a
// quoted string.
QString CorpusDir() { return QStringLiteral(GRAFEDIT_CORPUS_DIR "/bmp"); }

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: it must
// be used directly in the test's body.
#define SKIP_WITHOUT_CORPUS() \
  if (!QDir(CorpusDir()).exists()) GTEST_SKIP() << "no corpus at " GRAFEDIT_CORPUS_DIR

// Failed covers both a file that could not be read from disk and one the reader refused; the
// message tells them apart.
enum class Outcome { Opened, Failed };

// Reads a file as Open does; any failure other than the editor's own
// exceptions escapes and fails the test.
Outcome ReadFile(const QString& path, TBitmap& bitmap, QString& message) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    // None of the messages accepted for the suite's bad files, so a file that cannot be read does
    // not pass there as one properly refused.
    message = QStringLiteral("cannot read the test file");
    return Outcome::Failed;
  }
  try {
    ReadBmp(file.readAll(), bitmap);
    return Outcome::Opened;
  } catch (const EInvalidGraphic& e) {
    message = e.Message();
  } catch (const EReadError& e) {
    message = e.Message();
  } catch (const EOutOfMemory& e) {
    message = e.Message();
  }
  return Outcome::Failed;
}

// Gives bare names in name order. A folder that does not exist gives an empty list, and a loop
// over that checks nothing, which is why the tests of the suite's good and bad files first assert
// that the list is not empty.
QStringList Files(const QString& folder) {
  return QDir(CorpusDir() + u'/' + folder).entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name);
}

// The suite's description names, per file, the reference picture or its
// alternatives ("reference-png/a.png or reference-png/b.png").
std::map<QString, QStringList> SuiteReferences() {
  std::map<QString, QStringList> references;
  QFile file(CorpusDir() + QStringLiteral("/bmpsuite/bmpsuite-description.txt"));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return references;
  QString current;
  static const QRegularExpression fileLine(QStringLiteral("^([gqbx]/[^ ]+\\.bmp)$"));
  static const QRegularExpression reference(QStringLiteral("reference-png/[^ ]+\\.png"));
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    // A line that is not a file name leaves the current file in place, so text may stand between
    // the name and its pictures.
    if (const auto m = fileLine.match(line); m.hasMatch()) current = m.captured(1);
    if (line.startsWith(QStringLiteral("correct display:")) && !current.isEmpty()) {
      // Collects each picture on the line, so "a.png or b.png" becomes two alternatives.
      for (auto it = reference.globalMatch(line); it.hasNext();) references[current] << it.next().captured(0);
    }
  }
  return references;
}

// Matches one of the alternatives; the reasons of all when none matches.
QString DifferenceFromAny(const TBitmap& bitmap, const QStringList& references) {
  QStringList reasons;
  for (const QString& r : references) {
    const QString difference = Difference(bitmap, CorpusDir() + QStringLiteral("/bmpsuite/") + r);
    if (difference.isEmpty()) return {};
    reasons << r + QStringLiteral(": ") + difference;
  }
  return references.isEmpty() ? QStringLiteral("no reference named") : reasons.join(QStringLiteral("; "));
}

TEST(BmpCorpus, SuiteGoodFilesOpenWithTheReferencePixels) {
  SKIP_WITHOUT_CORPUS();
  const auto references = SuiteReferences();
  const QStringList files = Files(QStringLiteral("bmpsuite/g"));
  ASSERT_FALSE(files.isEmpty());
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    TBitmap bitmap;
    QString message;
    // Asserted, because without an opened picture the comparison below would have nothing to
    // compare.
    ASSERT_EQ(ReadFile(CorpusDir() + QStringLiteral("/bmpsuite/g/") + name, bitmap, message), Outcome::Opened)
        << message.toStdString();
    const auto it = references.find(QStringLiteral("g/") + name);
    // Compared as text with "", so a mismatch prints the reason for each alternative.
    EXPECT_EQ(DifferenceFromAny(bitmap, it == references.end() ? QStringList{} : it->second).toStdString(), "");
  }
  // The comparison tells two pictures of one size apart.
  TBitmap pal1;
  QString message;
  ASSERT_EQ(ReadFile(CorpusDir() + QStringLiteral("/bmpsuite/g/pal1.bmp"), pal1, message), Outcome::Opened);
  // Guards the loop above: if Difference returned an empty string for any pair, every good file
  // would pass. A null QString equals an empty one, so this demands a stated difference.
  EXPECT_NE(Difference(pal1, CorpusDir() + QStringLiteral("/bmpsuite/reference-png/pal1bg.png")), QString());
}

TEST(BmpCorpus, SuiteBadFilesFailWithAnEditorsMessage) {
  SKIP_WITHOUT_CORPUS();
  const QStringList files = Files(QStringLiteral("bmpsuite/b"));
  ASSERT_FALSE(files.isEmpty());
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    TBitmap bitmap;
    QString message;
    const Outcome outcome = ReadFile(CorpusDir() + QStringLiteral("/bmpsuite/b/") + name, bitmap, message);
    EXPECT_EQ(outcome, Outcome::Failed);
    // The memory message goes on with the size of the picture and the limit message begins with
    // varying text, so those two are matched by their start or end.
    EXPECT_TRUE(message == QStringLiteral("Bitmap image is not valid") ||
                message == QStringLiteral("Stream read error") ||
                message.startsWith(QStringLiteral("Not enough memory")) ||
                message.endsWith(QStringLiteral("larger than the editor's limit of 1 GiB")))
        << message.toStdString();
  }
}

// Questionable files the reader opens with one of the suite's pictures.
const std::set<QString>& QuestionableFilesThatMatch() {
  static const std::set<QString> files = {
      "pal1p1.bmp",       "pal2.bmp",           "pal2color.bmp",       "pal4rletrns.bmp",
      "pal8rletrns.bmp",  "pal8offs.bmp",       "pal8oversizepal.bmp", "pal8os2-sz.bmp",
      "pal8os2-hs.bmp",   "pal8os2sp.bmp",      "pal8os2v2.bmp",       "pal8os2v2-16.bmp",
      "pal8os2v2-sz.bmp", "pal8os2v2-40sz.bmp", "rgb16faketrns.bmp",   "rgb24largepal.bmp",
      "rgb24prof.bmp",    "rgb24lprof.bmp",     "rgb32-xbgr.bmp",      "rgb32fakealpha.bmp",
      "rgb32h52.bmp",     "rgba32-1.bmp",       "rgba32-2.bmp",        "rgba32abf.bmp",
      "rgba32h56.bmp",    "pal4rlecut.bmp",     "pal8rlecut.bmp",      "rgb16-231.bmp",
      "rgb16-3103.bmp",   "rgba16-4444.bmp",    "rgba16-5551.bmp",     "rgba16-1924.bmp",
      "rgb32-7187.bmp",   "rgba32-1010102.bmp", "rgba32-81284.bmp",    "rgba32-61754.bmp",
  };
  return files;
}

TEST(BmpCorpus, SuiteQuestionableFilesOpenOrFailWithAMessage) {
  SKIP_WITHOUT_CORPUS();
  const auto references = SuiteReferences();
  for (const QString& name : Files(QStringLiteral("bmpsuite/q"))) {
    SCOPED_TRACE(name.toStdString());
    TBitmap bitmap;
    QString message;
    const Outcome outcome = ReadFile(CorpusDir() + QStringLiteral("/bmpsuite/q/") + name, bitmap, message);
    if (outcome == Outcome::Failed) {
      // A refusal is allowed for an unlisted file, but it has to say something to the user.
      EXPECT_FALSE(message.isEmpty());
    }
    if (QuestionableFilesThatMatch().count(name)) {
      // For a listed file opening is required, whatever the check above allowed.
      ASSERT_EQ(outcome, Outcome::Opened) << message.toStdString();
      const auto it = references.find(QStringLiteral("q/") + name);
      EXPECT_EQ(DifferenceFromAny(bitmap, it == references.end() ? QStringList{} : it->second).toStdString(), "");
    }
  }
}

TEST(BmpCorpus, ImageLibraryFilesOpenAsTheirFoldersSay) {
  SKIP_WITHOUT_CORPUS();
  for (const QString& name : Files(QStringLiteral("image-rs/good"))) {
    SCOPED_TRACE(name.toStdString());
    TBitmap bitmap;
    QString message;
    ASSERT_EQ(ReadFile(CorpusDir() + QStringLiteral("/image-rs/good/") + name, bitmap, message), Outcome::Opened)
        << message.toStdString();
    // The reference keeps the full file name and adds to it, as in "x.bmp.png".
    const QString reference = CorpusDir() + QStringLiteral("/image-rs/reference/") + name + QStringLiteral(".png");
    // A good file without a reference still had to open; just the pixel comparison is left out.
    if (QFile::exists(reference)) {
      EXPECT_EQ(Difference(bitmap, reference).toStdString(), "");
    }
  }
  for (const QString& name : Files(QStringLiteral("image-rs/bad"))) {
    SCOPED_TRACE(name.toStdString());
    TBitmap bitmap;
    QString message;
    // Any of the editor's failures will do here, whatever its message.
    EXPECT_EQ(ReadFile(CorpusDir() + QStringLiteral("/image-rs/bad/") + name, bitmap, message), Outcome::Failed);
  }
}

// The loosest of these tests: either outcome passes and no pixels are compared. What it rules out
// is a crash, an exception of another type or a failure without a message.
TEST(BmpCorpus, OtherLibrariesFilesOpenOrFailCleanly) {
  SKIP_WITHOUT_CORPUS();
  for (const QString& folder :
       {QStringLiteral("image-rs/lenient"), QStringLiteral("pillow"), QStringLiteral("imagemagick"),
        QStringLiteral("bmplibtest"), QStringLiteral("bmpsuite/x")}) {
    const QDir dir(CorpusDir() + u'/' + folder);
    // Takes files of any extension, unlike Files, so names not ending in .bmp are tried too.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
      if (name.endsWith(QStringLiteral(".png"))) continue;
      SCOPED_TRACE((folder + u'/' + name).toStdString());
      TBitmap bitmap;
      QString message;
      if (ReadFile(dir.filePath(name), bitmap, message) == Outcome::Failed) {
        EXPECT_FALSE(message.isEmpty());
      }
    }
  }
}

}  // namespace
