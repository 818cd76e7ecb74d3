// A small program on the SDL2 backend alone, driven by xdotool in the real-window tests: it shows a
// window with a known picture and prints every input event it receives, one line each.
//
//   window_probe [--picture FILE]   save the presented picture as PNG (to compare with a screenshot)
//
// Keys with a job of their own (after printing the key; function keys type no text):
//   F2  shows a second window (solid red) over the first, which then loses its pixels under it
//   F3  hides that window and gives the first one the focus back (as the menu's closing does)
//   F4  a thread wakes the wait after 50 ms: prints "woken <ms>"
//   F6  waits with a deadline 200 ms ahead: prints "deadline <ms> <event or none>"
//   F7  opens a missing file with the MIDI device and prints its error: "midi: <text>"
//   F8  puts "Levelcode: \xE9" on the clipboard and prints what the clipboard then holds
//   F9  opens the file chooser in FOLDER (--dialog-dir); its answer prints "dialog <path>" or
//       "dialog cancel" when it arrives (the chooser's thread wakes the wait)
//   Escape, a close request or a quit event end the program.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/errors.h"
#include "platform/sdl/sdl_backend.h"

namespace {

using plat::InputEvent;

// A picture that shows any shift, swap of channels or scaling: gradients, a grid and a corner mark.
plat::Surface ProbePicture(int w, int h) {
  plat::Surface s(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t r = static_cast<uint32_t>(x * 255 / (w - 1));
      uint32_t g = static_cast<uint32_t>(y * 255 / (h - 1));
      uint32_t b = ((x / 8 + y / 8) % 2) ? 0xC0 : 0x10;
      s.SetPixel(x, y, (r << 16) | (g << 8) | b);
    }
  }
  s.FillRect({0, 0, 3, 3}, 0xFFFFFF);
  return s;
}

const char* KindName(InputEvent::Kind kind) {
  switch (kind) {
    case InputEvent::Kind::KeyDown:
      return "key";
    case InputEvent::Kind::Text:
      return "text";
    case InputEvent::Kind::MouseDown:
      return "mouse-down";
    case InputEvent::Kind::MouseUp:
      return "mouse-up";
    case InputEvent::Kind::MouseMove:
      return "mouse-move";
    case InputEvent::Kind::FocusGained:
      return "focus-gained";
    case InputEvent::Kind::FocusLost:
      return "focus-lost";
    case InputEvent::Kind::Exposed:
      return "exposed";
    case InputEvent::Kind::SurfacesLost:
      return "surfaces-lost";
    case InputEvent::Kind::CloseRequested:
      return "close";
    case InputEvent::Kind::Quit:
      return "quit";
  }
  return "?";
}

void Print(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Printable ASCII as it is, every other byte as \xNN.
std::string Escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    char hex[8];
    std::snprintf(hex, sizeof hex, c < 0x20 || c >= 0x7F ? "\\x%02X" : "%c", c);
    out += hex;
  }
  return out;
}

std::string Describe(const InputEvent& ev, plat::WindowId main) {
  std::string line = KindName(ev.kind);
  line += ev.window == main ? " main" : ev.window == 0 ? " none" : " other";
  switch (ev.kind) {
    case InputEvent::Kind::KeyDown:
      line += " " + std::to_string(ev.key) + " shift=" + std::to_string(ev.shift) +
              " repeat=" + std::to_string(ev.repeat);
      break;
    case InputEvent::Kind::Text:
      line += " " + Escaped(ev.text);
      break;
    case InputEvent::Kind::MouseDown:
    case InputEvent::Kind::MouseUp:
      line +=
          " " + std::to_string(ev.x) + " " + std::to_string(ev.y) + " button=" + std::to_string(ev.button);
      break;
    default:
      break;
  }
  return line;
}

long long MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
      .count();
}

int Run(int argc, char** argv) {
  std::string picture_path, dialog_dir;
  std::mutex answer_mutex;
  std::optional<plat::DialogAnswer> answer;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--picture") == 0 && i + 1 < argc) picture_path = argv[++i];
    if (std::strcmp(argv[i], "--dialog-dir") == 0 && i + 1 < argc) dialog_dir = argv[++i];
  }

  plat::SdlBackend backend;
  const int width = 320, height = 240;
  plat::Surface picture = ProbePicture(width, height);
  if (!picture_path.empty()) picture.SavePng(picture_path);

  plat::WindowId main = backend.CreateWindow("Vellorin probe", width, height);
  plat::WindowId cover = backend.CreateWindow("Vellorin probe cover", 200, 100);
  int left = (backend.ScreenWidth() - width) / 2, top = (backend.ScreenHeight() - height) / 2;
  backend.ShowWindow(main, left, top);
  backend.FocusWindow(main);
  backend.Present(main, picture);
  Print("ready " + std::to_string(left) + " " + std::to_string(top));

  std::thread waker;
  for (;;) {
    InputEvent ev;
    if (!backend.WaitEvent(ev, std::nullopt)) {
      std::lock_guard lock(answer_mutex);
      if (answer) {
        Print("dialog " + answer->value_or("cancel"));
        answer.reset();
      } else {
        Print("woken");
      }
      continue;
    }
    Print(Describe(ev, main));
    if (ev.kind == InputEvent::Kind::Quit || ev.kind == InputEvent::Kind::CloseRequested) break;
    if (ev.kind != InputEvent::Kind::KeyDown || ev.repeat) continue;
    if (ev.key == 27) break;
    if (ev.key == 113) {
      backend.ShowWindow(cover, left + 20, top + 20);
      backend.Present(cover, plat::Surface(200, 100, 0xFF0000));
    } else if (ev.key == 114) {
      backend.HideWindow(cover);
      backend.FocusWindow(main);
    } else if (ev.key == 115) {
      if (waker.joinable()) waker.join();
      auto start = std::chrono::steady_clock::now();
      waker = std::thread([&backend] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        backend.Wake();
      });
      InputEvent next;
      bool got = backend.WaitEvent(next, std::nullopt);
      Print("woken " + std::to_string(MsSince(start)) + (got ? " by an event" : ""));
    } else if (ev.key == 117) {
      auto start = std::chrono::steady_clock::now();
      InputEvent next;
      bool got = backend.WaitEvent(next, backend.NowMs() + 200);
      Print("deadline " + std::to_string(MsSince(start)) + " " + (got ? Describe(next, main) : "none"));
    } else if (ev.key == 118) {
      try {
        backend.CreateMidiDevice()->Open("/nonexistent/music1.mid");
        Print("midi: opened");
      } catch (const plat::Exception& e) {
        Print(std::string("midi: ") + e.what());
      }
    } else if (ev.key == 120) {
      try {
        backend.BeginOpenDialog(
            {dialog_dir, {{"Vellorin Levels (*.vrl; *.vrc)", "*.vrl;*.vrc"}, {"All Files (*.*)", "*.*"}}},
            [&](plat::DialogAnswer a) {
              std::lock_guard lock(answer_mutex);
              answer = std::move(a);
              backend.Wake();
            });
      } catch (const plat::Exception& e) {
        Print(std::string("dialog error: ") + e.what());
      }
    } else if (ev.key == 119) {
      backend.SetClipboardText("Levelcode: \xE9");
      Print("clipboard " + Escaped(backend.ClipboardText()));
    }
  }
  if (waker.joinable()) waker.join();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
