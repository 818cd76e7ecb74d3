#include "platform/win32/tick_count.h"

#include "platform/win32/windows_api.h"

namespace plat::win32 {
namespace {

// The last reading, with the wraps counted so far in its upper half.
std::atomic<uint64_t> g_last{GetTickCount()};

}  // namespace

uint64_t ExtendTickCount(std::atomic<uint64_t>& last, uint32_t ticks) {
  uint64_t seen = last.load();
  for (;;) {
    // The unsigned difference is right across a wrap. A reading older than another thread's newer
    // one would look like a wrap of almost 50 days: the newer one stands.
    const uint32_t step = ticks - static_cast<uint32_t>(seen);
    if (step > 0x80000000u) return seen;
    if (last.compare_exchange_weak(seen, seen + step)) return seen + step;
  }
}

uint64_t TickCount64() {
  return ExtendTickCount(g_last, GetTickCount());
}

}  // namespace plat::win32

#if defined(__i386__)
// winpthread as Debian's mingw-w64 10 builds it (linked into the program with libstdc++) calls
// GetTickCount64 through its import slot, which would make kernel32 of XP refuse to load the program.
// The slot is defined here instead: the linker takes it rather than kernel32's (src/CMakeLists.txt
// asks for it with -u), so winpthread's calls come to the clock above.
namespace {
ULONGLONG WINAPI TickCount64ForWinpthread() {
  return plat::win32::TickCount64();
}
}  // namespace
using TickCount64Function = ULONGLONG(WINAPI*)();
extern "C" const TickCount64Function vellorin_tick_count_64_slot __asm__("__imp__GetTickCount64@0");
extern "C" const TickCount64Function vellorin_tick_count_64_slot = &TickCount64ForWinpthread;
#endif
