// Number arguments of the solver benches: the whole text must be a number within the given range,
// so a mistyped limit stops the run with a message instead of running every level with 0.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vellorin::bench {

// Reads `text` into `out`; false (after a message on stderr naming `flag`) unless it is a finite
// number from `low` to `high`.
inline bool ReadNumber(const char* flag, const char* text, double low, double high, double& out) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(v) || v < low || v > high) {
    std::fprintf(stderr, "%s: expected a number from %g to %g, got \"%s\"\n", flag, low, high, text);
    return false;
  }
  out = v;
  return true;
}

}  // namespace vellorin::bench
