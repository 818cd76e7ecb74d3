// The one per-target piece of text drawing: turning a UTF-8 string into a coverage mask in a
// font. text.cpp does the rest (Windows-1252, clipping, colours, compositing) once for all targets.
// CMake links exactly one implementation, from the target's backend folder: sdl/text_ttf.cpp,
// win32/text_gdi.cpp or web/text_canvas.cpp. Calls are serialised by text.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/text.h"

namespace plat::raster {

// The text's cell: `width` x `height` coverage values, row by row, 0 (background) to 255 (ink).
struct TextMask {
  int width = 0, height = 0;
  std::vector<uint8_t> coverage;
  // The text's advance when the mask is wider (the last glyph's ink reaching past it); the columns
  // beyond hold only that ink and get no background. 0: the whole mask is the cell.
  int advance = 0;
};

// Width and height in pixels of the UTF-8 text's cell; an empty text has width 0 and the font's
// line height. Raises plat::Exception when no font can be found.
Rect MeasureUtf8(const std::string& utf8, const FontSpec& font);
// The coverage of the UTF-8 text's cell (empty when the text has no width). Raises plat::Exception
// when no font can be found.
TextMask RasteriseUtf8(const std::string& utf8, const FontSpec& font);

}  // namespace plat::raster
