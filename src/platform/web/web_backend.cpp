#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <utility>

#include "platform/errors.h"
#include "platform/text.h"

// The page side (web_backend.js defines `VL`). EM_ASYNC_JS functions suspend the program until
// their promise settles; the browser runs its own loop meanwhile.

// Waits until the page queues a record, or `timeoutMs` passes (negative: no time limit).
EM_ASYNC_JS(void, vl_wait, (double timeoutMs), { await VL.wait(timeoutMs); });

// Takes the oldest record of the page's queue into `fields` (8 ints) and `text`; 0 when empty.
EM_JS(int, vl_pull, (int* fields, char* text, int capacity), { return VL.pull(fields, text, capacity); });

EM_JS(void, vl_screen_size, (int* size), {
  HEAP32[size >> 2] = VL.screenWidth;
  HEAP32[(size >> 2) + 1] = VL.screenHeight;
});

EM_JS(double, vl_time_of_day_ms, (), {
  var d = new Date();
  return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 + d.getMilliseconds();
});

EM_JS(void, vl_create_window, (int id, const char* title, int width, int height),
      { VL.createWindow(id, UTF8ToString(title), width, height); });
EM_JS(void, vl_destroy_window, (int id), { VL.destroyWindow(id); });
EM_JS(void, vl_show_window, (int id, int left, int top, int visible), { VL.showWindow(id, left, top, visible); });
EM_JS(void, vl_present, (int id, const void* pixels, int width, int height),
      { VL.present(id, pixels, width, height); });
EM_JS(void, vl_pointer_visible, (int visible), { VL.setPointerVisible(visible); });
EM_JS(int, vl_begin_open_dialog, (const char* accept), { return VL.beginOpenDialog(UTF8ToString(accept)); });
EM_JS(void, vl_show_ended, (), { VL.showEnded(); });
EM_JS(void, vl_trace, (const char* line), {
  VL.trace.push(UTF8ToString(line));
  if (VL.trace.length > 500) VL.trace.splice(0, 100);
});

// An answer of the page that is text: an EM_ASYNC_JS leaves it in VL.answer (calling into the
// program to allocate is not allowed while it is suspended) and this copies it out.
EM_JS(int, vl_answer_size, (), { return lengthBytesUTF8(VL.answer || "") + 1; });
EM_JS(void, vl_answer_copy, (char* out, int capacity), { stringToUTF8(VL.answer || "", out, capacity); });

// The clipboard: 1 with the text in VL.answer, or 0 with the reason there.
EM_ASYNC_JS(int, vl_read_clipboard, (), { return await VL.readClipboard(); });
EM_ASYNC_JS(int, vl_write_clipboard, (const char* text), { return await VL.writeClipboard(UTF8ToString(text)); });

namespace plat {
namespace {

// Record kinds of the page's queue (web_backend.js names the same numbers).
enum PageRecord {
  kKeyDown = 1,
  kText = 2,
  kMouseDown = 3,
  kMouseUp = 4,
  kMouseMove = 5,
  kTouchKey = 6,
  kPageFocus = 10,
  kPageBlur = 11,
  kRecordingEnded = 20,
  kDialogChosen = 21,
  kDialogCancelled = 22,
};

// Longest a busy program runs before the browser gets a turn (to paint and take input).
constexpr uint64_t kMaxBusyMs = 50;

InputEvent WindowEvent(InputEvent::Kind kind, WindowId id) {
  InputEvent ev;
  ev.kind = kind;
  ev.window = id;
  return ev;
}

// "*.vrc;*.txt" -> ".vrc,.txt" for the chooser's accept attribute; "*.*" and "*" accept anything.
std::string AcceptOf(const OpenDialogRequest& request) {
  if (request.filters.empty()) return {};
  const std::string& patterns = request.filters.front().second;
  std::string accept;
  size_t from = 0;
  while (from <= patterns.size()) {
    size_t semi = patterns.find(';', from);
    if (semi == std::string::npos) semi = patterns.size();
    std::string p = patterns.substr(from, semi - from);
    from = semi + 1;
    if (p == "*" || p == "*.*") return {};
    if (p.rfind("*.", 0) == 0) p = p.substr(1);
    if (p.empty() || p.find_first_of(",\"") != std::string::npos) continue;
    accept += (accept.empty() ? "" : ",") + p;
  }
  return accept;
}

}  // namespace

std::string PageAnswer() {
  std::string text(static_cast<size_t>(vl_answer_size()), '\0');
  vl_answer_copy(text.data(), static_cast<int>(text.size()));
  text.resize(text.find('\0'));
  return text;
}

WebBackend::WebBackend() {
  int size[2] = {0, 0};
  vl_screen_size(size);
  screen_width_ = size[0];
  screen_height_ = size[1];
  last_yield_ = NowMs();
}

WebBackend::~WebBackend() = default;

uint64_t WebBackend::NowMs() {
  return static_cast<uint64_t>(emscripten_get_now());
}

uint64_t WebBackend::TimeOfDayMs() {
  return static_cast<uint64_t>(vl_time_of_day_ms());
}

bool WebBackend::PullFromPage(InputEvent& out) {
  int f[8] = {};
  char text[4096];
  text[0] = '\0';
  while (vl_pull(f, text, sizeof text) != 0) {
    InputEvent ev;
    ev.shift = static_cast<TShiftState>(f[3]);
    switch (f[0]) {
      case kKeyDown:
        if (focus_ == 0) continue;  // no window has the keyboard
        ev.kind = InputEvent::Kind::KeyDown;
        ev.window = focus_;
        ev.key = static_cast<uint16_t>(f[2]);
        ev.repeat = f[4] != 0;
        break;
      case kTouchKey:
        // A swipe or tap: a key for the window touched, only while that window has the keyboard
        // (not while the menu or a message box is open over it).
        if (focus_ == 0 || focus_ != f[1]) continue;
        ev.kind = InputEvent::Kind::KeyDown;
        ev.window = focus_;
        ev.key = static_cast<uint16_t>(f[2]);
        ev.repeat = f[4] != 0;
        break;
      case kText:
        if (focus_ == 0) continue;
        ev.kind = InputEvent::Kind::Text;
        ev.window = focus_;
        ev.text = Utf8ToCp1252(text);
        if (ev.text.empty()) continue;
        break;
      case kMouseDown:
      case kMouseUp:
      case kMouseMove:
        if (!visible_.count(f[1])) continue;
        ev.kind = f[0] == kMouseDown ? InputEvent::Kind::MouseDown
                  : f[0] == kMouseUp ? InputEvent::Kind::MouseUp
                                     : InputEvent::Kind::MouseMove;
        ev.window = f[1];
        ev.x = f[5];
        ev.y = f[6];
        ev.button = f[7];
        // A click into a window makes it the active one first, as on the desktop.
        if (ev.kind == InputEvent::Kind::MouseDown && focus_ != ev.window && visible_[ev.window]) {
          SetFocus(ev.window);
          pending_.push_back(ev);
          return false;
        }
        break;
      case kPageBlur:
        // Another tab or program has the keyboard: the game is no longer the active application.
        if (focus_ != 0) {
          blurred_focus_ = focus_;
          SetFocus(0);
          return false;
        }
        continue;
      case kPageFocus:
        if (focus_ == 0 && blurred_focus_ != 0 && visible_[blurred_focus_]) {
          SetFocus(blurred_focus_);
          return false;
        }
        continue;
      case kRecordingEnded: {
        auto it = recording_ends_.find(f[7]);
        if (it != recording_ends_.end()) {
          std::function<void()> onEnd = std::move(it->second);
          recording_ends_.erase(it);
          if (onEnd) onEnd();
        }
        continue;
      }
      case kDialogChosen:
      case kDialogCancelled: {
        std::function<void(DialogAnswer)> done = std::exchange(dialog_done_, nullptr);
        DialogAnswer answer;
        if (f[0] == kDialogChosen) answer = std::string(text);
        if (done) done(std::move(answer));
        continue;
      }
      default:
        continue;
    }
    out = std::move(ev);
    return true;
  }
  return false;
}

bool WebBackend::WaitEvent(InputEvent& out, std::optional<uint64_t> deadline) {
  for (;;) {
    if (pending_.empty()) {
      InputEvent ev;
      if (PullFromPage(ev)) pending_.push_back(std::move(ev));
    }
    if (!pending_.empty()) {
      out = std::move(pending_.front());
      pending_.pop_front();
      return true;
    }
    if (woken_) {
      woken_ = false;
      return false;
    }
    uint64_t now = NowMs();
    if (deadline && *deadline <= now) {
      if (now - last_yield_ < kMaxBusyMs) return false;
      // Busy for a while (work due at once, again and again): the browser still gets a turn to
      // paint and to take input.
      vl_wait(0);
    } else {
      // Asleep until the page has something or the deadline comes.
      vl_wait(deadline ? static_cast<double>(*deadline - now) : -1.0);
    }
    last_yield_ = NowMs();
  }
}

WindowId WebBackend::CreateWindow(const std::string& title, int width, int height) {
  WindowId id = next_window_++;
  visible_[id] = false;
  vl_create_window(id, Cp1252ToUtf8(title).c_str(), std::max(1, width), std::max(1, height));
  return id;
}

void WebBackend::DestroyWindow(WindowId id) {
  if (!visible_.count(id)) return;
  if (focus_ == id) SetFocus(0);
  if (blurred_focus_ == id) blurred_focus_ = 0;
  visible_.erase(id);
  vl_destroy_window(id);
  // Events already queued for it would name a window that no longer exists.
  std::erase_if(pending_, [id](const InputEvent& ev) { return ev.window == id; });
}

void WebBackend::ShowWindow(WindowId id, int left, int top) {
  if (!visible_.count(id)) return;
  visible_[id] = true;
  vl_show_window(id, left, top, 1);
  pending_.push_back(WindowEvent(InputEvent::Kind::Exposed, id));
  SetFocus(id);
}

void WebBackend::HideWindow(WindowId id) {
  if (!visible_.count(id) || !visible_[id]) return;
  visible_[id] = false;
  vl_show_window(id, 0, 0, 0);
  if (focus_ == id) SetFocus(0);
}

void WebBackend::MoveWindow(WindowId id, int left, int top) {
  if (!visible_.count(id)) return;
  vl_show_window(id, left, top, visible_[id] ? 1 : 0);
}

void WebBackend::FocusWindow(WindowId id) {
  auto it = visible_.find(id);
  if (it != visible_.end() && it->second) SetFocus(id);
}

void WebBackend::SetFocus(WindowId id) {
  if (focus_ == id) return;
  if (focus_ != 0) pending_.push_back(WindowEvent(InputEvent::Kind::FocusLost, focus_));
  focus_ = id;
  if (id != 0) {
    blurred_focus_ = 0;
    pending_.push_back(WindowEvent(InputEvent::Kind::FocusGained, id));
  }
}

void WebBackend::Present(WindowId id, const Surface& picture) {
  if (!visible_.count(id) || picture.Empty()) return;
  vl_present(id, picture.Data(), picture.Width(), picture.Height());
}

void WebBackend::SetPointerVisible(bool visible) {
  vl_pointer_visible(visible ? 1 : 0);
}

void WebBackend::BeginOpenDialog(const OpenDialogRequest& request, std::function<void(DialogAnswer)> done) {
  // One chooser at a time: a second request cancels the first one's wait.
  if (auto previous = std::exchange(dialog_done_, nullptr)) previous(std::nullopt);
  if (vl_begin_open_dialog(AcceptOf(request).c_str()) == 0)
    throw Exception("The browser shows its file chooser only right after a key press or a click. Choose the "
                    "command again.");
  dialog_done_ = std::move(done);
}

std::string WebBackend::ClipboardText() {
  if (vl_read_clipboard() == 0)
    throw Exception("The browser does not let the game read the clipboard (" + PageAnswer() +
                    "). Type the text instead.");
  return Utf8ToCp1252(PageAnswer());
}

void WebBackend::SetClipboardText(const std::string& text) {
  if (vl_write_clipboard(Cp1252ToUtf8(text).c_str()) == 0)
    throw Exception("The browser does not let the game write to the clipboard (" + PageAnswer() + ").");
}

std::unique_ptr<MidiDevice> WebBackend::CreateMidiDevice() {
  return MakeRecordingMidiDevice(*this);
}

void WebBackend::Trace(const std::string& line) {
  vl_trace(ValidUtf8(line).c_str());  // the trace is UTF-8, as the headless game prints it
}

void WebBackend::ShowEnded() {
  vl_show_ended();
}

void WebBackend::OnRecordingEnd(int token, std::function<void()> onEnd) {
  recording_ends_[token] = std::move(onEnd);
}

void WebBackend::ForgetRecording(int token) {
  recording_ends_.erase(token);
}

}  // namespace plat
