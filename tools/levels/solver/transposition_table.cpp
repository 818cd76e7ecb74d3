/*
 * Stores search positions under ids counted up from 0 and finds them again by content. A miss in
 * Find leaves a Place that Add fills without probing again, so no other Add may come between the
 * two. Growing the index keeps ids valid but not Places.
 */
#include "solver/transposition_table.h"

#include <algorithm>

namespace vellorin::levels::solver {

// Order counts: the same pieces listed differently are another position.
uint32_t TranspositionTable::Hash(const uint16_t* state) const {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < stride_; ++i) {
    h ^= state[i];
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  return static_cast<uint32_t>(h ^ h >> 32);
}

int32_t TranspositionTable::Find(const uint16_t* state, Place& place) const {
  const size_t mask = slots_.size() - 1;
  const uint32_t tag = Hash(state);
  size_t slot = tag & mask;
  while (slots_[slot].id >= 0) {
    const Slot& s = slots_[slot];
    // Equal tags can belong to different positions, so the contents decide.
    if (s.tag == tag && std::equal(state, state + stride_, State(s.id))) return s.id;
    slot = (slot + 1) & mask;
  }
  place = {slot, tag};
  return -1;
}

int32_t TranspositionTable::Add(const uint16_t* state, const Node& node, const Place& place) {
  const auto id = static_cast<int32_t>(count_);
  const auto i = static_cast<size_t>(count_);
  // Id 65536 gives 65536 >> 16 = 1, equal to the one chunk held, so a second is opened.
  if ((i >> kChunkBits) == chunks_.size()) {
    chunks_.push_back({std::make_unique<uint16_t[]>((kChunkMask + 1) * static_cast<size_t>(stride_)),
                       std::make_unique<Node[]>(kChunkMask + 1)});
  }
  std::copy(state, state + stride_, chunks_.back().states.get() + (i & kChunkMask) * static_cast<size_t>(stride_));
  chunks_.back().nodes[i & kChunkMask] = node;
  ++count_;
  slots_[place.slot] = {id, place.tag};
  // From 65536 slots, the 32769th position triggers growth (65538 > 65536); the empty slots kept
  // are what ends Find's loop.
  if (static_cast<size_t>(count_) * 2 > slots_.size()) Grow();
  return id;
}

// Doubles the index. A slot's tag holds the low bits of its hash, so it moves without its position
// being read or hashed again.
void TranspositionTable::Grow() {
  std::vector<Slot> old(slots_.size() * 2, Slot{-1, 0});
  slots_.swap(old);
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.id < 0) continue;
    size_t slot = s.tag & mask;
    while (slots_[slot].id >= 0) slot = (slot + 1) & mask;
    slots_[slot] = s;
  }
}

}  // namespace vellorin::levels::solver
