/*
 * Turns integer positions and seeds into repeatable numbers, and does the colour arithmetic that
 * goes with them. ValueNoise blends four Hash values; Mix and Scale take a packed colour apart
 * into three 8-bit channels and rebuild it. Nothing here holds state, so calls can come in any
 * order.
 */
#include "paint.h"

#include <algorithm>
#include <cmath>

namespace vellorin::art {

double Hash(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
               static_cast<uint32_t>(seed) * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  // The top 24 bits over 2^24 keep the result below 1.
  return (h >> 8) / static_cast<double>(1u << 24);
}

double ValueNoise(double x, double y, int cell, int period, int seed) {
  // With cell 6 and period 24 there are 4 cells: at x = 23, x0 is 3 and x0 + 1 wraps to 0, the
  // value the next tile starts with.
  int cells = std::max(1, period / cell);
  double gx = x / cell, gy = y / cell;
  int x0 = static_cast<int>(std::floor(gx)), y0 = static_cast<int>(std::floor(gy));
  double fx = gx - x0, fy = gy - y0;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  auto at = [&](int i, int j) {
    return Hash(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed);
  };
  double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
  double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
  return top + (bottom - top) * fy;
}

plat::TColor Mix(plat::TColor a, plat::TColor b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  plat::TColor out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= static_cast<plat::TColor>(std::lround(ca + (cb - ca) * t)) << shift;
  }
  return out;
}

plat::TColor Scale(plat::TColor c, double factor) {
  plat::TColor out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    long v = std::lround(((c >> shift) & 0xFF) * factor);
    out |= static_cast<plat::TColor>(std::clamp(v, 0L, 255L)) << shift;
  }
  return out;
}

void Put(plat::Surface& s, int x, int y, plat::TColor c) {
  if (x >= 0 && y >= 0 && x < s.Width() && y < s.Height()) s.SetPixel(x, y, c);
}

}  // namespace vellorin::art
