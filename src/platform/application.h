// The application object: creation of forms, the message loop with its idle processing (timers,
// posted work), nested modal loops, the message box and the default exception handler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace plat {

class TForm;
class TDXTimer;

constexpr int crDefault = 0;  // the ordinary arrow
constexpr int crNone = -1;    // hides the mouse pointer over the game's windows

class TApplication {
 public:
  explicit TApplication(Backend& backend);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  std::string Title;

  void Initialize();
  // Constructs a form and runs its creation handler (FormCreate) under the creation guard: an
  // exception there is reported and creation goes on. The first form created is the main form.
  template <class F, class... Args>
  F& CreateForm(Args&&... args) {
    auto form = std::make_unique<F>(*this, std::forward<Args>(args)...);
    F& ref = *form;
    AdoptForm(std::move(form));
    return ref;
  }
  TForm* MainForm() const { return main_form_; }

  // Shows the main form, then dispatches events until Terminate or the main form closes.
  void Run();
  // Ends every loop, nested modal loops included; the program's loop then returns.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // A nested loop: dispatches events and idle work until `done()` holds or the application terminates.
  void RunNestedLoop(const std::function<bool()>& done);

  // The modal message box: shows `text` (the game's own Windows-1252 text) with an OK button and
  // returns when it is closed. Timers and notices go on inside it.
  void MessageBox(const std::string& text);
  // The same for a UTF-8 text: the platform's messages, which hold paths and the system's words.
  void MessageBoxUtf8(const std::string& text);
  // The default exception handler: reports the exception's message (UTF-8) in the message box.
  void HandleException(const std::exception& e);
  // Runs an event handler; an exception ends it and goes to the default handler.
  void Guarded(const std::function<void()>& handler);

  // The application-wide cursor; crNone hides the pointer over the game's windows.
  int Cursor() const { return cursor_; }
  void SetCursor(int cursor);

  // True while one of the application's windows is the active one on the desktop.
  bool Active() const { return active_; }
  // The form that last became the active one (it keeps the title while the application is inactive).
  TForm* ActiveForm() const { return active_form_; }
  // "none", the TraceName of the innermost modal form ("menu"; "form" when it has none), or "message"
  // while a message box is the innermost one.
  std::string TopModalName() const;
  // Forms shown modally, outermost first.
  const std::vector<TForm*>& ModalForms() const { return modal_forms_; }

  int ScreenWidth() { return backend_.ScreenWidth(); }
  int ScreenHeight() { return backend_.ScreenHeight(); }

  // Work for the UI thread, run from the message loop's idle processing; safe from any thread.
  void Post(std::function<void()> work);
  // Work for the UI thread once the clock reaches `atMs` (backend clock), from idle processing.
  void Schedule(uint64_t atMs, std::function<void()> work);

  Backend& GetBackend() { return backend_; }

  // Bookkeeping for forms and timers (called by their constructors and destructors).
  void RegisterForm(TForm* form);
  void UnregisterForm(TForm* form);
  void RegisterTimer(TDXTimer* timer);
  void UnregisterTimer(TDXTimer* timer);
  const std::vector<TForm*>& Forms() const { return forms_; }
  // Counts modal showings in progress; the cursor rules of modal showing use it.
  int& ModalDepth() { return modal_depth_; }
  // Set when the cursor is assigned; modal showing reads and clears it.
  bool& CursorAssigned() { return cursor_assigned_; }

 private:
  friend class TForm;  // modal showing keeps the stack of modal forms and sets the cursor quietly

  void AdoptForm(std::unique_ptr<TForm> form);
  // One pass: dispatch one waiting event, or run the idle work and wait for the next event/deadline.
  // `done` (may be empty) is checked after the idle work so a loop whose end came from idle work
  // does not go to sleep.
  void LoopStep(const std::function<bool()>& done);
  void Dispatch(const InputEvent& ev);
  void FocusGained(WindowId window, TForm* form);
  void FocusLost(WindowId window, TForm* form);
  void RunIdle();
  void RunPosted();
  void RunScheduled();
  void TickTimers();
  void RepaintInvalidated();
  std::optional<uint64_t> NextDeadline();
  TForm* FormOf(WindowId id) const;
  bool TimerRegistered(const TDXTimer* timer) const;
  // Sets the cursor without counting as an assignment by the game (modal showing uses it).
  void ApplyCursor(int cursor);

  Backend& backend_;
  std::vector<std::unique_ptr<TForm>> owned_forms_;
  std::vector<TForm*> forms_;
  std::vector<TDXTimer*> timers_;
  TForm* main_form_ = nullptr;
  bool terminated_ = false;
  bool active_ = false;
  int cursor_ = crDefault;
  bool cursor_assigned_ = false;
  int modal_depth_ = 0;
  TForm* active_form_ = nullptr;
  WindowId focused_window_ = 0;     // 0: none of our windows has the focus
  bool deactivate_pending_ = false;  // focus left a window; inactive unless another one gains it
  std::vector<TForm*> modal_forms_;
  std::vector<TDXTimer*> ticking_;   // timers whose OnTimer is running (nested loops inside it)

  std::mutex posted_mutex_;
  std::vector<std::function<void()>> posted_;
  std::vector<std::pair<uint64_t, std::function<void()>>> scheduled_;
};

// The one application object of the program, as the toolkit's code expects to find it.
extern TApplication* Application;

}  // namespace plat
