// The game window: all game state, the display, the four image sets, the two animation timers and
// the music player, with the handlers that turn the platform's events into the game's operations.
// Its methods live with their subsystems: shell/ (start-up, keys), render/ (drawing, animations),
// progression/ (levels), music/ (the music's notices); the puzzle rules come from core/.
#pragma once

#include <cstdint>
#include <string>

#include "core/game_state.h"
#include "platform/application.h"
#include "platform/display.h"
#include "platform/forms.h"
#include "platform/image_list.h"
#include "platform/media_player.h"
#include "platform/timer.h"

namespace vellorin {

constexpr int kGameWindowWidth = 680;
constexpr int kGameWindowHeight = 492;
constexpr int kAnimationInterval = 100;

class TMainForm : public plat::TForm, public TPuzzle {
 public:
  explicit TMainForm(plat::TApplication& app);
  ~TMainForm() override;

  // Components, in their declared order.
  plat::TDXDraw Draw;
  plat::TDXImageList Tiles;
  plat::TDXImageList Player;
  plat::TMediaPlayer Music;
  plat::TDXImageList Disapear;
  plat::TDXTimer AnimTimer;
  plat::TDXTimer Disapear2;
  plat::TDXImageList Shadows;

  // Handlers.
  void FormCreate() override;
  void FormShow() override;
  void FormActivate() override;
  void FormKeyDown(uint16_t& Key, plat::TShiftState Shift) override;
  void FormCloseQuery(bool& CanClose) override;
  void DrawRestoreSurface();
  void AnimTimerTimer(int LagCount);
  void Disapear2Timer(int LagCount);
  void MusicNotify();

  // Operations.
  // Renders the whole board onto the back surface without presenting it; a tile index outside the
  // tile set stops the drawing at that cell and raises EListError.
  void DrawBoard();
  // Loads numbered level N, draws and presents it.
  void StartLevel(int32_t N);
  // Steps to the next numbered level: its level screen, or the win message when it has no file.
  void AdvanceLevel();

  // The numbered level path of N.
  std::string LevelPath(int32_t N) const;

 protected:
  const plat::IImageNames& TileNames() const override { return Tiles; }
  void RedrawBoard() override;
  void EnableAnimTimer() override;

 private:
  // Starts one of the two vanish animations unless the other one is running.
  void StartAnimation(plat::TDXTimer& timer);
  // One tick of either animation; returns true on the end tick (timer disabled, AnimFrame -1).
  bool AnimationTick(plat::TDXTimer& timer);
};

// The folder of the executable followed by one separator: the folder keeps a root's separator, so
// a program in the root folder gets two.
std::string GameDirFromExecutable(const std::string& exePath);

// The game window, once created.
extern TMainForm* MainForm;

}  // namespace vellorin
