#include "menu/menu_access.h"
#include "shell/main_form.h"

namespace vellorin {

// Every key press becomes at most one command. On the level screen any key starts the announced
// level; WaitingForKey is cleared only after StartLevel returned, so a failed start keeps the screen.
// Modifiers are not read: Shift+Left moves like Left.
void TMainForm::FormKeyDown(uint16_t& Key, plat::TShiftState Shift) {
  (void)Shift;
  if (WaitingForKey) {
    StartLevel(LevelNumber);
    WaitingForKey = false;
    return;
  }
  switch (Key) {
    case plat::vk::Return:
      DrawBoard();
      Draw.Flip();
      break;
    case plat::vk::Escape:
      ShowMenuModal(/*centre=*/true);
      break;
    case plat::vk::Space:
      StartAnimation(Disapear2);
      break;
    case plat::vk::Left:
      MovePlayer(drLeft);
      break;
    case plat::vk::Up:
      MovePlayer(drUp);
      break;
    case plat::vk::Right:
      MovePlayer(drRight);
      break;
    case plat::vk::Down:
      MovePlayer(drDown);
      break;
    default:
      break;
  }
}

}  // namespace vellorin
