// The game's palette: named colours read from assets/art/palette.txt ("name RRGGBB" per line).
#pragma once

#include <map>
#include <string>

#include "platform/surface.h"

namespace vellorin::art {

class Palette {
 public:
  // Raises plat::Exception naming the file and line on a bad line or a name given twice.
  static Palette Load(const std::string& path);
  static Palette Parse(const std::string& text, const std::string& source);

  // The colour of `name`; raises plat::Exception when the palette has no such name.
  plat::TColor operator[](const std::string& name) const;
  bool Has(const std::string& name) const { return colors_.count(name) != 0; }

 private:
  std::map<std::string, plat::TColor> colors_;
};

}  // namespace vellorin::art
