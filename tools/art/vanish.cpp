#include "overlays.h"

#include <cmath>
#include <numbers>

#include "paint.h"
#include "platform/errors.h"

namespace vellorin::art {
namespace {

// A sparkle: a bright centre with arms of `size` pixels in its colour (size 0: one pixel).
void Sparkle(plat::Surface& s, int x, int y, int size, plat::TColor centre, plat::TColor arms) {
  for (int d = 1; d <= size; ++d) {
    Put(s, x - d, y, arms);
    Put(s, x + d, y, arms);
    Put(s, x, y - d, arms);
    Put(s, x, y + d, arms);
  }
  Put(s, x, y, centre);
}

}  // namespace

plat::Surface PaintVanish(const Palette& pal, const plat::Surface& player, int frame) {
  if (frame < 0 || frame >= kVanishFrames)
    throw plat::Exception("Vanish frames are 0 to 12, not " + std::to_string(frame));
  const plat::TColor key = pal["key"];
  const plat::TColor colors[] = {pal["spark-white"], pal["spark-cyan"], pal["spark-gold"],
                                 pal["spark-violet"]};
  plat::Surface s(kTile, kTile, key);

  // The figure dissolves over the first six frames: each pixel goes at its own moment, glowing
  // just before it does.
  constexpr int kDissolveFrames = 6;
  if (frame < kDissolveFrames && player.Width() == kTile && player.Height() == kTile) {
    double gone = (frame + 1.0) / kDissolveFrames;
    for (int y = 0; y < kTile; ++y)
      for (int x = 0; x < kTile; ++x) {
        plat::TColor p = player.Pixel(x, y);
        if (p == key) continue;
        double when = Hash(x, y, 51) * 0.8 + 0.2 * (1.0 - y / static_cast<double>(kTile));
        if (when > gone)
          s.SetPixel(x, y, p);
        else if (when > gone - 0.2)
          s.SetPixel(x, y, colors[static_cast<int>(Hash(x, y, 52) * 4)]);
      }
  }

  // Sparkles circle the centre, the swirl tightening and the sparkles shrinking until one glint is
  // left in the last frame.
  const double cx = (kTile - 1) / 2.0, cy = (kTile - 1) / 2.0 + 1;
  const double t = frame / static_cast<double>(kVanishFrames - 1);  // 0 .. 1
  const int count = frame < 9 ? 8 : frame < kVanishFrames - 1 ? 4 : 1;
  const double radius = 10.5 * (1.0 - t * t * 0.95) * (frame < kVanishFrames - 1 ? 1.0 : 0.0);
  for (int i = 0; i < count; ++i) {
    double angle = 2 * std::numbers::pi * i / count + frame * 0.62;
    double r = radius * (i % 2 ? 1.0 : 0.62);
    int x = static_cast<int>(std::lround(cx + r * std::cos(angle)));
    int y = static_cast<int>(std::lround(cy + r * std::sin(angle)));
    int size = frame < 3 ? 1 : frame < 9 ? (i % 2 ? 2 : 1) : frame < 11 ? 1 : 0;
    if (frame == kVanishFrames - 1) size = 1;
    Sparkle(s, x, y, size, colors[0], colors[1 + (i + frame) % 3]);
  }
  return s;
}

}  // namespace vellorin::art
