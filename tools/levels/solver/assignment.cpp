#include "solver/assignment.h"

#include <algorithm>
#include <limits>

namespace vellorin::levels {

namespace {

// One augmenting path of the Hungarian method: matches `row` (1-based) along the cheapest path in
// reduced costs, keeping the potentials feasible and every matched pair tight.
void Augment(const std::vector<int32_t>& cost, int cols, int row, AssignmentScratch& s) {
  const int64_t inf = std::numeric_limits<int64_t>::max() / 4;
  std::vector<int64_t>& u = s.u;
  std::vector<int64_t>& v = s.v;
  std::vector<int>& match = s.match;
  std::vector<int>& way = s.way;
  std::vector<int64_t>& minv = s.minv;
  std::vector<char>& used = s.used;
  match[0] = row;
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
      const int64_t cur = cost[static_cast<size_t>((i0 - 1) * cols + (j - 1))] - u[static_cast<size_t>(i0)] -
                          v[static_cast<size_t>(j)];
      if (cur < minv[static_cast<size_t>(j)]) {
        minv[static_cast<size_t>(j)] = cur;
        way[static_cast<size_t>(j)] = j0;
      }
      // Of the columns nearest in reduced cost a free one ends the path at once, so it wins a tie.
      if (minv[static_cast<size_t>(j)] < delta ||
          (minv[static_cast<size_t>(j)] == delta && match[static_cast<size_t>(j)] == 0)) {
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

}  // namespace

int32_t MinAssignment(const std::vector<int32_t>& cost, int rows, int cols) {
  AssignmentScratch scratch;
  return MinAssignment(cost, rows, cols, scratch);
}

int32_t MinAssignment(const std::vector<int32_t>& cost, int rows, int cols, AssignmentScratch& s) {
  if (rows == 0) return 0;
  if (rows > cols) return kNoAssignment;
  // Potentials u (rows), v (cols); way/match over 1-based indices with column 0 as the free root.
  const int64_t inf = std::numeric_limits<int64_t>::max() / 4;
  std::vector<int64_t>& u = s.u;
  std::vector<int64_t>& v = s.v;
  std::vector<int>& match = s.match;
  std::vector<int>& way = s.way;
  std::vector<int64_t>& minv = s.minv;
  std::vector<char>& used = s.used;
  u.assign(static_cast<size_t>(rows) + 1, 0);
  v.assign(static_cast<size_t>(cols) + 1, 0);
  match.assign(static_cast<size_t>(cols) + 1, 0);
  way.assign(static_cast<size_t>(cols) + 1, 0);
  minv.resize(static_cast<size_t>(cols) + 1);
  used.resize(static_cast<size_t>(cols) + 1);
  // Square matrices start from reduced rows and columns with the tight pairs matched greedily; only
  // the rows left over need an augmenting path. (With spare columns the potentials of unmatched
  // columns must stay 0, so those start from nothing.)
  std::vector<char>& row_done = s.row_done;
  row_done.assign(static_cast<size_t>(rows) + 1, 0);
  if (rows == cols) {
    for (int i = 1; i <= rows; ++i) {
      int64_t low = inf;
      for (int j = 0; j < cols; ++j)
        low = std::min<int64_t>(low, cost[static_cast<size_t>((i - 1) * cols + j)]);
      u[static_cast<size_t>(i)] = low;
    }
    for (int j = 1; j <= cols; ++j) {
      int64_t low = inf;
      for (int i = 1; i <= rows; ++i)
        low = std::min(low, cost[static_cast<size_t>((i - 1) * cols + (j - 1))] - u[static_cast<size_t>(i)]);
      v[static_cast<size_t>(j)] = low;
    }
    for (int i = 1; i <= rows; ++i) {
      for (int j = 1; j <= cols; ++j) {
        if (match[static_cast<size_t>(j)] == 0 && cost[static_cast<size_t>((i - 1) * cols + (j - 1))] -
                                                          u[static_cast<size_t>(i)] -
                                                          v[static_cast<size_t>(j)] ==
                                                      0) {
          match[static_cast<size_t>(j)] = i;
          row_done[static_cast<size_t>(i)] = 1;
          break;
        }
      }
    }
  }
  for (int i = 1; i <= rows; ++i) {
    if (row_done[static_cast<size_t>(i)]) continue;
    Augment(cost, cols, i, s);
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

int32_t ReassignColumn(const std::vector<int32_t>& cost, int n, int col, AssignmentScratch& s) {
  if (n == 0) return 0;
  const int64_t inf = std::numeric_limits<int64_t>::max() / 4;
  std::vector<int64_t>& u = s.u;
  std::vector<int64_t>& v = s.v;
  std::vector<int>& match = s.match;
  std::vector<int>& way = s.way;
  std::vector<int64_t>& minv = s.minv;
  std::vector<char>& used = s.used;
  way.assign(static_cast<size_t>(n) + 1, 0);
  minv.resize(static_cast<size_t>(n) + 1);
  used.resize(static_cast<size_t>(n) + 1);
  const int j = col + 1;
  // Free the column's row and make the column's potential feasible for its new costs; every other
  // matched pair stays tight, so one augmenting path restores an optimal assignment.
  const int freed = match[static_cast<size_t>(j)];
  match[static_cast<size_t>(j)] = 0;
  int64_t lowest = inf;
  for (int i = 1; i <= n; ++i)
    lowest = std::min(lowest, static_cast<int64_t>(cost[static_cast<size_t>((i - 1) * n + col)]) -
                                  u[static_cast<size_t>(i)]);
  v[static_cast<size_t>(j)] = lowest;
  Augment(cost, n, freed, s);
  int64_t total = 0;
  for (int jj = 1; jj <= n; ++jj) {
    const int i = match[static_cast<size_t>(jj)];
    const int32_t c = cost[static_cast<size_t>((i - 1) * n + (jj - 1))];
    if (c >= kUnreachableCost) return kNoAssignment;
    total += c;
  }
  return static_cast<int32_t>(total);
}

}  // namespace vellorin::levels
