// The transposition table: every position the search has stored, found again by its contents.
// Positions reached by different push orders are one node (the "transposition table" of game-tree
// search; in box-pushing solvers since Junghanns and Schaeffer's Rolling Stone). A position is the
// boxes, the moving walls and the player's normalized cell. Positions and their records live in
// chunks that never move, so storing one never copies the others (a growing array would copy them
// all at every doubling and briefly hold them twice). The index is open addressing with linear
// probing over a power-of-two table kept at most half full; each slot keeps 32 bits of its
// position's hash beside the id, so a probe that misses rarely reads the position itself and the
// table grows without hashing anything again. The hash is Zobrist's (a random number per piece and
// cell, summed), so a push changes it by two numbers, and the slot comes from the pieces alone, the
// player's cell mixed into the tag's top bits only: a search knows a child's slot before it floods
// the player's area, and fetches it from memory meanwhile (the index is far larger than the caches,
// and waiting for it was a tenth of the search's time).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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
  // `stride`: the values of one position (player, boxes, moving walls); `boxes`: how many of them
  // are boxes (the rest are moving walls).
  TranspositionTable(int stride, int boxes)
      : stride_(stride), boxes_(boxes), slots_(size_t{1} << 16, Slot{-1, 0}) {}

  // The pieces' key of a position (everything but the player's cell), and the key after the piece
  // on `from` moved to `to`.
  uint64_t PiecesKey(const uint16_t* state) const;
  static uint64_t Moved(uint64_t key, int from, int to, bool wall) {
    const uint64_t* z = wall ? kZobrist.data() + kZobristCells : kZobrist.data();
    return key - z[from] + z[to];
  }
  // Asks the memory for the slot of a position with pieces `key`, ahead of a Find.
  void Prefetch(uint64_t key) const {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(&slots_[key & (slots_.size() - 1)]);
#else
    (void)key;
#endif
  }

  int stride() const { return stride_; }
  int64_t size() const { return count_; }
  const uint16_t* State(int32_t id) const {
    const auto i = static_cast<size_t>(id);
    return chunks_[i >> kChunkBits].states.get() + (i & kChunkMask) * static_cast<size_t>(stride_);
  }
  Node& At(int32_t id) {
    const auto i = static_cast<size_t>(id);
    return chunks_[i >> kChunkBits].nodes[i & kChunkMask];
  }
  const Node& At(int32_t id) const {
    const auto i = static_cast<size_t>(id);
    return chunks_[i >> kChunkBits].nodes[i & kChunkMask];
  }
  // Where Find left off: the free slot a missing position goes to, and its hash.
  struct Place {
    size_t slot = 0;
    uint32_t tag = 0;
  };
  // The id of `state`, or -1 with `place` set to where Add stores it; `key` is its PiecesKey.
  int32_t Find(const uint16_t* state, uint64_t key, Place& place) const;
  int32_t Find(const uint16_t* state, Place& place) const {
    return Find(state, PiecesKey(state), place);
  }
  int32_t Add(const uint16_t* state, const Node& node, const Place& place);
  // A position an advised move passes through: stored (as passed, never queued) unless it is stored
  // already, and marked as the parent of the path's next position, so that its way here never
  // changes (a new parent could close a loop in the chain of parents). Returns its id.
  int32_t AddOnPath(const uint16_t* state, const Node& node) {
    return AddOnPath(state, PiecesKey(state), node);
  }
  // The same, `key` being the position's PiecesKey.
  int32_t AddOnPath(const uint16_t* state, uint64_t key, const Node& node) {
    Place place;
    int32_t id = Find(state, key, place);
    if (id < 0) {
      id = Add(state, node, place);
      At(id).closed = kPassed;
    }
    At(id).closed |= kParentOfPath;
    return id;
  }

 private:
  static constexpr int kChunkBits = 16;
  static constexpr size_t kChunkMask = (size_t{1} << kChunkBits) - 1;
  struct Chunk {
    std::unique_ptr<uint16_t[]> states;
    std::unique_ptr<Node[]> nodes;
  };
  struct Slot {
    int32_t id;    // -1: empty
    uint32_t tag;  // the pieces' key's low bits (kIndexBits), the top ones mixed with the player's cell
  };
  // The tag's bits that are the slot's index in tables up to 2^kIndexBits slots; a table larger
  // than that grows by hashing its positions again.
  static constexpr int kIndexBits = 28;
  static uint32_t Tag(uint64_t key, uint16_t player) {
    const uint32_t mixed =
        (static_cast<uint32_t>(key) ^ (static_cast<uint32_t>(player) * 0x9E3779B9u)) >> kIndexBits;
    return (static_cast<uint32_t>(key) & ((1u << kIndexBits) - 1)) | mixed << kIndexBits;
  }
  // Random numbers per cell: boxes in the first half, moving walls in the second.
  static constexpr int kZobristCells = 512;
  static const std::array<uint64_t, 2 * kZobristCells> kZobrist;
  void Grow();

  int stride_, boxes_;
  int64_t count_ = 0;
  std::vector<Chunk> chunks_;
  std::vector<Slot> slots_;
};

}  // namespace vellorin::levels::solver
