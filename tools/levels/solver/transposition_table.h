// The transposition table: every position the search has stored, found again by its contents.
// Positions reached by different push orders are one node (the "transposition table" of game-tree
// search; in box-pushing solvers since Junghanns and Schaeffer's Rolling Stone). A position is the
// boxes, the moving walls and the player's normalized cell, kept side by side in one arena; the
// index is open addressing with linear probing over a power-of-two table kept at most half full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellorin::levels::solver {

// A stored position's search record.
struct Node {
  int32_t parent;
  uint16_t g;
  uint16_t h;
  uint16_t from;    // the pushed piece's cell before the push
  uint16_t weight;  // feature search: the moves on the way here that achieved nothing
  uint8_t dir;
  uint8_t run;     // pushes in that direction (more than one through a tunnel)
  // 1: expanded; kPassed: stored on an advised path, not queued (see `revisit`); with
  // kParentOfPath: an advised path goes on from here, so its parent is never replaced.
  uint8_t closed;
};

constexpr uint8_t kPassed = 2;
constexpr uint8_t kParentOfPath = 4;

class TranspositionTable {
 public:
  // `stride`: the values of one position (player, boxes, moving walls).
  explicit TranspositionTable(int stride) : stride_(stride), slots_(size_t{1} << 16, -1) {}

  int stride() const { return stride_; }
  int64_t size() const { return static_cast<int64_t>(nodes_.size()); }
  const uint16_t* State(int32_t id) const {
    return &arena_[static_cast<size_t>(id) * static_cast<size_t>(stride_)];
  }
  Node& At(int32_t id) { return nodes_[static_cast<size_t>(id)]; }
  const Node& At(int32_t id) const { return nodes_[static_cast<size_t>(id)]; }

  // The id of `state`, or -1 with `slot` set to where Add stores it.
  int32_t Find(const uint16_t* state, size_t& slot) const;
  int32_t Add(const uint16_t* state, const Node& node, size_t slot);

 private:
  size_t Hash(const uint16_t* state) const;
  void Grow();

  int stride_;
  std::vector<uint16_t> arena_;
  std::vector<Node> nodes_;
  std::vector<int32_t> slots_;
};

}  // namespace vellorin::levels::solver
