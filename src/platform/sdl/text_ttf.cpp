// Text rasterised by SDL_ttf in a font file found through fontconfig ("Arial" maps to its
// metric-compatible stand-in); a character that font lacks comes from another font that has it.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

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

  TTF_Font* Get(const FontSpec& wanted) { return Open(Resolve(wanted.name, wanted.bold), wanted); }

 private:
  TTF_Font* Open(const std::string& path, const FontSpec& wanted) {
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

 public:
  // A font at the same size with a glyph for `cp` when `primary` (from `wanted`) has none, as a
  // path in a message may hold any character; `primary` itself when no installed font has it.
  TTF_Font* For(TTF_Font* primary, const FontSpec& wanted, uint32_t cp) {
    if (cp < 0x80 || TTF_GlyphIsProvided32(primary, cp)) return primary;
    auto it = fallback_paths_.find(cp);
    if (it == fallback_paths_.end()) it = fallback_paths_.emplace(cp, Covering(wanted.name, wanted.bold, cp)).first;
    if (it->second.empty()) return primary;
    return Open(it->second, wanted);
  }

 private:
  // The file of the font fontconfig prefers for `family` among those with a glyph for `cp`; "" when
  // none has one.
  std::string Covering(const std::string& family, bool bold, uint32_t cp) {
    std::string path;
    if (!FcInit()) return path;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* chars = FcCharSetCreate();
    FcCharSetAddChar(chars, cp);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddCharSet(pattern, FC_CHARSET, chars);
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    for (int i = 0; set != nullptr && i < set->nfont && path.empty(); ++i) {
      FcCharSet* has = nullptr;
      FcChar8* file = nullptr;
      if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, cp) &&
          FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
        path = reinterpret_cast<const char*>(file);
    }
    if (set != nullptr) FcFontSetDestroy(set);
    FcCharSetDestroy(chars);
    FcPatternDestroy(pattern);
    return path;
  }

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
  std::map<uint32_t, std::string> fallback_paths_;
};

FontCache& Fonts() {
  static FontCache cache;
  return cache;
}

}  // namespace

namespace {

// The text cut where the font that has its characters changes (usually one run in the wanted font).
struct Run {
  TTF_Font* font;
  std::string text;
};

std::vector<Run> Runs(const std::string& utf8, const FontSpec& wanted) {
  TTF_Font* primary = Fonts().Get(wanted);
  std::vector<Run> runs;
  for (size_t i = 0; i < utf8.size();) {
    // The text is well-formed UTF-8 here (text.cpp makes it so).
    const auto c = static_cast<unsigned char>(utf8[i]);
    const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t cp = len == 1 ? c : c & (0x3Fu >> (len - 1));
    for (size_t k = 1; k < len && i + k < utf8.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    TTF_Font* f = Fonts().For(primary, wanted, cp);
    if (runs.empty() || runs.back().font != f) runs.push_back({f, {}});
    runs.back().text.append(utf8, i, len);
    i += len;
  }
  return runs;
}

// A rendered run's coverage, as SDL_ttf shades it from black to white.
SdlSurfacePtr Shade(const Run& run) {
  SdlSurfacePtr shaded(
      TTF_RenderUTF8_Shaded(run.font, run.text.c_str(), SDL_Color{255, 255, 255, 255}, SDL_Color{0, 0, 0, 255}));
  if (shaded && shaded->format->BytesPerPixel != 1) throw Exception("Cannot draw text: unexpected glyph format");
  return shaded;
}

}  // namespace

Rect MeasureUtf8(const std::string& utf8, const FontSpec& font) {
  TTF_Font* f = Fonts().Get(font);
  int w = 0, h = TTF_FontHeight(f);
  if (utf8.empty()) return Rect{0, 0, w, h};
  const std::vector<Run> runs = Runs(utf8, font);
  if (runs.size() == 1 && runs[0].font == f) {
    if (TTF_SizeUTF8(f, utf8.c_str(), &w, &h) != 0) w = 0;
    return Rect{0, 0, w, h};
  }
  for (const Run& run : runs) {
    int rw = 0, rh = 0;
    if (TTF_SizeUTF8(run.font, run.text.c_str(), &rw, &rh) == 0) w += rw;
  }
  return Rect{0, 0, w, h};
}

TextMask RasteriseUtf8(const std::string& utf8, const FontSpec& font) {
  TTF_Font* f = Fonts().Get(font);
  TextMask mask;
  if (utf8.empty()) return mask;
  const std::vector<Run> runs = Runs(utf8, font);
  if (runs.size() > 1 || runs[0].font != f) {
    // Runs in other fonts sit on the wanted font's baseline, in a cell of its height.
    const int height = TTF_FontHeight(f), ascent = TTF_FontAscent(f);
    std::vector<SdlSurfacePtr> parts;
    int width = 0;
    for (const Run& run : runs) {
      parts.push_back(Shade(run));
      if (parts.back()) width += parts.back()->w;
    }
    if (width <= 0 || height <= 0) return mask;
    mask.width = width;
    mask.height = height;
    mask.coverage.assign(static_cast<size_t>(width) * height, 0);
    int x = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
      const SDL_Surface* part = parts[r].get();
      if (part == nullptr) continue;
      const int dy = ascent - TTF_FontAscent(runs[r].font);
      for (int row = 0; row < part->h; ++row) {
        const int y = row + dy;
        if (y < 0 || y >= height) continue;
        const auto* src = static_cast<const uint8_t*>(part->pixels) + static_cast<size_t>(row) * part->pitch;
        std::copy(src, src + part->w, mask.coverage.begin() + static_cast<ptrdiff_t>(y) * width + x);
      }
      x += part->w;
    }
    return mask;
  }
  // Shaded from black to white: each pixel's palette index is the glyphs' coverage there.
  SdlSurfacePtr shaded = Shade(runs[0]);
  if (!shaded) return mask;  // nothing to draw (a text of zero width)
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
