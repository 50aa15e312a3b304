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

// Marks that follow one another on one character beyond this many are not
// shaped: they pile up on the same place, and shaping a long pile costs
// far more than its length. The stream-safe text format ends a pile there.
constexpr int kMaxPiledMarks = 30;

QString WithoutDeepPiles(const QString& text) {
  QString kept;
  bool cut = false;
  int piled = 0;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype length = i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate() ? 2 : 1;
    const char32_t u = length == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
    piled = QChar::isMark(u) ? piled + 1 : 0;
    if (piled > kMaxPiledMarks && !cut) {
      kept = text.left(i);
      cut = true;
    } else if (piled <= kMaxPiledMarks && cut) {
      kept.append(QStringView(text).mid(i, length));
    }
    i += length;
  }
  return cut ? kept : text;
}

}  // namespace

bool Player::FontKey::operator==(const FontKey& other) const {
  auto same = [](const Font& a, const Font& b) {
    return a.Height == b.Height && a.Width == b.Width && a.Weight == b.Weight && a.Italic == b.Italic &&
           a.Underline == b.Underline && a.StrikeOut == b.StrikeOut && a.CharSet == b.CharSet && a.Face == b.Face;
  };
  return Selected.has_value() == other.Selected.has_value() && (!Selected || same(*Selected, *other.Selected)) &&
         NamedFace == other.NamedFace && YScale == other.YScale && WidthScale == other.WidthScale &&
         DevicePixel == other.DevicePixel && Fitted == other.Fitted;
}

std::size_t Player::FontKeyHash::operator()(const FontKey& key) const {
  std::size_t seed =
      qHashMulti(0, key.NamedFace, key.YScale, key.WidthScale, key.DevicePixel, key.Fitted.Stretch, key.Fitted.Height);
  if (key.Selected) {
    const Font& f = *key.Selected;
    seed = qHashMulti(seed, f.Height, f.Width, f.Weight, f.Italic, f.Underline, f.StrikeOut, f.CharSet, f.Face);
  }
  return seed;
}

// The font of a run: made once for what it is made of and kept, paid for
// before it is made; nothing once the budget is spent.
std::optional<Player::MadeFont> Player::MakeFont(bool namedFace, double widthScale, Fit fit) {
  const double yScale = std::hypot(toTarget_.m21(), toTarget_.m22());
  FontKey key{context_.SelectedFont, namedFace, yScale, widthScale, devicePixel_, fit};
  if (key.Selected) key.Selected->Escapement = 0;  // the run turns, not the font
  if (const auto kept = fonts_.find(key); kept != fonts_.end()) return kept->second;
  if (!Charge(PlayBudget::kFontCost)) return std::nullopt;
  MadeFont made = NewFont(namedFace, widthScale, fit);
  if (fonts_.size() < kKeptFonts) fonts_.emplace(std::move(key), made);
  return made;
}

// The selected font made for the target: its height by the mapping's scale
// of logical y, its width (the average character width) by widthScale,
// target pixels per logical unit along the baseline; a font that leaves its
// width to the face is as wide as the face makes it, and the letters are
// stretched with the picture.
Player::MadeFont Player::NewFont(bool namedFace, double widthScale, Fit fit) const {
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
      pixels = std::abs(f->Height) * yScale * fit.Height;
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
  double wanted = 0;
  if (f && f->Width != 0) {
    wanted = std::abs(f->Width) * widthScale;
  } else if (std::abs(fit.Stretch - 1) >= 0.005) {
    wanted = AverageWidth(QFontMetricsF(font)) * fit.Stretch;
  }
  for (int pass = 0; pass < 2 && std::isfinite(wanted) && wanted > 0; ++pass) {
    const double average = AverageWidth(QFontMetricsF(font));
    if (!(average > 0)) break;
    const int stretch = font.stretch() == QFont::AnyStretch ? 100 : font.stretch();
    const double wantedStretch = std::clamp(stretch * wanted / average, 1.0, 4000.0);
    font.setStretch(static_cast<int>(std::lround(wantedStretch)));
  }
  const QFontMetricsF metrics(font);
  return {font, metrics.ascent(), metrics.descent()};
}

// The stretch of the picture to the target for a letter whose baseline runs
// along the target direction given: letters keep the face's proportions in
// the picture's frame, and are stretched with it along and across their
// baseline. A run across the frame's y is as tall as the frame's x says.
Player::Fit Player::FitAlong(QPointF along) const {
  const double fx = fitScale_.width(), fy = fitScale_.height();
  if (!(fx > 0 && fy > 0) || !std::isfinite(fx) || !std::isfinite(fy)) return {};
  const QPointF u(along.x() / fx, along.y() / fy);  // the baseline in the frame
  const double length = std::hypot(u.x(), u.y());
  if (!(length > 0) || !std::isfinite(length)) return {};
  const double across = std::hypot(fx * u.x(), fy * u.y()) / length;
  const double up = std::hypot(fx * u.y(), fy * u.x()) / length;
  const Fit fit{across / up, up / fy};
  return std::isfinite(fit.Stretch) && fit.Stretch > 0 && std::isfinite(fit.Height) && fit.Height > 0 ? fit : Fit{};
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
  const std::optional<MadeFont> made = MakeFont(glyphs, scale, FitAlong(mappedAlong));
  if (!made) return;
  const double ascent = made->Ascent, descent = made->Descent;
  TextRun run;
  run.Font = made->Font;
  run.Text = r.Text;
  std::vector<double> natural;  // the glyphs' own advances
  std::vector<bool> drawn;      // the glyphs the typeface has
  if (glyphs) {
    if (!Charge(static_cast<double>(r.Text.size()) * PlayBudget::kGlyphCost)) return;
    run.GlyphIndices = true;
    GlyphRun(r.Text, run, natural, drawn);
  } else if (c.SelectedFont) {
    const SymbolTypeface typeface = SymbolTypefaceOf(*c.SelectedFont);
    if (typeface != SymbolTypeface::None) run.Text = SymbolText(r.Text, typeface);
  }
  // A text the font spaces itself is shaped as one run.
  if (!glyphs && r.Advances.empty() && c.CharExtra == 0 && c.BreakExtra == 0) run.Text = WithoutDeepPiles(run.Text);
  run.Colour = Colour(c.TextColour);
  const double angle = scale > 0 ? qRadiansToDegrees(std::atan2(-mappedAlong.y(), mappedAlong.x())) : 0;
  run.Angle = std::isfinite(angle) ? std::fmod(angle + 360, 360) : 0;
  const double a = qDegreesToRadians(run.Angle);
  const QPointF along(std::cos(a), -std::sin(a)), down(std::sin(a), std::cos(a));
  // The run's width first: its letters are placed only if it can be drawn.
  const std::optional<double> spaced = Spacing(r, run, natural, scale, nullptr);
  if (!spaced) return;
  const double width = *spaced;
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
  if (update && scale > 0 && (c.TextAlign & TA_CENTER) == TA_LEFT)
    c.Position = logicalOrigin + logicalAlong * (width / scale);
  if (!Drawable(QRectF(baseline, baseline + along * width))) return;
  std::vector<double> offsets;  // each character's distance from the start, in target pixels
  if (!Spacing(r, run, natural, scale, &offsets)) return;
  run.Origin = baseline;
  run.Positions.reserve(offsets.size());
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    if (glyphs && !drawn[i]) continue;
    run.Positions.push_back(baseline + along * offsets[i]);
  }
  if (c.BackgroundMode == OPAQUE) {
    run.Background = Colour(c.BackgroundColour);
    const QPointF top = baseline - down * ascent, bottom = baseline + down * descent;
    run.BackgroundBox << top << top + along * width << bottom + along * width << bottom;
  }
  output_.Text(run);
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

// The run's width in target pixels and, given offsets, each character's
// distance from the start: the record's spacing array, else the
// characters' own advances with the extra space between characters and
// the justification's share for each space. Without any of these (and
// without glyphs) the offsets stay empty and the font spaces the text
// itself. A character of two units (a surrogate pair) takes the spacing of
// the record's codes it stands for; glyph indices are one unit each. Paid
// for before anything is measured: each character measured, each place
// set, each unit the font shapes; nothing once the budget is spent.
std::optional<double> Player::Spacing(const TextRecord& r, const TextRun& run, const std::vector<double>& natural,
                                      double xScale, std::vector<double>* offsets) {
  const Context& c = context_;
  const bool glyphs = (r.Options & ETO_GLYPH_INDEX) != 0;
  const double perBreak = c.BreakExtra != 0 ? c.BreakExtra / c.BreakCount : 0;
  const auto letters = static_cast<double>(run.Text.size());
  if (!glyphs && r.Advances.empty() && c.CharExtra == 0 && perBreak == 0) {
    if (offsets) return 0.0;
    if (!Charge(letters * PlayBudget::kShapedUnitCost)) return std::nullopt;
    return QFontMetricsF(run.Font).horizontalAdvance(run.Text);
  }
  // Characters past the spacing array are measured (a surrogate pair as one).
  const double measured =
      glyphs ? 0
             : std::max(0.0, letters - static_cast<double>(std::min<std::size_t>(r.Advances.size(), run.Text.size())));
  const double perLetter = offsets ? PlayBudget::kPointCost : PlayBudget::kAdvanceCost;
  if (!Charge(measured * PlayBudget::kMeasuredLetterCost + letters * perLetter)) return std::nullopt;
  if (offsets) offsets->reserve(static_cast<std::size_t>(run.Text.size()));
  auto units = [glyphs](const QString& text, qsizetype i) -> qsizetype {
    return !glyphs && i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate() ? 2 : 1;
  };
  const QFontMetricsF metrics(run.Font);
  double width = 0;
  qsizetype code = 0;  // where the character's codes start in the record's text
  for (qsizetype i = 0; i < run.Text.size(); code += units(r.Text, code)) {
    if (offsets) offsets->push_back(width);
    const qsizetype length = units(run.Text, i);
    double advance = 0;
    const auto first = static_cast<std::size_t>(code);
    if (first < r.Advances.size()) {
      advance = r.Advances[first] * xScale;
      if (units(r.Text, code) == 2 && first + 1 < r.Advances.size()) advance += r.Advances[first + 1] * xScale;
    } else {
      const bool space = !glyphs && run.Text[i] == u' ';
      const double own = glyphs        ? natural[static_cast<std::size_t>(i)]
                         : length == 1 ? metrics.horizontalAdvance(run.Text[i])
                                       : metrics.horizontalAdvance(run.Text.mid(i, length));
      advance = own + (c.CharExtra + (space ? perBreak : 0)) * xScale;
    }
    width += std::isfinite(advance) ? std::clamp(advance, -kMaxCoordinate, kMaxCoordinate) : 0;
    i += length;
  }
  return width;
}

}  // namespace metafile::playing
