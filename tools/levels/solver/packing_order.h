// The order in which a level's aims are best filled. Worked out backwards: with a box on every aim,
// the aim whose box can be pulled most easily back to a cell where a box starts (the player walking
// from the start) is the one to fill last; take it away and repeat. A box that can only be pulled
// into a pocket no box comes from counts as hard to pull. Aims whose boxes cannot be pulled off share the first
// rank. Groups are aims that touch (diagonally too); the order only matters within a group.
#pragma once

#include <vector>

#include "solver/puzzle_map.h"

namespace vellorin::levels {

struct PackingOrder {
  std::vector<int> rank;   // per aim index (map.aims): fill in rising rank, equal ranks in any order
  std::vector<int> group;  // per aim index
  int groups = 0;
  // Per group: its doors, the open cells off the aims beside it that the player reaches from his
  // start with the aims as walls (boxes taken away).
  std::vector<int> doors;
};

PackingOrder ComputePackingOrder(const PuzzleMap& map);

// The same for the level played backwards, where boxes are pulled back onto the cells they start on:
// the order those cells fill in, per index of map.boxes. Worked out forwards from the start: the box
// a push takes out of the crowd most easily (the player where the level starts him) is the last one
// to bring back; take it away and repeat.
PackingOrder ComputeStartOrder(const PuzzleMap& map);

// How many aims are packed in order: in each group, the filled aims ranked no later than the
// group's first empty aim. `filled` is per aim index.
int PackedAims(const PackingOrder& order, const std::vector<char>& filled);

}  // namespace vellorin::levels
