/*
 * Sets up the game window and presents the board. The constructor connects the display, music and
 * timer events to the form's handlers; FormCreate then loads the first level, the image sets and
 * the music. Its paths build on GameDir, so that is filled before any load. Drawing goes to the
 * back surface, and a Flip has to follow before it shows.
 */
#include "shell/main_form.h"

#include "menu/menu_access.h"
#include "platform/rtl.h"

namespace vellorin {

TMainForm* MainForm = nullptr;

// "C:\Games\v.exe" gives "C:\Games/", while "C:\v.exe" keeps its root separator and gives "C:\/".
std::string GameDirFromExecutable(const std::string& exePath) {
  auto isSep = [](char c) { return c == '/' || c == '\\' || c == ':'; };
  size_t i = 0;  // length up to and including the last separator
  for (size_t k = exePath.size(); k-- > 0;) {
    if (isSep(exePath[k])) {
      i = k + 1;
      break;
    }
  }
  std::string folder = exePath.substr(0, i);
  // Drop the trailing separator unless the folder is a root ("/", "C:\").
  if (folder.size() >= 2 && (folder.back() == '/' || folder.back() == '\\')) {
    char before = folder[folder.size() - 2];
    if (!isSep(before)) folder.pop_back();
  }
  return folder + "/";
}

TMainForm::TMainForm(plat::TApplication& app)
    : plat::TForm(app, kGameWindowWidth, kGameWindowHeight),
      Draw(*this, plat::Rect{0, 0, kGameWindowWidth, kGameWindowHeight}),
      Music(app),
      AnimTimer(app),
      Disapear2(app) {
  Caption = "MainForm";
  Color = plat::clBlack;
  Position = plat::TPosition::poScreenCenter;
  RaiseCentreToZero = true;
  // These callbacks capture this, so the form must stay at one address while they are installed.
  Draw.OnRestoreSurface = [this] { DrawRestoreSurface(); };
  Music.OnNotify = [this] { MusicNotify(); };
  AnimTimer.Interval = kAnimationInterval;
  AnimTimer.ActiveOnly = true;
  AnimTimer.OnTimer = [this](int lag) { AnimTimerTimer(lag); };
  Disapear2.Interval = kAnimationInterval;
  Disapear2.ActiveOnly = true;
  Disapear2.OnTimer = [this](int lag) { Disapear2Timer(lag); };
  // The first form constructed claims the global, already before FormCreate runs; the destructor
  // clears it only for that form.
  if (MainForm == nullptr) MainForm = this;
}

TMainForm::~TMainForm() {
  if (MainForm == this) MainForm = nullptr;
}

std::string TMainForm::LevelPath(int32_t N) const { return GameDir + "levels/Level" + plat::IntToStr(N) + ".vrl"; }

// Start-up. An exception ends it at the failing step; the platform reports it and start-up goes on.
void TMainForm::FormCreate() {
  GameDir = GameDirFromExecutable(plat::ExecutablePath());
  // Set ahead of the loads, so a failing file still leaves the menu due at the next surface
  // restore.
  ShowMenuOnRestore = true;
  LoadLevelFile(GameDir + "levels/Level1.vrl");
  // AnimationTick increments before it draws, so -1 makes a run begin at item 0; FormShow later
  // replaces this value with 0.
  AnimFrame = -1;
  Music.Notify = true;
  Tiles.LoadFromFile(GameDir + "data/Tiles1.dxg");
  Player.LoadFromFile(GameDir + "data/Player.dxg");
  Disapear.LoadFromFile(GameDir + "data/Anim.dxg");
  Shadows.LoadFromFile(GameDir + "data/Shading.dxg");
  Music.FileName = GameDir + "data/music1.mid";
  Music.Open();
  Music.Play();
  App().SetCursor(plat::crNone);
}

void TMainForm::FormShow() {
  plat::Randomize();
  AnimFrame = 0;  // so the first vanish animation after start-up begins at its second frame
}

void TMainForm::FormActivate() { App().SetCursor(plat::crNone); }

// The board is drawn after ShowMenuModal returns, so it shows the state as it is then.
void TMainForm::DrawRestoreSurface() {
  App().SetCursor(plat::crNone);
  if (ShowMenuOnRestore) ShowMenuModal(/*centre=*/false);
  DrawBoard();
  Draw.Flip();
}

void TMainForm::FormCloseQuery(bool& CanClose) { (void)CanClose; }

void TMainForm::RedrawBoard() {
  DrawBoard();
  Draw.Flip();
}

}  // namespace vellorin
