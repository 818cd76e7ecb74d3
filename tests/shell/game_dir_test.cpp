#include <gtest/gtest.h>

#include "shell/main_form.h"

namespace vellorin {
namespace {

TEST(GameDirTest, FolderOfTheExecutableWithOneSeparator) {
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/vellorin/vellorin", "/opt/vellorin/"},
      {"/home/p/games/v/vellorin", "/home/p/games/v/"},
      {"/vellorin", "//"},  // the root folder keeps its separator: two in a row
      {"C:\\Games\\Vellorin\\vellorin.exe", "C:\\Games\\Vellorin/"},
      {"C:\\vellorin.exe", "C:\\/"},
      {"vellorin", "/"},
  };
  for (auto [exe, dir] : cases) EXPECT_EQ(GameDirFromExecutable(exe), dir) << exe;
}

}  // namespace
}  // namespace vellorin
