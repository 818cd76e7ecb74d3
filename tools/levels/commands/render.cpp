#include "commands/commands.h"

namespace vellorin::levels {

int RunRender(const Arguments&, std::ostream&, std::ostream& err) {
  err << "render: not available in this build\n";
  return 2;
}

}  // namespace vellorin::levels
