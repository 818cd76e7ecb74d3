#include "fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <vector>

#include "platform/errors.h"

namespace vellorin::art {
namespace {

struct SurfaceCloser {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// The file of the installed font whose family and style are exactly these.
std::string FindFontFile(const std::string& family, const std::string& style, const std::string& package) {
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddString(pattern.get(), FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> fields(
      FcObjectSetBuild(FC_FILE, FC_FONTFORMAT, nullptr), FcObjectSetDestroy);
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
      FcFontList(nullptr, pattern.get(), fields.get()), FcFontSetDestroy);
  // Several files may hold the face (OpenType and Type 1); take the OpenType one, or else the first
  // in name order, so the choice does not depend on the order fontconfig lists them.
  std::string best;
  bool best_otf = false;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    std::string path = reinterpret_cast<const char*>(file);
    bool otf = path.size() > 4 && path.compare(path.size() - 4, 4, ".otf") == 0;
    if (best.empty() || (otf && !best_otf) || (otf == best_otf && path < best)) best = path, best_otf = otf;
  }
  if (best.empty())
    throw plat::Exception("Font \"" + family + " " + style + "\" is not installed (Debian package " +
                          package + ")");
  return best;
}

}  // namespace

FontLibrary::FontLibrary() {
  if (TTF_Init() != 0) throw plat::Exception(std::string("Cannot start SDL_ttf: ") + TTF_GetError());
}

FontLibrary::~FontLibrary() {
  TTF_Quit();
}

void Font::Closer::operator()(_TTF_Font* f) const {
  TTF_CloseFont(f);
}

Font::Font(const FontLibrary&, const std::string& family, const std::string& style, int pixels,
           const std::string& package) {
  std::string file = FindFontFile(family, style, package);
  font_.reset(TTF_OpenFont(file.c_str(), pixels));
  if (!font_) throw plat::Exception("Cannot open font \"" + file + "\": " + TTF_GetError());
  TTF_SetFontHinting(font_.get(), TTF_HINTING_LIGHT);
}

int Font::Ascent() const {
  return TTF_FontAscent(font_.get());
}

Mask Font::Render(const std::string& utf8, int tracking) const {
  // Character by character when tracking is wanted, so the spacing is ours; else one run (kerned).
  std::vector<std::string> pieces;
  if (tracking == 0) {
    pieces.push_back(utf8);
  } else {
    for (size_t i = 0; i < utf8.size();) {
      size_t n = 1;
      while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
      pieces.push_back(utf8.substr(i, n));
      i += n;
    }
  }
  int width = 0;
  std::vector<int> widths;
  for (const std::string& p : pieces) {
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font_.get(), p.c_str(), &w, &h) != 0) throw plat::Exception(TTF_GetError());
    widths.push_back(w);
    width += w + tracking;
  }
  Mask out(std::max(1, width), TTF_FontHeight(font_.get()));
  int x = 0;
  const SDL_Color white{255, 255, 255, 255};
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i] != " ") {
      std::unique_ptr<SDL_Surface, SurfaceCloser> glyphs(
          TTF_RenderUTF8_Blended(font_.get(), pieces[i].c_str(), white));
      if (!glyphs) throw plat::Exception(std::string("Cannot render text: ") + TTF_GetError());
      std::unique_ptr<SDL_Surface, SurfaceCloser> argb(
          SDL_ConvertSurfaceFormat(glyphs.get(), SDL_PIXELFORMAT_ARGB8888, 0));
      if (!argb) throw plat::Exception(std::string("Cannot convert text: ") + SDL_GetError());
      for (int gy = 0; gy < argb->h && gy < out.h; ++gy) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + gy * argb->pitch);
        for (int gx = 0; gx < argb->w; ++gx) {
          int ox = x + gx;
          if (ox < 0 || ox >= out.w) continue;
          float alpha = static_cast<float>(row[gx] >> 24) / 255.0f;
          out.Ref(ox, gy) = std::max(out.Ref(ox, gy), alpha);
        }
      }
    }
    x += widths[i] + tracking;
  }
  return out;
}

}  // namespace vellorin::art
