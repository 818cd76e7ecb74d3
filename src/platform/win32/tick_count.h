// A millisecond clock that counts on, for every Windows from XP on.
#pragma once

#include <cstdint>

namespace plat::win32 {

// Milliseconds since Windows started, as GetTickCount64 gives them. GetTickCount64 came with Vista;
// this is XP's 32-bit GetTickCount with its wraps (every 49.7 days) counted, which holds as long as
// the clock is read at least once in that time. Safe to call from any thread.
uint64_t TickCount64();

}  // namespace plat::win32
