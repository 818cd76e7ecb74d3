#include "platform/media_player.h"

#include <utility>

#include "platform/application.h"
#include "platform/errors.h"
#include "platform/rtl.h"

namespace plat {

TMediaPlayer::TMediaPlayer(TApplication& app)
    : app_(app),
      device_(app.GetBackend().CreateMidiDevice()),
      alive_(std::make_shared<TMediaPlayer*>(this)) {}

TMediaPlayer::~TMediaPlayer() {
  alive_.reset();  // notices still queued find no player and do nothing
  if (device_) device_->Close();
}

void TMediaPlayer::Open() {
  if (device_ && device_->IsOpen()) Close();  // takes the notify request when it is on
  // The open takes the request even when it fails: a failed open reports nothing, and the request
  // is used up.
  bool report = std::exchange(Notify, false);
  ++generation_;
  mode_ = TMPModes::mpNotReady;
  if (!device_) throw EMCIDeviceError("There is no MIDI device to open \"" + FileName + "\" with.");
  device_->Open(ResolveCase(FileName));
  mode_ = TMPModes::mpStopped;
  if (report) PostNotice();
}

void TMediaPlayer::Play() {
  if (!device_ || !device_->IsOpen()) throw EMCIDeviceError("The device is not open.");
  Notify = false;  // a play reports its completion, the end of the piece, in any case
  unsigned generation = ++generation_;
  mode_ = TMPModes::mpPlaying;
  std::weak_ptr<TMediaPlayer*> weak = alive_;
  TApplication& app = app_;
  auto finish = [weak, generation] {
    auto alive = weak.lock();
    if (!alive) return;
    TMediaPlayer& self = **alive;
    if (self.generation_ != generation || self.mode_ != TMPModes::mpPlaying) return;  // a stale end
    self.mode_ = TMPModes::mpStopped;
    self.RaiseNotify();
  };
  // However short the piece (an empty file lasts no time at all), its end is reported no sooner than
  // kShortestPieceMs after the play, so a folder of broken pieces cannot keep the loop busy.
  const uint64_t earliest = app.GetBackend().NowMs() + kShortestPieceMs;
  // The end may be reported on the device's own thread; the message loop brings it to the UI thread.
  auto onEnd = [&app, earliest, finish] {
    app.Post([&app, earliest, finish] {
      if (app.GetBackend().NowMs() < earliest) {
        app.Schedule(earliest, finish);
      } else {
        finish();
      }
    });
  };
  try {
    device_->Play(std::move(onEnd));
  } catch (const Exception&) {
    // Errors of a play other than "not open" go unreported; no end will come, so the player stays
    // stopped.
    mode_ = TMPModes::mpStopped;
  }
}

void TMediaPlayer::Close() {
  bool report = std::exchange(Notify, false);
  ++generation_;
  if (device_) device_->Close();
  mode_ = TMPModes::mpNotReady;
  if (report) PostNotice();
}

TMPModes TMediaPlayer::Mode() const {
  return mode_;
}

void TMediaPlayer::RaiseNotify() {
  // A copy: the handler may assign OnNotify while it runs.
  std::function<void()> handler = OnNotify;
  if (handler) app_.Guarded(handler);
}

void TMediaPlayer::PostNotice() {
  std::weak_ptr<TMediaPlayer*> weak = alive_;
  app_.Post([weak] {
    auto alive = weak.lock();
    if (!alive) return;
    (*alive)->RaiseNotify();
  });
}

}  // namespace plat
