/*
 * Measures, pads, blurs and merges coverage masks. Reading through At outside a mask gives 0,
 * which lets Blur run past the edges, while Ref is unchecked, so Stamp clips before writing.
 */
#include "mask.h"

#include <algorithm>
#include <cmath>

namespace vellorin::art {

plat::Rect InkBounds(const Mask& m, float threshold) {
  // The box starts inside out, so the first hit sets all four sides and x1 stays -1 without one.
  int x0 = m.w, y0 = m.h, x1 = -1, y1 = -1;
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x)
      if (m.At(x, y) > threshold) {
        x0 = std::min(x0, x), y0 = std::min(y0, y);
        x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  if (x1 < 0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

Mask Padded(const Mask& m, int border) {
  Mask out(m.w + 2 * border, m.h + 2 * border);
  Stamp(out, m, border, border);
  return out;
}

Mask Blur(const Mask& m, double sigma) {
  // Three deviations each way: sigma 4 gives radius 12 and 25 weights. Sigma must not be 0, as the
  // weights divide by it.
  int radius = std::max(1, static_cast<int>(std::ceil(sigma * 3)));
  std::vector<float> kernel(static_cast<size_t>(2 * radius + 1));
  double sum = 0;
  for (int i = -radius; i <= radius; ++i)
    sum += kernel[static_cast<size_t>(i + radius)] =
        static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)));
  // Makes the weights add up to 1, so an even area keeps its value.
  for (float& k : kernel) k = static_cast<float>(k / sum);
  Mask across(m.w, m.h), out(m.w, m.h);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      float v = 0;
      for (int i = -radius; i <= radius; ++i) v += kernel[static_cast<size_t>(i + radius)] * m.At(x + i, y);
      across.Ref(x, y) = v;
    }
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      float v = 0;
      for (int i = -radius; i <= radius; ++i)
        v += kernel[static_cast<size_t>(i + radius)] * across.At(x, y + i);
      out.Ref(x, y) = v;
    }
  return out;
}

void Stamp(Mask& dst, const Mask& src, int x, int y) {
  for (int sy = 0; sy < src.h; ++sy)
    for (int sx = 0; sx < src.w; ++sx) {
      int dx = x + sx, dy = y + sy;
      if (dx < 0 || dy < 0 || dx >= dst.w || dy >= dst.h) continue;
      // Taking the maximum instead of adding keeps overlapping pieces from exceeding full
      // coverage.
      dst.Ref(dx, dy) = std::max(dst.Ref(dx, dy), src.At(sx, sy));
    }
}

}  // namespace vellorin::art
