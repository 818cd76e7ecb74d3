// The MIDI device when the FluidSynth one is not linked in: every file fails to open, as on a machine
// without a MIDI device. Weak, so the real factory (midi_fluidsynth.cpp) replaces it. This file's
// name sorts after midi_fluidsynth.cpp on purpose: the linker takes the first archive member that
// defines the factory, so the real one must come first in the library.
#include <memory>

#include "platform/errors.h"
#include "platform/sdl/sdl_backend.h"

namespace plat {
namespace {

class NoMidiDevice : public MidiDevice {
 public:
  void Open(const std::string& path) override {
    (void)path;
    throw EMCIDeviceError("no MIDI device");
  }
  void Close() override {}
  void Play(std::function<void()> onEnd) override { (void)onEnd; }
  bool IsOpen() const override { return false; }
};

}  // namespace

__attribute__((weak)) std::unique_ptr<MidiDevice> MakeFluidSynthMidiDevice() {
  return std::make_unique<NoMidiDevice>();
}

}  // namespace plat
