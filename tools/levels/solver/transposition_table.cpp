/*
 * Looks positions up by hash and appends the missing ones, with ids counting up from 0. A failed
 * Find leaves the free slot in its Place, and Add writes there without probing again. That Place
 * holds only until the next Add, which may take the slot or, through Grow, move the whole index.
 */
#include "solver/transposition_table.h"

#include <algorithm>

#include "solver/puzzle_map.h"

namespace vellorin::levels::solver {

// SplitMix64's numbers from a fixed seed: the same table on every run.
const std::array<uint64_t, 2 * TranspositionTable::kZobristCells> TranspositionTable::kZobrist = [] {
  static_assert(kMapCells <= kZobristCells, "a number for every cell");
  std::array<uint64_t, 2 * kZobristCells> z{};
  uint64_t x = 0x5EED5EED5EED5EEDull;
  for (uint64_t& v : z) {
    uint64_t r = (x += 0x9E3779B97F4A7C15ull);
    r = (r ^ r >> 30) * 0xBF58476D1CE4E5B9ull;
    r = (r ^ r >> 27) * 0x94D049BB133111EBull;
    v = r ^ r >> 31;
  }
  return z;
}();

uint64_t TranspositionTable::PiecesKey(const uint16_t* state) const {
  uint64_t key = 0;
  // Value 0 is the player's cell, so the sum starts at 1. The sum ignores the order of the pieces,
  // but Find compares value by value: equal positions must list their pieces in the same order.
  for (int i = 1; i < stride_; ++i)
    key += kZobrist[static_cast<size_t>(state[i] + (i > boxes_ ? kZobristCells : 0))];
  return key;
}

int32_t TranspositionTable::Find(const uint16_t* state, uint64_t key, Place& place) const {
  const size_t mask = slots_.size() - 1;
  const uint32_t tag = Tag(key, state[0]);
  size_t slot = key & mask;
  // Ends because at least half the slots are empty.
  while (slots_[slot].id >= 0) {
    const Slot& s = slots_[slot];
    if (s.tag == tag && std::equal(state, state + stride_, State(s.id))) return s.id;
    slot = (slot + 1) & mask;
  }
  place = {slot, tag};
  return -1;
}

int32_t TranspositionTable::Add(const uint16_t* state, const Node& node, const Place& place) {
  const auto id = static_cast<int32_t>(count_);
  const auto i = static_cast<size_t>(count_);
  // Ids are dense, so id 65536 is the first to need chunk 1.
  if ((i >> kChunkBits) == chunks_.size()) {
    chunks_.push_back({std::make_unique<uint16_t[]>((kChunkMask + 1) * static_cast<size_t>(stride_)),
                       std::make_unique<Node[]>(kChunkMask + 1)});
  }
  std::copy(state, state + stride_, chunks_.back().states.get() + (i & kChunkMask) * static_cast<size_t>(stride_));
  chunks_.back().nodes[i & kChunkMask] = node;
  ++count_;
  slots_[place.slot] = {id, place.tag};
  // Checked after the new slot is written, so Grow carries it along. With 65536 slots, the 32769th
  // position doubles them.
  if (static_cast<size_t>(count_) * 2 > slots_.size()) Grow();
  return id;
}

// Doubles the index. A slot's tag holds the low bits of its key, so it moves without its position
// being read or hashed again (up to 2^kIndexBits slots).
void TranspositionTable::Grow() {
  std::vector<Slot> old(slots_.size() * 2, Slot{-1, 0});
  slots_.swap(old);
  const size_t mask = slots_.size() - 1;
  // Up to 2^28 slots the mask also cuts off the tag's top four bits, which depend on the player's
  // cell.
  const bool from_tag = mask < (size_t{1} << kIndexBits);
  for (const Slot& s : old) {
    if (s.id < 0) continue;
    size_t slot = (from_tag ? s.tag : PiecesKey(State(s.id))) & mask;
    while (slots_[slot].id >= 0) slot = (slot + 1) & mask;
    slots_[slot] = s;
  }
}

}  // namespace vellorin::levels::solver
