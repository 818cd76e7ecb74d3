// Fonts for the menu picture: found through fontconfig by family and style, rasterised by SDL_ttf
// into grey masks. Only the named family is accepted (no silent fallback), so the picture comes out
// the same wherever the fonts are installed.
#pragma once

#include <memory>
#include <string>

#include "mask.h"

struct _TTF_Font;

namespace vellorin::art {

// Keeps SDL_ttf initialised while alive.
class FontLibrary {
 public:
  FontLibrary();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;
};

class Font {
 public:
  // `family` and `style` as fontconfig names them ("C059", "Bold"); `pixels` is the em size.
  // Raises plat::Exception when the family is not installed, naming the Debian package `package`.
  Font(const FontLibrary& library, const std::string& family, const std::string& style, int pixels,
       const std::string& package);

  // The text's coverage, `tracking` extra pixels after every character. The mask is the font's line
  // height tall with the baseline at Ascent().
  Mask Render(const std::string& utf8, int tracking = 0) const;
  int Ascent() const;

 private:
  struct Closer {
    void operator()(_TTF_Font* f) const;
  };
  std::unique_ptr<_TTF_Font, Closer> font_;
};

}  // namespace vellorin::art
