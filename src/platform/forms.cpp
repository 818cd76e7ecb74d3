/*
 * Keeps a form's state between the application's loop and the backend window that displays it.
 * Controls enter their form's list on construction and leave it on destruction, and the order of
 * that list decides painting, mouse hits and Tab movement. Input handlers pass events to the
 * captured, hit or active control, while Repaint composes the controls into one picture for the
 * backend. Application callbacks mostly run through Guarded, and they may change the form, so
 * state is updated before they are called.
 */
#include "platform/forms.h"

#include <algorithm>

#include "platform/application.h"
#include "platform/errors.h"

namespace plat {

// ---- TControl ----

TControl::TControl(TForm& owner, Rect bounds) : Bounds(bounds), owner_(owner) {
  // The derived part of the control does not exist yet, so AddControl may store the pointer but
  // must not call its virtual methods.
  owner_.AddControl(this);
}

TControl::~TControl() {
  owner_.RemoveControl(this);
}

void TControl::Invalidate() {
  owner_.Invalidate();
}

// ---- TForm ----

TForm::TForm(TApplication& app, int clientWidth, int clientHeight)
    : app_(app), width_(std::max(0, clientWidth)), height_(std::max(0, clientHeight)) {
  window_ = app_.GetBackend().CreateWindow(app_.Title, width_, height_);
  app_.RegisterForm(this);
}

// Controls hold a reference to their form and call RemoveControl when destroyed, so they must be
// gone before this base is. Members of a derived form are.
TForm::~TForm() {
  app_.UnregisterForm(this);
  app_.GetBackend().DestroyWindow(window_);
}

void TForm::AddControl(TControl* control) {
  if (std::find(controls_.begin(), controls_.end(), control) == controls_.end()) controls_.push_back(control);
}

// Runs from the control's destructor, so focus and capture are dropped silently: FocusChanged
// could no longer reach the derived class.
void TForm::RemoveControl(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  if (active_control_ == control) active_control_ = nullptr;
  if (mouse_capture_ == control) mouse_capture_ = nullptr;
}

// While the window lacks the focus, the choice is only recorded; HandleFocus notifies the control
// when the focus arrives.
void TForm::SetActiveControl(TControl* control) {
  if (control == active_control_) return;
  TControl* old = active_control_;
  active_control_ = control;
  if (!focused_) return;
  if (old != nullptr) app_.Guarded([old] { old->FocusChanged(false); });
  if (control != nullptr) app_.Guarded([control] { control->FocusChanged(true); });
}

void TForm::Show() {
  Backend& backend = app_.GetBackend();
  if (visible_) {
    backend.FocusWindow(window_);
    return;
  }
  // Runs before Position, Left and Top are read, so the handler can still change where the window
  // appears.
  app_.Guarded([this] { FormShow(); });
  if (Position == TPosition::poScreenCenter) {
    // C++ integer division rounds toward zero, as the centring rule wants.
    Left = (app_.ScreenWidth() - width_) / 2;
    Top = (app_.ScreenHeight() - height_) / 2;
    // A form 800 high on a 768 screen gets Top = -32 / 2 = -16, raised here to 0 so its upper edge
    // stays reachable.
    if (RaiseCentreToZero) {
      Left = std::max(0, Left);
      Top = std::max(0, Top);
    }
  }
  backend.ShowWindow(window_, Left, Top);
  // Must precede Repaint, which presents only when the form is visible.
  visible_ = true;
  if (active_control_ == nullptr) {
    for (TControl* c : controls_) {
      if (c->Visible && c->CanFocus()) {
        SetActiveControl(c);
        break;
      }
    }
  }
  app_.Guarded([this] { Repaint(); });
  backend.FocusWindow(window_);
  app_.Guarded([this] { Shown(); });
  // The display initialises itself here, once its window is visible.
  std::vector<TControl*> snapshot = controls_;
  // FormShown may add or remove controls, so the loop walks a copy and skips those that have left
  // the list.
  for (TControl* c : snapshot) {
    if (std::find(controls_.begin(), controls_.end(), c) != controls_.end()) c->FormShown();
  }
}

void TForm::Hide() {
  if (!visible_) return;
  visible_ = false;
  // The matching button release may never arrive once the window is hidden.
  mouse_capture_ = nullptr;
  app_.GetBackend().HideWindow(window_);
}

int TForm::ShowModal() {
  if (visible_) throw Exception("Cannot make a visible window modal");
  Backend& backend = app_.GetBackend();
  if (!TraceName.empty()) backend.Trace("modal: " + TraceName);

  TForm* previous = app_.ActiveForm();
  std::vector<TForm*> disabled;
  for (TForm* f : app_.Forms()) {
    // Only forms disabled by this call are recorded, so a nested modal showing leaves those of the
    // outer one disabled.
    if (f != this && f->Enabled) {
      f->Enabled = false;
      disabled.push_back(f);
    }
  }
  const int savedCursor = app_.Cursor();
  const bool outerAssigned = app_.CursorAssigned();
  // Cleared so that, after the loop, the flag tells whether the cursor was assigned during this
  // showing.
  app_.CursorAssigned() = false;
  app_.ApplyCursor(crDefault);
  ++app_.ModalDepth();
  app_.modal_forms_.push_back(this);
  modal_ = true;
  // Reset before Show, so that a result already set by FormShow is kept.
  ModalResult = mrNone;

  Show();
  app_.RunNestedLoop([this] { return ModalResult != mrNone; });
  if (ModalResult == mrNone) ModalResult = mrCancel;  // the application terminated

  Hide();
  modal_ = false;
  auto& stack = app_.modal_forms_;
  stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
  --app_.ModalDepth();
  const auto& live = app_.Forms();
  for (TForm* f : disabled) {
    // A form may have been destroyed during the loop; its pointer is looked up before it is used.
    if (std::find(live.begin(), live.end(), f) != live.end()) f->Enabled = true;
  }
  // The arrow stays when the game set the cursor meanwhile; otherwise the cursor comes back.
  const bool assignedDuring = app_.CursorAssigned();
  app_.ApplyCursor(assignedDuring ? crDefault : savedCursor);
  // Passes an assignment made here on to an enclosing modal showing, which then keeps the arrow
  // too.
  app_.CursorAssigned() = outerAssigned || assignedDuring;
  if (!TraceName.empty()) backend.Trace("modal: end");

  // The window system may leave the focus nowhere when a focused window hides: hand it back
  // explicitly, to the form that had it (the main form at the outermost level), so it is activated.
  if (!app_.Terminated()) {
    TForm* target = previous;
    if (target == nullptr || target == this || std::find(live.begin(), live.end(), target) == live.end() ||
        !target->Visible() || !target->Enabled)
      target = app_.MainForm();
    if (target != nullptr && target != this && target->Visible()) backend.FocusWindow(target->Window());
  }
  return ModalResult;
}

void TForm::Close() {
  bool canClose = true;
  // Cleared only when FormCloseQuery returns normally, so a handler that throws leaves the form
  // open.
  bool failed = true;
  app_.Guarded([&] {
    FormCloseQuery(canClose);
    failed = false;
  });
  if (failed || !canClose) return;
  if (modal_) {
    // ShowModal's loop ends on this result and does the hiding and restoring itself.
    ModalResult = mrCancel;
    return;
  }
  Hide();
  if (this == app_.MainForm()) app_.Terminate();
}

void TForm::Repaint() {
  // Cleared first, so an Invalidate made while painting still brings another repaint.
  needs_repaint_ = false;
  std::vector<TControl*> snapshot = controls_;
  for (TControl* c : snapshot) {
    if (std::find(controls_.begin(), controls_.end(), c) != controls_.end()) c->BeforeRepaint();
  }
  if (picture_.Width() != width_ || picture_.Height() != height_)
    picture_ = Surface(width_, height_, Color);
  else
    picture_.Fill(Color);
  for (TControl* c : controls_) {
    if (c->Visible) c->Paint(picture_);
  }
  if (visible_) app_.GetBackend().Present(window_, picture_);
}

void TForm::HandleSurfacesLost() {
  for (TControl* c : controls_) c->SurfacesLost();
}

// ---- Input ----

void TForm::HandleKeyDown(uint16_t key, TShiftState shift) {
  if (!Enabled || !visible_) return;
  if (key == vk::Tab && (shift & ssCtrl) == 0) {
    // Tab and Shift+Tab move the focus between the controls; no key handler sees them.
    std::vector<TControl*> focusable;
    for (TControl* c : controls_) {
      if (c->Visible && c->CanFocus()) focusable.push_back(c);
    }
    if (focusable.empty()) return;
    auto it = std::find(focusable.begin(), focusable.end(), active_control_);
    size_t n = focusable.size();
    size_t at = it == focusable.end() ? 0 : static_cast<size_t>(it - focusable.begin());
    // With three controls, Shift+Tab from the first gives (0 + 3 - 1) % 3 = 2, the last; adding n
    // keeps the unsigned value from wrapping below zero. With none focused, either direction
    // starts at the first.
    size_t next = it == focusable.end() ? 0 : ((shift & ssShift) ? (at + n - 1) % n : (at + 1) % n);
    SetActiveControl(focusable[next]);
    return;
  }
  app_.Guarded([&] {
    uint16_t k = key;
    // The focused control first; what it leaves goes to the form's own handler.
    if (active_control_ != nullptr && active_control_->Visible && active_control_->KeyDown(k, shift)) return;
    // The control receives the key by reference and can swallow it by setting it to 0.
    if (k == 0) return;
    FormKeyDown(k, shift);
  });
}

void TForm::HandleText(const std::string& text) {
  if (!Enabled || !visible_ || active_control_ == nullptr || !active_control_->Visible) return;
  TControl* c = active_control_;
  app_.Guarded([c, &text] { c->TextInput(text); });
}

void TForm::HandleMouse(const InputEvent& ev) {
  if (!Enabled || !visible_) return;
  TControl* target = mouse_capture_;
  if (target == nullptr) {
    // Searched backwards because later controls are painted on top. Right and bottom edges are
    // excluded: x = 10 with w = 20 covers 10 to 29.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
      const Rect& b = (*it)->Bounds;
      if ((*it)->Visible && ev.x >= b.x && ev.x < b.x + b.w && ev.y >= b.y && ev.y < b.y + b.h) {
        target = *it;
        break;
      }
    }
  }
  switch (ev.kind) {
    case InputEvent::Kind::MouseDown:
      if (target == nullptr) return;
      mouse_capture_ = target;
      if (target->CanFocus()) SetActiveControl(target);
      app_.Guarded([&] { target->MouseDown(ev.x, ev.y, ev.button, ev.shift); });
      break;
    case InputEvent::Kind::MouseUp:
      // The target was taken from the capture above, so the pressed control gets the release even
      // outside its rectangle.
      mouse_capture_ = nullptr;
      if (target != nullptr) app_.Guarded([&] { target->MouseUp(ev.x, ev.y, ev.button, ev.shift); });
      break;
    case InputEvent::Kind::MouseMove:
      if (target != nullptr) app_.Guarded([&] { target->MouseMove(ev.x, ev.y, ev.shift); });
      break;
    default:
      break;
  }
}

void TForm::HandleFocus(bool gained) {
  if (focused_ == gained) return;
  focused_ = gained;
  if (TControl* c = active_control_) app_.Guarded([c, gained] { c->FocusChanged(gained); });
}

}  // namespace plat
