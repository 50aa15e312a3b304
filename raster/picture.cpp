/*
 * Forwards a held bitmap's change reports to the picture's OnChange; replacements pass through
 * SetGraphic, which hooks up the new graphic.
 */
#include "raster/picture.h"

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

TBitmap* TPicture::BitmapOrNull() const {
  return graphic_ && graphic_->Kind() == GraphicKind::Bitmap ? static_cast<TBitmap*>(graphic_.get()) : nullptr;
}

void TPicture::Watch() {
  if (TBitmap* bitmap = BitmapOrNull()) {
    // Captures this, so the picture must not move; OnChange is read at each report and may be set
    // later.
    bitmap->OnChange = [this](const TRect& area) {
      if (OnChange) OnChange(area);
    };
  }
  if (OnChange) OnChange(TRect{});
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) {
  graphic_ = std::move(graphic);
  Watch();
}

TBitmap& TPicture::Bitmap() {
  if (TBitmap* bitmap = BitmapOrNull()) return *bitmap;
  SetGraphic(std::make_unique<TBitmap>());
  return *BitmapOrNull();
}

void TPicture::Assign(const TBitmap& source) {
  auto copy = std::make_unique<TBitmap>();
  // Copying before SetGraphic discards the old graphic lets source be this picture's own bitmap.
  copy->Assign(source);
  SetGraphic(std::move(copy));
}
