// Colours as Qt holds them.
#pragma once

#include <QColor>
#include <QRgb>

#include "raster/types.h"

// The opaque Qt value of a colour.
constexpr QRgb ToQRgb(TColor colour) { return qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour)); }
inline QColor ToQColor(TColor colour) { return QColor::fromRgb(ToQRgb(colour)); }
// The colour of a Qt colour; its alpha is dropped.
inline TColor FromQColor(const QColor& colour) { return RGB(colour.red(), colour.green(), colour.blue()); }
