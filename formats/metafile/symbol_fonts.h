// The typefaces of the symbol character set whose codes stand for Unicode
// characters: a text in one of them is shown as those characters, in an
// ordinary typeface.
#pragma once

#include <QString>

#include "formats/metafile/records.h"

namespace metafile {

enum class SymbolTypeface { None, Symbol, Wingdings, Wingdings2, Wingdings3, MtExtra };

// The table a font's codes are read through: the typefaces with a table of
// their own by their face name; Symbol, and any other font of the symbol
// character set, as the Symbol typeface.
SymbolTypeface SymbolTypefaceOf(const Font& font);

// The text as the characters its codes stand for, one character for each
// code (some of them outside the 16-bit range, so two units); a code
// without a known character stays as it is.
QString SymbolText(const QString& codes, SymbolTypeface typeface);

}  // namespace metafile
