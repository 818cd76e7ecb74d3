/*
 * Drives the UI thread: each pass of the loop dispatches one waiting input event, or else does the
 * idle work and sleeps until an event, a wake or the nearest deadline. Nested modal loops use the
 * same LoopStep, so timers and posted work go on beneath a dialog. Post and Schedule share
 * posted_mutex_ and wake the backend; the lists of forms and timers and the focus state have no
 * lock and belong to the UI thread. Idle work runs through Guarded, whose error report is itself a
 * modal box, so a handler can be re-entered by way of a nested loop.
 */
#include "platform/application.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>

#include "platform/errors.h"
#include "platform/forms.h"
#include "platform/message_box.h"
#include "platform/rtl.h"
#include "platform/text.h"
#include "platform/timer.h"

namespace plat {

TApplication* Application = nullptr;

namespace {

uint64_t SystemTimeOfDayMs() {
  using namespace std::chrono;
  auto now = system_clock::now().time_since_epoch();
  // The remainder after whole days since the epoch, so the count starts at midnight UTC, not local
  // midnight.
  return static_cast<uint64_t>(duration_cast<milliseconds>(now).count() % 86'400'000);
}

template <class T>
void EraseValue(std::vector<T*>& list, const T* value) {
  list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

TApplication::TApplication(Backend& backend) : backend_(backend) {
  Application = this;
  SetTimeOfDaySource([&backend] { return backend.TimeOfDayMs(); });
}

TApplication::~TApplication() {
  // Set first, so that a message raised while the forms are destroyed is only traced and opens no
  // box.
  terminated_ = true;
  // Later forms may refer to earlier ones (the menu calls the game window): destroy in reverse.
  while (!owned_forms_.empty()) owned_forms_.pop_back();
  // The source set by the constructor holds a reference to the backend, which need not outlive
  // this object.
  SetTimeOfDaySource(SystemTimeOfDayMs);
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
  TForm* raw = form.get();
  owned_forms_.push_back(std::move(form));
  // Set before FormCreate runs, so that the handler of the first form already finds MainForm().
  if (main_form_ == nullptr) main_form_ = raw;
  Guarded([raw] { raw->FormCreate(); });
}

void TApplication::Run() {
  if (main_form_ == nullptr || terminated_) return;
  main_form_->Show();
  while (!terminated_) LoopStep(nullptr);
}

void TApplication::Terminate() {
  if (terminated_) return;
  // The flag goes up before the wake, so a loop that returns from WaitEvent finds it set. The
  // early return above keeps "quit" to one trace line.
  terminated_ = true;
  backend_.Trace("quit");
  backend_.Wake();
}

void TApplication::RunNestedLoop(const std::function<bool()>& done) {
  while (!terminated_ && !done()) LoopStep(done);
}

void TApplication::LoopStep(const std::function<bool()>& done) {
  InputEvent ev;
  // Events first: the idle work runs only when nothing is waiting.
  if (backend_.WaitEvent(ev, backend_.NowMs())) {
    Dispatch(ev);
    return;
  }
  RunIdle();
  if (terminated_ || (done && done())) return;
  // The deadline is worked out after the idle work, because handlers may have changed timers or
  // scheduled more.
  if (backend_.WaitEvent(ev, NextDeadline())) Dispatch(ev);
}

// ---- Events ----

TForm* TApplication::FormOf(WindowId id) const {
  if (id == 0) return nullptr;
  for (TForm* f : forms_) {
    if (f->Window() == id) return f;
  }
  return nullptr;
}

void TApplication::Dispatch(const InputEvent& ev) {
  using Kind = InputEvent::Kind;
  if (ev.kind == Kind::Quit) {
    Terminate();
    return;
  }
  TForm* form = FormOf(ev.window);
  // Focus events are handled before the null test below: the focus bookkeeping must follow even a
  // window that matches no form.
  switch (ev.kind) {
    case Kind::FocusGained:
      FocusGained(ev.window, form);
      return;
    case Kind::FocusLost:
      FocusLost(ev.window, form);
      return;
    default:
      break;
  }
  if (form == nullptr) return;
  switch (ev.kind) {
    case Kind::KeyDown:
      form->HandleKeyDown(ev.key, ev.shift);
      break;
    case Kind::Text:
      form->HandleText(ev.text);
      break;
    case Kind::MouseDown:
    case Kind::MouseUp:
    case Kind::MouseMove:
      form->HandleMouse(ev);
      break;
    case Kind::Exposed:
      if (form->Visible()) Guarded([form] { form->HandleExposed(); });
      break;
    case Kind::SurfacesLost:
      Guarded([form] { form->HandleSurfacesLost(); });
      break;
    case Kind::CloseRequested:
      // A window behind a modal one cannot be closed, as on the desktop.
      if (form->Enabled) form->Close();
      break;
    default:
      break;
  }
}

void TApplication::FocusGained(WindowId window, TForm* form) {
  focused_window_ = window;
  deactivate_pending_ = false;
  if (!active_) {
    active_ = true;
    // Timers that wait for the application start a new interval now.
    uint64_t now = backend_.NowMs();
    for (TDXTimer* t : timers_) {
      if (t->ActiveOnly) {
        // Without a new base the time away would count: a 1000 ms timer left for 10 s would tick
        // at once with a lag of 10.
        t->SetBase(now);
        t->Suspended() = false;
      }
    }
  }
  if (form == nullptr) return;
  if (!form->Enabled) {
    // A window behind a modal one does not become active: the modal one takes the focus instead.
    if (!modal_forms_.empty()) {
      TForm* top = modal_forms_.back();
      if (top != form && top->Visible()) backend_.FocusWindow(top->Window());
    }
    return;
  }
  form->HandleFocus(true);
  if (active_form_ != form) {
    // Recorded before the handler, which may run a nested loop that brings more focus events.
    // active_form_ survives deactivation, so coming back to the same form does not raise
    // FormActivate again.
    active_form_ = form;
    Guarded([form] { form->FormActivate(); });
  }
}

void TApplication::FocusLost(WindowId window, TForm* form) {
  // If the gain of the new window is reported before the loss of the old one, focused_window_
  // already names the new one and the late loss is ignored here.
  if (focused_window_ == window) {
    focused_window_ = 0;
    // Decided at the next idle moment: focus passing between our own windows keeps us active.
    deactivate_pending_ = true;
  }
  if (form != nullptr) form->HandleFocus(false);
}

// ---- Idle processing ----

void TApplication::RunIdle() {
  if (deactivate_pending_) {
    deactivate_pending_ = false;
    if (focused_window_ == 0 && active_) {
      active_ = false;
      for (TDXTimer* t : timers_) {
        if (t->ActiveOnly) t->Suspended() = true;
      }
    }
  }
  RunPosted();
  if (terminated_) return;
  RunScheduled();
  if (terminated_) return;
  TickTimers();
  if (terminated_) return;
  // Painting comes last, so it shows what posted work and timers changed in this pass.
  RepaintInvalidated();
}

void TApplication::RunPosted() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> lock(posted_mutex_);
    // The batch is taken under the lock but run outside it, since work that calls Post would
    // otherwise block on the mutex. What it posts waits for a later pass.
    work.swap(posted_);
  }
  for (auto& w : work) Guarded(w);
}

void TApplication::RunScheduled() {
  uint64_t now = backend_.NowMs();
  std::vector<std::pair<uint64_t, std::function<void()>>> due;
  {
    std::lock_guard<std::mutex> lock(posted_mutex_);
    // Entries still in the future move to the front and stay; the rest are due. At now = 100,
    // times 90, 150 and 100 leave 150 scheduled and take out 90 and 100.
    auto split = std::stable_partition(scheduled_.begin(), scheduled_.end(),
                                       [now](const auto& s) { return s.first > now; });
    due.assign(std::make_move_iterator(split), std::make_move_iterator(scheduled_.end()));
    scheduled_.erase(split, scheduled_.end());
  }
  // Runs in order of time; entries with equal times keep the order in which they were scheduled.
  std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& d : due) Guarded(d.second);
}

bool TApplication::TimerRegistered(const TDXTimer* timer) const {
  return std::find(timers_.begin(), timers_.end(), timer) != timers_.end();
}

void TApplication::TickTimers() {
  // Handlers may enable, disable, create or destroy timers: walk a copy and check each one again.
  std::vector<TDXTimer*> snapshot = timers_;
  for (TDXTimer* t : snapshot) {
    if (terminated_) return;
    // Registration is tested first because it only compares addresses: a timer destroyed by an
    // earlier handler must not be dereferenced.
    if (!TimerRegistered(t) || !t->Enabled() || !t->OnTimer) continue;
    if (t->ActiveOnly && !active_) continue;
    // A timer whose handler is still running (a modal loop inside it, or the report of its
    // exception) does not tick again until it has returned.
    if (std::find(ticking_.begin(), ticking_.end(), t) != ticking_.end()) continue;
    uint64_t now = backend_.NowMs();
    // An interval of 0 or less counts as 1 ms, which also keeps the division below from dividing
    // by zero.
    uint64_t interval = static_cast<uint64_t>(std::max(1, t->Interval));
    // The first test protects the unsigned subtraction, which would wrap to a huge value if the
    // base were later than now.
    if (now < t->Base() || now - t->Base() < interval) continue;
    // Whole intervals since the base: base 1000, interval 10 and now 1035 give a lag of 3, and the
    // next tick is due at 1045, not 1040.
    uint64_t lag = (now - t->Base()) / interval;
    t->SetBase(now);  // one tick, however late: no catching up
    ticking_.push_back(t);
    Guarded([t, lag] { t->OnTimer(static_cast<int>(std::min<uint64_t>(lag, INT_MAX))); });
    // The handler may have destroyed its own timer, whose unregistering already removed this
    // entry.
    auto it = std::find(ticking_.begin(), ticking_.end(), t);
    if (it != ticking_.end()) ticking_.erase(it);
  }
}

void TApplication::RepaintInvalidated() {
  std::vector<TForm*> snapshot = forms_;
  for (TForm* f : snapshot) {
    if (std::find(forms_.begin(), forms_.end(), f) == forms_.end()) continue;
    if (f->NeedsRepaint() && f->Visible()) Guarded([f] { f->Repaint(); });
  }
}

std::optional<uint64_t> TApplication::NextDeadline() {
  std::optional<uint64_t> best;
  auto consider = [&best](uint64_t at) {
    if (!best || at < *best) best = at;
  };
  for (TDXTimer* t : timers_) {
    // The same exclusions as in TickTimers: a timer that cannot tick but offered a deadline
    // already past would keep the loop from sleeping.
    if (!t->Enabled() || !t->OnTimer) continue;
    if (t->ActiveOnly && !active_) continue;
    if (std::find(ticking_.begin(), ticking_.end(), t) != ticking_.end()) continue;
    consider(t->Base() + static_cast<uint64_t>(std::max(1, t->Interval)));
  }
  std::lock_guard<std::mutex> lock(posted_mutex_);
  for (const auto& s : scheduled_) consider(s.first);
  // Work posted since RunPosted took its batch makes the deadline now, so the loop does not sleep
  // on it.
  if (!posted_.empty()) consider(backend_.NowMs());
  return best;
}

void TApplication::Post(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(posted_mutex_);
    posted_.push_back(std::move(work));
  }
  backend_.Wake();
}

void TApplication::Schedule(uint64_t atMs, std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(posted_mutex_);
    scheduled_.emplace_back(atMs, std::move(work));
  }
  // The loop may be asleep until a later deadline than this one; the wake makes it compute the
  // deadline again.
  backend_.Wake();
}

// ---- Handlers and the default exception handler ----

void TApplication::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    HandleException(e);
  } catch (...) {
    HandleException(Exception("An unknown error occurred"));
  }
}

void TApplication::HandleException(const std::exception& e) {
  try {
    MessageBoxUtf8(e.what());
  } catch (const std::exception& inner) {
    // The report itself failed (no font, no window): the loop must go on all the same.
    std::fprintf(stderr, "%s\n(while reporting: %s)\n", e.what(), inner.what());
  }
}

void TApplication::MessageBox(const std::string& text) {
  MessageBoxUtf8(Cp1252ToUtf8(text));
}

void TApplication::MessageBoxUtf8(const std::string& text) {
  backend_.Trace("message: " + text);
  if (terminated_) return;
  TMessageForm box(*this, text);
  box.ShowModal();
}

std::string TApplication::TopModalName() const {
  if (modal_forms_.empty()) return "none";
  const TForm* top = modal_forms_.back();
  if (dynamic_cast<const TMessageForm*>(top) != nullptr) return "message";
  return top->TraceName.empty() ? "form" : top->TraceName;
}

// ---- Cursor ----

void TApplication::SetCursor(int cursor) {
  // Noted even when the value stays the same, where ApplyCursor does nothing.
  cursor_assigned_ = true;
  ApplyCursor(cursor);
}

void TApplication::ApplyCursor(int cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  backend_.SetPointerVisible(cursor != crNone);
}

// ---- Bookkeeping ----

void TApplication::RegisterForm(TForm* form) {
  forms_.push_back(form);
}

void TApplication::UnregisterForm(TForm* form) {
  EraseValue(forms_, form);
  EraseValue(modal_forms_, form);
  if (active_form_ == form) active_form_ = nullptr;
  // With no main form left, the next form created takes that role.
  if (main_form_ == form) main_form_ = nullptr;
}

void TApplication::RegisterTimer(TDXTimer* timer) {
  timers_.push_back(timer);
}

void TApplication::UnregisterTimer(TDXTimer* timer) {
  EraseValue(timers_, timer);
  EraseValue(ticking_, timer);
}

}  // namespace plat
