// Playing a metafile: the player set up for the target, then each record in
// turn, and the mapping from logical units to target pixels.
#include "formats/metafile/player_context.h"

namespace metafile::playing {

// Fits a metafile's frame to a target of width x height pixels and plays its records against one
// device context. The constructor fixes the scaling that depends only on the document and the
// target, and UpdateTransform joins it with the context's current mapping into toTarget_. Run then
// visits the records in file order, since each may change the state later ones draw with. Records
// that change the mapping call UpdateTransform again.
Player::Player(const Document& document, Output& output, int width, int height)
    : document_(document), output_(output), width_(width), height_(height) {
  if (document.Kind == Format::Enhanced) {
    const QRectF frame = document.Frame;
    // Hundredths of a millimetre per device pixel, the unit the frame is measured in: 320 mm over
    // 1280 pixels gives 25.
    const double toFrameX = document.DeviceMillimetres.width() * 100 / document.DevicePixels.width();
    const double toFrameY = document.DeviceMillimetres.height() * 100 / document.DevicePixels.height();
    const double sx = frame.width() > 0 ? width / frame.width() : 0;
    const double sy = frame.height() > 0 ? height / frame.height() : 0;
    deviceToTarget_ = QTransform(toFrameX * sx, 0, 0, toFrameY * sy, -frame.left() * sx, -frame.top() * sy);
    devicePixel_ = std::sqrt(std::abs(deviceToTarget_.determinant()));
    fitScale_ = QSizeF(std::abs(deviceToTarget_.m11()), std::abs(deviceToTarget_.m22()));
  } else {
    // The bounding box is the window until the file sets its own; the
    // viewport is the whole target.
    context_.Mode = MM_ANISOTROPIC;
    context_.WindowOrg = document.Frame.topLeft();
    context_.WindowExt = document.Frame.size();
    context_.ViewportExt = QSizeF(width, height);
    const double perUnit = document.Frame.width() != 0 ? std::abs(width / document.Frame.width()) : 0;
    // Target pixels per 1/96 inch: 1440 units an inch and a frame 1440 wide on 192 pixels give 192
    // / 1440 * 1440 / 96 = 2.
    devicePixel_ = perUnit * document.UnitsPerInch / 96;
    if (document.Frame.width() != 0 && document.Frame.height() != 0) {
      fitScale_ = QSizeF(perUnit, std::abs(height / document.Frame.height()));
    }
  }
  UpdateTransform();
}

void Player::Run(PlayBudget& budget) {
  // Set before the first record, because the Play overloads reach the budget through this pointer.
  budget_ = &budget;
  for (const Record& record : document_.Records) {
    if (!budget.Pay(PlayBudget::kRecordCost)) return;
    std::visit([this](const auto& r) { Play(Unboxed(r)); }, record);
  }
}

// Logical units to target pixels: world, page (window to viewport), then
// the reference device onto the target.
void Player::UpdateTransform() {
  const Context& c = context_;
  QSizeF window = c.WindowExt, viewport = c.ViewportExt;
  if (document_.Kind == Format::Enhanced) {
    const QSizeF mm = document_.DeviceMillimetres, pixels = document_.DevicePixels;
    double unitsPerMillimetre = 0;
    switch (c.Mode) {
      case MM_LOMETRIC: unitsPerMillimetre = 10; break;
      case MM_HIMETRIC: unitsPerMillimetre = 100; break;
      case MM_LOENGLISH: unitsPerMillimetre = 100 / 25.4; break;
      case MM_HIENGLISH: unitsPerMillimetre = 1000 / 25.4; break;
      case MM_TWIPS: unitsPerMillimetre = 1440 / 25.4; break;
      default: break;
    }
    if (c.Mode == MM_TEXT) {
      window = viewport = QSizeF(1, 1);
    } else if (unitsPerMillimetre > 0) {
      window = QSizeF(mm.width() * unitsPerMillimetre, mm.height() * unitsPerMillimetre);
      // The negative height makes y grow upwards in the metric, English and twips modes.
      viewport = QSizeF(pixels.width(), -pixels.height());
    } else if (c.Mode == MM_ISOTROPIC && window.width() != 0 && window.height() != 0) {
      // Both directions take the smaller of the two scales.
      const double sx = viewport.width() / window.width(), sy = viewport.height() / window.height();
      const double s = std::min(std::abs(sx), std::abs(sy));
      // The signs survive, so a flipped axis stays flipped: window 100 x 100 with viewport 200 x
      // -50 becomes viewport 50 x -50.
      viewport = QSizeF(window.width() * s * (sx < 0 ? -1 : 1), window.height() * s * (sy < 0 ? -1 : 1));
    }
  }
  // A zero window extent would divide by zero below; toTarget_ then keeps its old value, so valid_
  // must be checked before using it.
  valid_ = window.width() != 0 && window.height() != 0;
  if (!valid_) return;
  const double sx = viewport.width() / window.width(), sy = viewport.height() / window.height();
  // Puts the window origin on the viewport origin: with origins 100 and 10 and scale 0.5, x = 300
  // lands on 110.
  const QTransform page(sx, 0, 0, sy, c.ViewportOrg.x() - c.WindowOrg.x() * sx,
                        c.ViewportOrg.y() - c.WindowOrg.y() * sy);
  // QTransform products apply the left factor first, so the order matters.
  toTarget_ = c.World * page * deviceToTarget_;
  valid_ = Finite(toTarget_);
}

}  // namespace metafile::playing

namespace metafile {

PlayCost Play(const Document& document, Output& output, int width, int height, double budget) {
  if (width <= 0 || height <= 0) return {};
  PlayBudget units(width, height, budget);
  // Shares its budget with the player, so output calls and records draw on the same units.
  BudgetedOutput budgeted(output, units);
  playing::Player player(document, budgeted, width, height);
  player.Run(units);
  return {units.Used(), units.Spent()};
}

}  // namespace metafile
