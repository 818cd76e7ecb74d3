// The chooser programs are replaced by small scripts named "zenity" or "kdialog" on a PATH of the
// test's own, and the session bus by an address where nothing listens (no portal), so the process
// handling (arguments without a shell, the answer through the pipe, Cancel, a missing program, a
// chooser still open at shutdown) is checked without a display. The portal: portal_chooser_test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/errors.h"
#include "platform/sdl/file_chooser.h"
#include "answer_collector.h"
#include "saved_environment.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

OpenDialogRequest GameRequest() {
  return {"/home/p/levels", {{"Vellorin Levels (*.vrl; *.vrc)", "*.vrl;*.vrc"}, {"All Files (*.*)", "*.*"}}};
}

TEST(ZenityArgumentsTest, GameRequest) {
  std::vector<std::string> expected = {
      "zenity",
      "--file-selection",
      "--title=Open",
      "--filename=/home/p/levels/",
      "--file-filter=Vellorin Levels (*.vrl; *.vrc) | *.vrl *.vrc",
      "--file-filter=All Files (*.*) | *",
  };
  EXPECT_EQ(ZenityArguments(GameRequest()), expected);
}

TEST(KdialogArgumentsTest, GameRequestAndNoFolder) {
  std::vector<std::string> expected = {
      "kdialog", "--title", "Open", "--getopenfilename", "/home/p/levels",
      "*.vrl *.vrc|Vellorin Levels (*.vrl; *.vrc)\n*|All Files (*.*)"};
  EXPECT_EQ(KdialogArguments(GameRequest()), expected);
  expected = {"kdialog", "--title", "Open", "--getopenfilename", "."};
  EXPECT_EQ(KdialogArguments({}), expected);
}

TEST(ZenityArgumentsTest, NoFolderNoFilters) {
  std::vector<std::string> expected = {"zenity", "--file-selection", "--title=Open"};
  EXPECT_EQ(ZenityArguments({}), expected);
  // A folder given with its slash keeps one; a bar would end the filter's name early.
  auto args = ZenityArguments({"/x/", {{"A|B", " *.a ; ;*.b "}}});
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[3], "--filename=/x/");
  EXPECT_EQ(args[4], "--file-filter=A/B | *.a *.b");
}

using AnswerCollector = test::AnswerCollector;

class FileChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vellorin-chooser-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    environment_.emplace(std::initializer_list<const char*>{"PATH", "DBUS_SESSION_BUS_ADDRESS", "XDG_CURRENT_DESKTOP"});
    setenv("PATH", dir_.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir_ / "no-bus").string()).c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
  }
  void TearDown() override {
    environment_.reset();
    fs::remove_all(dir_);
  }
  // Installs a fake chooser program running `body` under /bin/sh.
  void FakeChooser(const std::string& body, const std::string& program = "zenity") {
    fs::path script = dir_ / program;
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    chmod(script.c_str(), 0755);
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
  std::optional<test::SavedEnvironment> environment_;
};

TEST_F(FileChooserTest, ChosenPathArrivesExactlyAndArgumentsAreNotSplit) {
  // Each argument on a line of its own: a shell in between would have split the filters at blanks.
  FakeChooser("for a in \"$@\"; do echo \"$a\"; done > \"" + (dir_ / "args").string() +
              "\"\nprintf '/levels/my level \\303\\251.vrc\\n'");
  AnswerCollector answer;
  {
    FileChooser chooser(GameRequest(), answer.Receiver());
    EXPECT_EQ(answer.Wait(), DialogAnswer("/levels/my level \xC3\xA9.vrc"));
  }
  EXPECT_EQ(
      Read("args"),
      "--file-selection\n--title=Open\n--filename=/home/p/levels/\n"
      "--file-filter=Vellorin Levels (*.vrl; *.vrc) | *.vrl *.vrc\n--file-filter=All Files (*.*) | *\n");
  EXPECT_EQ(answer.Calls(), 1);
}

TEST_F(FileChooserTest, CancelAndFailureGiveNoPath) {
  struct Case {
    const char* what;
    const char* body;
  };
  const Case cases[] = {
      {"Cancel", "exit 1"},
      {"no display", "echo 'cannot open display' >&2; exit 255"},
      {"a path but a failure", "echo /x.vrl; exit 5"},
      {"success without a path", "exit 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeChooser(c.body);
    AnswerCollector answer;
    FileChooser chooser({}, answer.Receiver());
    EXPECT_EQ(answer.Wait(), std::nullopt);
  }
}

TEST_F(FileChooserTest, MissingChooserRaisesAtOnce) {
  AnswerCollector answer;
  try {
    FileChooser chooser(GameRequest(), answer.Receiver());
    FAIL() << "a chooser started without a program";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(),
                 "No file chooser is available. To load custom levels, install your desktop's file-chooser "
                 "portal (xdg-desktop-portal with xdg-desktop-portal-gtk or -kde), zenity or kdialog.");
  }
  EXPECT_EQ(answer.Calls(), 0);
}

TEST_F(FileChooserTest, KdialogWhenZenityIsMissingAndFirstOnKde) {
  const std::string args = (dir_ / "args").string();
  FakeChooser("echo kdialog > \"" + args + "\"; for a in \"$@\"; do echo \"$a\"; done >> \"" + args +
                  "\"\necho '/levels/k.vrc'",
              "kdialog");
  {
    AnswerCollector answer;
    FileChooser chooser(GameRequest(), answer.Receiver());
    EXPECT_EQ(answer.Wait(), DialogAnswer("/levels/k.vrc"));
  }
  EXPECT_EQ(Read("args"),
            "kdialog\n--title\nOpen\n--getopenfilename\n/home/p/levels\n"
            "*.vrl *.vrc|Vellorin Levels (*.vrl; *.vrc)\n*|All Files (*.*)\n");
  // With both installed, zenity comes first except on KDE.
  FakeChooser("echo zenity > \"" + args + "\"; echo /z.vrl");
  for (const auto& [desktop, first] : {std::pair{"GNOME", "zenity"}, std::pair{"KDE", "kdialog"}}) {
    SCOPED_TRACE(desktop);
    setenv("XDG_CURRENT_DESKTOP", desktop, 1);
    AnswerCollector answer;
    FileChooser chooser({}, answer.Receiver());
    answer.Wait();
    EXPECT_EQ(Read("args").substr(0, Read("args").find('\n')), first);
  }
}

TEST_F(FileChooserTest, ShutdownEndsAnOpenChooserWithoutAnswering) {
  // The sleep is a second process holding the pipe: ending only the first would leave us waiting.
  FakeChooser(": > \"" + (dir_ / "started").string() + "\"; /bin/sleep 60; echo /late.vrl");
  AnswerCollector answer;
  auto start = std::chrono::steady_clock::now();
  {
    FileChooser chooser({}, answer.Receiver());
    while (!fs::exists(dir_ / "started") &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(fs::exists(dir_ / "started"));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(answer.Calls(), 0);
}

}  // namespace
}  // namespace plat
