#include "platform/headless/script_runner.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>
#include <vector>

#include "platform/application.h"
#include "platform/forms.h"
#include "platform/headless/headless_backend.h"
#include "platform/message_box.h"

namespace plat {
namespace {

constexpr uint64_t kRepeatDelayMs = 500;
constexpr uint64_t kRepeatIntervalMs = 33;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The line without its comment and without surrounding blanks.
std::string Clean(const std::string& line) {
  size_t cut = line.size();
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || IsBlank(line[i - 1]))) {
      cut = i;
      break;
    }
  }
  size_t begin = 0;
  while (begin < cut && IsBlank(line[begin])) ++begin;
  while (cut > begin && IsBlank(line[cut - 1])) --cut;
  return line.substr(begin, cut - begin);
}

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string word;
  while (in >> word) out.push_back(word);
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

template <class T>
std::optional<T> ParseNumber(const std::string& s) {
  T value{};
  auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (err != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// What a key types on a plain keyboard without Ctrl or Alt: letters, digits and the space bar.
std::string TypedBy(uint16_t key, TShiftState shift) {
  if ((shift & (ssCtrl | ssAlt)) != 0) return {};
  if (key >= 'A' && key <= 'Z') {
    char c = static_cast<char>(key);
    return std::string(1, (shift & ssShift) ? c : static_cast<char>(c - 'A' + 'a'));
  }
  if (key >= '0' && key <= '9') return std::string(1, static_cast<char>(key));
  if (key == vk::Space) return " ";
  return {};
}

}  // namespace

std::optional<uint16_t> ParseKeyName(const std::string& name) {
  if (name.size() > 3 && Lower(name.substr(0, 3)) == "vk:") {
    auto code = ParseNumber<int>(name.substr(3));
    if (!code || *code < 1 || *code > 254) return std::nullopt;
    return static_cast<uint16_t>(*code);
  }
  if (name.size() == 1) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<uint16_t>(c);
    return std::nullopt;
  }
  std::string n = Lower(name);
  if (n.size() >= 2 && n[0] == 'f') {
    auto f = ParseNumber<int>(n.substr(1));
    if (f && *f >= 1 && *f <= 12) return static_cast<uint16_t>(vk::F1 + *f - 1);
  }
  static const std::pair<const char*, uint16_t> kNames[] = {
      {"left", vk::Left},     {"right", vk::Right},   {"up", vk::Up},          {"down", vk::Down},
      {"space", vk::Space},   {"return", vk::Return}, {"enter", vk::Return},   {"escape", vk::Escape},
      {"esc", vk::Escape},    {"tab", vk::Tab},       {"backspace", vk::Back}, {"delete", vk::Delete},
      {"home", vk::Home},     {"end", vk::End},       {"shift", vk::Shift},    {"control", vk::Control},
      {"ctrl", vk::Control},  {"alt", vk::Menu},      {"insert", vk::Insert},  {"pageup", vk::Prior},
      {"pagedown", vk::Next},
  };
  for (const auto& [key_name, code] : kNames) {
    if (n == key_name) return code;
  }
  return std::nullopt;
}

std::string DecodeTypedText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      if (text[i + 1] == '\\') {
        out.push_back('\\');
        ++i;
        continue;
      }
      if (text[i + 1] == 'x' && i + 3 < text.size() &&
          std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
          std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
        out.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
        i += 3;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

bool ScriptRunner::RunNextLine() {
  std::string line;
  if (!std::getline(script_, line)) return false;
  Execute(line);
  return true;
}

WindowId ScriptRunner::Target() const {
  WindowId w = backend_.FocusedWindow();
  return (w != 0 && backend_.IsVisible(w)) ? w : 0;
}

void ScriptRunner::PressKey(uint16_t key, TShiftState shift, const std::string& text, bool repeat) {
  WindowId target = Target();
  if (target == 0) return;
  InputEvent down;
  down.kind = InputEvent::Kind::KeyDown;
  down.window = target;
  down.key = key;
  down.shift = shift;
  down.repeat = repeat;
  backend_.PushEvent(down);
  if (!text.empty()) {
    InputEvent typed;
    typed.kind = InputEvent::Kind::Text;
    typed.window = target;
    typed.text = text;
    backend_.PushEvent(typed);
  }
}

std::optional<uint64_t> ScriptRunner::NextTime() const {
  if (hold_) return std::min(hold_->next_repeat, hold_->end);
  return wait_until_;
}

void ScriptRunner::TimeReached(uint64_t now) {
  if (hold_) {
    // Repeats come strictly before the key is let go.
    if (hold_->next_repeat <= now && hold_->next_repeat < hold_->end) {
      PressKey(hold_->key, 0, hold_->text, true);
      hold_->next_repeat += kRepeatIntervalMs;
    }
    if (hold_->end <= now) hold_.reset();
    return;
  }
  if (wait_until_ && *wait_until_ <= now) wait_until_.reset();
}

void ScriptRunner::Execute(const std::string& raw) {
  const std::string line = Clean(raw);
  if (line.empty()) return;
  const std::vector<std::string> args = Split(line);
  const std::string& cmd = args[0];
  auto bad = [&] { backend_.Print("error: bad arguments: " + line); };
  auto ignored = [&] { backend_.Print("ignored: " + line); };
  // Everything after the command word and one blank, as written.
  auto rest = [&]() -> std::string {
    return line.size() > cmd.size() + 1 ? line.substr(cmd.size() + 1) : "";
  };
  const uint64_t now = backend_.NowMs();

  if (cmd == "key") {
    if (args.size() < 2) return bad();
    auto key = ParseKeyName(args[1]);
    if (!key) return bad();
    TShiftState shift = 0;
    for (size_t i = 2; i < args.size(); ++i) {
      std::string m = Lower(args[i]);
      if (m == "shift")
        shift |= ssShift;
      else if (m == "ctrl")
        shift |= ssCtrl;
      else if (m == "alt")
        shift |= ssAlt;
      else
        return bad();
    }
    if (*key == vk::Shift) shift |= ssShift;
    if (*key == vk::Control) shift |= ssCtrl;
    if (*key == vk::Menu) shift |= ssAlt;
    if (Target() == 0) return ignored();
    PressKey(*key, shift, TypedBy(*key, shift), false);
  } else if (cmd == "hold") {
    if (args.size() != 3) return bad();
    auto key = ParseKeyName(args[1]);
    auto ms = ParseNumber<uint64_t>(args[2]);
    if (!key || !ms) return bad();
    if (Target() == 0) return ignored();
    Hold h;
    h.key = *key;
    h.text = TypedBy(*key, 0);
    h.end = now + *ms;
    h.next_repeat = now + kRepeatDelayMs;
    PressKey(h.key, 0, h.text, false);
    hold_ = h;
  } else if (cmd == "wait") {
    if (args.size() != 2) return bad();
    auto ms = ParseNumber<uint64_t>(args[1]);
    if (!ms) return bad();
    wait_until_ = now + *ms;
  } else if (cmd == "click") {
    if (args.size() != 3) return bad();
    auto x = ParseNumber<int>(args[1]);
    auto y = ParseNumber<int>(args[2]);
    if (!x || !y) return bad();
    WindowId target = Target();
    if (target == 0) return ignored();
    InputEvent ev;
    ev.window = target;
    ev.x = *x;
    ev.y = *y;
    ev.button = 1;
    ev.kind = InputEvent::Kind::MouseDown;
    ev.shift = ssLeft;
    backend_.PushEvent(ev);
    ev.kind = InputEvent::Kind::MouseUp;
    ev.shift = 0;
    backend_.PushEvent(ev);
  } else if (cmd == "type") {
    std::string text = DecodeTypedText(rest());
    if (text.empty()) return bad();
    WindowId target = Target();
    if (target == 0) return ignored();
    InputEvent ev;
    ev.kind = InputEvent::Kind::Text;
    ev.window = target;
    ev.text = text;
    backend_.PushEvent(ev);
  } else if (cmd == "dialog") {
    std::string answer = rest();
    if (answer.empty()) return bad();
    if (answer == "cancel")
      backend_.QueueDialogAnswer(std::nullopt);
    else
      backend_.QueueDialogAnswer(answer);
  } else if (cmd == "ok") {
    if (args.size() != 1) return bad();
    TMessageForm* box = Application != nullptr ? TopMessageBox(*Application) : nullptr;
    if (box == nullptr) return ignored();
    box->PressOk();
    backend_.Wake();  // the box's loop sees its end before the next command runs
  } else if (cmd == "activate") {
    if (args.size() != 1) return bad();
    if (backend_.FocusedWindow() != 0) return;
    WindowId w = backend_.LastFocusedWindow();
    if (w == 0 || !backend_.IsVisible(w)) {
      TForm* main = Application != nullptr ? Application->MainForm() : nullptr;
      w = main != nullptr ? main->Window() : 0;
    }
    if (w == 0 || !backend_.IsVisible(w)) return ignored();
    backend_.SetFocus(w);
  } else if (cmd == "deactivate") {
    if (args.size() != 1) return bad();
    if (backend_.FocusedWindow() == 0) return;
    backend_.SetFocus(0);
  } else if (cmd == "lose-surfaces") {
    if (args.size() != 1) return bad();
    TForm* main = Application != nullptr ? Application->MainForm() : nullptr;
    if (main == nullptr) return ignored();
    InputEvent ev;
    ev.kind = InputEvent::Kind::SurfacesLost;
    ev.window = main->Window();
    backend_.PushEvent(ev);
  } else if (cmd == "state") {
    if (args.size() != 1) return bad();
    backend_.ReportState();
  } else if (cmd == "shot") {
    if (args.size() < 2 || args.size() > 3 || (args.size() == 3 && args[2] != "menu" && args[2] != "message"))
      return bad();
    TForm* form = nullptr;
    if (Application != nullptr) {
      if (args.size() == 3 && args[2] == "message") {
        form = TopMessageBox(*Application);
      } else if (args.size() == 3) {
        for (TForm* f : Application->Forms()) {
          if (f->TraceName == "menu") form = f;
        }
      } else {
        form = Application->MainForm();
      }
    }
    const Surface* picture = form != nullptr ? backend_.LastPresented(form->Window()) : nullptr;
    if (picture == nullptr) return backend_.Print("error: nothing presented: " + line);
    try {
      picture->SavePng(args[1]);
    } catch (const std::exception& e) {
      backend_.Print(std::string("error: ") + e.what());
    }
  } else if (cmd == "quit") {
    if (args.size() != 1) return bad();
    if (Application != nullptr) Application->Terminate();
    backend_.Wake();
  } else {
    backend_.Print("error: unknown command: " + line);
  }
}

}  // namespace plat
