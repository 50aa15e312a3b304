// Display scaling: resizes the image area by a percentage; the picture is
// only shown stretched to the new size.
#pragma once

#include <cstdint>

#include "widgets/image.h"

// The new size of one side: (percent x size) div 100, with the product
// wrapping in 32 bits and the division truncating toward zero.
std::int32_t ScaledExtent(std::int32_t percent, std::int32_t size);

// Sets the area's height and then its width to their scaled values.
void ScaleImageArea(TImage& area, std::int32_t percent);
