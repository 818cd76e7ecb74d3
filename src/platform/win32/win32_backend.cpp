/*
 * Turns window messages into a queue of input events and carries out window, picture, dialog and
 * clipboard requests. WaitEvent drives it: it hands out queued events, else dispatches one
 * message, whose window procedure finds the backend through g_backend and lets Translate append to
 * pending_. Messages that Windows sends directly, during calls such as SetFocus, take the same
 * path, so events can be queued outside WaitEvent too. Windows are known by ids kept in their user
 * data and looked up in windows_, and a second, message-only window receives session and sequencer
 * notices.
 */
#include "platform/win32/win32_backend.h"
#include "platform/win32/win32_start.h"

#include <commdlg.h>
#include <windowsx.h>
#include <wtsapi32.h>

#include <algorithm>
#include <limits>

#include "platform/errors.h"
#include "platform/text.h"
#include "platform/win32/tick_count.h"
#include "platform/win32/wide.h"

namespace plat {
namespace {

constexpr wchar_t kWindowClass[] = L"VellorinWindow";
constexpr wchar_t kMessageClass[] = L"VellorinMessages";

// Set as the constructor's last step and cleared by the destructor. Messages can arrive outside
// that span, so the procedures test it for null before using it.
Win32Backend* g_backend = nullptr;  // the program's one backend, for the window procedures

// The high bit of GetKeyState tells that a key is down. The state is the one that belongs to the
// messages this thread has taken so far, so it fits the key message being translated, even if the
// key has been released since.
TShiftState KeyShiftState() {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) & 0x8000) s |= ssShift;
  if (GetKeyState(VK_CONTROL) & 0x8000) s |= ssCtrl;
  if (GetKeyState(VK_MENU) & 0x8000) s |= ssAlt;
  if (GetKeyState(VK_LBUTTON) & 0x8000) s |= ssLeft;
  if (GetKeyState(VK_RBUTTON) & 0x8000) s |= ssRight;
  if (GetKeyState(VK_MBUTTON) & 0x8000) s |= ssMiddle;
  return s;
}

// A mouse message carries Shift, Ctrl and the buttons in its WPARAM but not Alt, which is
// therefore read from the keyboard state.
TShiftState MouseShiftState(WPARAM wp) {
  TShiftState s = 0;
  if (wp & MK_SHIFT) s |= ssShift;
  if (wp & MK_CONTROL) s |= ssCtrl;
  if (GetKeyState(VK_MENU) & 0x8000) s |= ssAlt;
  if (wp & MK_LBUTTON) s |= ssLeft;
  if (wp & MK_RBUTTON) s |= ssRight;
  if (wp & MK_MBUTTON) s |= ssMiddle;
  return s;
}

std::wstring BackslashPath(const std::string& path) {
  std::wstring wide = win32::Widen(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

}  // namespace

// The order matters: DPI awareness has to be declared before the first window exists, the classes
// registered before their windows are created, and the message window made before it can ask for
// session notices.
Win32Backend::Win32Backend() {
  instance_ = GetModuleHandleW(nullptr);
  // Pictures are copied pixel for pixel: no scaling by the system on a high-dpi screen. Vista brought
  // both the scaling and the call; XP has neither, so the call is looked up rather than imported.
  using SetDpiAware = BOOL(WINAPI*)();
  if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
    if (auto set_dpi_aware = reinterpret_cast<SetDpiAware>(
            reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware"))))
      set_dpi_aware();
  }
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &Win32Backend::WindowProc;
  wc.hInstance = instance_;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hIcon = LoadIconW(instance_, L"IDI_VELLORIN");
  // Without an icon resource in the program, the stock application icon is used.
  if (wc.hIcon == nullptr) wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  wc.lpszClassName = kWindowClass;
  WNDCLASSEXW mc{};
  mc.cbSize = sizeof(mc);
  mc.lpfnWndProc = &Win32Backend::MessageProc;
  mc.hInstance = instance_;
  mc.lpszClassName = kMessageClass;
  if (!RegisterClassExW(&wc) || !RegisterClassExW(&mc))
    throw EDisplayError("Cannot open the display: " + win32::SystemErrorText(GetLastError()));
  // An auto-reset event, initially unset: a wake that comes before the wait is kept, and ending
  // one wait clears it.
  wake_event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // A child of HWND_MESSAGE is never shown and gets no broadcasts. It also serves as the
  // clipboard's owner.
  message_window_ = CreateWindowExW(0, kMessageClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance_, nullptr);
  if (wake_event_ == nullptr || message_window_ == nullptr)
    throw EDisplayError("Cannot set up the event queue: " + win32::SystemErrorText(GetLastError()));
  // A locked session or a switched user: the display restores its surfaces when it comes back.
  session_notices_ = WTSRegisterSessionNotification(message_window_, NOTIFY_FOR_THIS_SESSION) != FALSE;
  g_backend = this;
}

// The windows go while g_backend is still set, so the messages sent by their destruction may still
// reach Translate. That only appends to pending_ and leaves windows_ as it is, which keeps this
// loop valid. The classes come last, as Windows refuses to unregister a class that still has
// windows.
Win32Backend::~Win32Backend() {
  for (auto& [id, w] : windows_) ::DestroyWindow(w.hwnd);
  windows_.clear();
  if (session_notices_) WTSUnRegisterSessionNotification(message_window_);
  if (message_window_ != nullptr) ::DestroyWindow(message_window_);
  if (wake_event_ != nullptr) CloseHandle(wake_event_);
  UnregisterClassW(kWindowClass, instance_);
  UnregisterClassW(kMessageClass, instance_);
  if (g_backend == this) g_backend = nullptr;
}

// XP's tick count with its wraps counted (WaitEvent reads it at least once a day).
uint64_t Win32Backend::NowMs() {
  return win32::TickCount64();
}

// Milliseconds since local midnight: 01:02:03.004 gives 3723004. Unlike NowMs it starts again each
// day and follows changes to the clock, so it cannot measure a span of time.
uint64_t Win32Backend::TimeOfDayMs() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return ((static_cast<uint64_t>(t.wHour) * 60 + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds;
}

// Touches nothing but the event, which is why other threads may call it. Several wakes before the
// next wait count as one.
void Win32Backend::Wake() {
  SetEvent(wake_event_);
}

// Messages already queued come before the deadline, as the idle processing comes after them; then
// the thread sleeps until a message, a wake or the deadline.
bool Win32Backend::WaitEvent(InputEvent& out, std::optional<uint64_t> deadline) {
  // Each round handles one message and then looks at pending_ again, since a message may produce
  // an event or none.
  for (;;) {
    if (!pending_.empty()) {
      out = std::move(pending_.front());
      pending_.pop_front();
      return true;
    }
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // WM_QUIT belongs to no window, so DispatchMessageW would deliver it to nobody; it is turned
      // into an event here.
      if (msg.message == WM_QUIT) {
        InputEvent quit;
        quit.kind = InputEvent::Kind::Quit;
        pending_.push_back(std::move(quit));
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      continue;
    }
    uint64_t now = NowMs();
    if (deadline && now >= *deadline) return false;
    // At most a day at a time, so that the clock sees every wrap of XP's tick count.
    constexpr uint64_t kLongestWaitMs = 24 * 60 * 60 * 1000;
    // With now at 1000 and a deadline of 1500 this waits 500 ms; without a deadline it waits
    // 86400000 ms. The cap also keeps the value within a DWORD.
    DWORD timeout = static_cast<DWORD>(std::min(deadline ? *deadline - now : kLongestWaitMs, kLongestWaitMs));
    // MWMO_INPUTAVAILABLE returns for input that is already in the queue, even if an earlier peek
    // has seen it; without the flag only newer input would end the sleep.
    DWORD r = MsgWaitForMultipleObjectsEx(1, &wake_event_, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    // False means a wake, a passed deadline or a failed wait, and out is then untouched. A new
    // message or a timeout goes round again, where the queue and the deadline are checked.
    if (r == WAIT_OBJECT_0) return false;  // woken
    if (r == WAIT_FAILED) return false;
  }
}

// Null for an unknown id. Map nodes stay in place, so the pointer holds until that window is
// erased, even if others are added.
Win32Backend::Window* Win32Backend::Find(WindowId id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : &it->second;
}

// Creates the window hidden and centred on the primary screen, raising a size below 1 to 1. An 800
// by 600 window on a 1920 by 1080 screen starts at 560, 240.
WindowId Win32Backend::CreateWindow(const std::string& title, int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2, top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  HWND hwnd = CreateWindowExW(WS_EX_APPWINDOW, kWindowClass, win32::Widen(title).c_str(), WS_POPUP, left, top,
                              width, height, nullptr, nullptr, instance_, nullptr);
  if (hwnd == nullptr)
    throw EDisplayError("Cannot create the window: " + win32::SystemErrorText(GetLastError()));
  // Ids start at 1, so a user data value of 0 marks a window that has none yet. The messages sent
  // during CreateWindowExW see that 0 and go to the default procedure.
  WindowId id = next_id_++;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(id));
  windows_[id].hwnd = hwnd;
  return id;
}

void Win32Backend::DestroyWindow(WindowId id) {
  auto it = windows_.find(id);
  if (it == windows_.end()) return;
  HWND hwnd = it->second.hwnd;
  // The entry goes first: messages sent while the window is being destroyed, such as the loss of
  // focus, then find no window in WindowProc and queue nothing. The handle was copied out because
  // erasing ends the entry's life.
  windows_.erase(it);
  ::DestroyWindow(hwnd);
  // Events already queued for it would name a window that no longer exists.
  std::erase_if(pending_, [id](const InputEvent& ev) { return ev.window == id; });
}

void Win32Backend::ShowWindow(WindowId id, int left, int top) {
  if (Window* w = Find(id)) {
    // SWP_NOSIZE makes the two zeros for the size count for nothing.
    SetWindowPos(w->hwnd, HWND_TOP, left, top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(w->hwnd);
    SetFocus(w->hwnd);
  }
}

void Win32Backend::HideWindow(WindowId id) {
  if (Window* w = Find(id)) ::ShowWindow(w->hwnd, SW_HIDE);
}

void Win32Backend::MoveWindow(WindowId id, int left, int top) {
  // Moves the window without raising or activating it, unlike ShowWindow.
  if (Window* w = Find(id)) SetWindowPos(w->hwnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Windows may refuse to bring a window forward while another program has the user's attention; the
// other two calls act within this thread's own windows.
void Win32Backend::FocusWindow(WindowId id) {
  if (Window* w = Find(id)) {
    SetForegroundWindow(w->hwnd);
    SetActiveWindow(w->hwnd);
    SetFocus(w->hwnd);
  }
}

void Win32Backend::Paint(const Window& w, HDC dc) {
  if (w.last.Empty()) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = w.last.Width();
  info.bmiHeader.biHeight = -w.last.Height();  // top-down rows, as the picture keeps them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;  // 0x00RRGGBB in memory is the DIB's blue, green, red, unused
  info.bmiHeader.biCompression = BI_RGB;
  // Copies the whole picture one to one to the window's top left corner, with all its rows in a
  // single call.
  SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(w.last.Width()), static_cast<DWORD>(w.last.Height()), 0, 0, 0,
                    static_cast<UINT>(w.last.Height()), w.last.Data(), &info, DIB_RGB_COLORS);
}

void Win32Backend::Present(WindowId id, const Surface& picture) {
  Window* w = Find(id);
  if (!w || picture.Empty()) return;
  // Kept before drawing, so that WM_PAINT can repeat it even when the drawing below fails. An
  // empty picture returned earlier and leaves the previous one in place.
  w->last = picture;
  HDC dc = GetDC(w->hwnd);
  if (dc == nullptr) throw EDisplayError("Cannot draw into the window: " + win32::SystemErrorText(GetLastError()));
  Paint(*w, dc);
  ReleaseDC(w->hwnd, dc);
}

// The flag takes effect at the next WM_SETCURSOR, which comes only with mouse movement. If the
// pointer is over one of our windows now, the cursor is therefore changed at once; over anything
// else it is left alone.
void Win32Backend::SetPointerVisible(bool visible) {
  pointer_visible_ = visible;
  POINT p{};
  GetCursorPos(&p);
  HWND under = WindowFromPoint(p);
  for (const auto& [id, w] : windows_) {
    if (w.hwnd == under) SetCursor(visible ? LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)) : nullptr);
  }
}

int Win32Backend::ScreenWidth() {
  return GetSystemMetrics(SM_CXSCREEN);
}

int Win32Backend::ScreenHeight() {
  return GetSystemMetrics(SM_CYSCREEN);
}

// Calls done before returning, with the path or with nullopt when the user cancels. The dialog
// runs its own message loop, which still dispatches to our windows: their events collect in
// pending_ until the next WaitEvent.
void Win32Backend::BeginOpenDialog(const OpenDialogRequest& request, std::function<void(DialogAnswer)> done) {
  // "Description\0patterns\0...\0\0"
  std::wstring filter;
  for (const auto& [description, patterns] : request.filters) {
    filter += win32::Widen(description);
    // Nulls are appended as single characters, because appending a literal "\0" would add nothing.
    // The pair "Maps" and "*.map" gives Maps, null, *.map, null, and the null after the loop ends
    // the list.
    filter += L'\0';
    filter += win32::Widen(patterns);
    filter += L'\0';
  }
  filter += L'\0';
  std::wstring dir = BackslashPath(request.initialDir);
  // The zeros at the start mean that no name is filled in beforehand; the dialog writes its answer
  // here, and c_str() below cuts it at the first null.
  std::wstring file(32768, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = GetActiveWindow();
  ofn.lpstrFilter = request.filters.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = dir.empty() ? nullptr : dir.c_str();
  ofn.Flags = OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER;
  if (GetOpenFileNameW(&ofn)) {
    done(win32::Narrow(std::wstring(file.c_str())));
    return;
  }
  // GetOpenFileNameW returns false both for a cancel and for a failure; only a failure leaves a
  // code other than zero. In that case the exception replaces the call to done.
  DWORD error = CommDlgExtendedError();
  if (error != 0) throw Exception("The file dialog cannot be shown (error " + std::to_string(error) + ")");
  done(std::nullopt);
}

std::string Win32Backend::ClipboardText() {
  std::string out;
  // Empty text is the answer when the clipboard holds no text or another program has it open.
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(message_window_)) return out;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
      // The memory belongs to the clipboard: it is converted while locked and before the clipboard
      // is closed, and never freed here.
      out = Utf8ToCp1252(win32::Narrow(text));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return out;
}

void Win32Backend::SetClipboardText(const std::string& text) {
  std::wstring wide = win32::Widen(Cp1252ToUtf8(text));
  if (!OpenClipboard(message_window_)) return;
  // Emptying makes message_window_ the owner, which has to happen before new data is set.
  EmptyClipboard();
  // The extra unit is the terminating null that CF_UNICODETEXT requires: "Hi" takes 3 units, 6
  // bytes. The clipboard accepts only movable memory.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
  if (mem != nullptr) {
    if (auto* dst = static_cast<wchar_t*>(GlobalLock(mem))) {
      std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, dst);
      GlobalUnlock(mem);
      // On success the system owns the memory, and freeing it would pull it from under the
      // clipboard; only a refused block is still ours.
      if (SetClipboardData(CF_UNICODETEXT, mem) == nullptr) GlobalFree(mem);
    } else {
      GlobalFree(mem);
    }
  }
  CloseClipboard();
}

std::unique_ptr<MidiDevice> Win32Backend::CreateMidiDevice() {
  // The device's notices arrive at this window as MM_MCINOTIFY, and MessageProc passes them on.
  return MakeMciMidiDevice(message_window_);
}

void Win32Backend::Push(InputEvent::Kind kind, WindowId id) {
  InputEvent ev;
  ev.kind = kind;
  ev.window = id;
  pending_.push_back(std::move(ev));
}

void Win32Backend::AllWindowsLost() {
  for (const auto& [id, w] : windows_) Push(InputEvent::Kind::SurfacesLost, id);
}

LRESULT CALLBACK Win32Backend::MessageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case MM_MCINOTIFY:
      DeliverMciNotify(wp, lp);
      return 0;
    case WM_WTSSESSION_CHANGE:
      // Only the changes that bring the desktop back count; locking or disconnecting queues
      // nothing.
      if (g_backend != nullptr && (wp == WTS_SESSION_UNLOCK || wp == WTS_CONSOLE_CONNECT)) g_backend->AllWindowsLost();
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

// Messages go to Translate only once the backend is set and the id is known. All others, and those
// for which Translate returns false, get Windows' default handling.
LRESULT CALLBACK Win32Backend::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WindowId id = static_cast<WindowId>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  LRESULT result = 0;
  if (g_backend != nullptr && id != 0 && g_backend->Find(id) != nullptr &&
      g_backend->Translate(id, hwnd, msg, wp, lp, result))
    return result;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// A true return ends the message with result, which the caller has set to 0; cases where Windows
// expects another answer set it themselves.
bool Win32Backend::Translate(WindowId id, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  InputEvent ev;
  ev.window = id;
  switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      ev.kind = InputEvent::Kind::KeyDown;
      ev.key = static_cast<uint16_t>(wp);
      ev.shift = KeyShiftState();
      // Bit 30 tells that the key was already down before this message, which marks the repeats of
      // a held key.
      ev.repeat = (lp & (1L << 30)) != 0;
      pending_.push_back(std::move(ev));
      // Alt+F4 still closes the window through Windows; other Alt keys open no system menu.
      return !(msg == WM_SYSKEYDOWN && wp == VK_F4);
    case WM_SYSCHAR:
      return true;  // no beep for Alt+letter
    case WM_CHAR: {
      auto unit = static_cast<wchar_t>(wp);
      if (unit < 0x20 || unit == 0x7F) return true;  // Enter, Escape, Tab, Backspace come as keys
      ev.text = Utf8ToCp1252(win32::Narrow(std::wstring(1, unit)));
      // A character for which the conversion yields nothing makes no event.
      if (ev.text.empty()) return true;
      ev.kind = InputEvent::Kind::Text;
      pending_.push_back(std::move(ev));
      return true;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
      ev.kind = down ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp;
      // Buttons are numbered 1 for left, 2 for middle and 3 for right.
      ev.button = (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP) ? 1 : (msg == WM_MBUTTONDOWN || msg == WM_MBUTTONUP) ? 2 : 3;
      // These macros keep the sign, which LOWORD would lose: during a drag the pointer may be left
      // of the window, and 0xFFFB has to mean -5 rather than 65531.
      ev.x = GET_X_LPARAM(lp);
      ev.y = GET_Y_LPARAM(lp);
      ev.shift = MouseShiftState(wp);
      // Capture keeps the mouse messages coming when the pointer leaves the window, so that a
      // drag's release outside it still arrives.
      if (down) SetCapture(hwnd); else ReleaseCapture();
      pending_.push_back(std::move(ev));
      return true;
    }
    case WM_MOUSEMOVE:
      ev.kind = InputEvent::Kind::MouseMove;
      ev.x = GET_X_LPARAM(lp);
      ev.y = GET_Y_LPARAM(lp);
      ev.shift = MouseShiftState(wp);
      pending_.push_back(std::move(ev));
      return true;
    case WM_SETFOCUS:
      Push(InputEvent::Kind::FocusGained, id);
      return true;
    case WM_KILLFOCUS:
      Push(InputEvent::Kind::FocusLost, id);
      return true;
    case WM_SETCURSOR:
      // Outside the client area Windows chooses the cursor.
      if (LOWORD(lp) != HTCLIENT) return false;
      SetCursor(pointer_visible_ ? LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)) : nullptr);
      result = TRUE;
      return true;
    case WM_ERASEBKGND:
      result = 1;  // the picture covers the whole client area
      return true;
    case WM_PAINT: {
      // Windows keeps no copy of a covered window: the last picture goes back at once.
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // The lookup cannot fail, as WindowProc has just found this id. BeginPaint and EndPaint are
      // needed even with no picture to draw: they mark the area as painted, or Windows would keep
      // sending WM_PAINT.
      if (dc != nullptr) Paint(windows_.at(id), dc);
      EndPaint(hwnd, &ps);
      Push(InputEvent::Kind::Exposed, id);
      return true;
    }
    case WM_DISPLAYCHANGE:
      // Every window gets this; the display restores its surfaces once per window.
      Push(InputEvent::Kind::SurfacesLost, id);
      return true;
    case WM_CLOSE:
      // The default handling would destroy the window at once; as an event, the request leaves
      // that decision to the program.
      Push(InputEvent::Kind::CloseRequested, id);
      return true;
    case WM_QUERYENDSESSION:
      result = TRUE;
      return true;
    case WM_ENDSESSION:
      // wp is zero when the end of the session was called off, and then nothing is queued.
      if (wp) Push(InputEvent::Kind::Quit, id);
      return true;
    default:
      return false;
  }
}

}  // namespace plat

namespace plat {

std::unique_ptr<Backend> CreateWin32Backend() {
  return std::make_unique<Win32Backend>();
}

// Needs no backend and no window of ours, so it also works when the backend could not be created.
// It returns once the user has dismissed the box.
void ShowStartupError(const std::string& text) {
  MessageBoxW(nullptr, win32::Widen(text).c_str(), L"Vellorin", MB_OK | MB_ICONERROR);
}

}  // namespace plat
