// The browser has no MIDI synthesizer: the build renders each of the game's MIDI files with the
// desktop's synthesizer and soundfont into a recording (music/<name>.opus beside the page), and this
// device plays the recording that belongs to the opened MIDI file. The end of the recording is the
// end of the piece.
#include <emscripten.h>

#include <string>

#include "platform/errors.h"
#include "platform/midi_file.h"
#include "platform/web/web_backend.h"

// 1 when the recording is there; else 0, with why not in the page's answer.
EM_ASYNC_JS(int, vl_open_recording, (const char* url), { return await VL.openRecording(UTF8ToString(url)); });
EM_JS(void, vl_play_recording, (int token, const char* url), { VL.playRecording(token, UTF8ToString(url)); });
EM_JS(void, vl_stop_recording, (int token), { VL.stopRecording(token); });

namespace plat {
namespace {

// "/data/Music1.mid" -> "music/Music1.opus", relative to the page.
std::string RecordingUrl(const std::string& midiPath) {
  size_t slash = midiPath.find_last_of('/');
  std::string name = slash == std::string::npos ? midiPath : midiPath.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  std::string url = "music/";
  // Only the characters of a plain file name go into the address; others are escaped.
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : name) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '_' || c == '.';
    if (plain) {
      url.push_back(static_cast<char>(c));
    } else {
      url += '%';
      url.push_back(kHex[c >> 4]);
      url.push_back(kHex[c & 15]);
    }
  }
  return url + ".opus";
}

class RecordingMidiDevice : public MidiDevice {
 public:
  explicit RecordingMidiDevice(WebBackend& backend) : backend_(backend) {}
  ~RecordingMidiDevice() override { Close(); }
  RecordingMidiDevice(const RecordingMidiDevice&) = delete;
  RecordingMidiDevice& operator=(const RecordingMidiDevice&) = delete;

  void Open(const std::string& path) override {
    Close();
    MidiFileData file = LoadMidiFile(path);  // missing or broken files fail first, naming the file
    std::string url = RecordingUrl(file.path.empty() ? path : file.path);
    if (vl_open_recording(url.c_str()) == 0)
      throw EMCIDeviceError("No recording of the music to play \"" + path + "\" with: \"" + url + "\" (" +
                            PageAnswer() + ").");
    url_ = url;
  }

  void Close() override {
    if (token_ != 0) {
      backend_.ForgetRecording(token_);
      vl_stop_recording(token_);
      token_ = 0;
    }
    url_.clear();
  }

  void Play(std::function<void()> onEnd) override {
    if (url_.empty()) throw EMCIDeviceError("The device is not open.");
    if (token_ != 0) {
      backend_.ForgetRecording(token_);
      vl_stop_recording(token_);
    }
    static int next_token = 0;
    token_ = ++next_token;
    backend_.OnRecordingEnd(token_, std::move(onEnd));
    vl_play_recording(token_, url_.c_str());
  }

  bool IsOpen() const override { return !url_.empty(); }

 private:
  WebBackend& backend_;
  std::string url_;
  int token_ = 0;
};

}  // namespace

std::unique_ptr<MidiDevice> MakeRecordingMidiDevice(WebBackend& backend) {
  return std::make_unique<RecordingMidiDevice>(backend);
}

}  // namespace plat
