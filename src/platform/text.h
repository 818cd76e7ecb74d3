// Text drawing with real fonts: a family name resolved by the target's own font system (on Linux
// fontconfig maps "Arial" to a metric-compatible font), rasterised by it (see text_raster.h). Texts
// are Windows-1252 bytes, but for the UTF-8 ones of the *Utf8Text functions.
#pragma once

#include <optional>
#include <string>

#include "platform/surface.h"

namespace plat {

struct FontSpec {
  std::string name = "Arial";
  // Either a size in points at 96 dpi, or a character height in pixels (when pixelHeight > 0).
  int points = 10;
  int pixelHeight = 0;
  bool bold = false;
};

// Draws `text` with its top-left corner at (x, y); the text's cell is first filled with `back`
// unless `back` is empty (transparent background). Clipped to the surface. Raises plat::Exception
// when no font can be found.
void DrawText(Surface& target, int x, int y, const std::string& text, const FontSpec& font, TColor color,
              std::optional<TColor> back);
// Width and height in pixels of the text's cell.
Rect MeasureText(const std::string& text, const FontSpec& font);
// The same for UTF-8 text (messages that hold paths, which are UTF-8 on every system); a byte that
// starts no valid sequence shows as U+FFFD.
void DrawUtf8Text(Surface& target, int x, int y, const std::string& text, const FontSpec& font, TColor color,
                  std::optional<TColor> back);
Rect MeasureUtf8Text(const std::string& text, const FontSpec& font);
// Windows-1252 bytes to UTF-8, and back (characters without a Windows-1252 code are dropped).
// ValidUtf8 replaces every byte that starts no well-formed sequence with U+FFFD.
std::string Cp1252ToUtf8(const std::string& text);
std::string Utf8ToCp1252(const std::string& text);
std::string ValidUtf8(const std::string& text);

}  // namespace plat
