// The XP-era clock: GetTickCount's 32 bits with their wraps counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "platform/win32/tick_count.h"

namespace plat::win32 {
namespace {

TEST(TickCount, CountsOnAcrossWrapsAndKeepsTheNewerOfTwoReadings) {
  constexpr uint64_t kWrap = uint64_t{1} << 32;
  const struct {
    const char* what;
    uint64_t last;
    uint32_t ticks;
    uint64_t expected;
  } cases[] = {
      {"a step forward", 1000, 1500, 1500},
      {"the same reading", 1500, 1500, 1500},
      {"across the first wrap", 0xFFFFFF00u, 0x10, kWrap + 0x10},
      {"exactly on the wrap", 0xFFFFFFFFu, 0, kWrap},
      {"after three wraps", 3 * kWrap + 0xFFFFFFF0u, 5, 4 * kWrap + 5},
      {"a reading just older than the last", kWrap + 100, 90, kWrap + 100},
      {"an older reading across the wrap", kWrap + 5, 0xFFFFFFF0u, kWrap + 5},
      {"a long step, just under half the range", 10, 0x80000009u, 0x80000009u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<uint64_t> last{c.last};
    EXPECT_EQ(ExtendTickCount(last, c.ticks), c.expected);
    EXPECT_EQ(last.load(), c.expected);
  }
}

TEST(TickCount, FollowsTheSystemsTickCount) {
  const uint64_t a = TickCount64();
  const uint64_t b = TickCount64();
  EXPECT_LE(a, b);
  EXPECT_LT(b - a, 1000u);
}

}  // namespace
}  // namespace plat::win32
