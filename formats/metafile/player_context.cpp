// The device context records: mapping, world transforms, saved states,
// modes and colours, and the object table with the pens and brushes made
// from it.
#include "formats/metafile/player_context.h"

#include <algorithm>

#include "raster/qt_colour.h"

namespace metafile::playing {

void Player::Play(const MappingRecord& r) {
  Context& c = context_;
  const bool windows = document_.Kind == Format::Windows;
  switch (r.Op) {
    case MappingOp::MapMode:
      // A Windows metafile is always fitted to the target through its window.
      if (!windows && r.A >= int{MM_TEXT} && r.A <= int{MM_ANISOTROPIC}) c.Mode = static_cast<int>(r.A);
      break;
    case MappingOp::WindowOrg: c.WindowOrg = QPointF(r.A, r.B); break;
    case MappingOp::OffsetWindowOrg: c.WindowOrg += QPointF(r.A, r.B); break;
    case MappingOp::WindowExt:
      if (r.A != 0 && r.B != 0) c.WindowExt = QSizeF(r.A, r.B);
      break;
    case MappingOp::ScaleWindowExt:
      if (r.B != 0 && r.D != 0 && r.A != 0 && r.C != 0) {
        c.WindowExt = QSizeF(c.WindowExt.width() * r.A / r.B, c.WindowExt.height() * r.C / r.D);
      }
      break;
    // The viewport of a Windows metafile is the target, whatever the file says.
    case MappingOp::ViewportOrg:
      if (!windows) c.ViewportOrg = QPointF(r.A, r.B);
      break;
    case MappingOp::OffsetViewportOrg:
      if (!windows) c.ViewportOrg += QPointF(r.A, r.B);
      break;
    case MappingOp::ViewportExt:
      if (!windows && r.A != 0 && r.B != 0) c.ViewportExt = QSizeF(r.A, r.B);
      break;
    case MappingOp::ScaleViewportExt:
      if (!windows && r.B != 0 && r.D != 0 && r.A != 0 && r.C != 0) {
        c.ViewportExt = QSizeF(c.ViewportExt.width() * r.A / r.B, c.ViewportExt.height() * r.C / r.D);
      }
      break;
  }
  UpdateTransform();
}

void Player::Play(const TransformRecord& r) {
  QTransform& world = context_.World;
  switch (r.Mode) {
    case TransformMode::Identity: world.reset(); break;
    case TransformMode::LeftMultiply: world = r.Matrix * world; break;
    case TransformMode::RightMultiply: world = world * r.Matrix; break;
    case TransformMode::Set: world = r.Matrix; break;
  }
  UpdateTransform();
}

void Player::Play(const StateRecord& r) {
  Context& c = context_;
  switch (r.Op) {
    case StateOp::Save:
      // The saved state shares the open path with the current one.
      if (saved_.size() < kMaxSavedStates &&
          Charge(StateCost(c) + c.Path.ShareCopies() * PlayBudget::kPathElementCost)) {
        c.Path.Share();
        saved_.push_back(c);
      }
      break;
    case StateOp::Restore: Restore(r.Value); break;
    case StateOp::BackgroundMode: c.BackgroundMode = static_cast<int>(r.Value); break;
    case StateOp::BackgroundColour: c.BackgroundColour = static_cast<ColourRef>(r.Value); break;
    case StateOp::TextColour: c.TextColour = static_cast<ColourRef>(r.Value); break;
    case StateOp::TextAlign: c.TextAlign = static_cast<int>(r.Value); break;
    case StateOp::FillMode: c.FillMode = static_cast<int>(r.Value); break;
    case StateOp::Rop2:
      if (r.Value >= R2_BLACK && r.Value <= R2_WHITE) c.Rop2 = static_cast<int>(r.Value);
      break;
    case StateOp::ArcDirection: c.ArcDirection = static_cast<int>(r.Value); break;
    case StateOp::CharExtra: c.CharExtra = static_cast<double>(r.Value); break;
    case StateOp::Justification:
      c.BreakExtra = r.Second > 0 ? static_cast<double>(r.Value) : 0;
      c.BreakCount = static_cast<double>(r.Second);
      break;
  }
}

// What copying a context costs: the objects it selects are referred to,
// not copied, and its open path is shared.
double Player::StateCost(const Context&) { return PlayBudget::kSavedStateCost; }

// A negative count goes back that many saves; a positive one to that save.
void Player::Restore(std::int64_t which) {
  std::int64_t index = which < 0 ? static_cast<std::int64_t>(saved_.size()) + which : which - 1;
  if (which == 0 || index < 0 || index >= static_cast<std::int64_t>(saved_.size())) return;
  if (!Charge(StateCost(saved_[static_cast<std::size_t>(index)]))) return;
  const bool clipChanged = saved_[static_cast<std::size_t>(index)].Clip != context_.Clip;
  context_ = saved_[static_cast<std::size_t>(index)];
  saved_.resize(static_cast<std::size_t>(index));
  ++paletteChanges_;
  UpdateTransform();
  if (clipChanged) output_.SetClip(context_.Clip);
}

void Player::Play(const ObjectRecord& r) {
  switch (r.Op) {
    case ObjectOp::Create:
      slots_[r.Index] = &r.Created;
      regions_.erase(r.Index);
      break;
    case ObjectOp::Delete:
      slots_.erase(r.Index);
      regions_.erase(r.Index);
      break;
    case ObjectOp::Select:
      if (r.Index & ENHMETA_STOCK_OBJECT) {
        SelectStock(r.Index & ~ENHMETA_STOCK_OBJECT);
      } else {
        Select(r.Index);
      }
      break;
  }
}

void Player::SelectStock(std::uint32_t number) {
  Context& c = context_;
  auto brush = [&](std::uint32_t style, TColor colour) { c.SelectedBrush = Brush{style, colour, 0, nullptr, false}; };
  switch (number) {
    case WHITE_BRUSH:
    case DC_BRUSH: brush(BS_SOLID, clWhite); break;
    case LTGRAY_BRUSH: brush(BS_SOLID, RGB(192, 192, 192)); break;
    case GRAY_BRUSH: brush(BS_SOLID, RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: brush(BS_SOLID, RGB(64, 64, 64)); break;
    case BLACK_BRUSH: brush(BS_SOLID, clBlack); break;
    case NULL_BRUSH: brush(BS_NULL, 0); break;
    case WHITE_PEN: c.SelectedPen = &kWhitePen; break;
    case BLACK_PEN:
    case DC_PEN: c.SelectedPen = &kBlackPen; break;
    case NULL_PEN: c.SelectedPen = &kNullPen; break;
    case DEFAULT_PALETTE:
      c.SelectedPalette = nullptr;
      ++paletteChanges_;
      break;
    default:
      if (number >= 10 && number <= 17) c.SelectedFont.reset();
      break;
  }
}

const Object& Player::Slot(std::uint32_t slot) const {
  static const Object kNone;
  const auto found = slots_.find(slot);
  return found == slots_.end() ? kNone : *found->second;
}

void Player::Select(std::uint32_t slot) {
  const Object& object = Slot(slot);
  Context& c = context_;
  if (const auto* pen = std::get_if<Pen>(&object)) c.SelectedPen = pen;
  if (const auto* brush = std::get_if<Brush>(&object)) c.SelectedBrush = *brush;
  if (const auto* font = std::get_if<Font>(&object)) c.SelectedFont = *font;
  if (const auto* palette = std::get_if<Palette>(&object)) {
    c.SelectedPalette = palette;
    ++paletteChanges_;
  }
  // Selecting a region makes it the clip.
  if (const auto* region = std::get_if<Region>(&object)) {
    const QRegion clip = ObjectRegion(slot, *region);
    if (!budget_->Spent()) SetClip(RegionMode::Copy, clip);
  }
}

QColor Player::Colour(ColourRef ref) const {
  if ((ref >> 24) == 1 && context_.SelectedPalette) {
    const std::size_t index = ref & 0xFFFF;
    if (index < context_.SelectedPalette->Entries.size()) ref = context_.SelectedPalette->Entries[index];
  }
  return ToQColor(ref & 0xFFFFFF);
}

// How many target pixels a logical unit spans; a transform too large to
// measure counts as the coordinate limit.
double Player::LinearScale() const {
  const double scale = std::sqrt(std::abs(toTarget_.determinant()));
  return std::isfinite(scale) ? scale : kMaxCoordinate;
}

std::optional<QPen> Player::MakePen() const {
  const Pen& p = *context_.SelectedPen;
  const std::uint32_t style = p.Style & PS_STYLE_MASK;
  if (style == PS_NULL) return std::nullopt;
  QPen pen(Colour(p.Colour));
  const double width = std::min(std::abs(p.Width) * LinearScale(), kMaxPenWidth);
  // Thinner than a pixel: a line of one pixel, as the other systems draw it.
  const bool cosmetic = !(width >= 1.5);
  pen.setWidthF(cosmetic ? 0 : width);
  // The system's dashes: in pixels for a thin line, in widths for a wide one.
  static const QList<qreal> kDash{18, 6}, kDot{3, 3}, kDashDot{9, 6, 3, 6}, kDashDotDot{9, 3, 3, 3, 3, 3};
  static const QList<qreal> kWideDash{3, 1}, kWideDot{1, 1}, kWideDashDot{3, 1, 1, 1},
      kWideDashDotDot{3, 1, 1, 1, 1, 1};
  switch (style) {
    case PS_DASH: pen.setDashPattern(cosmetic ? kDash : kWideDash); break;
    case PS_DOT: pen.setDashPattern(cosmetic ? kDot : kWideDot); break;
    case PS_DASHDOT: pen.setDashPattern(cosmetic ? kDashDot : kWideDashDot); break;
    case PS_DASHDOTDOT: pen.setDashPattern(cosmetic ? kDashDotDot : kWideDashDotDot); break;
    case PS_USERSTYLE:
      if (!p.Dashes.empty() && p.Dashes.size() % 2 == 0) {
        QList<qreal> dashes;
        const double unit = cosmetic ? 1 : width;
        for (const double d : p.Dashes) dashes << std::clamp(d * LinearScale() / unit, 0.1, 1024.0);
        pen.setDashPattern(dashes);
      }
      break;
    default: break;
  }
  // The one-pixel line leaves out its last pixel, as the system's lines do.
  if (cosmetic) {
    pen.setCapStyle(Qt::FlatCap);
  } else {
    const std::uint32_t cap = p.Style & PS_ENDCAP_MASK, join = p.Style & PS_JOIN_MASK;
    pen.setCapStyle(cap == PS_ENDCAP_SQUARE ? Qt::SquareCap : cap == PS_ENDCAP_FLAT ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(join == PS_JOIN_BEVEL ? Qt::BevelJoin : join == PS_JOIN_MITER ? Qt::MiterJoin : Qt::RoundJoin);
  }
  return pen;
}

std::optional<QBrush> Player::MakeBrush(const Brush& b) const {
  switch (b.Style) {
    case BS_SOLID: return QBrush(Colour(b.Colour));
    case BS_NULL: return std::nullopt;
    case BS_HATCHED: return HatchBrush(b);
    default:
      if (!b.Pattern) return QBrush(Colour(b.Colour));
      return PatternBrush(b);
  }
}

// The pattern's tiles start at the target's corner, so only its part
// inside the target ever shows: that part is made colours, once for the
// colours of the moment, and paid for first.
QBrush Player::PatternBrush(const Brush& b) const {
  const QImage& pattern = *b.Pattern;
  KeptPattern made;
  if (b.Monochrome) {
    made.Fore = Colour(context_.TextColour).rgb();
    made.Back = Colour(context_.BackgroundColour).rgb();
  }
  if (b.PaletteIndices) made.Palette = paletteChanges_;
  const auto kept = patterns_.find(&pattern);
  if (kept != patterns_.end() && kept->second.Fore == made.Fore && kept->second.Back == made.Back &&
      kept->second.Palette == made.Palette) {
    return kept->second.Brush;
  }
  const QRect shown = pattern.rect() & QRect(0, 0, width_, height_);
  made.Pixels = std::int64_t{shown.width()} * shown.height();
  if (made.Pixels == 0 || !Charge(PlayBudget::ColouringCost(made.Pixels))) return QBrush(Colour(b.Colour));
  QImage part = shown == pattern.rect() ? pattern : pattern.copy(shown);
  if (b.Monochrome) {
    part = Monochrome(part);
  } else if (b.PaletteIndices) {
    part = PaletteColours(part);
  } else if (part.format() == QImage::Format_Indexed8) {
    part = part.convertToFormat(QImage::Format_RGB32);
  }
  made.Brush = QBrush(part);
  if (kept != patterns_.end()) {
    keptPatternPixels_ -= kept->second.Pixels;
    patterns_.erase(kept);
  }
  if (keptPatternPixels_ + made.Pixels > kKeptPatternPixels) {
    patterns_.clear();
    keptPatternPixels_ = 0;
  }
  keptPatternPixels_ += made.Pixels;
  patterns_[&pattern] = made;
  return made.Brush;
}

// The hatch patterns by style, HS_HORIZONTAL to HS_DIAGCROSS; past them
// a plain colour. A dithered colour is shown as the colour itself, as on
// any device of more than 256 colours.
QBrush Player::HatchBrush(const Brush& b) const {
  static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
  switch (b.Hatch) {
    case HS_SOLIDTEXTCLR:
    case HS_DITHEREDTEXTCLR: return QBrush(Colour(context_.TextColour));
    case HS_SOLIDBKCLR:
    case HS_DITHEREDBKCLR: return QBrush(Colour(context_.BackgroundColour));
    default: return QBrush(Colour(b.Colour), b.Hatch <= HS_DIAGCROSS ? kHatches[b.Hatch] : Qt::SolidPattern);
  }
}

QRgb Recolouring::operator()(QRgb value) const {
  switch (Rule) {
    case Kind::Monochrome: return qGray(value) < 128 ? Fore : Back;
    case Kind::PaletteIndices: {
      const auto index = static_cast<std::size_t>(qRed(value) | (qGreen(value) << 8));
      TColor colour = clBlack;
      if (qBlue(value) == 0) {
        if (SelectedPalette) {
          if (index < SelectedPalette->Entries.size()) colour = SelectedPalette->Entries[index];
        } else if (index < kDefaultPalette.size()) {
          colour = kDefaultPalette[index];
        }
      }
      return qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour));
    }
    case Kind::None: break;
  }
  return value;
}

Recolouring Player::RecolouringOf(bool monochrome, bool paletteIndices) const {
  if (monochrome) {
    return {Recolouring::Kind::Monochrome, Colour(context_.TextColour).rgb(), Colour(context_.BackgroundColour).rgb(),
            nullptr};
  }
  if (paletteIndices) return {Recolouring::Kind::PaletteIndices, 0, 0, context_.SelectedPalette};
  return {};
}

// The picture's pixels, as the colours they convert to, made colours by the rule.
QImage Recoloured(const QImage& picture, const Recolouring& rule) {
  QImage image = picture.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) row[x] = rule(row[x]);
  }
  return image;
}

// A two-colour pattern: its dark pixels take the text colour, its light
// ones the background colour.
QImage Player::Monochrome(const QImage& pattern) const { return Recoloured(pattern, RecolouringOf(true, false)); }

// A picture whose colours hold palette indices, in the colours of the
// selected logical palette, or of the default one while none is selected;
// an index past the palette, or none, shows black.
QImage Player::PaletteColours(const QImage& indices) const { return Recoloured(indices, RecolouringOf(false, true)); }

ShapeStyle Player::Style(bool withPen, bool withBrush) const {
  ShapeStyle style;
  if (withPen) style.Pen = MakePen();
  if (withBrush) style.Brush = MakeBrush(context_.SelectedBrush);
  style.Fill = context_.FillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
  style.Rop2 = context_.Rop2;
  if (context_.BackgroundMode == OPAQUE) style.Background = Colour(context_.BackgroundColour);
  return style;
}

}  // namespace metafile::playing
