#include "solver/transposition_table.h"

#include <algorithm>

namespace vellorin::levels::solver {

size_t TranspositionTable::Hash(const uint16_t* state) const {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < stride_; ++i) {
    h ^= state[i];
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  return static_cast<size_t>(h);
}

int32_t TranspositionTable::Find(const uint16_t* state, size_t& slot) const {
  const size_t mask = slots_.size() - 1;
  slot = Hash(state) & mask;
  while (slots_[slot] >= 0) {
    if (std::equal(state, state + stride_, State(slots_[slot]))) return slots_[slot];
    slot = (slot + 1) & mask;
  }
  return -1;
}

int32_t TranspositionTable::Add(const uint16_t* state, const Node& node, size_t slot) {
  const auto id = static_cast<int32_t>(nodes_.size());
  arena_.insert(arena_.end(), state, state + stride_);
  nodes_.push_back(node);
  slots_[slot] = id;
  if (nodes_.size() * 2 > slots_.size()) Grow();
  return id;
}

void TranspositionTable::Grow() {
  std::vector<int32_t> old(slots_.size() * 2, -1);
  slots_.swap(old);
  const size_t mask = slots_.size() - 1;
  for (int32_t id : old) {
    if (id < 0) continue;
    size_t slot = Hash(State(id)) & mask;
    while (slots_[slot] >= 0) slot = (slot + 1) & mask;
    slots_[slot] = id;
  }
}

}  // namespace vellorin::levels::solver
