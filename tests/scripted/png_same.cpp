// Compares two pictures pixel for pixel: exit 0 when equal, 1 when they differ (with the count of
// differing pixels and the first one), 2 when one cannot be read.
#include <cstdio>
#include <exception>

#include "platform/surface.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s A.png B.png\n", argv[0]);
    return 2;
  }
  plat::Surface a, b;
  try {
    a = plat::Surface::LoadPng(argv[1]);
    b = plat::Surface::LoadPng(argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  if (a.Width() != b.Width() || a.Height() != b.Height()) {
    std::fprintf(stderr, "sizes differ: %dx%d and %dx%d\n", a.Width(), a.Height(), b.Width(), b.Height());
    return 1;
  }
  long differing = 0;
  int firstX = -1, firstY = -1;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.Pixel(x, y) == b.Pixel(x, y)) continue;
      if (differing++ == 0) firstX = x, firstY = y;
    }
  }
  if (differing == 0) return 0;
  std::fprintf(stderr, "%ld pixels differ, the first at %d,%d (%06X and %06X)\n", differing, firstX, firstY,
               a.Pixel(firstX, firstY), b.Pixel(firstX, firstY));
  return 1;
}
