// The real MIDI device: FluidSynth's sequencer and synthesizer, rendered in SDL's audio callback.
//
// The sequencer's end is seen from inside the rendering: the player's tick callback reports when
// the piece's last tick (its end-of-track) has been played, so the end goes out within one audio
// buffer of the last event instead of waiting for the voices to die away.
//
// Threads: the fluid objects are touched by the audio callback and, under SDL's audio-device lock
// or with the audio device closed, by the UI thread. When no file is open the audio device is
// closed, so nothing runs at all.
#include <SDL.h>
#include <fluidsynth.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/errors.h"
#include "platform/midi_file.h"
#include "platform/sdl/sdl_backend.h"

namespace plat {
namespace {

constexpr int kSampleRate = 44100;
constexpr int kBufferFrames = 1024;  // about 23 ms: the end notice is at most this early or late
constexpr double kGain = 0.9;        // the General MIDI set is quiet at FluidSynth's default 0.2

// The General MIDI soundfont, VELLORIN_SOUNDFONT first when it is set.
std::string FindSoundFont() {
  if (const char* env = std::getenv("VELLORIN_SOUNDFONT"); env != nullptr && *env != '\0') return env;
  for (const char* path : {"/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/sounds/sf2/default-GM.sf2"}) {
    if (SDL_RWops* f = SDL_RWFromFile(path, "rb")) {
      SDL_RWclose(f);
      return path;
    }
  }
  return {};
}

class FluidSynthMidiDevice : public MidiDevice {
 public:
  FluidSynthMidiDevice() = default;
  FluidSynthMidiDevice(const FluidSynthMidiDevice&) = delete;
  FluidSynthMidiDevice& operator=(const FluidSynthMidiDevice&) = delete;

  ~FluidSynthMidiDevice() override {
    Close();
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
    if (audioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void Open(const std::string& path) override {
    Close();
    MidiFileData file = LoadMidiFile(path);  // missing or broken files fail first, naming the file
    EnsureSynth();
    OpenAudio();
    bytes_ = std::move(file.bytes);
    endTick_ = file.info.endTick;
  }

  void Close() override {
    if (audio_ != 0) {
      SDL_CloseAudioDevice(audio_);  // waits for a callback in progress; none runs after this
      audio_ = 0;
    }
    if (player_) {
      delete_fluid_player(player_);
      player_ = nullptr;
    }
    if (synth_) fluid_synth_system_reset(synth_);  // no note hangs over into the next piece
    onEnd_ = nullptr;
    bytes_.clear();
  }

  void Play(std::function<void()> onEnd) override {
    if (audio_ == 0) throw EMCIDeviceError("The device is not open.");
    SDL_LockAudioDevice(audio_);
    if (player_) delete_fluid_player(player_);
    fluid_synth_system_reset(synth_);
    player_ = new_fluid_player(synth_);
    bool started = player_ != nullptr &&
                   fluid_player_add_mem(player_, bytes_.data(), bytes_.size()) == FLUID_OK &&
                   fluid_player_set_tick_callback(player_, &FluidSynthMidiDevice::OnTick, this) == FLUID_OK &&
                   fluid_player_play(player_) == FLUID_OK;
    if (started) {
      onEnd_ = std::move(onEnd);
      endSeen_ = false;
      ended_ = false;
    } else if (player_) {
      delete_fluid_player(player_);
      player_ = nullptr;
    }
    SDL_UnlockAudioDevice(audio_);
    if (!started) throw EMCIDeviceError("The sequencer cannot play the file.");
    SDL_PauseAudioDevice(audio_, 0);
  }

  bool IsOpen() const override { return audio_ != 0; }

 private:
  void EnsureSynth() {
    if (synth_) return;
    std::string font = FindSoundFont();
    if (font.empty()) {
      throw EMCIDeviceError(
          "No General MIDI soundfont was found (looked for /usr/share/sounds/sf3/default-GM.sf3); install "
          "the package timgm6mb-soundfont or name one in VELLORIN_SOUNDFONT.");
    }
    if (!settings_) settings_ = new_fluid_settings();
    if (!settings_) throw EMCIDeviceError("The synthesizer cannot be set up.");
    fluid_settings_setnum(settings_, "synth.sample-rate", kSampleRate);
    fluid_settings_setnum(settings_, "synth.gain", kGain);
    synth_ = new_fluid_synth(settings_);
    if (!synth_) throw EMCIDeviceError("The synthesizer cannot be set up.");
    if (fluid_synth_sfload(synth_, font.c_str(), 1) == FLUID_FAILED) {
      delete_fluid_synth(synth_);
      synth_ = nullptr;  // the next open tries again
      throw EMCIDeviceError("The soundfont \"" + font + "\" cannot be loaded.");
    }
  }

  void OpenAudio() {
    if (!audioSubsystem_) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        throw EMCIDeviceError(std::string("No audio output for the music: ") + SDL_GetError());
      }
      audioSubsystem_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = &FluidSynthMidiDevice::OnAudio;
    want.userdata = this;
    // No changes allowed: SDL converts to whatever the output takes, so the synth renders one format.
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (audio_ == 0) throw EMCIDeviceError(std::string("No audio output for the music: ") + SDL_GetError());
  }

  // The audio thread, with the device's lock held.
  static void OnAudio(void* userdata, Uint8* stream, int len) {
    auto* self = static_cast<FluidSynthMidiDevice*>(userdata);
    int frames = len / static_cast<int>(2 * sizeof(int16_t));
    if (!self->player_ || (self->ended_ && fluid_synth_get_active_voice_count(self->synth_) == 0)) {
      std::memset(stream, 0, static_cast<size_t>(len));  // nothing sounds: no synthesis to pay for
      return;
    }
    fluid_synth_write_s16(self->synth_, frames, stream, 0, 2, stream, 1, 2);
    if (!self->ended_ && (self->endSeen_ || fluid_player_get_status(self->player_) == FLUID_PLAYER_DONE)) {
      self->ended_ = true;
      std::function<void()> onEnd = std::move(self->onEnd_);
      self->onEnd_ = nullptr;
      if (onEnd) onEnd();
    }
  }

  // Inside fluid_synth_write_s16, on the audio thread: the sequencer has reached `tick`.
  static int OnTick(void* data, int tick) {
    auto* self = static_cast<FluidSynthMidiDevice*>(data);
    if (tick >= 0 && static_cast<uint64_t>(tick) >= self->endTick_) self->endSeen_ = true;
    return FLUID_OK;
  }

  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;
  SDL_AudioDeviceID audio_ = 0;
  bool audioSubsystem_ = false;
  std::vector<uint8_t> bytes_;
  uint64_t endTick_ = 0;
  // Shared with the audio callback; written by the UI thread only under the device lock.
  std::function<void()> onEnd_;
  bool endSeen_ = false;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<MidiDevice> MakeFluidSynthMidiDevice() {
  return std::make_unique<FluidSynthMidiDevice>();
}

}  // namespace plat
