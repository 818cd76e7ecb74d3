#include "platform/headless/midi_virtual.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/application.h"
#include "platform/errors.h"
#include "platform/midi_file.h"

namespace plat {
namespace {

class VirtualMidiDevice : public MidiDevice {
 public:
  explicit VirtualMidiDevice(TApplication& app) : app_(app) {}

  void Open(const std::string& path) override {
    Close();
    durationMs_ = LoadMidiFile(path).info.durationMs;
    open_ = true;
  }

  void Close() override {
    open_ = false;
    ++state_->generation;  // a scheduled end of the closed piece finds a newer generation
  }

  void Play(std::function<void()> onEnd) override {
    if (!open_) throw EMCIDeviceError("The device is not open.");
    unsigned generation = ++state_->generation;
    // A piece lasts at least 1 ms, so an empty file cannot end, reopen and end again at one instant
    // of the virtual clock forever.
    uint64_t length = std::max<uint64_t>(1, static_cast<uint64_t>(std::ceil(durationMs_)));
    uint64_t at = app_.GetBackend().NowMs() + length;
    std::weak_ptr<State> weak = state_;
    app_.Schedule(at, [weak, generation, onEnd = std::move(onEnd)] {
      auto state = weak.lock();
      if (state && state->generation == generation) onEnd();
    });
  }

  bool IsOpen() const override { return open_; }

 private:
  // Shared with the scheduled ends, which may outlive the device.
  struct State {
    unsigned generation = 0;
  };

  TApplication& app_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  bool open_ = false;
  double durationMs_ = 0;
};

}  // namespace

std::unique_ptr<MidiDevice> MakeVirtualMidiDevice(TApplication& app) {
  return std::make_unique<VirtualMidiDevice>(app);
}

}  // namespace plat
