// The conversion of a number field's text to a 32-bit signed integer.
#pragma once

#include <QString>
#include <cstdint>

// Leading spaces, an optional sign, then decimal digits, or hexadecimal
// digits after "$", "x", "X", "0x" or "0X". Nothing may follow. Throws
// EConvertError "'%s' is not a valid integer value" otherwise.
std::int32_t StrToInt(const QString& text);
