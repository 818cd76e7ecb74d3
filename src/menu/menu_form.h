// The menu window: a 640x480 picture with four click zones over its painted entries (New Game, Load
// Custom Level, Jump To Level with the level-code box below it, Quit). It holds no game state; its
// handlers call the game window's operations and close the menu once a level is loaded.
#pragma once

#include <cstdint>

#include "platform/application.h"
#include "platform/edit.h"
#include "platform/forms.h"

namespace vellorin {

constexpr int kMenuWidth = 640;
constexpr int kMenuHeight = 480;

// Told to the player when Jump To Level is clicked with nothing typed.
constexpr const char* kEmptyCodeMessage = "Type a level code first.";
constexpr const char* kWrongCodeMessage = "Wrong Levelcode!";
constexpr const char* kLevelFilter = "Vellorin Levels (*.vrl; *.vrc) |*.vrl; *.vrc|All Files (*.*)|*.*";

class TMenuForm : public plat::TForm {
 public:
  explicit TMenuForm(plat::TApplication& app);
  ~TMenuForm() override;

  // Components, in their declared order. The edit box is a window of its own above the pictures, so
  // it is painted last and catches clicks before them.
  plat::TLabel Label1;
  plat::TEdit Edit1;
  plat::TOpenDialog OpenDialog1;
  plat::TImage Image1;  // the background picture
  plat::TImage Image2;  // Quit
  plat::TImage Image3;  // Jump To Level
  plat::TImage Image4;  // Load Custom Level
  plat::TImage Image5;  // New Game

  // Handlers.
  // Sets the dialog's starting folder, then loads the picture from the game's data folder; a missing
  // or unreadable picture is reported like any missing data file and leaves the menu black.
  void FormCreate() override;
  void FormShow() override;
  void Panel1Click();  // New Game
  void Panel3Click();  // Load Custom Level
  void Panel4Click();  // Quit
  void Panel5Click();  // Jump To Level
  void Edit1KeyDown(uint16_t& Key, plat::TShiftState Shift);

  // Left and top that centre the menu on the screen; negative on a screen smaller than the menu.
  void CentreOnScreen();
};

// The menu window, once created.
extern TMenuForm* MenuForm;

}  // namespace vellorin
