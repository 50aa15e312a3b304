// Text: the selected font made for the target, each character placed by
// the spacing the record gives or the font's own, aligned to the origin.
#include "formats/metafile/player_context.h"

#include <QFontMetricsF>
#include <QRawFont>
#include <QtEndian>
#include <QtMath>
#include <algorithm>

#include "formats/metafile/symbol_fonts.h"

namespace metafile::playing {

namespace {

// The average character width as the writers' typefaces state it: the mean
// of the lowercase letters and the space, weighted by how often each comes
// in English text. A face's own stated average is taken over all of its
// glyphs in newer typefaces, and so differs between faces of the same
// letter widths.
double AverageWidth(const QFontMetricsF& metrics) {
  static constexpr int kWeights[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3,  6, 35, 20,
                                       56, 56, 17, 4,  49,  56, 71, 31, 10, 18, 3, 18, 2};
  double sum = metrics.horizontalAdvance(u' ') * 166;
  for (int i = 0; i < 26; ++i) sum += metrics.horizontalAdvance(QChar(u'a' + i)) * kWeights[i];
  return sum / 1000;
}

}  // namespace

// The selected font made for the target: its height by the mapping's scale
// of logical y, its width (the average character width) by widthScale,
// target pixels per logical unit along the baseline.
QFont Player::MakeFont(double& ascent, double& descent, bool namedFace, double widthScale) const {
  QFont font;
  const std::optional<Font>& f = context_.SelectedFont;
  const double yScale = std::hypot(toTarget_.m21(), toTarget_.m22());
  double pixels = 16 * devicePixel_;  // the system font: 16 pixels of the reference device
  bool cellHeight = true;
  if (f) {
    // A symbol typeface's letters are shown as the characters they stand
    // for, in an ordinary typeface: Symbol's in a serif face with Greek, as
    // Symbol is; glyph indices only mean something in the typeface named.
    const SymbolTypeface typeface = SymbolTypefaceOf(*f);
    if (!f->Face.isEmpty() && (namedFace || typeface == SymbolTypeface::None)) {
      font.setFamily(f->Face);
    } else if (typeface == SymbolTypeface::Symbol) {
      font.setFamily(QStringLiteral("DejaVu Serif"));
      font.setStyleHint(QFont::Serif);
    }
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
  // A width is the average character width the writer asked for: the face
  // is stretched to it. A stretched face may be matched to a narrower one
  // of its family, so the stretch is measured once more and mended.
  if (f && f->Width != 0) {
    const double wanted = std::abs(f->Width) * widthScale;
    for (int pass = 0; pass < 2 && std::isfinite(wanted) && wanted > 0; ++pass) {
      const double average = AverageWidth(QFontMetricsF(font));
      if (!(average > 0)) break;
      const int stretch = font.stretch() == QFont::AnyStretch ? 100 : font.stretch();
      const double wantedStretch = std::clamp(stretch * wanted / average, 1.0, 4000.0);
      font.setStretch(static_cast<int>(std::lround(wantedStretch)));
    }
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
  // The escapement is an angle in logical space, anticlockwise as if its y
  // ran downwards; its direction is mapped with everything else, so that
  // where the mapping flips y the text runs the other way on the target.
  // The letters stand upright on the baseline whichever way it runs.
  const double escapement = c.SelectedFont ? qDegreesToRadians(c.SelectedFont->Escapement / 10) : 0;
  const QPointF logicalAlong(std::cos(escapement), -std::sin(escapement));
  const QPointF mappedAlong(toTarget_.m11() * logicalAlong.x() + toTarget_.m21() * logicalAlong.y(),
                            toTarget_.m12() * logicalAlong.x() + toTarget_.m22() * logicalAlong.y());
  double scale = std::hypot(mappedAlong.x(), mappedAlong.y());  // target pixels per logical unit along the baseline
  if (!std::isfinite(scale)) scale = 0;
  TextRun run;
  double ascent = 0, descent = 0;
  run.Font = MakeFont(ascent, descent, glyphs, scale);
  run.Text = r.Text;
  std::vector<double> natural;  // the glyphs' own advances
  std::vector<bool> drawn;      // the glyphs the typeface has
  if (glyphs) {
    run.GlyphIndices = true;
    GlyphRun(r.Text, run, natural, drawn);
  } else if (c.SelectedFont) {
    const SymbolTypeface typeface = SymbolTypefaceOf(*c.SelectedFont);
    if (typeface != SymbolTypeface::None) run.Text = SymbolText(r.Text, typeface);
  }
  run.Colour = Colour(c.TextColour);
  const double angle = scale > 0 ? qRadiansToDegrees(std::atan2(-mappedAlong.y(), mappedAlong.x())) : 0;
  run.Angle = std::isfinite(angle) ? std::fmod(angle + 360, 360) : 0;
  const double a = qDegreesToRadians(run.Angle);
  const QPointF along(std::cos(a), -std::sin(a)), down(std::sin(a), std::cos(a));
  std::vector<double> offsets;  // each character's distance from the start, in target pixels
  const double width = Spacing(r, run, natural, scale, offsets);
  double shift = 0, lift = 0;
  if ((c.TextAlign & TA_CENTER) == TA_CENTER)
    shift = -width / 2;
  else if (c.TextAlign & TA_RIGHT)
    shift = -width;
  if ((c.TextAlign & TA_BASELINE) == TA_BASELINE)
    lift = 0;
  else if (c.TextAlign & TA_BOTTOM)
    lift = -descent;
  else
    lift = ascent;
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
  if (update && scale > 0 && (c.TextAlign & TA_CENTER) == TA_LEFT)
    c.Position = logicalOrigin + logicalAlong * (width / scale);
}

// Glyph indices of the typeface the font names, or of the one that stands
// in for it: those it has are drawn, each with its own advance; the others
// keep their place and draw nothing.
void Player::GlyphRun(const QString& codes, TextRun& run, std::vector<double>& natural,
                      std::vector<bool>& drawn) const {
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
// stay empty and the font spaces the text itself. A character of two units
// (a surrogate pair) takes the spacing of the record's codes it stands for;
// glyph indices are one unit each.
double Player::Spacing(const TextRecord& r, const TextRun& run, const std::vector<double>& natural, double xScale,
                       std::vector<double>& offsets) const {
  const Context& c = context_;
  const bool glyphs = (r.Options & ETO_GLYPH_INDEX) != 0;
  const double perBreak = c.BreakExtra != 0 ? c.BreakExtra / c.BreakCount : 0;
  if (!glyphs && r.Advances.empty() && c.CharExtra == 0 && perBreak == 0) {
    return QFontMetricsF(run.Font).horizontalAdvance(run.Text);
  }
  auto units = [glyphs](const QString& text, qsizetype i) -> qsizetype {
    return !glyphs && i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate() ? 2 : 1;
  };
  const QFontMetricsF metrics(run.Font);
  double width = 0;
  qsizetype code = 0;  // where the character's codes start in the record's text
  for (qsizetype i = 0; i < run.Text.size(); code += units(r.Text, code)) {
    offsets.push_back(width);
    const qsizetype length = units(run.Text, i);
    const bool space = !glyphs && run.Text[i] == u' ';
    const double own = glyphs        ? natural[static_cast<std::size_t>(i)]
                       : length == 1 ? metrics.horizontalAdvance(run.Text[i])
                                     : metrics.horizontalAdvance(run.Text.mid(i, length));
    double advance = 0;
    const auto first = static_cast<std::size_t>(code);
    if (first < r.Advances.size()) {
      advance = r.Advances[first] * xScale;
      if (units(r.Text, code) == 2 && first + 1 < r.Advances.size()) advance += r.Advances[first + 1] * xScale;
    } else {
      advance = own + (c.CharExtra + (space ? perBreak : 0)) * xScale;
    }
    width += std::isfinite(advance) ? std::clamp(advance, -kMaxCoordinate, kMaxCoordinate) : 0;
    i += length;
  }
  return width;
}

}  // namespace metafile::playing
