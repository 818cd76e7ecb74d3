#include "menu/menu_access.h"

#include "menu/menu_form.h"

namespace vellorin {

void CreateMenuWindow(plat::TApplication& app) {
  app.CreateForm<TMenuForm>();
}

void ShowMenuModal(bool centre) {
  // A menu that is already up (a restore while it is open) is not shown a second time.
  if (MenuForm == nullptr || MenuForm->Modal()) return;
  if (centre) MenuForm->CentreOnScreen();
  MenuForm->ShowModal();
}

}  // namespace vellorin
