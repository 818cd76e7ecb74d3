/*
 * Reads a text picture in two passes. The first sorts lines into legend entries, resolved through
 * the palette at once, and rows, which must match the first row's width. The second looks up each
 * character and sets its pixel, once the picture's size is known.
 */
#include "pixel_map.h"

#include <array>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/errors.h"
#include "text_file.h"

namespace vellorin::art {

plat::Surface ParsePixelMap(const std::string& text, const std::string& source, const Palette& palette) {
  std::array<std::optional<plat::TColor>, 256> legend;
  std::vector<std::string> rows;
  std::vector<int> row_lines;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line starting with '#' is a comment, so that character can be neither a legend key nor a
    // row's first pixel.
    if (line.empty() || line[0] == '#') continue;
    const std::string where = source + ":" + std::to_string(number);
    // A space in second place marks a legend line, so a row three or more characters wide cannot
    // have one there.
    if (line.size() >= 3 && line[1] == ' ') {
      if (!rows.empty()) throw plat::Exception(where + ": legend after the first row");
      std::string name = line.substr(2);
      name.erase(0, name.find_first_not_of(' '));
      try {
        legend[static_cast<unsigned char>(line[0])] = palette[name];
      } catch (const plat::Exception& e) {
        // The palette's error names only the colour; this adds where it was asked for.
        throw plat::Exception(where + ": " + e.what());
      }
      continue;
    }
    if (!rows.empty() && line.size() != rows[0].size())
      throw plat::Exception(where + ": row of " + std::to_string(line.size()) + " pixels, the first has " +
                            std::to_string(rows[0].size()));
    rows.push_back(line);
    // Comments and legend lines shift the rows, so each keeps its own line number for the error
    // below.
    row_lines.push_back(number);
  }
  if (rows.empty()) throw plat::Exception(source + ": no rows");
  plat::Surface picture(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) {
      const auto& color = legend[static_cast<unsigned char>(rows[y][x])];
      if (!color)
        throw plat::Exception(source + ":" + std::to_string(row_lines[y]) + ": character '" + rows[y][x] +
                              "' is not in the legend");
      picture.SetPixel(static_cast<int>(x), static_cast<int>(y), *color);
    }
  return picture;
}

plat::Surface LoadPixelMap(const std::string& path, const Palette& palette) {
  return ParsePixelMap(ReadTextFile(path), path, palette);
}

}  // namespace vellorin::art
