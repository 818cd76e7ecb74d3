#include "ornament.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellorin::art {
namespace {

constexpr double kPi = std::numbers::pi;

// A round pen of radius `r` (anti-aliased) pressed at (x, y).
void Dab(Mask& m, double x, double y, double r) {
  int x0 = static_cast<int>(std::floor(x - r - 1)), x1 = static_cast<int>(std::ceil(x + r + 1));
  int y0 = static_cast<int>(std::floor(y - r - 1)), y1 = static_cast<int>(std::ceil(y + r + 1));
  for (int py = std::max(0, y0); py <= std::min(m.h - 1, y1); ++py)
    for (int px = std::max(0, x0); px <= std::min(m.w - 1, x1); ++px) {
      double d = std::hypot(px - x, py - y);
      float v = static_cast<float>(std::clamp(r + 0.5 - d, 0.0, 1.0));
      m.Ref(px, py) = std::max(m.Ref(px, py), v);
    }
}

// A tendril leaving (x, y) heading at `angle`: it bends ever more sharply (its curvature grows with
// the distance travelled) to the side `turn` (+1 or -1), winding `turns` times into a spiral.
void Tendril(Mask& m, double x, double y, double angle, int turn, double length, double turns, double pen) {
  constexpr double kStep = 0.3, kPower = 1.6;
  const double total = turns * 2 * kPi;
  const double c = total * (kPower + 1) / std::pow(length, kPower + 1);
  for (double s = 0; s < length; s += kStep) {
    angle += turn * c * std::pow(s, kPower) * kStep;
    x += std::cos(angle) * kStep;
    y += std::sin(angle) * kStep;
    Dab(m, x, y, pen * (1.0 - 0.55 * s / length));
  }
}

// A small leaf: a pointed oval along `angle`.
void Leaf(Mask& m, double x, double y, double angle, double length) {
  for (double s = 0; s <= length; s += 0.4) {
    double t = s / length;
    Dab(m, x + std::cos(angle) * s, y + std::sin(angle) * s, 0.4 + 2.2 * std::sin(t * kPi));
  }
}

}  // namespace

Mask PaintOrnament(int width, int height, double centre_y) {
  Mask m(width, height);
  constexpr double kAmplitude = 58, kPeriod = 200, kPen = 1.2;
  for (int vine = 0; vine < 2; ++vine) {
    // Crests fall symmetrically about the picture's middle column; the second vine is the mirror
    // of the first, so the two cross on the centre line between crests.
    const double phase = 0.5 * kPi + vine * kPi;
    auto angle_at = [&](double x) { return 2 * kPi * (x - width / 2.0) / kPeriod + phase; };
    auto y_at = [&](double x) { return centre_y + kAmplitude * std::sin(angle_at(x)); };
    // The vine swells between crossings and thins where it crosses the other.
    for (double x = -10; x <= width + 10; x += 0.3)
      Dab(m, x, y_at(x), kPen * (0.75 + 0.45 * std::abs(std::sin(angle_at(x)))));
    for (int k = -6; k <= 6; ++k) {
      // At every crest a pair of tendrils leaves the vine both ways and curls away from the middle,
      // like the volutes of a capital, with a bud between them.
      double crest_x = width / 2.0 + kPeriod * (k / 2.0);
      double y = y_at(crest_x);
      int away = y < centre_y ? -1 : 1;  // up above the middle, down below it
      Tendril(m, crest_x, y, 0.15 * away, away, 56, 1.3, kPen * 1.1);
      Tendril(m, crest_x, y, kPi - 0.15 * away, -away, 56, 1.3, kPen * 1.1);
      Leaf(m, crest_x, y, away * kPi / 2, 12);
      // Halfway down toward each crossing, a small tendril curling inward, under the wave.
      for (int side : {-1, 1}) {
        double x = crest_x + side * kPeriod / 8.0;
        double slope = std::atan2(y_at(x + 0.5) - y_at(x - 0.5), 1.0);
        double heading = side > 0 ? slope : slope + kPi;
        Tendril(m, x, y_at(x), heading - side * away * 0.5, -side * away, 22, 1.0, kPen * 0.8);
      }
    }
  }
  // Fade toward the sides so the band ends softly.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double edge = std::min(x, width - 1 - x) / 80.0;
      m.Ref(x, y) *= static_cast<float>(std::clamp(edge, 0.0, 1.0));
    }
  return m;
}

}  // namespace vellorin::art
