#include "tiles.h"

#include <cmath>
#include <utility>
#include <vector>

#include "paint.h"
#include "platform/errors.h"

namespace vellorin::art {
namespace {

using plat::Surface;
using plat::TColor;

// A crack: a dark line with a lit lower-right lip, following the points in order.
void Crack(Surface& s, const std::vector<std::pair<int, int>>& points, TColor dark, TColor lip) {
  for (size_t i = 0; i + 1 < points.size(); ++i)
    Line(points[i].first, points[i].second, points[i + 1].first, points[i + 1].second,
         [&](int x, int y) { Put(s, x + 1, y + 1, lip); });
  for (size_t i = 0; i + 1 < points.size(); ++i)
    Line(points[i].first, points[i].second, points[i + 1].first, points[i + 1].second,
         [&](int x, int y) { Put(s, x, y, dark); });
}

}  // namespace

Surface PaintFloor(const Palette& pal, const std::string& variant) {
  Surface s(kTile, kTile);
  const TColor base = pal["slate"], light = pal["slate-light"], dark = pal["slate-dark"],
               grout = pal["slate-grout"];
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      // Broad mottling plus a fine grain, both gentle: the floor must stay calm under everything.
      double mottle = ValueNoise(x, y, 6, kTile, 11) - 0.5;
      double grain = Hash(x, y, 12) - 0.5;
      TColor c = Scale(base, 1.0 + 0.10 * mottle + 0.06 * grain);
      if (x == kTile - 1 || y == kTile - 1)
        c = grout;  // the joint between slabs
      else if (x == 0 || y == 0)
        c = Mix(c, light, 0.7);  // the slab's lit upper-left rim
      else if (x == kTile - 2 || y == kTile - 2)
        c = Mix(c, dark, 0.6);
      s.SetPixel(x, y, c);
    }
  if (variant == "pebbles") {
    const TColor pebble = pal["pebble"], lit = pal["pebble-light"];
    // (x, y, width, height) of each pebble; a lit top-left pixel and a dark underside.
    const int pebbles[][4] = {{5, 14, 3, 2}, {15, 6, 2, 2}, {16, 17, 2, 1}, {9, 19, 1, 1}};
    for (const auto& p : pebbles) {
      for (int dy = 0; dy < p[3]; ++dy)
        for (int dx = 0; dx < p[2]; ++dx) Put(s, p[0] + dx, p[1] + dy, pebble);
      Put(s, p[0], p[1], lit);
      for (int dx = 0; dx < p[2]; ++dx) Put(s, p[0] + dx, p[1] + p[3], grout);
    }
  } else if (variant == "cracked") {
    Crack(s, {{3, 5}, {7, 8}, {8, 12}, {13, 14}, {15, 19}, {19, 21}}, grout, Mix(base, light, 0.8));
    Crack(s, {{8, 12}, {5, 16}}, grout, Mix(base, light, 0.8));
  } else if (!variant.empty()) {
    throw plat::Exception("Unknown floor variant '" + variant + "'");
  }
  return s;
}

Surface PaintWall(const Palette& pal, const std::string& variant) {
  Surface s(kTile, kTile);
  const TColor stone = pal["stone"], light = pal["stone-light"], dark = pal["stone-dark"],
               mortar = pal["mortar"];
  // Three courses of 8 rows; blocks 12 wide, every other course shifted by 6. A block cut by the
  // tile's edge continues in the neighbouring wall tile, so its tone comes from the wrapped position.
  constexpr int kCourse = 8, kBlock = 12;
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      int course = y / kCourse, yy = y % kCourse;
      int shifted = (x + (course % 2) * kBlock / 2) % kTile;
      int block = shifted / kBlock, xx = shifted % kBlock;
      TColor c;
      if (yy == kCourse - 1 || xx == kBlock - 1) {
        c = Scale(mortar, 1.0 + 0.15 * (Hash(x, y, 21) - 0.5));
      } else {
        double tone = 0.90 + 0.18 * Hash(block, course, 22);
        c = Scale(stone,
                  tone + 0.08 * (ValueNoise(x, y, 4, kTile, 23) - 0.5) + 0.06 * (Hash(x, y, 24) - 0.5));
        if (yy == 0)
          c = Mix(c, light, 0.65);
        else if (xx == 0)
          c = Mix(c, light, 0.35);
        else if (yy == kCourse - 2)
          c = Mix(c, dark, 0.55);
        else if (xx == kBlock - 2)
          c = Mix(c, dark, 0.35);
        else if (Hash(x, y, 25) > 0.94)
          c = Mix(c, dark, 0.6);  // pits in the sandstone
      }
      s.SetPixel(x, y, c);
    }
  if (variant == "cracked") {
    Crack(s, {{14, 1}, {12, 4}, {13, 6}}, mortar, light);
    Crack(s, {{4, 9}, {6, 11}, {5, 13}, {8, 14}}, mortar, light);
    Crack(s, {{18, 17}, {16, 19}, {17, 21}}, mortar, light);
  } else if (variant == "mossy") {
    const TColor moss = pal["moss"], moss_light = pal["moss-light"];
    for (int y = 0; y < kTile; ++y)
      for (int x = 0; x < kTile; ++x) {
        // Moss gathers low: in the joints and along the foot of the wall.
        double patch = ValueNoise(x, y, 6, kTile, 26) + 0.25 * static_cast<double>(y) / kTile;
        double fleck = Hash(x, y, 27);
        if (patch > 0.78 && fleck > 0.25)
          s.SetPixel(x, y, fleck > 0.8 ? moss_light : moss);
        else if (patch > 0.68 && fleck > 0.7)
          s.SetPixel(x, y, moss);
      }
  } else if (!variant.empty()) {
    throw plat::Exception("Unknown wall variant '" + variant + "'");
  }
  return s;
}

Surface PaintCrate(const Palette& pal) {
  Surface s = PaintFloor(pal, "");
  const TColor wood = pal["wood"], light = pal["wood-light"], dark = pal["wood-dark"],
               frame = pal["wood-frame"], outline = pal["wood-outline"], nail = pal["nail"];
  constexpr int kLo = 1, kHi = kTile - 2;  // the crate covers 1..22, leaving a rim of floor
  constexpr int kFrame = 3;
  for (int y = kLo; y <= kHi; ++y)
    for (int x = kLo; x <= kHi; ++x) {
      // Grain runs along the boards: noise stretched across x.
      double grain = ValueNoise(x * 0.25, y, 2, kTile, 31) - 0.5;
      TColor c;
      bool edge = x == kLo || y == kLo || x == kHi || y == kHi;
      int in = std::min(std::min(x - kLo, y - kLo), std::min(kHi - x, kHi - y));
      if (edge) {
        c = outline;
      } else if (in <= kFrame) {
        c = Scale(frame, 1.0 + 0.2 * grain);
        if (in == 1 && (x == kLo + 1 || y == kLo + 1)) c = Mix(c, light, 0.45);  // lit outer bevel
        if (in == kFrame) c = Mix(c, outline, 0.55);                             // inner joint
      } else {
        // Three horizontal boards with dark seams between them.
        int inner_y = y - (kLo + kFrame + 1);
        c = Scale(wood, 1.0 + 0.22 * grain);
        if (inner_y % 5 == 4) c = dark;
        if (inner_y % 5 == 0) c = Mix(c, light, 0.35);
      }
      s.SetPixel(x, y, c);
    }
  // The diagonal brace, bottom-left to top-right inside the frame, three pixels thick.
  constexpr int a = kLo + kFrame + 1, b = kHi - kFrame - 1;
  for (int t = a; t <= b; ++t) {
    int x = t, y = a + b - t;
    Put(s, x, y - 1, Mix(wood, light, 0.6));
    Put(s, x, y, Mix(wood, light, 0.3));
    Put(s, x, y + 1, wood);
    Put(s, x, y - 2, outline);
    Put(s, x, y + 2, dark);
  }
  // Nails at the frame's corners.
  for (int nx : {kLo + 2, kHi - 2})
    for (int ny : {kLo + 2, kHi - 2}) {
      Put(s, nx, ny, nail);
      Put(s, nx + 1, ny + 1, Mix(frame, outline, 0.5));
    }
  return s;
}

Surface PaintAim(const Palette& pal) {
  Surface s = PaintFloor(pal, "");
  const TColor glow = pal["aim-glow"], ring = pal["aim-ring"], core = pal["aim-core"];
  const double c = (kTile - 1) / 2.0;
  for (int y = 1; y < kTile - 2; ++y)
    for (int x = 1; x < kTile - 2; ++x) {
      double dx = x - c, dy = y - c, r = std::sqrt(dx * dx + dy * dy);
      double halo = std::exp(-std::pow((r - 6.5) / 3.2, 2)) * 0.75;
      double band = std::exp(-std::pow((r - 6.5) / 0.9, 2));
      double centre = std::exp(-std::pow(r / 1.6, 2));
      // Four short rays outward, on the axes.
      double ray = (std::abs(dx) < 0.6 || std::abs(dy) < 0.6) && r > 8.5 && r < 10.8 ? 0.8 : 0.0;
      TColor p = s.Pixel(x, y);
      p = Mix(p, glow, halo);
      p = Mix(p, ring, std::max(band, ray));
      p = Mix(p, core, centre + 0.35 * band * band);
      s.SetPixel(x, y, p);
    }
  return s;
}

Surface PaintMoveWall(const Palette& pal) {
  Surface s = PaintFloor(pal, "");
  const TColor block = pal["block"], light = pal["block-light"], dark = pal["block-dark"],
               groove = pal["block-groove"];
  constexpr int kLo = 1, kHi = kTile - 2, kBevel = 2;
  for (int y = kLo; y <= kHi; ++y)
    for (int x = kLo; x <= kHi; ++x) {
      TColor c =
          Scale(block, 1.0 + 0.16 * (ValueNoise(x, y, 4, kTile, 41) - 0.5) + 0.08 * (Hash(x, y, 42) - 0.5));
      if (Hash(x, y, 43) > 0.95) c = Mix(c, dark, 0.5);
      int from_top_left = std::min(x - kLo, y - kLo), from_bottom_right = std::min(kHi - x, kHi - y);
      if (x == kLo || y == kLo || x == kHi || y == kHi)
        c = groove;
      else if (from_top_left < kBevel && from_top_left <= from_bottom_right)
        c = Mix(c, light, 0.6);
      else if (from_bottom_right < kBevel)
        c = Mix(c, dark, 0.7);
      s.SetPixel(x, y, c);
    }
  // Carved into the face: four arrowheads pointing out to the four sides, and a cross of grooves
  // between them. Light from the upper left catches the lower-right lip of each cut.
  bool cut[kTile][kTile] = {};
  constexpr int kMid = kTile / 2;  // the two middle columns are kMid - 1 and kMid
  for (int row = 0; row < 3; ++row)
    for (int w = -row - 1; w <= row; ++w) {
      int along = 5 + row, across = kMid + w;
      cut[along][across] = true;              // up
      cut[kTile - 1 - along][across] = true;  // down
      cut[across][along] = true;              // left
      cut[across][kTile - 1 - along] = true;  // right
    }
  for (int t = 9; t <= kTile - 1 - 9; ++t) {
    cut[t][kMid - 1] = cut[t][kMid] = t == kMid - 1 || t == kMid;  // the centre stud
  }
  for (int y = 1; y < kTile - 1; ++y)
    for (int x = 1; x < kTile - 1; ++x) {
      if (cut[y][x])
        s.SetPixel(x, y, groove);
      else if (cut[y - 1][x] || cut[y][x - 1])
        s.SetPixel(x, y, Mix(s.Pixel(x, y), light, 0.75));
    }
  return s;
}

}  // namespace vellorin::art
