#include "platform/headless/headless_backend.h"

#include <malloc.h>

#include <algorithm>

#include "platform/application.h"
#include "platform/errors.h"
#include "platform/headless/midi_virtual.h"
#include "platform/surface.h"

namespace plat {
namespace {

// Freed pixel memory kept for the next pictures: the game window's and the menu's pictures, a few
// times over.
constexpr size_t kKeptPixelBytes = 16u << 20;

// Without an application there is no clock to play on.
class NoMidiDevice : public MidiDevice {
 public:
  void Open(const std::string& path) override {
    (void)path;
    throw EMCIDeviceError("no MIDI device");
  }
  void Close() override {}
  void Play(std::function<void()> onEnd) override {
    (void)onEnd;
    throw EMCIDeviceError("The device is not open.");
  }
  bool IsOpen() const override { return false; }
};

InputEvent WindowEvent(InputEvent::Kind kind, WindowId window) {
  InputEvent ev;
  ev.kind = kind;
  ev.window = window;
  return ev;
}

}  // namespace

HeadlessBackend::HeadlessBackend(std::istream& script, std::ostream& out)
    : out_(out), runner_(*this, script) {
  // Scripted runs make and drop whole windows' pictures (a megabyte or more each) over and over: a
  // fuzzer plays thousands of games in one process. Freed memory is kept for the next picture instead
  // of going back to the system and being faulted in again page by page, which made up most of a
  // game's start-up time. The process's memory stays as high as its peak, which does not grow. The
  // pictures' own blocks are kept too (a few windows' worth), for allocators that map every large
  // block afresh (the address sanitizer's does, whatever mallopt says).
  Surface::KeepFreedPixels(kKeptPixelBytes);
#ifdef M_MMAP_THRESHOLD  // glibc's allocator; Windows' keeps freed memory by itself
  static const bool kept = [] {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return true;
  }();
  (void)kept;
#endif
}

HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::SetScreenSize(int width, int height) {
  screen_width_ = std::max(0, width);
  screen_height_ = std::max(0, height);
}

bool HeadlessBackend::WaitEvent(InputEvent& out, std::optional<uint64_t> deadline) {
  for (;;) {
    if (!events_.empty()) {
      out = std::move(events_.front());
      events_.pop_front();
      return true;
    }
    if (woken_.exchange(false)) return false;
    if (deadline && *deadline <= now_) return false;
    if (auto next = runner_.NextTime()) {
      // A `wait` or `hold` in progress: time moves to the loop's deadline when that comes first, so
      // the loop's idle work runs at that moment, as a real clock would have it.
      if (deadline && *deadline < *next) {
        now_ = *deadline;
        return false;
      }
      now_ = std::max(now_, *next);
      runner_.TimeReached(now_);
      continue;
    }
    if (script_ended_) {
      if (!quit_sent_) {
        quit_sent_ = true;
        out = InputEvent{};
        out.kind = InputEvent::Kind::Quit;
        return true;
      }
      // Nothing more will come. Loops end after the Quit; should one still wait, let time run to its
      // deadline, or end the application so nothing waits forever.
      if (deadline) {
        now_ = std::max(now_, *deadline);
      } else if (Application != nullptr) {
        Application->Terminate();
      }
      return false;
    }
    if (!runner_.RunNextLine()) script_ended_ = true;
  }
}

WindowId HeadlessBackend::CreateWindow(const std::string& title, int width, int height) {
  WindowId id = next_window_++;
  Window& w = windows_[id];
  w.title = title;
  w.width = width;
  w.height = height;
  return id;
}

void HeadlessBackend::DestroyWindow(WindowId id) {
  auto it = windows_.find(id);
  if (it == windows_.end()) return;
  if (focus_ == id) SetFocus(0);
  if (last_focus_ == id) last_focus_ = 0;
  windows_.erase(it);
}

void HeadlessBackend::ShowWindow(WindowId id, int left, int top) {
  auto it = windows_.find(id);
  if (it == windows_.end()) return;
  it->second.visible = true;
  it->second.left = left;
  it->second.top = top;
  PushEvent(WindowEvent(InputEvent::Kind::Exposed, id));
  SetFocus(id);
}

void HeadlessBackend::HideWindow(WindowId id) {
  auto it = windows_.find(id);
  if (it == windows_.end() || !it->second.visible) return;
  it->second.visible = false;
  if (focus_ == id) SetFocus(0);
  // Nothing keeps a copy of what the hidden window covered: the others paint again.
  for (const auto& [other, w] : windows_) {
    if (w.visible) PushEvent(WindowEvent(InputEvent::Kind::Exposed, other));
  }
}

void HeadlessBackend::MoveWindow(WindowId id, int left, int top) {
  auto it = windows_.find(id);
  if (it == windows_.end()) return;
  it->second.left = left;
  it->second.top = top;
}

void HeadlessBackend::FocusWindow(WindowId id) {
  if (IsVisible(id)) SetFocus(id);
}

void HeadlessBackend::SetFocus(WindowId id) {
  if (focus_ == id) return;
  if (focus_ != 0) PushEvent(WindowEvent(InputEvent::Kind::FocusLost, focus_));
  if (focus_ != 0) last_focus_ = focus_;
  focus_ = id;
  if (id != 0) {
    last_focus_ = id;
    PushEvent(WindowEvent(InputEvent::Kind::FocusGained, id));
  }
}

void HeadlessBackend::Present(WindowId id, const Surface& picture) {
  auto it = windows_.find(id);
  if (it != windows_.end()) it->second.last = picture;
}

bool HeadlessBackend::IsVisible(WindowId id) const {
  auto it = windows_.find(id);
  return it != windows_.end() && it->second.visible;
}

std::pair<int, int> HeadlessBackend::WindowPosition(WindowId id) const {
  auto it = windows_.find(id);
  if (it == windows_.end()) return {0, 0};
  return {it->second.left, it->second.top};
}

const Surface* HeadlessBackend::LastPresented(WindowId id) const {
  auto it = windows_.find(id);
  if (it == windows_.end() || !it->second.last) return nullptr;
  return &*it->second.last;
}

void HeadlessBackend::BeginOpenDialog(const OpenDialogRequest& request,
                                      std::function<void(DialogAnswer)> done) {
  last_dialog_ = request;
  DialogAnswer answer;
  if (dialog_answers_.empty()) {
    Print("ignored: dialog");
  } else {
    answer = std::move(dialog_answers_.front());
    dialog_answers_.pop_front();
  }
  done(std::move(answer));
}

std::unique_ptr<MidiDevice> HeadlessBackend::CreateMidiDevice() {
  if (Application != nullptr) return MakeVirtualMidiDevice(*Application);
  return std::make_unique<NoMidiDevice>();
}

void HeadlessBackend::Print(const std::string& line) {
  out_ << line << '\n' << std::flush;
}

void HeadlessBackend::ReportState() {
  if (reporter_) {
    reporter_(out_);
    out_ << std::flush;
  } else {
    Print("error: no state report");
  }
}

}  // namespace plat
