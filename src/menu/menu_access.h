// How the game window and the program's start reach the menu window without knowing its class.
#pragma once

namespace plat {
class TApplication;
}

namespace vellorin {

// Creates the menu window (once, after the game window); it stays hidden until shown modally.
void CreateMenuWindow(plat::TApplication& app);

// Shows the menu window modally, if it exists; with `centre` its left and top are first set to the
// centre of the screen (without raising them to 0). Returns when the menu has closed.
void ShowMenuModal(bool centre);

}  // namespace vellorin
