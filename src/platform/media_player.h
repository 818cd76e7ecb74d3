// The media player: opens and plays one MIDI file through the backend's device and reports by
// notices delivered on the UI thread through the message loop.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/backend.h"

namespace plat {

class TApplication;

// The shortest time from a play to its end notice, on every device.
constexpr uint64_t kShortestPieceMs = 250;

enum class TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };

class TMediaPlayer {
 public:
  explicit TMediaPlayer(TApplication& app);
  ~TMediaPlayer();  // closes the file, which stops the music

  std::string FileName;
  // One-shot: the next open, close or play reports its completion by a notice and switches it off.
  // A play reports the end of its piece whether it is on or not.
  bool Notify = false;
  std::function<void()> OnNotify;

  // Closes an open file first; raises EMCIDeviceError with the device's text, holding no file then.
  void Open();
  // Plays from the start and returns at once; raises when no file is open.
  void Play();
  void Close();
  TMPModes Mode() const;

 private:
  void PostNotice();
  void RaiseNotify();  // on the UI thread, under the application's exception handler

  TApplication& app_;
  std::unique_ptr<MidiDevice> device_;
  TMPModes mode_ = TMPModes::mpNotReady;
  unsigned generation_ = 0;  // tells a stale end report from the current piece's
  // Posted notices hold a weak reference to this: none runs after the player is gone.
  std::shared_ptr<TMediaPlayer*> alive_;
};

}  // namespace plat
