/*
 * Wires click zones on a picture to the game window: starting level 1, starting the level a typed
 * code names, loading a chosen file, or ending the application. FormCreate fills in what depends
 * on the program's folders, and FormShow recentres the window at each showing. The level handlers
 * use MainForm directly, so it must be set before a click reaches them.
 */
#include "menu/menu_form.h"

#include "platform/rtl.h"
#include "progression/level_code.h"
#include "shell/main_form.h"

namespace vellorin {

TMenuForm* MenuForm = nullptr;

TMenuForm::TMenuForm(plat::TApplication& app)
    : plat::TForm(app, kMenuWidth, kMenuHeight),
      Label1(*this, plat::Rect{208, 224, 53, 13}),
      Edit1(*this, plat::Rect{264, 272, 137, 21}),
      OpenDialog1(app),
      Image1(*this, plat::Rect{0, 0, kMenuWidth, kMenuHeight}),
      Image2(*this, plat::Rect{288, 304, 81, 25}),
      Image3(*this, plat::Rect{192, 248, 273, 17}),
      Image4(*this, plat::Rect{152, 216, 353, 25}),
      Image5(*this, plat::Rect{240, 184, 177, 25}) {
  Caption = "MenuForm";
  TraceName = "menu";
  Color = plat::clBlack;
  Position = plat::TPosition::poScreenCenter;
  RaiseCentreToZero = false;

  // Controls stack in creation order; the edit box goes on top of the pictures.
  RemoveControl(&Edit1);
  AddControl(&Edit1);

  Label1.Caption = "Levelcode:";
  Label1.FontColor = plat::clWhite;
  Label1.BackColor = plat::clBlack;
  Label1.Transparent = false;

  Edit1.OnKeyDown = [this](uint16_t& Key, plat::TShiftState Shift) { Edit1KeyDown(Key, Shift); };
  SetActiveControl(&Edit1);

  OpenDialog1.Filter = kLevelFilter;

  Image2.OnClick = [this] { Panel4Click(); };
  Image3.OnClick = [this] { Panel5Click(); };
  Image4.OnClick = [this] { Panel3Click(); };
  Image5.OnClick = [this] { Panel1Click(); };

  // The first menu constructed takes the global; a second one alive at the same time leaves it
  // alone, and the destructor clears it only for the instance it points to.
  if (MenuForm == nullptr) MenuForm = this;
}

TMenuForm::~TMenuForm() {
  if (MenuForm == this) MenuForm = nullptr;
}

void TMenuForm::FormCreate() {
  OpenDialog1.InitialDir = plat::ExtractFileDir(plat::ExecutablePath()) + "/levels";
  std::string gameDir =
      MainForm != nullptr ? MainForm->GameDir : GameDirFromExecutable(plat::ExecutablePath());
  Image1.LoadFromFile(gameDir + "data/Menu.png");
}

void TMenuForm::CentreOnScreen() {
  // Integer division rounds toward zero; the edges are not raised to 0.
  Left = (App().ScreenWidth() - Width()) / 2;
  // On an 800x600 screen the menu goes to (80, 60). On a screen 600 wide Left is -20, and at 639
  // it is 0, since -1 / 2 rounds to 0.
  Top = (App().ScreenHeight() - Height()) / 2;
}

void TMenuForm::FormShow() {
  if (MainForm != nullptr) MainForm->ShowMenuOnRestore = false;
  CentreOnScreen();
}

void TMenuForm::Panel1Click() {
  MainForm->StartLevel(1);
  Close();
}

void TMenuForm::Panel3Click() {
  // Cancelling returns with the board untouched and the menu still open.
  if (!OpenDialog1.Execute()) return;
  MainForm->LoadLevelFile(OpenDialog1.FileName);
  MainForm->DrawBoard();
  MainForm->Draw.Flip();
  Close();
}

void TMenuForm::Panel4Click() {
  App().Terminate();
}

void TMenuForm::Panel5Click() {
  const std::string& text = Edit1.Text();
  // An empty box names no level: decoding needs a first character.
  if (text.empty()) {
    App().MessageBox(kEmptyCodeMessage);
    return;
  }
  int32_t N = DecodeLevelCode(text);
  // A code is accepted only if the number it decodes to has a level file; otherwise the menu stays
  // open for another try.
  if (plat::FileExists(MainForm->LevelPath(N))) {
    MainForm->StartLevel(N);
    Close();
  } else {
    App().MessageBox(kWrongCodeMessage);
  }
}

void TMenuForm::Edit1KeyDown(uint16_t& Key, plat::TShiftState Shift) {
  (void)Shift;
  if (Key == plat::vk::Escape) Close();
}

}  // namespace vellorin
