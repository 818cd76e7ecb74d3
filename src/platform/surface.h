// A block of pixels in memory: the back surface of a display, a form's picture, an image-set item.
// Pixels are 32-bit 0x00RRGGBB; colour value 0 is black.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plat {

using TColor = uint32_t;  // 0x00RRGGBB
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

class Surface {
 public:
  Surface() = default;
  Surface(int width, int height, TColor fill = clBlack);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  TColor Pixel(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  void SetPixel(int x, int y, TColor c) { pixels_[static_cast<size_t>(y) * width_ + x] = c & 0xFFFFFF; }
  const TColor* Data() const { return pixels_.data(); }
  TColor* Data() { return pixels_.data(); }

  void Fill(TColor color);
  void FillRect(Rect r, TColor color);  // clipped
  // Copies `from` (a rectangle of `src`) with its top-left corner at (x, y), clipped to this surface;
  // pixels equal to `transparent` are left out when it is given. No blending.
  void Blit(const Surface& src, Rect from, int x, int y, std::optional<TColor> transparent = std::nullopt);

  // PNG encoding and decoding (RGB, 8 bits per channel); raise plat::Exception on failure.
  void SavePng(const std::string& path) const;
  std::vector<uint8_t> EncodePng() const;
  static Surface DecodePng(const uint8_t* data, size_t size);
  static Surface LoadPng(const std::string& path);

  bool operator==(const Surface& other) const = default;

 private:
  int width_ = 0, height_ = 0;
  std::vector<TColor> pixels_;
};

}  // namespace plat
