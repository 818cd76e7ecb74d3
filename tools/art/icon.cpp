/*
 * Turns a text list of shapes into PNG, SVG and Windows icon files. WriteIcons drives the rest:
 * ParseIcon checks the text and looks up each colour, then the resulting Icon goes to
 * RasteriseIcon once per size and to IconSvg once. The pixels are saved as PNG and, up to 256
 * pixels square, also collected for IcoFile. Shapes keep their order from the text, and a later
 * one covers an earlier one. The drawing functions index a shape's numbers unchecked, so they rely
 * on ParseIcon storing as many as its kind needs.
 */
#include "icon.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include "platform/errors.h"
#include "text_file.h"

namespace vellorin::art {
namespace {

// stod stops at the first character it cannot use, so comparing `used` with the word's length
// rejects "12px". It also reads "inf" and "nan", which isfinite turns away.
double Number(const std::string& word, const std::string& where) {
  size_t used = 0;
  double n = 0;
  try {
    n = std::stod(word, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // The test for 0 matters for an empty word, such as the X of the point ",5": there the length is
  // 0 too, and the comparison alone would let it pass as 0.
  if (used == 0 || used != word.size() || !std::isfinite(n))
    throw plat::Exception(where + ": '" + word + "' is not a number");
  return n;
}

// Moves the point to the nearest place in the rectangle shrunk by r on each side and accepts it
// within r of there. With a 10 x 10 rectangle at 0,0 and radius 2, the point (0.5, 0.5) moves to
// (2, 2); the squared distance 4.5 exceeds 4, so it is outside.
bool InRoundedRect(const IconShape& s, double x, double y) {
  const double left = s.v[0], top = s.v[1], right = s.v[0] + s.v[2], bottom = s.v[1] + s.v[3];
  // Left and top edges belong to the rectangle, right and bottom ones do not, so a sample on the
  // edge between two neighbours counts for one of them.
  if (x < left || x >= right || y < top || y >= bottom) return false;
  // The radius is held to half the shorter side, or left + r would pass right - r: a 10 x 4
  // rectangle with radius 5 uses 2.
  const double r = std::min({s.v[4], s.v[2] / 2, s.v[3] / 2});
  // Inside the rectangle; outside the rounded corners only within r of a corner.
  const double cx = x < left + r ? left + r : x > right - r ? right - r : x;
  const double cy = y < top + r ? top + r : y > bottom - r ? bottom - r : y;
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// Even-odd test: each edge crossed on the way from the point toward larger x flips the answer. In
// the square 0,0 10,0 10,10 0,10 the point (5, 5) crosses just the edge at x = 10, so it is
// inside.
bool InPolygon(const std::vector<double>& v, double x, double y) {
  bool inside = false;
  const size_t n = v.size() / 2;
  // j trails i and starts at the last point, which brings in the closing edge without the first
  // point being repeated in the list.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
    // The first half skips horizontal edges, so yj - yi is not 0 in the division. Using > on both
    // ends also counts a corner shared by a rising pair of edges once, not twice.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

bool Covers(const IconShape& s, double x, double y) {
  switch (s.kind) {
    case IconShape::Kind::Rect:
      return InRoundedRect(s, x, y);
    case IconShape::Kind::Circle:
      return (x - s.v[0]) * (x - s.v[0]) + (y - s.v[1]) * (y - s.v[1]) <= s.v[2] * s.v[2];
    case IconShape::Kind::Polygon:
      return InPolygon(s.v, x, y);
  }
  return false;
}

// %g drops trailing zeros and keeps six significant digits: 12.50 becomes "12.5" and 3 becomes
// "3".
std::string Fmt(double n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", n);
  return buf;
}

// The mask keeps the result to six digits, which with '#' and the closing zero fill the 8 bytes
// exactly.
std::string Hex(plat::TColor c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(c & 0xFFFFFF));
  return buf;
}

// `argb` must hold size x size pixels. The unique_ptr frees the surface on the error paths as
// well.
void SaveRgbaPng(const std::vector<uint32_t>& argb, int size, const std::string& path) {
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> s(
      SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
  if (!s) throw plat::Exception(std::string("Cannot make the icon: ") + SDL_GetError());
  // Copied row by row because the surface's pitch may be larger than size * 4 bytes.
  for (int y = 0; y < size; ++y)
    std::copy_n(argb.data() + static_cast<size_t>(y) * size, size,
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch));
  if (IMG_SavePNG(s.get(), path.c_str()) != 0)
    throw plat::Exception("Cannot write \"" + path + "\": " + IMG_GetError());
}

}  // namespace

// Each line stands alone: shapes may come before the "size" line, and a second "size" replaces the
// first.
Icon ParseIcon(const std::string& text, const std::string& source, const Palette& palette) {
  Icon icon;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string word;
    // A '#' starts a comment only at the front of a line; further on it counts as an ordinary word
    // and upsets the word counts below.
    if (!(words >> word) || word[0] == '#') continue;
    const std::string where = source + ":" + std::to_string(number);
    std::vector<std::string> rest;
    for (std::string w; words >> w;) rest.push_back(w);
    // Puts the source and line in front of the palette's own message.
    auto colour = [&](const std::string& name) {
      try {
        return palette[name];
      } catch (const plat::Exception& e) {
        throw plat::Exception(where + ": " + e.what());
      }
    };
    if (word == "size") {
      if (rest.size() != 1) throw plat::Exception(where + ": 'size' takes 1 word");
      const double n = Number(rest[0], where);
      // Whole numbers only, so 32.5 fails. As 0 is refused here, a size of 0 at the end can only
      // mean that no "size" line was read.
      if (n < 1 || n > 4096 || n != std::floor(n)) throw plat::Exception(where + ": bad size");
      icon.size = static_cast<int>(n);
      continue;
    }
    IconShape shape;
    if (word == "rect") {
      if (rest.size() < 5 || rest.size() > 6) throw plat::Exception(where + ": 'rect' takes 5 or 6 words");
      for (size_t i : {0, 1, 2, 3}) shape.v.push_back(Number(rest[i], where));
      // The text has the optional radius after the colour, but it is stored as the fifth number, 0
      // when left out, so v[4] exists for every rectangle. "rect 2 2 28 28 NAME 4" gives 2, 2, 28,
      // 28, 4.
      shape.v.push_back(rest.size() == 6 ? Number(rest[5], where) : 0.0);
      if (shape.v[2] < 0 || shape.v[3] < 0 || shape.v[4] < 0)
        throw plat::Exception(where + ": negative size or radius");
      shape.colorName = rest[4];
    } else if (word == "circle") {
      if (rest.size() != 4) throw plat::Exception(where + ": 'circle' takes 4 words");
      for (size_t i : {0, 1, 2}) shape.v.push_back(Number(rest[i], where));
      if (shape.v[2] < 0) throw plat::Exception(where + ": negative radius");
      shape.kind = IconShape::Kind::Circle;
      shape.colorName = rest[3];
    } else if (word == "polygon") {
      if (rest.size() < 4) throw plat::Exception(where + ": 'polygon' takes a colour and 3 or more points");
      shape.kind = IconShape::Kind::Polygon;
      shape.colorName = rest[0];
      for (size_t i = 1; i < rest.size(); ++i) {
        // Splits at the first comma; in "3,4,5" the rest, "4,5", is then refused by Number. Each
        // point adds two numbers, so the list keeps an even length.
        const size_t comma = rest[i].find(',');
        if (comma == std::string::npos) throw plat::Exception(where + ": '" + rest[i] + "' is not X,Y");
        shape.v.push_back(Number(rest[i].substr(0, comma), where));
        shape.v.push_back(Number(rest[i].substr(comma + 1), where));
      }
    } else {
      throw plat::Exception(where + ": unknown word '" + word + "'");
    }
    shape.color = colour(shape.colorName);
    icon.shapes.push_back(std::move(shape));
  }
  if (icon.size == 0) throw plat::Exception(source + ": no 'size' line");
  return icon;
}

// `unit` is the canvas units per output pixel: a canvas of 32 drawn at 16 pixels gives 2, and the
// first sample lies at 0.5 / 8 * 2 = 0.125 units, the middle of its cell.
std::vector<uint32_t> RasteriseIcon(const Icon& icon, int pixels) {
  constexpr int kSamples = 8;
  std::vector<uint32_t> out(static_cast<size_t>(pixels) * pixels, 0);
  const double unit = static_cast<double>(icon.size) / pixels;
  for (int py = 0; py < pixels; ++py) {
    for (int px = 0; px < pixels; ++px) {
      double r = 0, g = 0, b = 0;
      int covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double x = (px + (sx + 0.5) / kSamples) * unit, y = (py + (sy + 0.5) / kSamples) * unit;
          const IconShape* top = nullptr;
          // Runs through the whole list without stopping, so the last shape covering the sample
          // wins, as if painted in order.
          for (const IconShape& s : icon.shapes)
            if (Covers(s, x, y)) top = &s;
          if (top == nullptr) continue;
          ++covered;
          r += (top->color >> 16) & 0xFF;
          g += (top->color >> 8) & 0xFF;
          b += top->color & 0xFF;
        }
      }
      // Leaves the pixel at 0, fully transparent, and keeps `channel` from dividing by zero.
      if (covered == 0) continue;
      // The colour is averaged over covered samples only, so it is not darkened by the empty ones.
      // A pixel half covered by pure red has 32 samples: red stays 255 and alpha is 127.5 rounded
      // to 128.
      auto channel = [&](double sum) { return static_cast<uint32_t>(std::lround(sum / covered)); };
      const uint32_t alpha = static_cast<uint32_t>(std::lround(255.0 * covered / (kSamples * kSamples)));
      out[static_cast<size_t>(py) * pixels + px] =
          alpha << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
    }
  }
  return out;
}

// Shapes are written in list order, since SVG also paints later elements over earlier ones. The
// viewBox is in canvas units, so the coordinates go out unscaled.
std::string IconSvg(const Icon& icon) {
  const std::string n = std::to_string(icon.size);
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n +
      "\" height=\"" + n + "\" viewBox=\"0 0 " + n + " " + n + "\">\n";
  for (const IconShape& s : icon.shapes) {
    const std::string fill = " fill=\"" + Hex(s.color) + "\"/>\n";
    switch (s.kind) {
      case IconShape::Kind::Rect:
        svg += "  <rect x=\"" + Fmt(s.v[0]) + "\" y=\"" + Fmt(s.v[1]) + "\" width=\"" + Fmt(s.v[2]) +
               "\" height=\"" + Fmt(s.v[3]) + "\"" + (s.v[4] > 0 ? " rx=\"" + Fmt(s.v[4]) + "\"" : "") + fill;
        break;
      case IconShape::Kind::Circle:
        svg += "  <circle cx=\"" + Fmt(s.v[0]) + "\" cy=\"" + Fmt(s.v[1]) + "\" r=\"" + Fmt(s.v[2]) + "\"" +
               fill;
        break;
      case IconShape::Kind::Polygon: {
        std::string points;
        for (size_t i = 0; i + 1 < s.v.size(); i += 2)
          points.append(i ? " " : "").append(Fmt(s.v[i])).append(",").append(Fmt(s.v[i + 1]));
        svg += "  <polygon points=\"" + points + "\"" + fill;
        break;
      }
    }
  }
  return svg + "</svg>\n";
}

// Each image is appended first and its directory entry filled in afterwards, when its length is
// known.
std::vector<uint8_t> IcoFile(const std::vector<IcoImage>& images) {
  std::vector<uint8_t> out;
  // Both helpers write the low byte first, as the format wants, and overwrite bytes that exist
  // already, so `out` must be resized before they are called.
  auto put16 = [&out](size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  // The directory: a 6-byte header, then 16 bytes per image; the images follow in order.
  out.resize(6 + 16 * images.size());
  put16(2, 1);  // an icon (not a cursor)
  put16(4, static_cast<uint32_t>(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    const IcoImage& image = images[i];
    const int n = image.size;
    if (n < 1 || n > 256) throw plat::Exception("An icon of " + std::to_string(n) + " pixels cannot be stored");
    const size_t start = out.size();
    if (!image.png.empty()) {
      out.insert(out.end(), image.png.begin(), image.png.end());
    } else {
      if (image.argb.size() != static_cast<size_t>(n) * n)
        throw plat::Exception("The " + std::to_string(n) + "-pixel icon has the wrong number of pixels");
      // BITMAPINFOHEADER; the height counts the colour rows and the mask's rows together.
      const size_t mask_row = (static_cast<size_t>(n) + 31) / 32 * 4;
      // A mask row has one bit per pixel, padded to a multiple of 4 bytes: 48 pixels need 6 bytes
      // and take 8. That image has 9216 colour bytes and 384 mask bytes, 9640 with the header.
      const size_t pixels = static_cast<size_t>(n) * n * 4, mask = mask_row * n;
      // The new bytes are zero, which leaves the header fields not set below at 0 and the mask
      // bits clear for the |= further down.
      out.resize(start + 40 + pixels + mask);
      put32(start, 40);
      put32(start + 4, static_cast<uint32_t>(n));
      put32(start + 8, static_cast<uint32_t>(2 * n));
      put16(start + 12, 1);   // planes
      put16(start + 14, 32);  // bits per pixel
      put32(start + 20, static_cast<uint32_t>(pixels + mask));
      // Rows bottom up, blue green red alpha; a mask bit set where the pixel is fully transparent
      // (what Windows shows there without alpha blending).
      for (int y = 0; y < n; ++y) {
        const uint32_t* row = image.argb.data() + static_cast<size_t>(n - 1 - y) * n;
        for (int x = 0; x < n; ++x) {
          // Low byte first, 0xAARRGGBB lands as blue, green, red, alpha.
          put32(start + 40 + (static_cast<size_t>(y) * n + x) * 4, row[x]);
          // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the row's second byte.
          if ((row[x] >> 24) == 0)
            out[start + 40 + pixels + y * mask_row + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
      }
    }
    const size_t entry = 6 + 16 * i;
    out[entry] = static_cast<uint8_t>(n == 256 ? 0 : n);  // 0 means 256
    out[entry + 1] = out[entry];
    put16(entry + 4, 1);   // planes
    put16(entry + 6, 32);  // bits per pixel
    put32(entry + 8, static_cast<uint32_t>(out.size() - start));
    // The offset counts from the beginning of the file, not from the end of the directory.
    put32(entry + 12, static_cast<uint32_t>(start));
  }
  return out;
}

void WriteIcons(const std::string& assets_dir, const std::string& out_dir, const std::vector<int>& sizes,
                bool windows_icon) {
  namespace fs = std::filesystem;
  const Palette palette = Palette::Load(assets_dir + "/palette.txt");
  const std::string source = assets_dir + "/icon.txt";
  // Parsed before any folder is made, so a mistake in the text leaves no output behind.
  const Icon icon = ParseIcon(ReadTextFile(source), source, palette);
  std::vector<IcoImage> ico;
  for (int size : sizes) {
    const fs::path dir = fs::path(out_dir) / (std::to_string(size) + "x" + std::to_string(size));
    fs::create_directories(dir);
    const fs::path png = dir / "vellorin.png";
    std::vector<uint32_t> argb = RasteriseIcon(icon, size);
    // Must come before `argb` is moved into the icon image below.
    SaveRgbaPng(argb, size, png.string());
    if (size > 256) continue;  // larger than an icon file holds (the web page's icons)
    IcoImage image{size, std::move(argb), {}};
    if (size == 256) {
      // Takes the bytes of the PNG just written instead of encoding the picture again; with `png`
      // filled, IcoFile ignores `argb`.
      const std::string bytes = ReadTextFile(png.string());
      image.png.assign(bytes.begin(), bytes.end());
    }
    ico.push_back(std::move(image));
  }
  const fs::path scalable = fs::path(out_dir) / "scalable";
  fs::create_directories(scalable);
  WriteTextFile((scalable / "vellorin.svg").string(), IconSvg(icon));
  if (!windows_icon) return;
  const fs::path windows = fs::path(out_dir) / "windows";
  fs::create_directories(windows);
  const std::vector<uint8_t> bytes = IcoFile(ico);
  // Built from a range, so zero bytes within the data do not end the string.
  WriteTextFile((windows / "vellorin.ico").string(), std::string(bytes.begin(), bytes.end()));
}

}  // namespace vellorin::art
