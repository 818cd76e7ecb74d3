// The raw contents of a level file: 400 tile indices, row by row from the top, the column varying
// fastest. The tool works on these raw values; the game's TPuzzle reads the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vellorin::levels {

constexpr int kSide = 20;
constexpr int kLevelCells = kSide * kSide;
constexpr int kLevelFileBytes = kLevelCells * 4;

// Raw tile values used by the level files we write (indices into the standard tile set).
enum RawTile : int32_t {
  kTilePlayer = -1,
  kTileFloor = 0,
  kTileWall = 1,
  kTileBox = 2,
  kTileAim = 3,
  kTileMoveWall = 4,
  kTileBlack = 5,
};

struct LevelGrid {
  // Cell (x, y), both from 1 to 20, lives at (y - 1) * 20 + (x - 1): the file's own order.
  std::array<int32_t, kLevelCells> cells{};

  int32_t& At(int x, int y) { return cells[static_cast<size_t>((y - 1) * kSide + (x - 1))]; }
  int32_t At(int x, int y) const { return cells[static_cast<size_t>((y - 1) * kSide + (x - 1))]; }
  bool operator==(const LevelGrid&) const = default;
};

// The 1600 bytes of a level file (signed 32-bit little-endian cells).
std::vector<uint8_t> EncodeLevel(const LevelGrid& grid);
// Reads the first 1600 bytes of a level file; raises the platform's exception (EFOpenError,
// EReadError) when the file cannot be opened or is shorter.
LevelGrid ReadLevelFile(const std::string& path);
// Writes the level file; raises std::runtime_error when the file cannot be written.
void WriteLevelFile(const LevelGrid& grid, const std::string& path);

}  // namespace vellorin::levels
