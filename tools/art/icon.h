// The game's icon: a few filled shapes on a square canvas (assets/art/icon.txt), drawn as PNG at any
// size and written as SVG from the same shapes, so both forms always agree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "palette.h"

namespace vellorin::art {

struct IconShape {
  enum class Kind { Rect, Circle, Polygon } kind = Kind::Rect;
  plat::TColor color = 0;
  std::string colorName;
  // Rect: x, y, w, h, corner radius. Circle: cx, cy, r. Polygon: x0, y0, x1, y1, ...
  std::vector<double> v;
};

struct Icon {
  int size = 0;  // the canvas is size x size units
  std::vector<IconShape> shapes;
};

// Raises plat::Exception naming the source and line for an unknown word, a bad number, a colour
// missing from the palette, a polygon of fewer than three points or a missing "size" line.
Icon ParseIcon(const std::string& text, const std::string& source, const Palette& palette);

// The icon drawn at `pixels` x `pixels`: 0xAARRGGBB per pixel, row by row, with 8 by 8 samples a
// pixel; alpha is the share of samples that some shape covers.
std::vector<uint32_t> RasteriseIcon(const Icon& icon, int pixels);

std::string IconSvg(const Icon& icon);

// One picture of a Windows icon file: `argb` as RasteriseIcon gives it, or, when `png` is not
// empty, that PNG file of the same picture, stored as it is.
struct IcoImage {
  int size = 0;  // 1 to 256 pixels square
  std::vector<uint32_t> argb;
  std::vector<uint8_t> png;
};

// A Windows .ico file holding the images in order: 32-bit bitmaps with their transparency mask, as
// every Windows from XP on reads them, and PNG entries, as Vista and later store 256-pixel icons
// (XP skips those). Raises plat::Exception for a size out of range or pixels that do not fit it.
std::vector<uint8_t> IcoFile(const std::vector<IcoImage>& images);

// Writes OUT_DIR/NxN/vellorin.png for each size of `sizes`, OUT_DIR/scalable/vellorin.svg and, when
// `windows_icon`, OUT_DIR/windows/vellorin.ico (every size up to 256; 256 as PNG, the smaller ones
// as bitmaps).
void WriteIcons(const std::string& assets_dir, const std::string& out_dir, const std::vector<int>& sizes,
                bool windows_icon = false);

}  // namespace vellorin::art
