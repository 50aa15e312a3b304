#include "transforms/rotate_command.h"

#include "transforms/rotate.h"
#include "widgets/wait_cursor.h"

void RotatePicture(TImage& area, std::int32_t angle) {
  TBitmap& bitmap = area.Picture().Bitmap();
  const WaitCursor busy;  // declared first, so it repaints after the redraw below is scheduled
  struct Redraw {
    TImage& area;
    ~Redraw() { area.update(); }  // rows written directly schedule no redraw of their own
  } redraw{area};
  RotateBitmap(bitmap, clWhite, angle);
}
