#include "menu/menu_access.h"

namespace vellorin {

// Until the menu window exists there is nothing to create or show.
void CreateMenuWindow(plat::TApplication& app) { (void)app; }
void ShowMenuModal(bool centre) { (void)centre; }

}  // namespace vellorin
