// Figures of the toolkit's costs, printed (not a test): the loop's work per timer tick on the
// virtual clock, composing and presenting the game window's picture, and drawing a line of text.
#include <chrono>
#include <cstdio>
#include <sstream>

#include "platform/application.h"
#include "platform/display.h"
#include "platform/headless/headless_backend.h"
#include "platform/text.h"
#include "platform/timer.h"

namespace {

using Clock = std::chrono::steady_clock;

double MicrosSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

class GameLikeForm : public plat::TForm {
 public:
  explicit GameLikeForm(plat::TApplication& app)
      : TForm(app, 680, 492), Draw(*this, plat::Rect{0, 0, 680, 492}) {}
  plat::TDXDraw Draw;
};

}  // namespace

int main() {
  // Ten virtual minutes with the game's two 100 ms timers running, each tick flipping the display.
  std::istringstream script("wait 600000\n");
  std::ostringstream trace;
  plat::HeadlessBackend backend(script, trace);
  plat::TApplication app(backend);
  auto& form = app.CreateForm<GameLikeForm>();
  plat::TDXTimer a(app), b(app);
  long ticks = 0;
  for (plat::TDXTimer* t : {&a, &b}) {
    t->Interval = 100;
    t->OnTimer = [&](int) {
      ++ticks;
      form.Draw.Flip();
    };
    t->SetEnabled(true);
  }
  auto start = Clock::now();
  app.Run();
  double us = MicrosSince(start);
  std::printf("loop: %ld ticks with a flip each in %.0f ms: %.2f us per tick\n", ticks, us / 1000,
              us / ticks);

  constexpr int kRepaints = 2000;
  start = Clock::now();
  for (int i = 0; i < kRepaints; ++i) form.Repaint();
  std::printf("repaint 680x492 (compose + present): %.1f us\n", MicrosSince(start) / kRepaints);

  plat::Surface surface(680, 492);
  const plat::FontSpec font{"Arial", 16, 0};
  plat::DrawText(surface, 0, 0, "warm-up", font, plat::clWhite, plat::clBlack);
  constexpr int kTexts = 2000;
  start = Clock::now();
  for (int i = 0; i < kTexts; ++i)
    plat::DrawText(surface, 50, 240, "Levelcode: KKVLRNX", font, plat::clWhite, plat::clBlack);
  std::printf("text \"Levelcode: KKVLRNX\" at 16 pt, opaque: %.1f us\n", MicrosSince(start) / kTexts);
  return 0;
}
