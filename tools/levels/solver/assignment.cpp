#include "solver/assignment.h"

#include <algorithm>
#include <limits>

namespace vellorin::levels {

int32_t MinAssignment(const std::vector<int32_t>& cost, int rows, int cols) {
  if (rows == 0) return 0;
  if (rows > cols) return kNoAssignment;
  // Potentials u (rows), v (cols); way/match over 1-based indices with column 0 as the free root.
  const int64_t inf = std::numeric_limits<int64_t>::max() / 4;
  std::vector<int64_t> u(static_cast<size_t>(rows) + 1, 0), v(static_cast<size_t>(cols) + 1, 0);
  std::vector<int> match(static_cast<size_t>(cols) + 1, 0), way(static_cast<size_t>(cols) + 1, 0);
  std::vector<int64_t> minv(static_cast<size_t>(cols) + 1);
  std::vector<char> used(static_cast<size_t>(cols) + 1);
  for (int i = 1; i <= rows; ++i) {
    match[0] = i;
    int j0 = 0;
    std::fill(minv.begin(), minv.end(), inf);
    std::fill(used.begin(), used.end(), 0);
    do {
      used[static_cast<size_t>(j0)] = 1;
      const int i0 = match[static_cast<size_t>(j0)];
      int64_t delta = inf;
      int j1 = 0;
      for (int j = 1; j <= cols; ++j) {
        if (used[static_cast<size_t>(j)]) continue;
        const int64_t cur = cost[static_cast<size_t>((i0 - 1) * cols + (j - 1))] -
                            u[static_cast<size_t>(i0)] - v[static_cast<size_t>(j)];
        if (cur < minv[static_cast<size_t>(j)]) {
          minv[static_cast<size_t>(j)] = cur;
          way[static_cast<size_t>(j)] = j0;
        }
        if (minv[static_cast<size_t>(j)] < delta) {
          delta = minv[static_cast<size_t>(j)];
          j1 = j;
        }
      }
      for (int j = 0; j <= cols; ++j) {
        if (used[static_cast<size_t>(j)]) {
          u[static_cast<size_t>(match[static_cast<size_t>(j)])] += delta;
          v[static_cast<size_t>(j)] -= delta;
        } else {
          minv[static_cast<size_t>(j)] -= delta;
        }
      }
      j0 = j1;
    } while (match[static_cast<size_t>(j0)] != 0);
    do {
      const int j1 = way[static_cast<size_t>(j0)];
      match[static_cast<size_t>(j0)] = match[static_cast<size_t>(j1)];
      j0 = j1;
    } while (j0 != 0);
  }
  int64_t total = 0;
  for (int j = 1; j <= cols; ++j) {
    const int i = match[static_cast<size_t>(j)];
    if (i == 0) continue;
    const int32_t c = cost[static_cast<size_t>((i - 1) * cols + (j - 1))];
    if (c >= kUnreachableCost) return kNoAssignment;
    total += c;
  }
  return static_cast<int32_t>(total);
}

}  // namespace vellorin::levels
