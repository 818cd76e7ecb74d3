// The backend's event handling without a display: SDL's offscreen driver gives real windows with
// no screen, and events pushed into SDL's queue stand for the window system's.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/errors.h"
#include "platform/sdl/sdl_backend.h"

namespace plat {
namespace {

class SdlBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    backend_ = std::make_unique<SdlBackend>();
    window_ = backend_->CreateWindow("Vellorin", 40, 30);
  }
  void TearDown() override {
    backend_.reset();
    unsetenv("SDL_VIDEODRIVER");
  }

  static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  SDL_Event KeyDown(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod, bool repeat) const {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = static_cast<uint32_t>(window_);
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
  }
  SDL_Event WindowEvent(uint8_t what) const {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = static_cast<uint32_t>(window_);
    e.window.event = what;
    return e;
  }
  // The next event within a second.
  InputEvent Next() {
    InputEvent ev;
    EXPECT_TRUE(backend_->WaitEvent(ev, backend_->NowMs() + 1000));
    return ev;
  }

  std::unique_ptr<SdlBackend> backend_;
  WindowId window_ = 0;
};

TEST_F(SdlBackendTest, KeysTextAndWindowEventsArriveTranslated) {
  Push(KeyDown(SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LSHIFT | KMOD_RCTRL, true));
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = static_cast<uint32_t>(window_);
  std::strcpy(text.text.text, "\xC3\xA9\xE2\x82\xAC");  // e-acute and the euro sign
  Push(text);
  Push(KeyDown(SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0, false));  // no code: skipped
  std::strcpy(text.text.text, "\xE4\xB8\x80");                  // outside Windows-1252: skipped
  Push(text);
  Push(WindowEvent(SDL_WINDOWEVENT_HIDDEN));  // comes with every first showing: skipped
  Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  Push(WindowEvent(SDL_WINDOWEVENT_CLOSE));

  InputEvent key = Next();
  EXPECT_EQ(key.kind, InputEvent::Kind::KeyDown);
  EXPECT_EQ(key.window, window_);
  EXPECT_EQ(key.key, vk::Left);
  EXPECT_EQ(key.shift, ssShift | ssCtrl);
  EXPECT_TRUE(key.repeat);
  InputEvent typed = Next();
  EXPECT_EQ(typed.kind, InputEvent::Kind::Text);
  EXPECT_EQ(typed.text, "\xE9\x80");
  EXPECT_EQ(Next().kind, InputEvent::Kind::FocusGained);
  EXPECT_EQ(Next().kind, InputEvent::Kind::CloseRequested);
}

TEST_F(SdlBackendTest, LostRenderersTellEveryWindowAndQuitEndsTheSession) {
  WindowId second = backend_->CreateWindow("Menu", 20, 10);
  SDL_Event reset{};
  reset.type = SDL_RENDER_DEVICE_RESET;
  Push(reset);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  InputEvent a = Next(), b = Next();
  EXPECT_EQ(a.kind, InputEvent::Kind::SurfacesLost);
  EXPECT_EQ(b.kind, InputEvent::Kind::SurfacesLost);
  EXPECT_NE(a.window, b.window);
  EXPECT_TRUE((a.window == window_ && b.window == second) || (a.window == second && b.window == window_));
  EXPECT_EQ(Next().kind, InputEvent::Kind::Quit);
}

TEST_F(SdlBackendTest, DestroyingAWindowDropsItsQueuedEvents) {
  WindowId menu = backend_->CreateWindow("Menu", 20, 10);
  SDL_Event reset{};
  reset.type = SDL_RENDER_TARGETS_RESET;
  Push(reset);
  InputEvent first = Next();  // one SurfacesLost taken, the other still queued
  backend_->DestroyWindow(first.window == menu ? window_ : menu);
  InputEvent ev;
  EXPECT_FALSE(backend_->WaitEvent(ev, backend_->NowMs()));
  backend_->DestroyWindow(menu);
  backend_->DestroyWindow(menu);  // twice: nothing
}

TEST_F(SdlBackendTest, QueuedEventsComeBeforeAPassedDeadline) {
  Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  InputEvent ev;
  const uint64_t long_ago = 0;  // the clock starts with the backend, so "now - 1" may not exist
  ASSERT_TRUE(backend_->WaitEvent(ev, long_ago));
  EXPECT_EQ(ev.kind, InputEvent::Kind::FocusLost);
  EXPECT_FALSE(backend_->WaitEvent(ev, long_ago));
}

TEST_F(SdlBackendTest, TheWaitEndsAtTheDeadlineAndNotBefore) {
  uint64_t start = backend_->NowMs();
  InputEvent ev;
  EXPECT_FALSE(backend_->WaitEvent(ev, start + 60));
  EXPECT_GE(backend_->NowMs(), start + 60);
}

TEST_F(SdlBackendTest, AWakeFromAnotherThreadEndsAWaitWithoutDeadline) {
  std::thread waker([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    backend_->Wake();
    backend_->Wake();  // a second one while the first is pending adds nothing
  });
  InputEvent ev;
  EXPECT_FALSE(backend_->WaitEvent(ev, std::nullopt));
  waker.join();
  // The wake-ups were used up: the next wait lasts until its deadline.
  uint64_t start = backend_->NowMs();
  EXPECT_FALSE(backend_->WaitEvent(ev, start + 30));
  EXPECT_GE(backend_->NowMs(), start + 30);
}

TEST_F(SdlBackendTest, PresentKeepsThePictureAndIgnoresUnknownWindows) {
  Surface picture(40, 30, 0x123456);
  backend_->Present(window_, picture);
  backend_->Present(999, picture);        // no such window: nothing
  backend_->Present(window_, Surface());  // nothing to show: nothing
  SDL_Surface* shown = SDL_GetWindowSurface(SDL_GetWindowFromID(static_cast<uint32_t>(window_)));
  ASSERT_NE(shown, nullptr);
  Uint8 r, g, b;
  SDL_GetRGB(static_cast<const Uint32*>(shown->pixels)[0], shown->format, &r, &g, &b);
  EXPECT_EQ((r << 16) | (g << 8) | b, 0x123456);
}

}  // namespace
}  // namespace plat
