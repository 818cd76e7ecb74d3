// Forms and their controls: borderless windows of a fixed client size, painted by composing their
// controls into one picture that the backend presents.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/surface.h"

namespace plat {

class TApplication;
class TForm;

enum class TPosition { poDesigned, poScreenCenter };

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// A child of a form at a fixed rectangle of its client area, painted in creation order (later on top).
class TControl {
 public:
  TControl(TForm& owner, Rect bounds);
  // Leaves its form's list of controls (and its focus and mouse capture).
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  Rect Bounds;
  bool Visible = true;

  TForm& Owner() const { return owner_; }
  virtual void Paint(Surface& client) = 0;
  // Whether the control can hold the keyboard focus.
  virtual bool CanFocus() const { return false; }
  // Input routed to the control: keys and text when it has the focus, mouse events when they fall in
  // its rectangle (or it holds the mouse). Coordinates are client pixels of the form. Return true
  // when handled.
  virtual bool KeyDown(uint16_t& key, TShiftState shift) { (void)key, (void)shift; return false; }
  virtual void TextInput(const std::string& text) { (void)text; }
  virtual void MouseDown(int x, int y, int button, TShiftState shift) { (void)x, (void)y, (void)button, (void)shift; }
  virtual void MouseMove(int x, int y, TShiftState shift) { (void)x, (void)y, (void)shift; }
  virtual void MouseUp(int x, int y, int button, TShiftState shift) { (void)x, (void)y, (void)button, (void)shift; }
  virtual void FocusChanged(bool focused) { (void)focused; }
  // Hooks from the form: its window has just been shown; a repaint is about to compose the picture
  // (a display restores lost surfaces here); the display's surfaces were lost.
  virtual void FormShown() {}
  virtual void BeforeRepaint() {}
  virtual void SurfacesLost() {}

 protected:
  // Asks the form to paint and present again.
  void Invalidate();

 private:
  TForm& owner_;
};

class TForm {
 public:
  TForm(TApplication& app, int clientWidth, int clientHeight);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // Settings.
  std::string Caption;
  std::string TraceName;  // the name the run trace uses for a modal showing ("menu")
  TColor Color = clBlack;
  TPosition Position = TPosition::poScreenCenter;
  bool RaiseCentreToZero = true;  // poScreenCenter clamps a negative left/top to 0
  int Left = 0;
  int Top = 0;
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Event handlers, run by the platform under the default exception handler.
  virtual void FormCreate() {}
  virtual void FormShow() {}
  virtual void FormActivate() {}
  virtual void FormKeyDown(uint16_t& Key, TShiftState Shift) { (void)Key, (void)Shift; }
  virtual void FormCloseQuery(bool& CanClose) { (void)CanClose; }

  // Shows the form: FormShow, centring (poScreenCenter), the window appears; then Shown().
  void Show();
  void Hide();
  bool Visible() const { return visible_; }
  // Shows the form modally: the other forms are disabled, the cursor is the arrow, a nested loop
  // runs until ModalResult is set (Close sets mrCancel) or the application terminates; then the
  // form is hidden, the others enabled, the cursor restored and the main form gets the focus back.
  int ShowModal();
  bool Modal() const { return modal_; }
  // Asks FormCloseQuery; when allowed, ends a modal showing (mrCancel) or hides the form. Closing the
  // main form terminates the application.
  void Close();
  int ModalResult = mrNone;
  bool Enabled = true;

  // Painting: composes the background colour and the visible controls and presents the result.
  void Repaint();
  // Asks for a repaint at the loop's next idle moment (several requests make one repaint).
  void Invalidate() { needs_repaint_ = true; }
  bool NeedsRepaint() const { return needs_repaint_; }
  // The last composed picture.
  const Surface& Picture() const { return picture_; }

  TControl* ActiveControl() const { return active_control_; }
  void SetActiveControl(TControl* control);

  TApplication& App() const { return app_; }
  WindowId Window() const { return window_; }

  // Input from the application's dispatcher.
  void HandleKeyDown(uint16_t key, TShiftState shift);
  void HandleText(const std::string& text);
  void HandleMouse(const InputEvent& ev);
  void HandleFocus(bool gained);
  virtual void HandleExposed() { Repaint(); }
  // Tells the controls (the display marks its surfaces lost; the next flip or repaint restores them).
  virtual void HandleSurfacesLost();

  // Controls register themselves in creation order.
  void AddControl(TControl* control);
  void RemoveControl(TControl* control);

 protected:
  // Runs after the window has become visible (the display initialises itself here).
  virtual void Shown() {}

 private:
  TApplication& app_;
  int width_, height_;
  WindowId window_ = 0;
  bool visible_ = false;
  bool modal_ = false;
  bool focused_ = false;
  std::vector<TControl*> controls_;
  TControl* active_control_ = nullptr;
  TControl* mouse_capture_ = nullptr;
  bool needs_repaint_ = false;
  Surface picture_;
};

// A picture control; without a picture it paints nothing and only catches clicks.
class TImage : public TControl {
 public:
  using TControl::TControl;
  Surface Picture;
  std::function<void()> OnClick;
  // Picture := the PNG file's picture; raises (the picture unchanged) when it cannot be read. An
  // unchanged file is decoded once per process.
  void LoadFromFile(const std::string& path);
  void Paint(Surface& client) override;
  void MouseDown(int x, int y, int button, TShiftState shift) override;
  void MouseUp(int x, int y, int button, TShiftState shift) override;

 private:
  bool pressed_ = false;
};

// A text label painted with a font.
class TLabel : public TControl {
 public:
  using TControl::TControl;
  std::string Caption;  // Windows-1252
  TColor FontColor = clBlack;
  TColor BackColor = clBlack;
  bool Transparent = true;
  std::string FontName = "Arial";
  int FontPixelHeight = 13;
  void Paint(Surface& client) override;
};

// The file chooser; Execute shows it and runs a nested loop until it is answered.
class TOpenDialog {
 public:
  explicit TOpenDialog(TApplication& app) : app_(app) {}
  // "Description|patterns|Description|patterns", patterns separated by ';'.
  std::string Filter;
  std::string InitialDir;
  std::string FileName;
  // True with FileName set when the player confirmed; false on Cancel. Raises plat::Exception with a
  // clear message when no chooser is available.
  bool Execute();

 private:
  TApplication& app_;
};

}  // namespace plat
