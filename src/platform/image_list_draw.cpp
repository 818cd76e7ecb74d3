// Drawing an image-set item on a display. Kept apart from image_list.cpp so that tools and tests
// that only read image sets do not need the display.
#include "platform/display.h"
#include "platform/image_list.h"

namespace plat {

void TPictureCollectionItem::Draw(TDXDraw& dest, int x, int y, int pattern) const {
  if (!dest.CanDraw()) return;
  DrawOnto(dest.BackSurface(), x, y, pattern);
}

}  // namespace plat
