#include "platform/surface.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <memory>

#include "platform/errors.h"

namespace plat {
namespace {

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SdlSurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// An SDL view of our pixels (XRGB8888), without copying.
SdlSurfacePtr Wrap(const Surface& s) {
  return SdlSurfacePtr(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<TColor*>(s.Data()), s.Width(), s.Height(), 32,
                                                          s.Width() * 4, SDL_PIXELFORMAT_RGB888));
}

Surface FromSdl(SDL_Surface* loaded) {
  SdlSurfacePtr rgb(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0));
  if (!rgb) throw Exception(std::string("Cannot convert picture: ") + SDL_GetError());
  Surface out(rgb->w, rgb->h);
  for (int y = 0; y < rgb->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch);
    for (int x = 0; x < rgb->w; ++x) out.SetPixel(x, y, row[x]);
  }
  return out;
}

}  // namespace

Surface::Surface(int width, int height, TColor fill)
    : width_(std::max(0, width)), height_(std::max(0, height)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill & 0xFFFFFF) {}

void Surface::Fill(TColor color) { std::fill(pixels_.begin(), pixels_.end(), color & 0xFFFFFF); }

void Surface::FillRect(Rect r, TColor color) {
  int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
  int x1 = std::min(width_, r.x + r.w), y1 = std::min(height_, r.y + r.h);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) SetPixel(x, y, color);
}

void Surface::Blit(const Surface& src, Rect from, int x, int y, std::optional<TColor> transparent) {
  // Clip the source rectangle to the source, then the destination to this surface.
  if (from.x < 0) { x -= from.x; from.w += from.x; from.x = 0; }
  if (from.y < 0) { y -= from.y; from.h += from.y; from.y = 0; }
  from.w = std::min(from.w, src.Width() - from.x);
  from.h = std::min(from.h, src.Height() - from.y);
  for (int row = 0; row < from.h; ++row) {
    int dy = y + row;
    if (dy < 0 || dy >= height_) continue;
    for (int col = 0; col < from.w; ++col) {
      int dx = x + col;
      if (dx < 0 || dx >= width_) continue;
      TColor c = src.Pixel(from.x + col, from.y + row);
      if (transparent && c == (*transparent & 0xFFFFFF)) continue;
      SetPixel(dx, dy, c);
    }
  }
}

void Surface::SavePng(const std::string& path) const {
  SdlSurfacePtr view = Wrap(*this);
  if (!view || IMG_SavePNG(view.get(), path.c_str()) != 0)
    throw Exception("Cannot write \"" + path + "\": " + SDL_GetError());
}

std::vector<uint8_t> Surface::EncodePng() const {
  SdlSurfacePtr view = Wrap(*this);
  std::vector<uint8_t> out;
  // SDL has no growing memory stream; write into a buffer big enough for an uncompressed PNG.
  size_t cap = static_cast<size_t>(width_) * height_ * 4 + 4096;
  out.resize(cap);
  SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(cap));
  if (!view || !rw || IMG_SavePNG_RW(view.get(), rw, 0) != 0) {
    if (rw) SDL_RWclose(rw);
    throw Exception(std::string("Cannot encode picture: ") + SDL_GetError());
  }
  out.resize(static_cast<size_t>(SDL_RWtell(rw)));
  SDL_RWclose(rw);
  return out;
}

Surface Surface::DecodePng(const uint8_t* data, size_t size) {
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  SdlSurfacePtr loaded(rw ? IMG_LoadTyped_RW(rw, 1, "PNG") : nullptr);
  if (!loaded) throw Exception(std::string("Cannot decode picture: ") + IMG_GetError());
  return FromSdl(loaded.get());
}

Surface Surface::LoadPng(const std::string& path) {
  SdlSurfacePtr loaded(IMG_Load(path.c_str()));
  if (!loaded) throw Exception("Cannot read picture \"" + path + "\": " + IMG_GetError());
  return FromSdl(loaded.get());
}

}  // namespace plat
