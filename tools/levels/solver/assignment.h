// Minimum-cost assignment of rows to distinct columns (rows <= columns), used for the solver's
// lower bound: each aim takes a different box, at the box's push distance to that aim.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellorin::levels {

constexpr int32_t kNoAssignment = 1 << 28;

// cost is rows x cols, row-major; entries >= kUnreachableCost mean "cannot be assigned". Returns the
// minimum total, or kNoAssignment when no assignment avoids the unreachable entries. Uses the
// Hungarian method with potentials, O(rows^2 * cols).
constexpr int32_t kUnreachableCost = 1 << 20;
int32_t MinAssignment(const std::vector<int32_t>& cost, int rows, int cols);

// The same with buffers kept between calls (the solver calls it for every state it generates).
struct AssignmentScratch {
  std::vector<int64_t> u, v, minv;
  std::vector<int> match, way;
  std::vector<char> used, row_done;
};
int32_t MinAssignment(const std::vector<int32_t>& cost, int rows, int cols, AssignmentScratch& scratch);

// After MinAssignment on a square (n x n) matrix left its optimum in `scratch`: the optimum once
// column `col` has new costs in `cost`, in O(n^2). `scratch` then holds the new optimum.
int32_t ReassignColumn(const std::vector<int32_t>& cost, int n, int col, AssignmentScratch& scratch);

// The optimum once column `col` of the square `cost`, whose optimum `parent` holds, takes the costs
// `row_cost(row)`: repaired from `parent` into `scratch` by ReassignColumn. `cost` is left as it was
// (`saved` is room for the column meanwhile).
template <class RowCost>
int32_t RepairColumn(std::vector<int32_t>& cost, int n, int col, RowCost row_cost, const AssignmentScratch& parent,
                     AssignmentScratch& scratch, std::vector<int32_t>& saved) {
  saved.resize(static_cast<size_t>(n));
  for (int row = 0; row < n; ++row) {
    int32_t& c = cost[static_cast<size_t>(row * n + col)];
    saved[static_cast<size_t>(row)] = c;
    c = row_cost(row);
  }
  scratch.u = parent.u;
  scratch.v = parent.v;
  scratch.match = parent.match;
  const int32_t matched = ReassignColumn(cost, n, col, scratch);
  for (int row = 0; row < n; ++row) cost[static_cast<size_t>(row * n + col)] = saved[static_cast<size_t>(row)];
  return matched;
}

}  // namespace vellorin::levels
