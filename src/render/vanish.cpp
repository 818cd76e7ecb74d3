// The two vanish animations: the level-complete one (AnimTimer, ends in AdvanceLevel) and the restart
// one (Disapear2, ends by loading the level again). Both draw the Disapear frames over the player's
// cell, one per 100 ms tick, counting in the one field AnimFrame.
#include "shell/main_form.h"

namespace vellorin {

// The two animations share AnimFrame and each expects to run alone. A request for one while the
// other runs is ignored: Space during the level-complete animation does nothing, and a level
// completed during the restart animation is not announced (the restart reloads it anyway). So at most
// one of the two timers is ever enabled, and it always ticks to its end tick, which disables it.
void TMainForm::StartAnimation(plat::TDXTimer& timer) {
  plat::TDXTimer& other = (&timer == &AnimTimer) ? Disapear2 : AnimTimer;
  if (other.Enabled()) return;
  timer.SetEnabled(true);  // enabling an enabled timer changes nothing
}

void TMainForm::EnableAnimTimer() { StartAnimation(AnimTimer); }

bool TMainForm::AnimationTick(plat::TDXTimer& timer) {
  std::optional<Cell> p = FindPlayer();
  ++AnimFrame;
  if (AnimFrame >= 13) {
    AnimFrame = -1;
    timer.SetEnabled(false);
    return true;
  }
  if (p) {
    const int X = kCellPixels * p->x - kCellPixels;
    const int Y = kCellPixels * p->y - kCellPixels;
    // A missing item raises here: the frame is not flipped, the count goes on.
    const plat::TPictureCollectionItem& ground = Tiles.Item(Ground[*p]);
    ground.Draw(Draw, X, Y, 0);
    Disapear.Item(AnimFrame).Draw(Draw, X, Y, 0);
  }
  Draw.Flip();
  return false;
}

void TMainForm::AnimTimerTimer(int LagCount) {
  (void)LagCount;
  if (AnimationTick(AnimTimer)) AdvanceLevel();
}

void TMainForm::Disapear2Timer(int LagCount) {
  (void)LagCount;
  if (!AnimationTick(Disapear2)) return;
  if (LevelNumber > -1) {
    StartLevel(LevelNumber);
  } else {
    LoadLevelFile(CustomLevelPath);
    DrawBoard();
    Draw.Flip();
  }
}

}  // namespace vellorin
