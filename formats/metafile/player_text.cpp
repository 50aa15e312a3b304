// Text: the selected font made for the target, each character placed by
// the spacing the record gives or the font's own, aligned to the origin.
#include "formats/metafile/player_context.h"

#include <QFontMetricsF>
#include <QRawFont>
#include <QtEndian>
#include <QtMath>
#include <algorithm>

namespace metafile::playing {
namespace {

// The characters of the Symbol typeface as the codes that stand for them
// in its 8-bit encoding: the Greek letters and the common signs of
// formulas. Other codes show as themselves.
QChar SymbolCharacter(QChar code) {
  static constexpr char16_t kUpper[] = u"\u0391\u0392\u03A7\u0394\u0395\u03A6\u0393\u0397\u0399\u03D1\u039A\u039B\u039C"
                                       u"\u039D\u039F\u03A0\u0398\u03A1\u03A3\u03A4\u03A5\u03C2\u03A9\u039E\u03A8\u0396";
  static constexpr char16_t kLower[] = u"\u03B1\u03B2\u03C7\u03B4\u03B5\u03C6\u03B3\u03B7\u03B9\u03D5\u03BA\u03BB\u03BC"
                                       u"\u03BD\u03BF\u03C0\u03B8\u03C1\u03C3\u03C4\u03C5\u03D6\u03C9\u03BE\u03C8\u03B6";
  static constexpr std::pair<char16_t, char16_t> kSigns[] = {
      {0x22, 0x2200}, {0x24, 0x2203}, {0x27, 0x220B}, {0x2A, 0x2217}, {0x2D, 0x2212}, {0x40, 0x2245},
      {0x5C, 0x2234}, {0x5E, 0x22A5}, {0xA2, 0x2032}, {0xA3, 0x2264}, {0xA5, 0x221E}, {0xAB, 0x2194},
      {0xAC, 0x2190}, {0xAD, 0x2191}, {0xAE, 0x2192}, {0xAF, 0x2193}, {0xB0, 0x00B0}, {0xB1, 0x00B1},
      {0xB2, 0x2033}, {0xB3, 0x2265}, {0xB4, 0x00D7}, {0xB6, 0x2202}, {0xB7, 0x2022}, {0xB8, 0x00F7},
      {0xB9, 0x2260}, {0xBA, 0x2261}, {0xBB, 0x2248}, {0xC4, 0x2297}, {0xC5, 0x2295}, {0xC6, 0x2205},
      {0xC7, 0x2229}, {0xC8, 0x222A}, {0xCE, 0x2208}, {0xCF, 0x2209}, {0xD0, 0x2220}, {0xD1, 0x2207},
      {0xD6, 0x221A}, {0xD7, 0x22C5}, {0xD9, 0x2227}, {0xDA, 0x2228}, {0xDB, 0x21D4}, {0xDC, 0x21D0},
      {0xDE, 0x21D2}, {0xE1, 0x2329}, {0xE5, 0x2211}, {0xF1, 0x232A}, {0xF2, 0x222B},
  };
  char16_t c = code.unicode();
  // Unicode text of a symbol typeface carries its codes in a private block.
  if (c >= 0xF020 && c <= 0xF0FF) c = static_cast<char16_t>(c - 0xF000);
  if (c >= u'A' && c <= u'Z') return QChar(kUpper[c - u'A']);
  if (c >= u'a' && c <= u'z') return QChar(kLower[c - u'a']);
  for (const auto& [from, to] : kSigns) {
    if (c == from) return QChar(to);
  }
  return QChar(c);
}

bool IsSymbolFont(const Font& font) {
  return font.CharSet == SYMBOL_CHARSET || font.Face.compare(QStringLiteral("Symbol"), Qt::CaseInsensitive) == 0;
}

}  // namespace

QFont Player::MakeFont(double& ascent, double& descent, bool namedFace) const {
  QFont font;
  const std::optional<Font>& f = context_.SelectedFont;
  const double yScale = std::hypot(toTarget_.m21(), toTarget_.m22());
  double pixels = 16 * devicePixel_;  // the system font: 16 pixels of the reference device
  bool cellHeight = true;
  if (f) {
    // A symbol typeface's letters are shown as the characters they stand
    // for, in an ordinary typeface; glyph indices only mean something in
    // the typeface named.
    if (!f->Face.isEmpty() && (namedFace || !IsSymbolFont(*f))) font.setFamily(f->Face);
    if (f->Height != 0) {
      pixels = std::abs(f->Height) * yScale;
      cellHeight = f->Height > 0;
    }
    if (f->Weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(f->Weight, 1, 1000)));
    font.setItalic(f->Italic);
    font.setUnderline(f->Underline);
    font.setStrikeOut(f->StrikeOut);
  }
  auto capped = [](double v) {
    return std::isfinite(v) ? static_cast<int>(std::lround(std::clamp(v, 1.0, double{kMaxFontPixels}))) : 1;
  };
  font.setPixelSize(capped(pixels));
  // A cell height counts the leading above the letters too.
  if (cellHeight) {
    const double cell = QFontMetricsF(font).height();
    if (cell > 0) font.setPixelSize(capped(pixels * font.pixelSize() / cell));
  }
  const QFontMetricsF metrics(font);
  ascent = metrics.ascent();
  descent = metrics.descent();
  return font;
}

void Player::Play(const TextRecord& r) {
  if (!valid_) return;
  Context& c = context_;
  const bool update = (c.TextAlign & TA_UPDATECP) != 0;
  const QPointF logicalOrigin = update ? c.Position : r.Origin;
  const QPointF origin = toTarget_.map(logicalOrigin);
  if (!Drawable(QRectF(origin, origin))) return;

  std::optional<QRegion> savedClip;
  if (r.Box) {
    const QRegion box = TargetRect(*r.Box, true);
    if (r.Options & ETO_OPAQUE) {
      ShapeStyle style;
      style.Brush = QBrush(Colour(c.BackgroundColour));
      QPainterPath path;
      path.addRegion(box);
      output_.Shape("TextBox", path, style);
    }
    if (r.Options & ETO_CLIPPED) {
      savedClip = c.Clip ? *c.Clip : Whole();
      output_.SetClip(savedClip->intersected(box));
    }
  }
  if (!r.Text.isEmpty()) PlayRun(r, logicalOrigin, origin, update);
  if (savedClip) output_.SetClip(c.Clip);
}

// The run of a text record: its font, characters or glyphs, their places
// along the baseline, the alignment to the origin and the opaque box.
void Player::PlayRun(const TextRecord& r, QPointF logicalOrigin, QPointF origin, bool update) {
  Context& c = context_;
  const bool glyphs = (r.Options & ETO_GLYPH_INDEX) != 0;
  TextRun run;
  double ascent = 0, descent = 0;
  run.Font = MakeFont(ascent, descent, glyphs);
  run.Text = r.Text;
  std::vector<double> natural;  // the glyphs' own advances
  std::vector<bool> drawn;      // the glyphs the typeface has
  if (glyphs) {
    run.GlyphIndices = true;
    GlyphRun(r.Text, run, natural, drawn);
  } else if (c.SelectedFont && IsSymbolFont(*c.SelectedFont)) {
    for (QChar& ch : run.Text) ch = SymbolCharacter(ch);
  }
  run.Colour = Colour(c.TextColour);
  double angle = c.SelectedFont ? c.SelectedFont->Escapement / 10 : 0;
  if (!AxisAligned(toTarget_)) angle += qRadiansToDegrees(std::atan2(-toTarget_.m12(), toTarget_.m11()));
  if (!std::isfinite(angle)) angle = 0;
  run.Angle = std::fmod(angle, 360);
  const double a = qDegreesToRadians(run.Angle);
  const QPointF along(std::cos(a), -std::sin(a)), down(std::sin(a), std::cos(a));
  const double xScale = std::hypot(toTarget_.m11(), toTarget_.m12());
  std::vector<double> offsets;  // each character's distance from the start, in target pixels
  const double width = Spacing(r, run, natural, xScale, offsets);
  double shift = 0, lift = 0;
  if ((c.TextAlign & TA_CENTER) == TA_CENTER) shift = -width / 2;
  else if (c.TextAlign & TA_RIGHT) shift = -width;
  if ((c.TextAlign & TA_BASELINE) == TA_BASELINE) lift = 0;
  else if (c.TextAlign & TA_BOTTOM) lift = -descent;
  else lift = ascent;
  const QPointF baseline = origin + along * shift + down * lift;
  run.Origin = baseline;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    if (glyphs && !drawn[i]) continue;
    run.Positions.push_back(baseline + along * offsets[i]);
  }
  if (c.BackgroundMode == OPAQUE) {
    run.Background = Colour(c.BackgroundColour);
    const QPointF top = baseline - down * ascent, bottom = baseline + down * descent;
    run.BackgroundBox << top << top + along * width << bottom + along * width << bottom;
  }
  if (Drawable(QRectF(baseline, baseline + along * width))) output_.Text(run);
  if (update && xScale > 0 && (c.TextAlign & TA_CENTER) == TA_LEFT) c.Position = logicalOrigin + QPointF(width / xScale, 0);
}

// Glyph indices of the typeface the font names, or of the one that stands
// in for it: those it has are drawn, each with its own advance; the others
// keep their place and draw nothing.
void Player::GlyphRun(const QString& codes, TextRun& run, std::vector<double>& natural, std::vector<bool>& drawn) const {
  const QRawFont raw = QRawFont::fromFont(run.Font);
  // The font's glyph count is in its maximum profile table; a font without
  // one is taken at its word.
  const QByteArray maxp = raw.isValid() ? raw.fontTable("maxp") : QByteArray();
  const std::uint32_t count =
      maxp.size() >= 6 ? qFromBigEndian<quint16>(maxp.constData() + 4) : (raw.isValid() ? 0x10000u : 0u);
  QList<quint32> indexes;
  for (const QChar code : codes) indexes << code.unicode();
  const QList<QPointF> advances = raw.isValid() ? raw.advancesForGlyphIndexes(indexes) : QList<QPointF>();
  for (qsizetype i = 0; i < indexes.size(); ++i) {
    const bool has = indexes[i] < count && i < advances.size();
    drawn.push_back(has);
    natural.push_back(has ? advances[i].x() : 0);
    if (has) run.Glyphs.push_back(indexes[i]);
  }
}

// Each character's distance from the start and the run's width, in target
// pixels: the record's spacing array, else the characters' own advances
// with the extra space between characters and the justification's share
// for each space. Without any of these (and without glyphs) the offsets
// stay empty and the font spaces the text itself.
double Player::Spacing(const TextRecord& r, const TextRun& run, const std::vector<double>& natural, double xScale,
                       std::vector<double>& offsets) const {
  const Context& c = context_;
  const bool glyphs = (r.Options & ETO_GLYPH_INDEX) != 0;
  const double perBreak = c.BreakExtra != 0 ? c.BreakExtra / c.BreakCount : 0;
  if (!glyphs && r.Advances.empty() && c.CharExtra == 0 && perBreak == 0) {
    return QFontMetricsF(run.Font).horizontalAdvance(run.Text);
  }
  const QFontMetricsF metrics(run.Font);
  double width = 0;
  for (qsizetype i = 0; i < run.Text.size(); ++i) {
    offsets.push_back(width);
    const auto index = static_cast<std::size_t>(i);
    const bool space = !glyphs && run.Text[i] == u' ';
    const double own = glyphs ? natural[index] : metrics.horizontalAdvance(run.Text[i]);
    const double advance = index < r.Advances.size() ? r.Advances[index] * xScale
                                                     : own + (c.CharExtra + (space ? perBreak : 0)) * xScale;
    width += std::isfinite(advance) ? std::clamp(advance, -kMaxCoordinate, kMaxCoordinate) : 0;
  }
  return width;
}

}  // namespace metafile::playing
