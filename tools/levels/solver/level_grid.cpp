/*
 * Turns a level grid into file bytes and back, cell by cell in array order; writing encodes the
 * whole grid in memory before it opens the file.
 */
#include "solver/level_grid.h"

#include <fstream>
#include <stdexcept>

#include "platform/file_stream.h"

namespace vellorin::levels {

std::vector<uint8_t> EncodeLevel(const LevelGrid& grid) {
  std::vector<uint8_t> bytes;
  bytes.reserve(kLevelFileBytes);
  for (int32_t v : grid.cells) {
    uint32_t u = static_cast<uint32_t>(v);
    // Lowest byte first, whatever the host's byte order: 4 gives 04 00 00 00, and -1 gives four FF
    // bytes.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>((u >> (8 * i)) & 0xFFu));
  }
  return bytes;
}

LevelGrid ReadLevelFile(const std::string& path) {
  plat::TFileStream file(path);
  LevelGrid grid;
  for (int32_t& v : grid.cells) v = file.ReadInt32();
  return grid;
}

void WriteLevelFile(const LevelGrid& grid, const std::string& path) {
  std::vector<uint8_t> bytes = EncodeLevel(grid);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream false, so it is reported here.
  if (!out) throw std::runtime_error("cannot write \"" + path + "\"");
}

}  // namespace vellorin::levels
