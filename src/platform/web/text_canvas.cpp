// Text in the browser: the page's canvas text ("16pt Arial" as the desktop asks for it) drawn white
// on a transparent offscreen canvas, whose alpha is the coverage. The cell follows the desktop's
// rule: the ascent rounded up, the descent rounded down, the width rounded up.
#include <emscripten.h>

#include <string>

#include "platform/errors.h"
#include "platform/text_raster.h"

// out: width, height, ascent of the text's cell; width -1 when the page has no canvas text.
EM_JS(void, vl_measure_text, (const char* text, const char* font, int* out), {
  var f = out >> 2;
  var ctx = VL.textContext(1, 1);
  if (!ctx) {
    HEAP32[f] = -1;
    return;
  }
  ctx.font = UTF8ToString(font);
  var m = ctx.measureText(UTF8ToString(text));
  var ascent = Math.ceil(m.fontBoundingBoxAscent);
  var descent = Math.floor(m.fontBoundingBoxDescent);
  HEAP32[f] = Math.ceil(m.width - 0.001);
  HEAP32[f + 1] = ascent + descent;
  HEAP32[f + 2] = ascent;
});

EM_JS(void, vl_rasterise_text, (const char* text, const char* font, int width, int height, int ascent, void* out), {
  var ctx = VL.textContext(width, height);
  ctx.clearRect(0, 0, width, height);
  ctx.font = UTF8ToString(font);
  ctx.fillStyle = "#fff";
  ctx.textBaseline = "alphabetic";
  ctx.fillText(UTF8ToString(text), 0, ascent);
  var rgba = ctx.getImageData(0, 0, width, height).data;
  for (var i = 0, n = width * height; i < n; i++) HEAPU8[out + i] = rgba[i * 4 + 3];
});

namespace plat::raster {
namespace {

// The CSS font of a FontSpec; the family falls back to the page's sans-serif face.
std::string CssFont(const FontSpec& font) {
  std::string family;
  for (char c : font.name) {
    if (c != '"' && c != '\\' && c != ';' && c != '\n') family.push_back(c);
  }
  std::string size = font.pixelHeight > 0 ? std::to_string(font.pixelHeight) + "px"
                                          : std::to_string(font.points > 0 ? font.points : 1) + "pt";
  return std::string(font.bold ? "bold " : "") + size + " \"" + family + "\", sans-serif";
}

struct Cell {
  int width = 0, height = 0, ascent = 0;
};

Cell Measure(const std::string& utf8, const FontSpec& font) {
  int out[3] = {0, 0, 0};
  vl_measure_text(utf8.c_str(), CssFont(font).c_str(), out);
  if (out[0] < 0) throw Exception("No font found for \"" + font.name + "\": the browser draws no canvas text");
  return Cell{out[0], out[1] > 0 ? out[1] : 0, out[2]};
}

}  // namespace

Rect MeasureUtf8(const std::string& utf8, const FontSpec& font) {
  Cell cell = Measure(utf8, font);
  return Rect{0, 0, utf8.empty() ? 0 : cell.width, cell.height};
}

TextMask RasteriseUtf8(const std::string& utf8, const FontSpec& font) {
  TextMask mask;
  if (utf8.empty()) return mask;
  Cell cell = Measure(utf8, font);
  if (cell.width <= 0 || cell.height <= 0) return mask;
  mask.width = cell.width;
  mask.height = cell.height;
  mask.coverage.assign(static_cast<size_t>(cell.width) * static_cast<size_t>(cell.height), 0);
  vl_rasterise_text(utf8.c_str(), CssFont(font).c_str(), cell.width, cell.height, cell.ascent, mask.coverage.data());
  return mask;
}

}  // namespace plat::raster
