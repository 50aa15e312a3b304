// The kinds of graphic a picture can hold, and how they are drawn on screen.
#pragma once

#include <cstdint>

class QImage;
class QRect;

enum class GraphicKind { Bitmap, Icon, Metafile };

class TGraphic {
 public:
  virtual ~TGraphic() = default;
  virtual GraphicKind Kind() const = 0;
  virtual std::int32_t Width() const = 0;
  virtual std::int32_t Height() const = 0;
  // Draws the part `exposed` of an image area of areaWidth x areaHeight
  // pixels into target, whose top-left pixel is exposed's top-left corner.
  // With stretch the graphic fills the whole area; without, it keeps its
  // own size at the area's top-left corner. Icons always keep their size.
  virtual void Draw(QImage& target, const QRect& exposed, std::int64_t areaWidth, std::int64_t areaHeight,
                    bool stretch) const = 0;
};
