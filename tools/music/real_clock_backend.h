// A backend with a real clock and nothing else: no screen, no input. Enough to run the message loop
// around a media player outside the game (the music benchmark, the synthesizer's tests). The loop
// sleeps until it is woken or a deadline comes; after `giveUpMs` it receives a Quit event, so a
// notice that never arrives ends the run instead of hanging it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/backend.h"
#include "platform/errors.h"

namespace music {

class RealClockBackend : public plat::Backend {
 public:
  using DeviceMaker = std::function<std::unique_ptr<plat::MidiDevice>()>;

  RealClockBackend(DeviceMaker makeDevice, uint64_t giveUpMs)
      : makeDevice_(std::move(makeDevice)), giveUpMs_(giveUpMs), start_(std::chrono::steady_clock::now()) {}

  uint64_t NowMs() override {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
            .count());
  }
  uint64_t TimeOfDayMs() override {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() %
                                 86'400'000);
  }

  bool WaitEvent(plat::InputEvent& out, std::optional<uint64_t> deadline) override {
    uint64_t until = deadline ? std::min(*deadline, giveUpMs_) : giveUpMs_;
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_until(lock, start_ + std::chrono::milliseconds(until), [this] { return woken_; });
    if (woken_) {
      woken_ = false;
      return false;
    }
    if (NowMs() >= giveUpMs_) {
      out = plat::InputEvent{};  // Quit
      return true;
    }
    return false;
  }

  void Wake() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      woken_ = true;
    }
    cv_.notify_one();
  }

  plat::WindowId CreateWindow(const std::string&, int, int) override { return ++windows_; }
  void DestroyWindow(plat::WindowId) override {}
  void ShowWindow(plat::WindowId, int, int) override {}
  void HideWindow(plat::WindowId) override {}
  void MoveWindow(plat::WindowId, int, int) override {}
  void FocusWindow(plat::WindowId) override {}
  void Present(plat::WindowId, const plat::Surface&) override {}
  void SetPointerVisible(bool) override {}
  int ScreenWidth() override { return 1024; }
  int ScreenHeight() override { return 768; }
  void BeginOpenDialog(const plat::OpenDialogRequest&, std::function<void(plat::DialogAnswer)>) override {
    throw plat::Exception("There is no file chooser here.");
  }
  std::string ClipboardText() override { return {}; }
  void SetClipboardText(const std::string&) override {}
  std::unique_ptr<plat::MidiDevice> CreateMidiDevice() override { return makeDevice_(); }

 private:
  DeviceMaker makeDevice_;
  uint64_t giveUpMs_;
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
  plat::WindowId windows_ = 0;
};

}  // namespace music
