#include "transforms/scale.h"

std::int32_t ScaledExtent(std::int32_t percent, std::int32_t size) {
  // The product is formed in 32 bits on purpose: beyond the range it wraps,
  // and only its low 32 bits count.
  const auto product =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(percent) * static_cast<std::uint32_t>(size));
  return product / 100;
}

void ScaleImageArea(TImage& area, std::int32_t percent) {
  area.SetHeight(ScaledExtent(percent, area.Height()));
  area.SetWidth(ScaledExtent(percent, area.Width()));
}
