// The game's MIDI reader on any bytes: a clear refusal or a file's length, never more.
#include <cstdint>

#include "platform/errors.h"
#include "platform/midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    plat::MidiFileInfo info = plat::ParseMidi(data, size);
    if (info.trackCount < 1 || !(info.durationMs >= 0)) __builtin_trap();
  } catch (const plat::Exception&) {
  }
  return 0;
}
