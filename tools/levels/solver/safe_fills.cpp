// Safe fills: the packing order is one order among many that work, and a line of play that fills the
// aims in another order earns nothing from it, however well it goes (on many of the classic levels
// the shipped solutions fill most aims before the order's first). With this option an aim filled
// out of order counts as packed as long as the aims filled so far, taken as walls, still leave every
// empty aim within push reach of a box off the aims, and every such box an empty aim to go to: the
// fills have cut nothing off. It relaxes the packing feature of the feature-space search: the
// advisor still fills the aims in the packing order. Tables are kept by the set of filled aims.
#include "solver/search.h"

#include <cstdint>
#include <memory>

namespace vellorin::levels::solver {

// Whether the aims filled now, taken as walls, still let every empty aim be reached by a box that
// stands off the aims, and every such box reach an empty aim.
bool Search::SafeFills(const uint16_t* state) {
  if (!boxes_match_aims_ || map_.aims.size() > 64) return false;
  uint64_t key = 0;
  fill_key_.clear();
  for (size_t a = 0; a < map_.aims.size(); ++a)
    if (filled_[a]) {
      key |= uint64_t{1} << a;
      fill_key_.push_back(map_.aims[a]);
    }
  auto it = fill_tables_.find(key);
  if (it == fill_tables_.end()) {
    if (fill_tables_.size() >= kFillTables) fill_tables_.clear();
    it = fill_tables_.emplace(key, std::make_unique<PushDistances>(map_, fill_key_)).first;
  }
  const PushDistances& table = *it->second;
  for (int b = 0; b < nb_; ++b) {
    const int cell = state[1 + b];
    if (!map_.aim[static_cast<size_t>(cell)] && table.Dead(cell)) return false;
  }
  for (size_t a = 0; a < map_.aims.size(); ++a) {
    if (filled_[a]) continue;
    bool reached = false;
    for (int b = 0; b < nb_ && !reached; ++b) {
      const int cell = state[1 + b];
      reached = !map_.aim[static_cast<size_t>(cell)] && table.To(a, cell) != kFar;
    }
    if (!reached) return false;
  }
  return true;
}

}  // namespace vellorin::levels::solver
