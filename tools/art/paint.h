// Small painting helpers shared by the picture painters: repeatable noise, colour mixing, pixels
// that clip. Every "random" value is a hash of its position and a fixed seed, so a picture comes out
// the same on every build.
#pragma once

#include <cstdint>

#include "platform/surface.h"

namespace vellorin::art {

constexpr int kTile = 24;  // every picture the board draws is 24x24 pixels

// A repeatable value in [0, 1) for a position and seed.
double Hash(int x, int y, int seed);
// Smooth noise in [0, 1): Hash on a grid of `cell` pixels, interpolated between grid points; the grid
// wraps every `period` pixels so tiles stay seamless (period a multiple of cell).
double ValueNoise(double x, double y, int cell, int period, int seed);

// `a` moved toward `b` by t (0: a, 1: b), per channel.
plat::TColor Mix(plat::TColor a, plat::TColor b, double t);
// Each channel multiplied by `factor`, clamped to 0..255.
plat::TColor Scale(plat::TColor c, double factor);

// Sets a pixel when it lies inside the surface.
void Put(plat::Surface& s, int x, int y, plat::TColor c);
// A 1-pixel line from (x0, y0) to (x1, y1), both ends included.
template <typename Plot>
void Line(int x0, int y0, int x1, int y1, Plot plot) {
  int dx = x1 > x0 ? x1 - x0 : x0 - x1, sx = x0 < x1 ? 1 : -1;
  int dy = y1 > y0 ? y0 - y1 : y1 - y0, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  while (true) {
    plot(x0, y0);
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

}  // namespace vellorin::art
