#include "overlays.h"

#include <algorithm>

#include "paint.h"
#include "platform/errors.h"

namespace vellorin::art {
namespace {

constexpr int kBand = 6;  // how far a shadow reaches into the cell

// Pixels of the shade at depth d (0 at the solid neighbour's edge) out of 16, on a 4x4 ordered
// dither. 24 is a multiple of 4, so neighbouring cells continue the same pattern.
constexpr int kDensity[kBand] = {16, 16, 12, 9, 6, 3};
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

}  // namespace

plat::Surface PaintShadow(const Palette& pal, int item) {
  if (item < 0 || item > 5) throw plat::Exception("Shadow items are 0 to 5, not " + std::to_string(item));
  plat::Surface s(kTile, kTile, pal["key"]);
  const plat::TColor shade = pal["shadow"];
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      // Depth into the shadow, or -1 outside it. A neighbour on the left throws a band along the
      // left edge; one above, along the top. When the corner above-left is open, light reaches the
      // band's start: its edge runs diagonally from the cell's corner.
      int depth = -1;
      switch (item) {
        case 0:
          depth = x < kBand ? x : -1;
          break;
        case 1:
          depth = y < kBand ? y : -1;
          break;
        case 2:
          depth = std::min(x, y) < kBand ? std::min(x, y) : -1;
          break;
        case 3:
          depth = std::max(x, y) < kBand ? std::max(x, y) : -1;
          break;
        case 4:
          depth = x < kBand && y >= x ? x : -1;
          break;
        case 5:
          depth = y < kBand && x >= y ? y : -1;
          break;
      }
      if (depth >= 0 && kBayer[y % 4][x % 4] < kDensity[depth]) s.SetPixel(x, y, shade);
    }
  return s;
}

}  // namespace vellorin::art
