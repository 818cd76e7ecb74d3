/*
 * Encodes a level number as the byte distance between a code's first two characters, and decodes
 * it by subtracting them.
 */
#include "progression/level_code.h"

namespace vellorin {

std::string MakeLevelCode(int32_t N) {
  const uint32_t number = (static_cast<uint32_t>(static_cast<unsigned char>(kCodeLetter)) + static_cast<uint32_t>(N)) & 0xFF;
  std::string code(1, static_cast<char>(number));
  code += kCodeLetter;
  code += kCodeSuffix;
  return code;
}

// Level 190 survives the round trip (255 - 65); 191 wraps to byte 0 and decodes to -65.
int32_t DecodeLevelCode(const std::string& text) {
  if (text.empty()) return 0;
  const int32_t c1 = static_cast<unsigned char>(text[0]);
  const int32_t c2 = text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0;
  return c1 - c2;
}

}  // namespace vellorin
