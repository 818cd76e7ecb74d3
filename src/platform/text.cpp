// Fonts through fontconfig and SDL_ttf. Both backends draw text with this one code path, so the
// headless pictures and the real window's pixels are the same.
#include "platform/text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "platform/errors.h"

namespace plat {
namespace {

constexpr int kDpi = 96;  // the desktop's logical resolution; point sizes are measured against it

// U+0080..U+009F as Windows-1252 uses them; 0 marks the five codes it leaves undefined.
constexpr uint16_t kHighControls[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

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

  std::mutex& Mutex() { return mutex_; }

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

  std::mutex mutex_;
  bool ttf_ready_ = false;
  std::map<std::pair<std::string, bool>, std::string> paths_;
  std::map<std::tuple<std::string, int, int>, std::unique_ptr<TTF_Font, FontCloser>> fonts_;
};

FontCache& Fonts() {
  static FontCache cache;
  return cache;
}

SDL_Color ToSdl(TColor c) {
  return SDL_Color{static_cast<Uint8>((c >> 16) & 0xFF), static_cast<Uint8>((c >> 8) & 0xFF),
                   static_cast<Uint8>(c & 0xFF), 255};
}

uint32_t Mix(uint32_t over, uint32_t under, uint32_t alpha) {
  return (over * alpha + under * (255 - alpha) + 127) / 255;
}

}  // namespace

std::string Cp1252ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else if (c < 0xA0) {
      uint16_t cp = kHighControls[c - 0x80];
      AppendUtf8(out, cp != 0 ? cp : 0xFFFD);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

std::string Utf8ToCp1252(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    uint32_t cp = 0;
    size_t len = 0;
    if (c < 0x80) {
      cp = c, len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F, len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F, len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07, len = 4;
    } else {
      ++i;  // a stray continuation or invalid byte
      continue;
    }
    if (i + len > text.size()) break;
    bool valid = true;
    for (size_t k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!valid) {
      ++i;
      continue;
    }
    i += len;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    for (int k = 0; k < 32; ++k) {
      if (kHighControls[k] != 0 && kHighControls[k] == cp) {
        out.push_back(static_cast<char>(0x80 + k));
        break;
      }
    }
    // Anything else has no Windows-1252 code and is dropped.
  }
  return out;
}

Rect MeasureText(const std::string& text, const FontSpec& font) {
  FontCache& cache = Fonts();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  TTF_Font* f = cache.Get(font);
  std::string utf8 = Cp1252ToUtf8(text);
  int w = 0, h = TTF_FontHeight(f);
  if (!utf8.empty() && TTF_SizeUTF8(f, utf8.c_str(), &w, &h) != 0) w = 0;
  return Rect{0, 0, w, h};
}

void DrawText(Surface& target, int x, int y, const std::string& text, const FontSpec& font, TColor color,
              std::optional<TColor> back) {
  FontCache& cache = Fonts();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  TTF_Font* f = cache.Get(font);
  // SDL_ttf stops at a NUL byte; so does the text.
  std::string utf8 = Cp1252ToUtf8(text.substr(0, text.find('\0')));
  if (utf8.empty()) return;
  const int tw = target.Width(), th = target.Height();
  if (back) {
    // An opaque cell: the shaded rendering blends the glyphs with the background colour itself.
    SdlSurfacePtr shaded(TTF_RenderUTF8_Shaded(f, utf8.c_str(), ToSdl(color), ToSdl(*back)));
    if (!shaded) return;  // nothing to draw (a text of zero width)
    SdlSurfacePtr rgb(SDL_ConvertSurfaceFormat(shaded.get(), SDL_PIXELFORMAT_RGB888, 0));
    if (!rgb) throw Exception(std::string("Cannot draw text: ") + SDL_GetError());
    for (int row = 0; row < rgb->h; ++row) {
      int dy = y + row;
      if (dy < 0 || dy >= th) continue;
      const auto* src =
          reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) + row * rgb->pitch);
      for (int col = 0; col < rgb->w; ++col) {
        int dx = x + col;
        if (dx >= 0 && dx < tw) target.SetPixel(dx, dy, src[col]);
      }
    }
    return;
  }
  // A transparent background: the glyphs' coverage blends the colour over what is there.
  SdlSurfacePtr blended(TTF_RenderUTF8_Blended(f, utf8.c_str(), ToSdl(color)));
  if (!blended) return;
  SdlSurfacePtr argb(SDL_ConvertSurfaceFormat(blended.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!argb) throw Exception(std::string("Cannot draw text: ") + SDL_GetError());
  for (int row = 0; row < argb->h; ++row) {
    int dy = y + row;
    if (dy < 0 || dy >= th) continue;
    const auto* src =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + row * argb->pitch);
    for (int col = 0; col < argb->w; ++col) {
      int dx = x + col;
      if (dx < 0 || dx >= tw) continue;
      uint32_t p = src[col];
      uint32_t a = p >> 24;
      if (a == 0) continue;
      TColor under = target.Pixel(dx, dy);
      uint32_t r = Mix((p >> 16) & 0xFF, (under >> 16) & 0xFF, a);
      uint32_t g = Mix((p >> 8) & 0xFF, (under >> 8) & 0xFF, a);
      uint32_t b = Mix(p & 0xFF, under & 0xFF, a);
      target.SetPixel(dx, dy, (r << 16) | (g << 8) | b);
    }
  }
}

}  // namespace plat
