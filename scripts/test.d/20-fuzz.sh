#!/usr/bin/env bash
# The fuzz harnesses: built with clang (the `fuzz` preset) and each run a few seconds on its corpus,
# so they keep building and stay clean. Long runs are `scripts/fuzz 600`, never here.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/fuzz "${VELLORIN_FUZZ_SMOKE_SECONDS:-5}"
