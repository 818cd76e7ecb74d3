// Music through the MCI sequencer: "open … type sequencer", "play … notify", and the MM_MCINOTIFY
// that reports the end of the piece to the backend's message window.
#include "platform/win32/windows_api.h"

#include <mmsystem.h>

#include <map>

#include "platform/errors.h"
#include "platform/midi_file.h"
#include "platform/win32/win32_backend.h"
#include "platform/win32/wide.h"

namespace plat {
namespace {

class MciMidiDevice;
std::map<MCIDEVICEID, MciMidiDevice*>& Playing() {
  static std::map<MCIDEVICEID, MciMidiDevice*> devices;
  return devices;
}

std::string MciErrorText(MCIERROR error) {
  wchar_t text[256] = {};
  if (!mciGetErrorStringW(error, text, 256)) return "MCI error " + std::to_string(error);
  return win32::Narrow(text);
}

class MciMidiDevice : public MidiDevice {
 public:
  explicit MciMidiDevice(HWND notify) : notify_(notify) {}
  ~MciMidiDevice() override { Close(); }

  void Open(const std::string& path) override {
    Close();
    LoadMidiFile(path);  // missing or broken files fail first, naming the file, as everywhere
    // Without an output the sequencer would open and then never play nor end.
    if (midiOutGetNumDevs() == 0)
      throw EMCIDeviceError("No audio output for the music: there is no MIDI output device.");
    MCI_OPEN_PARMSW open{};
    std::wstring file = win32::Widen(path);
    open.lpstrDeviceType = L"sequencer";
    open.lpstrElementName = file.c_str();
    MCIERROR error = mciSendCommandW(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
    if (error != 0) throw EMCIDeviceError(MciErrorText(error));
    device_ = open.wDeviceID;
  }

  void Close() override {
    if (device_ == 0) return;
    Playing().erase(device_);
    onEnd_ = nullptr;
    mciSendCommandW(device_, MCI_CLOSE, MCI_WAIT, 0);
    device_ = 0;
  }

  void Play(std::function<void()> onEnd) override {
    if (device_ == 0) throw EMCIDeviceError("The device is not open.");
    onEnd_ = std::move(onEnd);
    Playing()[device_] = this;
    MCI_PLAY_PARMS play{};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(notify_);
    play.dwFrom = 0;
    MCIERROR error = mciSendCommandW(device_, MCI_PLAY, MCI_NOTIFY | MCI_FROM, reinterpret_cast<DWORD_PTR>(&play));
    if (error != 0) {
      Playing().erase(device_);
      onEnd_ = nullptr;
      throw EMCIDeviceError(MciErrorText(error));
    }
  }

  bool IsOpen() const override { return device_ != 0; }

  // MCI's notice for this device: only a piece played to its end counts; an aborted or superseded
  // play (a new play, a stop, a close) reports nothing.
  void Notified(WPARAM flags) {
    if (flags != MCI_NOTIFY_SUCCESSFUL || !onEnd_) return;
    std::function<void()> done = std::move(onEnd_);
    onEnd_ = nullptr;
    done();
  }

 private:
  HWND notify_;
  MCIDEVICEID device_ = 0;
  std::function<void()> onEnd_;
};

}  // namespace

std::unique_ptr<MidiDevice> MakeMciMidiDevice(HWND notify_window) {
  return std::make_unique<MciMidiDevice>(notify_window);
}

void DeliverMciNotify(WPARAM flags, LPARAM device_id) {
  auto it = Playing().find(static_cast<MCIDEVICEID>(device_id));
  if (it != Playing().end()) it->second->Notified(flags);
}

}  // namespace plat
