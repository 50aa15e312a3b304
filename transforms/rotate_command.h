// The rotate command: turns the picture by a whole number of degrees.
#pragma once

#include <cstdint>

#include "widgets/image.h"

// An icon or metafile picture becomes an empty bitmap first. The margin of
// a general-angle turn is white. The area is shown anew afterwards, also
// when the rotation fails part-way.
void RotatePicture(TImage& area, std::int32_t angle);
