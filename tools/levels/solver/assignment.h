// Minimum-cost assignment of rows to distinct columns (rows <= columns), used for the solver's
// lower bound: each aim takes a different box, at the box's push distance to that aim.
#pragma once

#include <cstdint>
#include <vector>

namespace vellorin::levels {

constexpr int32_t kNoAssignment = 1 << 28;

// cost is rows x cols, row-major; entries >= kUnreachableCost mean "cannot be assigned". Returns the
// minimum total, or kNoAssignment when no assignment avoids the unreachable entries. Uses the
// Hungarian method with potentials, O(rows^2 * cols).
constexpr int32_t kUnreachableCost = 1 << 20;
int32_t MinAssignment(const std::vector<int32_t>& cost, int rows, int cols);

}  // namespace vellorin::levels
