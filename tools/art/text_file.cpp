/*
 * Moves whole files through string streams in binary mode, so line ends arrive and leave
 * unchanged.
 */
#include "text_file.h"

#include <fstream>
#include <sstream>

#include "platform/errors.h"

namespace vellorin::art {

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw plat::Exception("Cannot open \"" + path + "\"");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteTextFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // Buffered text may fail only when flushed, so this check catches that as well as a failed open.
  if (!out.flush()) throw plat::Exception("Cannot write \"" + path + "\"");
}

}  // namespace vellorin::art
