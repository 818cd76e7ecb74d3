// A quiet backend and a form holding one edit box, for driving the box directly in tests.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/backend.h"
#include "platform/edit.h"
#include "platform/forms.h"

namespace plat::test {

// No windows and no sound: it keeps the clipboard, a clock the test moves, and queued input.
class QuietBackend : public Backend {
 public:
  std::string clipboard;
  uint64_t now = 1'000'000;
  int screenWidth = 1024, screenHeight = 768;
  std::deque<InputEvent> queue;
  std::pair<int, int> shownAt{0, 0};  // where the last window was shown

  uint64_t NowMs() override { return now; }
  uint64_t TimeOfDayMs() override { return now; }
  bool WaitEvent(InputEvent& out, std::optional<uint64_t> deadline) override {
    if (queue.empty()) {
      // Nothing will ever arrive: let the clock reach the deadline so a waiting loop moves on.
      if (deadline && *deadline > now) now = *deadline;
      return false;
    }
    out = queue.front();
    queue.pop_front();
    return true;
  }
  void Wake() override {}
  WindowId CreateWindow(const std::string&, int, int) override { return ++windows_; }
  void DestroyWindow(WindowId) override {}
  void ShowWindow(WindowId, int left, int top) override { shownAt = {left, top}; }
  void HideWindow(WindowId) override {}
  void MoveWindow(WindowId, int, int) override {}
  void FocusWindow(WindowId) override {}
  void Present(WindowId, const Surface&) override {}
  void SetPointerVisible(bool) override {}
  int ScreenWidth() override { return screenWidth; }
  int ScreenHeight() override { return screenHeight; }
  void BeginOpenDialog(const OpenDialogRequest&, std::function<void(DialogAnswer)> done) override {
    done(std::nullopt);
  }
  std::string ClipboardText() override { return clipboard; }
  void SetClipboardText(const std::string& text) override { clipboard = text; }
  std::unique_ptr<MidiDevice> CreateMidiDevice() override { return nullptr; }

 private:
  WindowId windows_ = 0;
};

// One step of typing: a key (with its modifiers) or a piece of typed text.
struct Step {
  uint16_t key = 0;
  TShiftState shift = 0;
  std::string text;
};
inline Step Key(uint16_t key, TShiftState shift = 0) {
  return Step{key, shift, {}};
}
inline Step Type(std::string text) {
  return Step{0, 0, std::move(text)};
}

class EditTest : public ::testing::Test {
 protected:
  static constexpr Rect kBox{20, 10, 137, 21};

  QuietBackend backend;
  TApplication app{backend};
  TForm form{app, 200, 40};
  TEdit edit{form, kBox};

  void Run(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      if (s.key != 0) {
        uint16_t k = s.key;
        edit.KeyDown(k, s.shift);
      } else {
        edit.TextInput(s.text);
      }
    }
  }

  // Client x of the caret's place before character `index`.
  int ClientXOf(int index) { return kBox.x + 1 + edit.CharLeft(index) - edit.ScrollX(); }

  Surface Painted() {
    Surface client(form.Width(), form.Height(), clBlack);
    edit.Paint(client);
    return client;
  }
};

}  // namespace plat::test
