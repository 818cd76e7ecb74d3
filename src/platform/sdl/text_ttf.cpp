// Text rasterised by SDL_ttf in a font file found through fontconfig ("Arial" maps to its
// metric-compatible stand-in).
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include "platform/errors.h"
#include "platform/text_raster.h"

namespace plat::raster {
namespace {

constexpr int kDpi = 96;  // the desktop's logical resolution; point sizes are measured against it

struct FontCloser {
  void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SdlSurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Opened fonts, kept for the life of the program; SDL_ttf is initialised with the first one.
class FontCache {
 public:
  ~FontCache() {
    fonts_.clear();
    if (ttf_ready_) TTF_Quit();
  }

  TTF_Font* Get(const FontSpec& wanted) {
    std::string path = Resolve(wanted.name, wanted.bold);
    int points = std::max(1, wanted.points);
    int pixels = wanted.pixelHeight;
    auto key = std::make_tuple(path, pixels > 0 ? 0 : points, pixels);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second.get();
    if (!ttf_ready_) {
      if (TTF_Init() != 0) throw Exception(std::string("Cannot start the font engine: ") + TTF_GetError());
      ttf_ready_ = true;
    }
    TTF_Font* font =
        pixels > 0 ? TTF_OpenFont(path.c_str(), pixels) : TTF_OpenFontDPI(path.c_str(), points, kDpi, kDpi);
    if (font == nullptr) throw Exception("Cannot open font \"" + path + "\": " + TTF_GetError());
    fonts_.emplace(key, std::unique_ptr<TTF_Font, FontCloser>(font));
    return font;
  }

 private:
  // fontconfig's best match for a family ("Arial" gives its metric-compatible stand-in).
  std::string Resolve(const std::string& family, bool bold) {
    auto key = std::make_pair(family, bold);
    auto it = paths_.find(key);
    if (it != paths_.end()) return it->second;
    std::string path;
    if (FcInit()) {
      FcPattern* pattern = FcPatternCreate();
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
      FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
      FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
      FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
      FcDefaultSubstitute(pattern);
      FcResult result = FcResultNoMatch;
      FcPattern* match = FcFontMatch(nullptr, pattern, &result);
      FcChar8* file = nullptr;
      if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
          file != nullptr)
        path = reinterpret_cast<const char*>(file);
      if (match != nullptr) FcPatternDestroy(match);
      FcPatternDestroy(pattern);
    }
    if (path.empty()) throw Exception("No font found for \"" + family + "\"");
    paths_.emplace(key, path);
    return path;
  }

  bool ttf_ready_ = false;
  std::map<std::pair<std::string, bool>, std::string> paths_;
  std::map<std::tuple<std::string, int, int>, std::unique_ptr<TTF_Font, FontCloser>> fonts_;
};

FontCache& Fonts() {
  static FontCache cache;
  return cache;
}

}  // namespace

Rect MeasureUtf8(const std::string& utf8, const FontSpec& font) {
  TTF_Font* f = Fonts().Get(font);
  int w = 0, h = TTF_FontHeight(f);
  if (!utf8.empty() && TTF_SizeUTF8(f, utf8.c_str(), &w, &h) != 0) w = 0;
  return Rect{0, 0, w, h};
}

TextMask RasteriseUtf8(const std::string& utf8, const FontSpec& font) {
  TTF_Font* f = Fonts().Get(font);
  TextMask mask;
  if (utf8.empty()) return mask;
  // Shaded from black to white: each pixel's palette index is the glyphs' coverage there.
  SdlSurfacePtr shaded(TTF_RenderUTF8_Shaded(f, utf8.c_str(), SDL_Color{255, 255, 255, 255}, SDL_Color{0, 0, 0, 255}));
  if (!shaded) return mask;  // nothing to draw (a text of zero width)
  if (shaded->format->BytesPerPixel != 1) throw Exception("Cannot draw text: unexpected glyph format");
  mask.width = shaded->w;
  mask.height = shaded->h;
  mask.coverage.resize(static_cast<size_t>(mask.width) * mask.height);
  for (int row = 0; row < mask.height; ++row) {
    const auto* src = static_cast<const uint8_t*>(shaded->pixels) + static_cast<size_t>(row) * shaded->pitch;
    std::copy(src, src + mask.width, mask.coverage.begin() + static_cast<ptrdiff_t>(row) * mask.width);
  }
  return mask;
}

}  // namespace plat::raster
