// A puzzle with a tile set given by names, a counted redraw and a timer flag.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "platform/errors.h"
#include "../scratch_dir.h"

namespace vellorin::test {

class NameList : public plat::IImageNames {
 public:
  std::vector<std::string> names;
  int Count() const override { return static_cast<int>(names.size()); }
  const std::string& Name(int index) const override {
    if (index < 0 || index >= Count()) throw plat::EListError(index);
    return names[static_cast<size_t>(index)];
  }
};

inline std::vector<std::string> StandardTileNames() { return {"Floor", "Wall", "Box", "Aim", "MoveWall", "Black"}; }

class TestPuzzle : public TPuzzle {
 public:
  NameList tiles;
  int redraws = 0;
  bool animTimer = false;
  bool failRedraw = false;

  TestPuzzle() { tiles.names = StandardTileNames(); }

  // Lays out a board from rows of characters: '#' wall, ' ' floor, '$' box, '.' aim, '@' player,
  // 'm' moving wall, 'x' black; everything else is black. Rows start at y = top, columns at x = left.
  void Layout(const std::vector<std::string>& rows, int left = 1, int top = 1) {
    for (int y = 1; y <= kBoardSize; ++y)
      for (int x = 1; x <= kBoardSize; ++x) Board(x, y) = Ground(x, y) = 5;
    AimCount = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
      for (size_t c = 0; c < rows[r].size(); ++c) {
        int x = left + static_cast<int>(c), y = top + static_cast<int>(r);
        int32_t v = 5;
        switch (rows[r][c]) {
          case '#': v = 1; break;
          case ' ': v = 0; break;
          case '$': v = 2; break;
          case '.': v = 3; break;
          case '@': v = -1; break;
          case 'm': v = 4; break;
          default: v = 5; break;
        }
        Board(x, y) = v;
        Ground(x, y) = (v == 2 || v == 4 || v == -1) ? 0 : v;
        if (v == 3) ++AimCount;
      }
    }
  }

 protected:
  const plat::IImageNames& TileNames() const override { return tiles; }
  void RedrawBoard() override {
    ++redraws;
    if (failRedraw) throw plat::EListError(99);
  }
  void EnableAnimTimer() override { animTimer = true; }
};

// A scratch folder removed with the fixture.
class TempDir {
 public:
  TempDir() : path_(::test::MakeScratchDir("vellorin-test-")) {}
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }
  std::string Write(const std::string& name, const std::vector<int32_t>& cells, size_t bytes = SIZE_MAX) const {
    std::string full = path_ + "/" + name;
    std::string data;
    for (int32_t v : cells) {
      uint32_t u = static_cast<uint32_t>(v);
      for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
    }
    if (bytes != SIZE_MAX) data.resize(bytes, '\0');
    std::ofstream(full, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    return full;
  }

 private:
  std::string path_;
};

}  // namespace vellorin::test
