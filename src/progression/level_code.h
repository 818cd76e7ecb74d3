// Level codes: seven one-byte characters. The first is the fixed letter moved on by the level number
// (modulo 256); the fixed letter and a fixed five-letter suffix follow. Only the first two characters
// are ever read back.
#pragma once

#include <cstdint>
#include <string>

namespace vellorin {

// 'A' keeps the codes of levels 0 to 61 inside printable ASCII.
constexpr char kCodeLetter = 'A';
constexpr const char* kCodeSuffix = "VLRNX";

std::string MakeLevelCode(int32_t N);
// The first character's code minus the second's, both as unsigned bytes; a single character counts
// against 0. An empty text has no first character: it decodes to 0, and the menu never asks.
int32_t DecodeLevelCode(const std::string& text);

}  // namespace vellorin
