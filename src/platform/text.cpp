// Text drawing shared by every target: Windows-1252 texts (and UTF-8 ones for messages), clipping, colours and compositing. Only
// the coverage mask of a string comes from the target's rasteriser (text_raster.h), so on one target
// the headless pictures and the real window's pixels are the same.
#include "platform/text.h"

#include <mutex>

#include "platform/text_raster.h"

namespace plat {
namespace {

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

// The rasteriser is not reentrant on every target; one text at a time.
std::mutex& TextMutex() {
  static std::mutex mutex;
  return mutex;
}

// A colour's channel (shift 16, 8 or 0) graded from the background to the ink by the coverage, as an
// opaque text cell has always been shaded: truncating toward the background.
uint32_t Shade(TColor ink, TColor back, int shift, uint32_t coverage) {
  int from = static_cast<int>((back >> shift) & 0xFF), to = static_cast<int>((ink >> shift) & 0xFF);
  return static_cast<uint32_t>(from + static_cast<int>(coverage) * (to - from) / 255);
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

std::string ValidUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
    bool ok = len > 0 && i + len <= text.size();
    for (size_t k = 1; ok && k < len; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      ok = (cc & 0xC0) == 0x80;
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no characters either.
    static constexpr uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kLeast[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) ok = false;
    if (!ok) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
      continue;
    }
    out.append(text, i, len);
    i += len;
  }
  return out;
}

Rect MeasureText(const std::string& text, const FontSpec& font) {
  return MeasureUtf8Text(Cp1252ToUtf8(text), font);
}

Rect MeasureUtf8Text(const std::string& text, const FontSpec& font) {
  const std::string utf8 = ValidUtf8(text);
  std::lock_guard<std::mutex> lock(TextMutex());
  return raster::MeasureUtf8(utf8, font);
}

void DrawText(Surface& target, int x, int y, const std::string& text, const FontSpec& font, TColor color,
              std::optional<TColor> back) {
  // The text ends at a NUL byte.
  DrawUtf8Text(target, x, y, Cp1252ToUtf8(text.substr(0, text.find('\0'))), font, color, back);
}

void DrawUtf8Text(Surface& target, int x, int y, const std::string& text, const FontSpec& font, TColor color,
                  std::optional<TColor> back) {
  const std::string utf8 = ValidUtf8(text.substr(0, text.find('\0')));
  raster::TextMask mask;
  {
    std::lock_guard<std::mutex> lock(TextMutex());
    mask = raster::RasteriseUtf8(utf8, font);
  }
  if (mask.width <= 0 || mask.height <= 0 ||
      mask.coverage.size() < static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height))
    return;  // nothing to draw (a text of zero width)
  const int tw = target.Width(), th = target.Height();
  for (int row = 0; row < mask.height; ++row) {
    int dy = y + row;
    if (dy < 0 || dy >= th) continue;
    const uint8_t* cov = mask.coverage.data() + static_cast<size_t>(row) * mask.width;
    for (int col = 0; col < mask.width; ++col) {
      int dx = x + col;
      if (dx < 0 || dx >= tw) continue;
      uint32_t a = cov[col];
      if (back && (mask.advance <= 0 || col < mask.advance)) {
        // An opaque cell: the glyphs graded between the background and the colour.
        target.SetPixel(dx, dy, Shade(color, *back, 16, a) << 16 | Shade(color, *back, 8, a) << 8 |
                                    Shade(color, *back, 0, a));
        continue;
      }
      // A transparent background: the coverage blends the colour over what is there.
      if (a == 0) continue;
      TColor under = target.Pixel(dx, dy);
      uint32_t r = Mix((color >> 16) & 0xFF, (under >> 16) & 0xFF, a);
      uint32_t g = Mix((color >> 8) & 0xFF, (under >> 8) & 0xFF, a);
      uint32_t b = Mix(color & 0xFF, under & 0xFF, a);
      target.SetPixel(dx, dy, (r << 16) | (g << 8) | b);
    }
  }
}

}  // namespace plat
