// The fonts a test draws and measures text with: only those of the font
// packages the tests install, found through the build's own fontconfig file
// (fonts.conf.in), so that a machine with more fonts, or with other rules
// for them, finds the same faces. Set before the application object, and
// inherited by every program a test starts.
#pragma once

#include <QtGlobal>

inline void UseTestFonts() { qputenv("FONTCONFIG_FILE", GRAFEDIT_TEST_FONTS_CONF); }
