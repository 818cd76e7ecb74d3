// Level generation by reverse play: start from a drawn layout with every box on its aim, pull boxes
// (and moving walls) backwards at random, and keep the positions the solver rates hardest. Every
// position reached this way can be solved, since the pulls played forwards are pushes.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/level_grid.h"
#include "solver/solver.h"

namespace vellorin::levels {

struct GenerateOptions {
  uint32_t seed = 1;
  int tries = 200;  // random reverse games
  int pulls = 300;  // pulls per game, at most
  SolverOptions solver{400'000, 10.0, 1.0};
};

struct Candidate {
  LevelGrid grid;
  int pushes = 0;
  int moves = 0;
  bool optimal = false;
  int64_t states = 0;  // how hard the solver found it
};

// `layout` holds walls, aims, moving walls and optionally a player mark (where the player stands at
// the end); boxes in it are ignored and one box is put on every aim. Returns up to `keep` distinct
// candidates, the most pushes first.
std::vector<Candidate> GenerateFromLayout(const LevelGrid& layout, const GenerateOptions& options, int keep);

// The exhaustive form: a breadth-first search of pulls from every solved position (moving walls
// where the layout has them) up to `max_states` positions. The last positions reached are the ones
// farthest from solved; up to `keep` of them that can stand in a level file are returned, farthest
// first (pushes: the pulls that reached them, which a solution can only match or beat).
std::vector<Candidate> FarthestFromLayout(const LevelGrid& layout, int64_t max_states, int keep);

}  // namespace vellorin::levels
