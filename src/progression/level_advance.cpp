#include "platform/rtl.h"
#include "progression/level_code.h"
#include "shell/main_form.h"

namespace vellorin {

void TMainForm::StartLevel(int32_t N) {
  plat::Randomize();
  LoadLevelFile(LevelPath(N));  // sets LevelNumber to N; no existence test before it
  DrawBoard();
  Draw.Flip();
}

void TMainForm::AdvanceLevel() {
  // A 32-bit count that wraps around after 2147483647, as the game's integers always have.
  LevelNumber = WrappingIncrement(LevelNumber);
  const int32_t N = LevelNumber;
  const std::string code = MakeLevelCode(N);
  if (!plat::FileExists(LevelPath(N))) {
    // The end of the campaign: nothing is drawn, LevelNumber stays at the missing number.
    App().MessageBox("You have won the game!!!");
    return;
  }
  Draw.Fill(plat::clBlack);
  plat::TCanvas& canvas = Draw.Canvas();
  canvas.BrushColor = plat::clBlack;
  canvas.FontName = "Arial";
  canvas.FontColor = plat::clWhite;
  canvas.FontSize = 16;
  canvas.TextOut(50, 210, "Level " + plat::IntToStr(N));
  canvas.TextOut(50, 230, "Levelcode: " + code);
  canvas.Release();
  // Only tile set 1 exists; higher levels keep the set in use.
  const int32_t k = N / 3 + 1;
  if (k <= 1) Tiles.LoadFromFile(GameDir + "data/Tiles" + plat::IntToStr(k) + ".dxg");
  Draw.Flip();
  WaitingForKey = true;
}

}  // namespace vellorin
