// Colours as Qt holds them.
#pragma once

#include <QColor>
#include <QRgb>

#include "raster/types.h"

// The Qt value of a colour, opaque unless told otherwise.
constexpr QRgb ToQRgb(TColor colour, int alpha = 255) {
  return qRgba(RedOf(colour), GreenOf(colour), BlueOf(colour), alpha);
}
inline QColor ToQColor(TColor colour) { return QColor::fromRgb(ToQRgb(colour)); }
// The colour of a Qt colour; its alpha is dropped.
inline TColor FromQColor(const QColor& colour) { return RGB(colour.red(), colour.green(), colour.blue()); }
