// A millisecond clock that counts on, for every Windows from XP on.
#pragma once

#include <atomic>
#include <cstdint>

namespace plat::win32 {

// Milliseconds since Windows started, as GetTickCount64 gives them. GetTickCount64 came with Vista;
// this is XP's 32-bit GetTickCount with its wraps (every 49.7 days) counted, which holds as long as
// the clock is read at least once in that time. Safe to call from any thread.
uint64_t TickCount64();

// One step of that count: `last` is the previous reading with its wraps, `ticks` a new 32-bit
// reading; returns the new count and keeps it in `last`. A reading older than the one in `last`
// (taken by another thread just before it) gives `last` unchanged.
uint64_t ExtendTickCount(std::atomic<uint64_t>& last, uint32_t ticks);

}  // namespace plat::win32
