// The game's state as the headless driver's `state` command prints it.
#pragma once

#include <ostream>

#include "platform/application.h"
#include "shell/main_form.h"

namespace vellorin {

// One "Name: value" line per field (booleans as 0/1), `cursor: hidden|arrow`, `modal: none|menu|message`,
// then `Board:` and `Ground:` each followed by 20 rows (y = 1 to 20) of 20 numbers (x = 1 to 20).
void ReportState(const TMainForm& game, const plat::TApplication& app, std::ostream& out);

}  // namespace vellorin
