#include "menu/menu_access.h"

namespace vellorin {

// Until the menu window exists there is nothing to show.
void ShowMenuModal(bool centre) { (void)centre; }

}  // namespace vellorin
