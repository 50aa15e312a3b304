#include "transforms/rotate.h"

#include <cmath>
#include <cstdint>

#include "raster/exceptions.h"
#include "raster/messages.h"
#include "transforms/whole_pixel_turns.h"

namespace {

enum class Way { None, Quarter, Half, AnyAngle };

Way ChooseWay(double angle) {
  const double whole = std::trunc(angle);
  if (angle - whole != 0) return Way::AnyAngle;
  // Whole angles beyond 32 bits are none of the special values.
  if (whole < INT32_MIN || whole > INT32_MAX) return Way::AnyAngle;
  switch (static_cast<std::int32_t>(whole)) {
    case -360:
    case 0:
    case 360:
    case 720: return Way::None;
    case 90:
    case 270: return Way::Quarter;
    case 180: return Way::Half;
    default: return Way::AnyAngle;
  }
}

}  // namespace

// No working copy of the picture is made: the turns read the picture's own
// pixels, in place (square and half turns) or until a new store replaces
// them. A fresh picture-sized copy costs several times the turn itself, and
// the result is the same pixel for pixel. A failure leaves the pixels alone.
void RotateBitmap(TBitmap& bitmap, TColor marginColour, double angle) {
  // An infinite or undefined angle would turn every corner into nothing and
  // empty the picture; no typed angle gives one.
  if (!std::isfinite(angle)) throw EInvalidOperation(message::AngleNotFinite());
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  switch (ChooseWay(angle)) {
    case Way::None: break;
    case Way::Quarter: RotateQuarter(bitmap, angle == 90); break;
    case Way::Half: RotateHalf(bitmap); break;
    case Way::AnyAngle: RotateAnyAngle(bitmap, marginColour, angle); break;
  }
  bitmap.Traits().SpareColourTable.clear();  // a turned picture is no longer the file's
}
