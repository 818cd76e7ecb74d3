#include "platform/rtl.h"
#include "shell/main_form.h"

namespace vellorin {

constexpr int kPieceCount = 5;

// Each completion report of the player arrives here. Only the end of a piece finds the player
// stopped: then a random piece of the five follows. Reports of opens and closes change nothing but
// the seed and the request. A piece that cannot be opened ends the handler before the request is
// switched on again, so the music stops there.
void TMainForm::MusicNotify() {
  plat::Randomize();
  if (Music.Mode() == plat::TMPModes::mpStopped) {
    const int N = plat::Random(kPieceCount) + 1;
    Music.FileName = GameDir + "data/Music" + plat::IntToStr(N) + ".mid";
    Music.Open();
    Music.Play();
  }
  Music.Notify = true;
}

}  // namespace vellorin
