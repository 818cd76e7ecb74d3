#!/usr/bin/env bash
# The Linux builds: release, and debug with AddressSanitizer + UBSan; every test in both.
set -euo pipefail
cd "$(dirname "$0")/../.."
for preset in release asan; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$(nproc)"
  echo "== $preset: tests"
  ctest --preset "$preset" -j"$(nproc)"
done
