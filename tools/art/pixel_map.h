// Pixel maps: pictures written as text. A legend line "C name" gives character C the palette colour
// `name`; every other line (blank lines and '#' comments aside) is one row of the picture, one
// character per pixel. All rows have the same length.
#pragma once

#include <string>

#include "palette.h"
#include "platform/surface.h"

namespace vellorin::art {

// Raises plat::Exception naming the source and line for an unknown character, a row of another
// length, or a legend colour missing from the palette.
plat::Surface ParsePixelMap(const std::string& text, const std::string& source, const Palette& palette);
plat::Surface LoadPixelMap(const std::string& path, const Palette& palette);

}  // namespace vellorin::art
