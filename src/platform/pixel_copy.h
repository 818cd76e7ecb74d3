// An opaque copy of a rectangle of pixels, clipped on both sides, a row at a time: what composing a
// window's picture needs many times a second (Surface::Blit goes pixel by pixel for its colour key).
#pragma once

#include <algorithm>
#include <cstring>

#include "platform/surface.h"

namespace plat {

inline void CopyPixels(Surface& dst, const Surface& src, Rect from, int x, int y) {
  if (from.x < 0) x -= from.x, from.w += from.x, from.x = 0;
  if (from.y < 0) y -= from.y, from.h += from.y, from.y = 0;
  if (x < 0) from.x -= x, from.w += x, x = 0;
  if (y < 0) from.y -= y, from.h += y, y = 0;
  from.w = std::min({from.w, src.Width() - from.x, dst.Width() - x});
  from.h = std::min({from.h, src.Height() - from.y, dst.Height() - y});
  if (from.w <= 0 || from.h <= 0) return;
  for (int row = 0; row < from.h; ++row) {
    const TColor* s = src.Data() + static_cast<size_t>(from.y + row) * src.Width() + from.x;
    TColor* d = dst.Data() + static_cast<size_t>(y + row) * dst.Width() + x;
    std::memcpy(d, s, static_cast<size_t>(from.w) * sizeof(TColor));
  }
}

}  // namespace plat
