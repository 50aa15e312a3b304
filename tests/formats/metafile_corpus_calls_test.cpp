// The calls the player makes for every public metafile, at the image area's
// start size and at a small preview's, kept as one digest per file and size
// in metafile_corpus_calls.txt beside this file. A change to the player that
// should draw every public file as before must leave every digest as it is.
//
// To take the digests anew after a change that is meant to draw differently:
//   GRAFEDIT_WRITE_CALL_DIGESTS=1 build/bin/test-formats --gtest_filter='MetafileCorpusCalls.*'
// and look at which files changed in the diff.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGradient>
#include <QTextStream>
#include <cmath>
#include <map>

#include "formats/metafile/reader.h"
#include "raster/exceptions.h"
#include "tests/formats/metafile_recording.h"

namespace {

QString CorpusDir() { return QStringLiteral(GRAFEDIT_CORPUS_DIR); }
QString DigestFile() { return QStringLiteral(GRAFEDIT_SOURCE_DIR "/tests/formats/metafile_corpus_calls.txt"); }

// The sizes played: the image area at its start, and the dialogs' preview.
constexpr int kSizes[][2] = {{722, 527}, {156, 114}};

// Feeds a call's contents into a digest: coordinates to 1/256 of a pixel,
// colours, styles, pictures' pixels.
class Digest {
 public:
  void Int(std::int64_t v) { hash_.addData(QByteArrayView(reinterpret_cast<const char*>(&v), sizeof v)); }
  void Real(double v) { Int(std::isfinite(v) ? std::llround(std::clamp(v, -1e15, 1e15) * 256) : 0x7FF0000000000001); }
  void Point(QPointF p) {
    Real(p.x());
    Real(p.y());
  }
  void Rect(const QRectF& r) {
    Point(r.topLeft());
    Point(r.bottomRight());
  }
  void Text(const QString& s) {
    Int(s.size());
    hash_.addData(QByteArrayView(reinterpret_cast<const char*>(s.utf16()), s.size() * 2));
  }
  void Colour(const QColor& c) { Int(c.isValid() ? c.rgba() : -1); }
  void Polygon(const QPolygonF& polygon) {
    Int(polygon.size());
    for (const QPointF& p : polygon) Point(p);
  }
  void Transform(const QTransform& t) {
    for (const double v : {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()}) Real(v);
  }
  void Image(const QImage& image) {
    Int(image.width());
    Int(image.height());
    Int(image.format());
    const auto rowBytes = static_cast<qsizetype>(image.width()) * image.depth() / 8;
    for (int y = 0; y < image.height(); ++y)
      hash_.addData(QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes));
  }
  void Path(const QPainterPath& path) {
    Int(path.fillRule());
    Int(path.elementCount());
    for (int i = 0; i < path.elementCount(); ++i) {
      const QPainterPath::Element e = path.elementAt(i);
      Int(e.type);
      Point(e);
    }
  }
  void Brush(const QBrush& b) {
    Int(b.style());
    Colour(b.color());
    Transform(b.transform());
    if (b.style() == Qt::TexturePattern) Image(b.textureImage());
    if (const QGradient* g = b.gradient()) {
      Int(g->type());
      Int(g->spread());
      Int(g->coordinateMode());
      for (const auto& [at, colour] : g->stops()) {
        Real(at);
        Colour(colour);
      }
      if (g->type() == QGradient::LinearGradient) {
        const auto* linear = static_cast<const QLinearGradient*>(g);
        Point(linear->start());
        Point(linear->finalStop());
      }
    }
  }
  void Pen(const QPen& p) {
    Int(p.style());
    Real(p.widthF());
    Int(p.isCosmetic());
    Int(p.capStyle());
    Int(p.joinStyle());
    Real(p.miterLimit());
    Real(p.dashOffset());
    for (const double d : p.dashPattern()) Real(d);
    Brush(p.brush());
  }
  template <typename T>
  void Optional(const std::optional<T>& value, void (Digest::*feed)(const T&)) {
    Int(value.has_value());
    if (value) (this->*feed)(*value);
  }
  void Call(const RecordedCall& call) {
    hash_.addData(call.What);
    if (call.What == "Clip") {
      Int(call.Clip.has_value());
      if (call.Clip) {
        for (const QRect& r : *call.Clip) Rect(r);
      }
    } else if (call.What == "Text") {
      const metafile::TextRun& run = call.Run;
      Text(run.Text);
      Point(run.Origin);
      Int(static_cast<std::int64_t>(run.Positions.size()));
      for (const QPointF& p : run.Positions) Point(p);
      Int(run.GlyphIndices);
      for (const std::uint32_t g : run.Glyphs) Int(g);
      Text(run.Font.toString());
      Real(run.Angle);
      Colour(run.Colour);
      Optional(run.Background, &Digest::Colour);
      Polygon(run.BackgroundBox);
    } else if (call.What == "Image") {
      const metafile::ImageDraw& draw = call.Draw;
      Int(draw.Image != nullptr);
      if (draw.Image) Image(*draw.Image);
      Rect(draw.Source);
      Transform(draw.Transform);
      Polygon(draw.Dest);
      Int(draw.RasterOp);
      Optional(draw.Brush, &Digest::Brush);
      Real(draw.Opacity);
    } else if (call.What == "FloodFill") {
      Point(call.Fill.At);
      Colour(call.Fill.Colour);
      Int(call.Fill.Border);
      Brush(call.Fill.Brush);
    } else {
      Path(call.Path);
      Optional(call.Style.Pen, &Digest::Pen);
      Optional(call.Style.Brush, &Digest::Brush);
      Int(call.Style.Fill);
      Int(call.Style.Rop2);
      Optional(call.Style.Background, &Digest::Colour);
    }
  }
  QString Result() const { return QString::fromLatin1(hash_.result().toHex().left(16)); }

 private:
  QCryptographicHash hash_{QCryptographicHash::Sha1};
};

// "<calls> <digest>" of one play, or "unreadable" for a file the reader refuses.
QString PlayDigest(const metafile::Document& document, int width, int height) {
  RecordingOutput output;
  const metafile::PlayCost cost = metafile::Play(document, output, width, height);
  Digest digest;
  digest.Int(cost.Cut);
  for (const RecordedCall& call : output.Calls) digest.Call(call);
  return QStringLiteral("%1:%2").arg(output.Calls.size()).arg(digest.Result());
}

// A line for each file: its path in the corpus, then a digest for each size.
std::map<QString, QString> CorpusDigests() {
  std::map<QString, QString> digests;
  const QDir corpus(CorpusDir());
  for (const QString& folder : {QStringLiteral("emf"), QStringLiteral("wmf")}) {
    QDirIterator it(corpus.filePath(folder), {QStringLiteral("*.emf"), QStringLiteral("*.wmf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QByteArray bytes = file.readAll();
      QStringList line;
      try {
        const metafile::Document document = metafile::ReadMetafile(std::span(
            reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
        for (const auto& [width, height] : kSizes) line << PlayDigest(document, width, height);
      } catch (const Exception&) {
        line << QStringLiteral("unreadable");
      }
      digests[corpus.relativeFilePath(path)] = line.join(u' ');
    }
  }
  return digests;
}

std::map<QString, QString> KeptDigests() {
  std::map<QString, QString> kept;
  QFile file(DigestFile());
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return kept;
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    const qsizetype space = line.indexOf(u' ');
    kept[line.left(space)] = line.mid(space + 1);
  }
  return kept;
}

TEST(MetafileCorpusCalls, EveryPublicFileMakesTheCallsItMadeBefore) {
  if (!QDir(CorpusDir() + QStringLiteral("/emf")).exists()) GTEST_SKIP() << "no corpus at " GRAFEDIT_CORPUS_DIR;
#if !defined(__x86_64__)
  // The digests hold coordinates to a 256th of a pixel as x86-64 computes
  // them; another machine's rounding may differ in the last place.
  GTEST_SKIP() << "the digests were taken on x86-64";
#endif
  const std::map<QString, QString> digests = CorpusDigests();
  if (qEnvironmentVariableIsSet("GRAFEDIT_WRITE_CALL_DIGESTS")) {
    QFile file(DigestFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
    QTextStream out(&file);
    out << "# file, then <calls>:<digest> at 722 x 527 and at 156 x 114 (metafile_corpus_calls_test.cpp)\n";
    for (const auto& [path, line] : digests) out << path << ' ' << line << '\n';
    GTEST_SKIP() << "wrote " << digests.size() << " digests";
  }
  const std::map<QString, QString> kept = KeptDigests();
  ASSERT_GT(kept.size(), 150u) << "no digests in " << DigestFile().toStdString();
  for (const auto& [path, line] : kept) {
    const auto found = digests.find(path);
    if (found == digests.end()) {
      ADD_FAILURE() << path.toStdString() << ": no longer in the corpus";
      continue;
    }
    EXPECT_EQ(found->second.toStdString(), line.toStdString()) << path.toStdString();
  }
  for (const auto& [path, line] : digests) EXPECT_TRUE(kept.count(path)) << path.toStdString() << ": no digest kept";
}

}  // namespace
