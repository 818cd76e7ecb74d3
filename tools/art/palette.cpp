/*
 * Turns palette text into a map from name to colour and answers lookups from it. Load only reads
 * the file and hands it to Parse, with the path as the source named in errors.
 */
#include "palette.h"

#include <sstream>

#include "platform/errors.h"
#include "text_file.h"

namespace vellorin::art {

Palette Palette::Load(const std::string& path) {
  return Parse(ReadTextFile(path), path);
}

Palette Palette::Parse(const std::string& text, const std::string& source) {
  Palette palette;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string name, hex, extra;
    // Blank lines and lines whose first word starts with '#' are skipped but still counted.
    if (!(words >> name) || name[0] == '#') continue;
    const std::string where = source + ":" + std::to_string(number);
    // Exactly six hex digits, so stoul below can neither fail nor exceed FFFFFF; a third word,
    // even a trailing remark, is an error.
    if (!(words >> hex) || hex.size() != 6 ||
        hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos || (words >> extra))
      throw plat::Exception(where + ": expected NAME RRGGBB");
    if (!palette.colors_.emplace(name, static_cast<plat::TColor>(std::stoul(hex, nullptr, 16))).second)
      throw plat::Exception(where + ": colour '" + name + "' given twice");
  }
  return palette;
}

plat::TColor Palette::operator[](const std::string& name) const {
  auto it = colors_.find(name);
  if (it == colors_.end()) throw plat::Exception("The palette has no colour '" + name + "'");
  return it->second;
}

}  // namespace vellorin::art
