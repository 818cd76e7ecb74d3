// The headless backend's MIDI device: plays nothing, but keeps the piece's time on the backend's
// (virtual) clock, so the end of a piece arrives when a script's waiting reaches it.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace plat {

class TApplication;

// Open reads and checks the file as the real device does (same errors); Play schedules the end at
// the clock's now plus the piece's duration through TApplication::Schedule, and Close or a new Play
// cancels that end.
std::unique_ptr<MidiDevice> MakeVirtualMidiDevice(TApplication& app);

}  // namespace plat
