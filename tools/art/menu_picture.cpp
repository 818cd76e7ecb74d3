#include "menu_picture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "fonts.h"
#include "mask.h"
#include "ornament.h"
#include "platform/errors.h"

namespace vellorin::art {
namespace {

constexpr int kWidth = 640, kHeight = 480;

// The click zones of the menu window and the edit box for the level code (client pixels).
constexpr plat::Rect kNewGame{240, 184, 177, 25};
constexpr plat::Rect kLoadCustom{152, 216, 353, 25};
constexpr plat::Rect kJumpTo{192, 248, 273, 17};
constexpr plat::Rect kEditBox{264, 272, 137, 21};
constexpr plat::Rect kQuit{288, 304, 81, 25};

constexpr const char* kUrwFonts = "fonts-urw-base35";

// The picture in grey levels 0 to 255, built up layer by layer.
class Canvas {
 public:
  Canvas() : grey_(kWidth, kHeight) {}
  // Paints `mask` at (x, y) in `level`, over what is there (coverage mixes toward the level).
  void Paint(const Mask& mask, int x, int y, float level) {
    for (int my = 0; my < mask.h; ++my)
      for (int mx = 0; mx < mask.w; ++mx) {
        int px = x + mx, py = y + my;
        if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) continue;
        float a = std::clamp(mask.At(mx, my), 0.0f, 1.0f);
        float& g = grey_.Ref(px, py);
        g = g + (level - g) * a;
      }
  }
  // Lightens toward `level` by `mask` without darkening anything (a glow).
  void Glow(const Mask& mask, int x, int y, float level) {
    for (int my = 0; my < mask.h; ++my)
      for (int mx = 0; mx < mask.w; ++mx) {
        int px = x + mx, py = y + my;
        if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) continue;
        float& g = grey_.Ref(px, py);
        g = std::max(g, level * std::clamp(mask.At(mx, my), 0.0f, 1.0f));
      }
  }
  Mask& Grey() { return grey_; }

 private:
  Mask grey_;
};

// A text laid out: its mask and where the mask's top-left corner goes.
struct Placed {
  Mask mask;
  int x = 0, y = 0;
};

// Small capitals: the first letter of each word in `big`, the others in `small`, on one baseline.
Mask RenderCapitals(const std::string& text, const Font& big, const Font& small, int tracking) {
  std::vector<Mask> pieces;
  std::vector<int> tops;
  int width = 0, height = 0;
  bool word_start = true;
  for (char c : text) {
    const Font& f = word_start && c != ' ' ? big : small;
    word_start = c == ' ';
    pieces.push_back(f.Render(std::string(1, c)));
    tops.push_back(big.Ascent() - f.Ascent());
    width += pieces.back().w + tracking;
    height = std::max(height, tops.back() + pieces.back().h);
  }
  Mask out(width, height);
  int x = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    Stamp(out, pieces[i], x, tops[i]);
    x += pieces[i].w + tracking;
  }
  return out;
}

// The mask placed so its ink is centred in `zone`, horizontally and vertically.
Placed CentreIn(Mask mask, plat::Rect zone) {
  plat::Rect ink = InkBounds(mask);
  Placed p;
  p.x = zone.x + (zone.w - ink.w) / 2 - ink.x;
  p.y = zone.y + (zone.h - ink.h) / 2 - ink.y;
  p.mask = std::move(mask);
  return p;
}

// The largest capitals whose ink fits every zone with a margin, the same size for all of them.
int FittingCapitalSize(const FontLibrary& lib, const std::vector<std::pair<std::string, plat::Rect>>& entries,
                       int largest, int tracking) {
  for (int size = largest; size > 8; --size) {
    Font big(lib, "C059", "Bold", size, kUrwFonts);
    Font small(lib, "C059", "Bold", size * 4 / 5, kUrwFonts);
    bool fits = true;
    for (const auto& [text, zone] : entries) {
      plat::Rect ink = InkBounds(RenderCapitals(text, big, small, tracking));
      fits = fits && ink.w <= zone.w - 12 && ink.h <= zone.h - 4;
    }
    if (fits) return size;
  }
  throw plat::Exception("The menu entries do not fit their zones");
}

void SaveGreyPng(Mask& grey, const std::string& path) {
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> s(
      SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 8, SDL_PIXELFORMAT_INDEX8), SDL_FreeSurface);
  if (!s) throw plat::Exception(std::string("Cannot make the menu picture: ") + SDL_GetError());
  SDL_Color greys[256];
  for (int i = 0; i < 256; ++i)
    greys[i] = {static_cast<Uint8>(i), static_cast<Uint8>(i), static_cast<Uint8>(i), 255};
  SDL_SetPaletteColors(s->format->palette, greys, 0, 256);
  for (int y = 0; y < kHeight; ++y) {
    auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < kWidth; ++x)
      row[x] = static_cast<Uint8>(std::lround(std::clamp(grey.At(x, y), 0.0f, 255.0f)));
  }
  // SDL_image writes an 8-bit surface with a palette as an indexed PNG, palette included.
  if (IMG_SavePNG(s.get(), path.c_str()) != 0)
    throw plat::Exception("Cannot write \"" + path + "\": " + IMG_GetError());
}

}  // namespace

void WriteMenuPicture(const std::string& out_png, const std::string& version) {
  FontLibrary lib;
  Canvas canvas;

  // The texts first, so the ornament can keep clear of them.
  const std::vector<std::pair<std::string, plat::Rect>> large = {
      {"NEW GAME", kNewGame}, {"LOAD CUSTOM LEVEL", kLoadCustom}, {"QUIT", kQuit}};
  constexpr int kTracking = 2;
  int size = FittingCapitalSize(lib, large, 40, kTracking);
  int small_size = FittingCapitalSize(lib, {{"JUMP TO LEVEL:", kJumpTo}}, 30, 1);
  std::vector<Placed> entries;
  {
    Font big(lib, "C059", "Bold", size, kUrwFonts), small(lib, "C059", "Bold", size * 4 / 5, kUrwFonts);
    for (const auto& [text, zone] : large)
      entries.push_back(CentreIn(RenderCapitals(text, big, small, kTracking), zone));
    Font jump_big(lib, "C059", "Bold", small_size, kUrwFonts),
        jump_small(lib, "C059", "Bold", small_size * 4 / 5, kUrwFonts);
    entries.push_back(CentreIn(RenderCapitals("JUMP TO LEVEL:", jump_big, jump_small, 1), kJumpTo));
  }

  Font title_font(lib, "Z003", "Medium Italic", 112, kUrwFonts);
  Mask title_mask = title_font.Render("Vellorin");
  plat::Rect title_ink = InkBounds(title_mask);
  Placed title{title_mask, (kWidth - title_ink.w) / 2 - title_ink.x, 30 - title_ink.y};

  Font version_font(lib, "P052", "Italic", 17, kUrwFonts);
  Mask version_mask = version_font.Render(version);
  plat::Rect version_ink = InkBounds(version_mask);
  Placed mark{version_mask, title.x + title_ink.x + title_ink.w - version_ink.w - version_ink.x - 6,
              title.y + title_ink.y + title_ink.h + 6 - version_ink.y};

  Font print_font(lib, "P052", "Roman", 14, kUrwFonts);
  Mask print_mask = print_font.Render("Arrow keys move \xC2\xB7 Space restarts \xC2\xB7 Esc opens this menu");
  plat::Rect print_ink = InkBounds(print_mask);
  Placed print{print_mask, (kWidth - print_ink.w) / 2 - print_ink.x,
               kHeight - 14 - print_ink.h - print_ink.y};

  // Where the ornament must give way: a soft halo round every text, and the edit box with a margin
  // (the box draws its own black background and white text there).
  Mask clear(kWidth, kHeight);
  for (const Placed* p : {&entries[0], &entries[1], &entries[2], &entries[3], &title, &mark, &print}) {
    constexpr int kHaloRoom = 16;
    Mask halo = Blur(Padded(p->mask, kHaloRoom), 4.0);
    for (float& v : halo.a) v = std::min(1.0f, v * 6.0f);
    Stamp(clear, halo, p->x - kHaloRoom, p->y - kHaloRoom);
  }
  constexpr int kMargin = 10;
  for (int y = kEditBox.y - kMargin; y < kEditBox.y + kEditBox.h + kMargin; ++y)
    for (int x = kEditBox.x - kMargin; x < kEditBox.x + kEditBox.w + kMargin; ++x) clear.Ref(x, y) = 1.0f;
  clear = Blur(clear, 2.0);
  for (int y = kEditBox.y - kMargin / 2; y < kEditBox.y + kEditBox.h + kMargin / 2; ++y)
    for (int x = kEditBox.x - kMargin / 2; x < kEditBox.x + kEditBox.w + kMargin / 2; ++x)
      clear.Ref(x, y) = 1.0f;

  // The ornament, faint and dark grey, with a fainter glow of its own.
  Mask ornament = PaintOrnament(kWidth, kHeight, 262);
  Mask ornament_glow = Blur(ornament, 3.0);
  for (size_t i = 0; i < ornament.a.size(); ++i) {
    float keep = 1.0f - std::min(1.0f, clear.a[i]);
    canvas.Grey().a[i] = keep * std::max(40.0f * ornament.a[i], 22.0f * ornament_glow.a[i]);
  }

  // The title glows softly: two blurred copies under the crisp letters.
  constexpr int kGlowRoom = 40;
  Mask roomy = Padded(title.mask, kGlowRoom);
  canvas.Glow(Blur(roomy, 12.0), title.x - kGlowRoom, title.y - kGlowRoom, 150.0f);
  canvas.Glow(Blur(roomy, 4.0), title.x - kGlowRoom, title.y - kGlowRoom, 255.0f);
  canvas.Paint(title.mask, title.x, title.y, 255.0f);
  canvas.Paint(mark.mask, mark.x, mark.y, 190.0f);
  for (const Placed& e : entries) canvas.Paint(e.mask, e.x, e.y, 255.0f);
  canvas.Paint(print.mask, print.x, print.y, 150.0f);

  // The edit box's band stays pure black.
  for (int y = kEditBox.y; y < kEditBox.y + kEditBox.h; ++y)
    for (int x = kEditBox.x; x < kEditBox.x + kEditBox.w; ++x) canvas.Grey().Ref(x, y) = 0.0f;

  SaveGreyPng(canvas.Grey(), out_png);
}

}  // namespace vellorin::art
