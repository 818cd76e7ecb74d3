// The display: initialisation when its form is first shown, the restore event, flips ignored while
// restoring, lost surfaces restored at the next flip or repaint.
#include <gtest/gtest.h>

#include "headless_session.h"
#include "platform/display.h"
#include "platform/pixel_copy.h"

namespace plat::testing {
namespace {

constexpr TColor kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// The display covers the whole form. Each restore first records the back surface's pixel at (10,
// 10) and only then paints red, so backAtRestore shows what the surface held when the handler was
// entered.
class DisplayForm : public ProbeForm {
 public:
  explicit DisplayForm(TApplication& app) : ProbeForm(app, 100, 50), Draw(*this, Rect{0, 0, 100, 50}) {
    Draw.OnRestoreSurface = [this] {
      backAtRestore.push_back(Draw.BackSurface().Pixel(10, 10));
      Draw.Fill(kRed);
      Draw.Flip();  // ignored: the display is restoring
      if (onRestore) onRestore();
    };
  }
  TDXDraw Draw;
  // Runs last in the restore handler, while the display still counts as restoring; may be left
  // empty.
  std::function<void()> onRestore;
  std::vector<TColor> backAtRestore;
};

// Without a presented picture the result is 0x123456, which equals none of the test colours, so a
// missing frame fails the comparison.
TColor Presented(Session& s, const TForm& form) {
  const Surface* picture = s.backend.LastPresented(form.Window());
  return picture != nullptr ? picture->Pixel(10, 10) : 0x123456;
}

TEST(DisplayTest, InitialisesWhenShownAndPresentsOnlyRealFlips) {
  Session s("key F\n");
  auto& form = s.app.CreateForm<DisplayForm>();
  form.Draw.Flip();
  // Dropped, like the flip above: the first restore finds a black surface, not a green one.
  form.Draw.Fill(kGreen);
  EXPECT_FALSE(form.Draw.CanDraw());
  TColor beforeKey = 0;
  form.onKey = [&](uint16_t, TShiftState) {
    // Read before the green flip, so it holds what the window showed up to then.
    beforeKey = Presented(s, form);
    form.Draw.Fill(kGreen);
    form.Draw.Flip();
  };
  s.app.Run();
  EXPECT_EQ(s.Lines(), (std::vector<std::string>{"restore", "flip", "quit"}));
  EXPECT_EQ(form.backAtRestore, (std::vector<TColor>{clBlack}));
  EXPECT_EQ(beforeKey, kRed);  // the restore handler's frame reached the window with the first repaint
  EXPECT_EQ(Presented(s, form), kGreen);
}

struct LostCase {
  const char* name;
  bool byFlip;
  std::vector<std::string> lines;
};

class LostSurfacesTest : public ::testing::TestWithParam<LostCase> {};

TEST_P(LostSurfacesTest, RestoresOnTheNextFlipOrRepaintWithTheSurfaceClearedFirst) {
  Session s("lose-surfaces\nkey F\n");
  auto& form = s.app.CreateForm<DisplayForm>();
  bool couldDraw = true;
  form.onKey = [&](uint16_t, TShiftState) {
    couldDraw = form.Draw.CanDraw();
    form.Draw.Fill(kGreen);  // nothing: the surfaces are lost
    if (GetParam().byFlip)
      form.Draw.Flip();
    else
      form.Repaint();
  };
  s.app.Run();
  EXPECT_FALSE(couldDraw);
  EXPECT_EQ(s.Lines(), GetParam().lines);
  // One entry for the showing, one for the loss. Without the clearing, the second would be the red
  // left by the first restore.
  EXPECT_EQ(form.backAtRestore, (std::vector<TColor>{clBlack, clBlack}));
  EXPECT_EQ(Presented(s, form), kRed);
}

// Flip restores and then goes on to flip, which adds its line; Repaint restores and presents
// without one.
INSTANTIATE_TEST_SUITE_P(Display, LostSurfacesTest,
                         ::testing::Values(LostCase{"Flip", true, {"restore", "restore", "flip", "quit"}},
                                           LostCase{"Repaint", false, {"restore", "restore", "quit"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayTest, FlipsAreIgnoredWhileAModalLoopRunsInsideTheRestoreHandler) {
  Session s("wait 250\nok\nwait 100\n");
  auto& form = s.app.CreateForm<DisplayForm>();
  TDXTimer timer(s.app);
  timer.Interval = 100;
  timer.ActiveOnly = false;
  std::vector<bool> restoring;
  timer.OnTimer = [&](int) {
    restoring.push_back(form.Draw.Restoring());
    form.Draw.Fill(kBlue);
    form.Draw.Flip();
  };
  timer.SetEnabled(true);
  bool first = true;
  form.onRestore = [&] {
    if (first) s.app.MessageBox("in restore");
    first = false;
  };
  s.app.Run();
  // The box is open from 0 to 250, so the ticks at 100 and 200 fall inside the restore handler and
  // their flips are ignored. The tick at 300 comes after it and gives the one "flip" line.
  EXPECT_EQ(restoring, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(s.Lines(), (std::vector<std::string>{"restore", "message: in restore", "flip", "quit"}));
  EXPECT_EQ(Presented(s, form), kBlue);
}

TEST(DisplayTest, CanvasTextUsesTheBrushAsItsCell) {
  Session s("");
  auto& form = s.app.CreateForm<DisplayForm>();
  form.Draw.Canvas().TextOut(0, 0, "x");  // before initialisation: nothing, no failure
  form.Show();
  // The restore handler left the surface red when the form was shown; black gives the check at (4,
  // 4) a known background.
  form.Draw.Fill(clBlack);
  TCanvas& canvas = form.Draw.Canvas();
  canvas.BrushColor = kBlue;
  canvas.FontColor = clWhite;
  canvas.FontSize = 12;
  canvas.TextOut(5, 5, "Hi");
  EXPECT_EQ(form.Draw.BackSurface().Pixel(5, 5), kBlue);  // the cell's corner is brush, not text
  EXPECT_EQ(form.Draw.BackSurface().Pixel(4, 4), clBlack);
}

TEST(PixelCopyTest, ClipsLikeTheColourKeylessBlit) {
  Surface src(7, 5);
  // Gives the values 1 to 35, each once, so a copy shifted by a single pixel is noticed.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) src.SetPixel(x, y, static_cast<TColor>(1 + y * 7 + x));
  // Source rectangles partly outside the source, destinations partly outside the target.
  const Rect froms[] = {{0, 0, 7, 5}, {-2, -1, 6, 4}, {3, 2, 9, 9}, {1, 1, 0, 3}, {8, 0, 2, 2}};
  // At x = -9 nothing lands on the target, since the widest source rectangle is 9 pixels wide.
  const std::pair<int, int> places[] = {{0, 0}, {-3, -2}, {4, 3}, {5, 0}, {-9, 1}};
  for (const Rect& from : froms) {
    for (auto [x, y] : places) {
      // Both targets start with the same fill, so a pixel written outside the clipped area also
      // makes them differ.
      Surface expected(6, 4, 0xABCDEF), actual(6, 4, 0xABCDEF);
      expected.Blit(src, from, x, y);
      CopyPixels(actual, src, from, x, y);
      EXPECT_EQ(actual, expected) << from.x << "," << from.y << " " << from.w << "x" << from.h << " at " << x
                                  << "," << y;
    }
  }
}

}  // namespace
}  // namespace plat::testing
