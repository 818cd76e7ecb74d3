// The hotspot advisor (FESS): at each position, the one push that leaves the fewest boxes standing in
// other boxes' way (hotspots.h). The search counts it as progress, as it counts a push that packs an
// aim or joins two of the player's areas, so a line of play that clears the way for the crowd costs
// nothing while it clears it. Crowded starts where every box holds up another (classic 40) are
// opened this way; the packing advisor alone never looks at them.
#include "solver/search.h"

namespace vellorin::levels::solver {

Search::HotspotPush Search::HotspotAdvice(const uint16_t* state, uint32_t reach_stamp) {
  HotspotPush best;
  const uint16_t* boxes = state + 1;
  int fewest = hotspots_->Count(boxes, nb_);
  if (fewest == 0) return best;
  hot_trial_.assign(boxes, boxes + nb_);
  for (int b = 0; b < nb_; ++b) {
    const int c = boxes[b];
    if (!allowed_[static_cast<size_t>(c)]) continue;  // PI-corral pruning expands no other push
    for (int d = 0; d < 4; ++d) {
      const int off = kDirOffset[static_cast<size_t>(d)];
      const int dest = c + off;
      if (parent_seen_[static_cast<size_t>(c - off)] != reach_stamp || !map_.open[static_cast<size_t>(dest)] ||
          occ_[static_cast<size_t>(dest)] != kEmpty || dist_.Dead(dest))
        continue;
      hot_trial_[static_cast<size_t>(b)] = static_cast<uint16_t>(dest);
      const int n = hotspots_->Count(hot_trial_.data(), nb_);
      hot_trial_[static_cast<size_t>(b)] = static_cast<uint16_t>(c);
      if (n < fewest) {
        fewest = n;
        best = {c, d};
      }
    }
  }
  return best;
}

}  // namespace vellorin::levels::solver
