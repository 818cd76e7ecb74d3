// How the game window reaches the menu window without knowing its class.
#pragma once

namespace vellorin {

// Shows the menu window modally, if it exists; with `centre` its left and top are first set to the
// centre of the screen (without raising them to 0). Returns when the menu has closed.
void ShowMenuModal(bool centre);

}  // namespace vellorin
