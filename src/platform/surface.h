// A block of pixels in memory: the back surface of a display, a form's picture, an image-set item.
// Pixels are 32-bit 0x00RRGGBB; colour value 0 is black. Copies share their pixels until one of them
// is written to, so a picture kept for later (the decoded-file cache) costs no second copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// The most pixels one decoded picture may have (4096 x 4096, 64 MiB as pixels): far above any picture
// the game shows (its windows are 680 x 492 and 640 x 480), and refused from the file's header before
// any memory is taken.
constexpr int64_t kMaxPicturePixels = int64_t{4096} * 4096;
// The largest picture file read (PNG): enough for the biggest picture allowed stored uncompressed.
constexpr uint64_t kMaxPictureFileBytes = uint64_t{64} << 20;

class Surface {
 public:
  Surface() = default;
  Surface(int width, int height, TColor fill = clBlack);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  TColor Pixel(int x, int y) const { return pixels_.get()[static_cast<size_t>(y) * width_ + x]; }
  void SetPixel(int x, int y, TColor c) { Own()[static_cast<size_t>(y) * width_ + x] = c & 0xFFFFFF; }
  const TColor* Data() const { return pixels_.get(); }
  // The pixels to write to (this picture's own from now on, copied if they were shared).
  TColor* Data() { return Own(); }

  void Fill(TColor color);
  void FillRect(Rect r, TColor color);  // clipped
  // Copies `from` (a rectangle of `src`) with its top-left corner at (x, y), clipped to this surface;
  // pixels equal to `transparent` are left out when it is given. No blending.
  void Blit(const Surface& src, Rect from, int x, int y, std::optional<TColor> transparent = std::nullopt);

  // PNG encoding and decoding (RGB, 8 bits per channel); raise plat::Exception on failure. A decode
  // refuses a picture of more than kMaxPicturePixels from its header, before taking any memory, and
  // one whose compressed data unpacks to far more than its size needs.
  void SavePng(const std::string& path) const;
  std::vector<uint8_t> EncodePng() const;
  static Surface DecodePng(const uint8_t* data, size_t size);
  // The bytes of the PNG file at `path` (letter case resolved, opened without blocking; only a regular
  // file of at most kMaxPictureFileBytes). Raises EFOpenError when something other than a regular
  // file stands there, otherwise plat::Exception `Cannot read picture "PATH": REASON`.
  static std::vector<uint8_t> ReadPngFile(const std::string& path);
  // DecodePng of a file's bytes, a failure naming the file.
  static Surface DecodePngFile(const std::string& path, const std::vector<uint8_t>& bytes);
  static Surface LoadPng(const std::string& path);  // both of the above

  bool operator==(const Surface& other) const;

  // Keeps up to `bytes` of freed pixel memory for the next pictures of the same sizes (0, the default,
  // keeps none). A headless game started thousands of times in one process makes and drops the same
  // window pictures over and over.
  static void KeepFreedPixels(size_t bytes);

 private:
  TColor* Own();

  int width_ = 0, height_ = 0;
  std::shared_ptr<TColor[]> pixels_;  // null when empty
};

}  // namespace plat
