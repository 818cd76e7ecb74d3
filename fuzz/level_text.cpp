// The level text importer on any text, then the export round trip: a level the exporter writes as
// text (it says when it cannot) imports again to the same 400 values.
#include <cstdint>
#include <string>

#include "text/level_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellorin::levels;
  const std::string text(reinterpret_cast<const char*>(data), size);
  LevelText parsed = ParseLevelText(text, "fuzz.txt");
  for (const TextLevel& level : parsed.levels) {
    if (!level.grid) continue;
    std::string written, error;
    if (!LevelToText(*level.grid, level.title, written, error)) continue;
    LevelText back = ParseLevelText(written, "again.txt");
    if (back.levels.size() != 1 || !back.levels[0].grid || !back.problems.empty()) __builtin_trap();
    if (*back.levels[0].grid != *level.grid) __builtin_trap();
  }
  return 0;
}
