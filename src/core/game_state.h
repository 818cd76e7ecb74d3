// The game window's state and the puzzle rules that work on it. Plain, deterministic C++: the only
// platform pieces used are the image-name interface, the file stream and the run-time library.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/image_names.h"

namespace vellorin {

constexpr int32_t PLAYER_MARK = -1;
constexpr int kBoardSize = 20;
constexpr int kCellPixels = 24;

// Raw tile values with fixed roles in the loader and the completion test.
constexpr int32_t kRawFloor = 0;
constexpr int32_t kRawBox = 2;
constexpr int32_t kRawAim = 3;
constexpr int32_t kRawMoveWall = 4;

// n + 1 in 32-bit two's complement: 2147483647 is followed by -2147483648, with no overflow.
constexpr int32_t WrappingIncrement(int32_t n) {
  return static_cast<int32_t>(static_cast<uint32_t>(n) + 1u);
}

enum TTileKind : uint8_t { tkFloor = 0, tkWall = 1, tkBox = 2, tkAim = 3, tkMoveWall = 4, tkBlack = 5, tkPlayer = 6 };

enum TDirection : uint8_t { drLeft = 0, drRight = 1, drUp = 2, drDown = 3 };

struct Cell {
  int x = 0;
  int y = 0;
  bool operator==(const Cell&) const = default;
};

// A 20x20 layer of tile indices addressed as (x, y): column x first, both from 1 to 20.
class TLayer {
 public:
  static bool InBounds(int x, int y) { return x >= 1 && x <= kBoardSize && y >= 1 && y <= kBoardSize; }
  int32_t& operator()(int x, int y) { return cells_[static_cast<size_t>(x - 1)][static_cast<size_t>(y - 1)]; }
  int32_t operator()(int x, int y) const {
    return cells_[static_cast<size_t>(x - 1)][static_cast<size_t>(y - 1)];
  }
  int32_t& operator[](Cell c) { return (*this)(c.x, c.y); }
  int32_t operator[](Cell c) const { return (*this)(c.x, c.y); }
  bool operator==(const TLayer&) const = default;

 private:
  std::array<std::array<int32_t, kBoardSize>, kBoardSize> cells_{};
};

// The game-state fields of the game window, in their declared order, all zero or empty at creation.
struct TGameState {
  TLayer Board;                   // the live board; PLAYER_MARK where the player stands
  TLayer Ground;                  // the level file with 2, -1 and 4 cleared to 0
  int32_t AimCount = 0;           // cells whose value in the level file is 3
  int32_t LevelNumber = 0;        // the loaded numbered level; -1 for any other file
  int32_t AnimFrame = 0;          // the vanish item drawn by the last animation tick
  bool WaitingForKey = false;     // the level screen waits for a key
  std::string CustomLevelPath;    // path of the last load of a non-.vrl file
  bool ShowMenuOnRestore = false; // the next display restore opens the menu first
  std::string GameDir;            // the executable's folder with one trailing separator
};

// The puzzle rules over the state. The game window supplies the tile names, the redraw and the timer.
class TPuzzle : public TGameState {
 public:
  virtual ~TPuzzle() = default;

  // Reads a 1600-byte level file into both layers, derives Ground and AimCount, and takes the level
  // number from a .vrl name (otherwise LevelNumber -1 and CustomLevelPath := FileName). Raises the
  // platform's exception on failure, leaving the state as far as the steps before it had changed it:
  // cannot open: nothing; short file: the complete cells read, raw in both layers; a .vrl name
  // without a number: layers and AimCount new, LevelNumber and CustomLevelPath as they were.
  void LoadLevelFile(const std::string& FileName);

  // The kind of a tile index by the name of its image in the current tile set.
  TTileKind TileKind(int32_t Index) const;
  // Walls, boxes and moving walls cast shadows.
  bool IsSolid(int32_t Index) const;

  // The first PLAYER_MARK in row-major order (rows from the top, columns from the left).
  std::optional<Cell> FindPlayer() const;

  // One move attempt: a step or the push of one tile; then the redraw and flip (always), then the
  // completion test, which enables the level-complete timer when every aim holds a box. A cell
  // outside the board lets nothing in and cannot be pushed.
  void MovePlayer(TDirection Direction);

  // True when the count of cells with Board 2 on Ground 3 equals AimCount.
  bool LevelComplete() const;

 protected:
  virtual const plat::IImageNames& TileNames() const = 0;
  // DrawBoard onto the back surface, then flip; may raise (a bad tile index).
  virtual void RedrawBoard() = 0;
  // Sets Enabled of the level-complete timer (enabling an enabled timer changes nothing).
  virtual void EnableAnimTimer() = 0;
};

}  // namespace vellorin
