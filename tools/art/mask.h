// Grey masks: coverage values from 0 to 1 for a rectangle of pixels, for text and its glow.
#pragma once

#include <vector>

#include "platform/surface.h"

namespace vellorin::art {

struct Mask {
  int w = 0, h = 0;
  std::vector<float> a;

  Mask() = default;
  Mask(int width, int height) : w(width), h(height), a(static_cast<size_t>(width) * height, 0.0f) {}
  float At(int x, int y) const {
    return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : a[static_cast<size_t>(y) * w + x];
  }
  float& Ref(int x, int y) { return a[static_cast<size_t>(y) * w + x]; }
};

// The smallest rectangle holding every pixel above `threshold`; w == 0 when there is none.
plat::Rect InkBounds(const Mask& m, float threshold = 0.02f);
// The mask with `border` empty pixels added on every side (room for a blur to spread).
Mask Padded(const Mask& m, int border);
// A Gaussian blur of the given standard deviation in pixels (separable, edges fade to 0).
Mask Blur(const Mask& m, double sigma);
// `src` laid into `dst` with its top-left corner at (x, y), keeping the larger value per pixel.
void Stamp(Mask& dst, const Mask& src, int x, int y);

}  // namespace vellorin::art
