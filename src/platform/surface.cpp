#include "platform/surface.h"

#include <algorithm>

namespace plat {

Surface::Surface(int width, int height, TColor fill)
    : width_(std::max(0, width)), height_(std::max(0, height)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill & 0xFFFFFF) {}

void Surface::Fill(TColor color) { std::fill(pixels_.begin(), pixels_.end(), color & 0xFFFFFF); }

void Surface::FillRect(Rect r, TColor color) {
  int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
  int x1 = std::min(width_, r.x + r.w), y1 = std::min(height_, r.y + r.h);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) SetPixel(x, y, color);
}

void Surface::Blit(const Surface& src, Rect from, int x, int y, std::optional<TColor> transparent) {
  // Clip the source rectangle to the source, then the destination to this surface.
  if (from.x < 0) { x -= from.x; from.w += from.x; from.x = 0; }
  if (from.y < 0) { y -= from.y; from.h += from.y; from.y = 0; }
  from.w = std::min(from.w, src.Width() - from.x);
  from.h = std::min(from.h, src.Height() - from.y);
  for (int row = 0; row < from.h; ++row) {
    int dy = y + row;
    if (dy < 0 || dy >= height_) continue;
    for (int col = 0; col < from.w; ++col) {
      int dx = x + col;
      if (dx < 0 || dx >= width_) continue;
      TColor c = src.Pixel(from.x + col, from.y + row);
      if (transparent && c == (*transparent & 0xFFFFFF)) continue;
      SetPixel(dx, dy, c);
    }
  }
}

}  // namespace plat
