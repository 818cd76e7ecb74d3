// The headless driver's script: commands, what they print, keys, dialogs, pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "headless_session.h"
#include "platform/headless/script_runner.h"

namespace plat::testing {
namespace {

// Commands that fail or don't apply are reported and the script goes on, so one run covers them
// all. Blank lines, comments and commands that succeed print nothing.
TEST(ScriptTest, PrintsErrorsAndIgnoredCommandsAndGoesOn) {
  Session s(
      "# a comment\n"
      "\n"
      "jump 3\n"
      "wait soon\n"
      "ok   # no box is open\n"
      "deactivate\n"
      "key Left\n"
      "activate\n"
      "key Left\n");
  auto& form = s.app.CreateForm<ProbeForm>();
  s.app.Run();
  // The echoed command has lost its trailing comment and spaces: "ok   # no box is open" comes
  // back as "ignored: ok".
  EXPECT_EQ(s.Lines(),
            (std::vector<std::string>{"error: unknown command: jump 3", "error: bad arguments: wait soon",
                                      "ignored: ok", "ignored: key Left", "quit"}));
  // Of the two "key Left" commands only the one after "activate" reaches the form. The ASSERT
  // stops the test before keys[0] is read from an empty list.
  ASSERT_EQ(form.keys.size(), 1u);
  EXPECT_EQ(form.keys[0].first, vk::Left);
}

struct KeyNameCase {
  std::string name;
  // Holds nullopt for a name the parser must reject, so good and bad names share one comparison.
  std::optional<uint16_t> code;
};

class KeyNameTest : public ::testing::TestWithParam<KeyNameCase> {};

TEST_P(KeyNameTest, NamesTheWindowsVirtualKey) {
  EXPECT_EQ(ParseKeyName(GetParam().name), GetParam().code);
}

// Letters give the capital's code in either case ("z" is 90, as "Z" would be). "vk:" takes a
// decimal code but not 0, and a longer word that starts with a key's name, such as "Lefty", is no
// match.
INSTANTIATE_TEST_SUITE_P(
    Script, KeyNameTest,
    ::testing::Values(KeyNameCase{"Left", 37}, KeyNameCase{"Up", 38}, KeyNameCase{"Right", 39},
                      KeyNameCase{"Down", 40}, KeyNameCase{"Return", 13}, KeyNameCase{"Escape", 27},
                      KeyNameCase{"Space", 32}, KeyNameCase{"Tab", 9}, KeyNameCase{"Backspace", 8},
                      KeyNameCase{"Delete", 46}, KeyNameCase{"Home", 36}, KeyNameCase{"End", 35},
                      KeyNameCase{"A", 65}, KeyNameCase{"z", 90}, KeyNameCase{"0", 48}, KeyNameCase{"9", 57},
                      KeyNameCase{"F1", 112}, KeyNameCase{"F12", 123}, KeyNameCase{"Shift", 16},
                      KeyNameCase{"Control", 17}, KeyNameCase{"Alt", 18}, KeyNameCase{"vk:65", 65},
                      KeyNameCase{"F13", std::nullopt}, KeyNameCase{"vk:0", std::nullopt},
                      KeyNameCase{"vk:x", std::nullopt}, KeyNameCase{"Lefty", std::nullopt},
                      KeyNameCase{"?", std::nullopt}));

// Logs every key and text event the form's window receives.
class InputLog : public TControl {
 public:
  using TControl::TControl;
  std::vector<std::string> log;
  bool CanFocus() const override { return true; }
  void Paint(Surface&) override {}
  bool KeyDown(uint16_t& key, TShiftState shift) override {
    log.push_back("key " + std::to_string(key) + (shift & ssShift ? " shift" : "") +
                  (shift & ssCtrl ? " ctrl" : ""));
    // Reporting the key as handled doesn't hold back its character: "key A" still logs "text a"
    // after "key 65".
    return true;
  }
  void TextInput(const std::string& text) override { log.push_back("text " + text); }
};

TEST(ScriptTest, LettersDigitsAndSpaceTypeTheirCharacterUnlessCtrlOrAltIsHeld) {
  Session s("key A\nkey A shift\nkey 7\nkey C ctrl\nkey Space\nkey Left\n");
  auto& form = s.app.CreateForm<ProbeForm>();
  InputLog input(form, Rect{0, 0, 10, 10});
  s.app.Run();
  // Space logs "text" plus a blank plus the space itself, hence the two blanks. With Ctrl held, C
  // logs its key alone, as Left does.
  EXPECT_EQ(input.log, (std::vector<std::string>{"key 65", "text a", "key 65 shift", "text A", "key 55",
                                                 "text 7", "key 67 ctrl", "key 32", "text  ", "key 37"}));
}

TEST(ScriptTest, AHeldKeyRepeatsAfterHalfASecondThenEvery33Ms) {
  Session s("hold Right 600\nwait 10\n");
  auto& form = s.app.CreateForm<ProbeForm>();
  std::vector<uint64_t> at;
  // Times come from the backend's virtual clock, so they can be compared exactly.
  form.onKey = [&](uint16_t, TShiftState) { at.push_back(s.backend.NowMs()); };
  s.app.Run();
  // The press comes at 0, the first repeat at 500, then one every 33 ms; the next would fall at
  // 632, past the 600 ms hold.
  EXPECT_EQ(at, (std::vector<uint64_t>{0, 500, 533, 566, 599}));
  EXPECT_EQ(s.backend.NowMs(), 610u);
}

TEST(ScriptTest, TheOpenDialogTakesTheQueuedAnswersInOrder) {
  // Two answers serve three openings: the third finds none left and counts as cancelled. The path
  // keeps its space, so the answer is the whole rest of the line.
  Session s("dialog /tmp/levels/My Level.vrc\ndialog cancel\nkey O\nkey O\nkey O\n");
  auto& form = s.app.CreateForm<ProbeForm>();
  TOpenDialog dialog(s.app);
  dialog.Filter = "Vellorin Levels (*.vrl; *.vrc) |*.vrl; *.vrc|All Files (*.*)|*.*";
  dialog.InitialDir = "/game/levels";
  std::vector<std::string> results;
  form.onKey = [&](uint16_t, TShiftState) {
    bool ok = dialog.Execute();
    results.push_back(ok ? dialog.FileName : "cancel");
  };
  s.app.Run();
  EXPECT_EQ(results, (std::vector<std::string>{"/tmp/levels/My Level.vrc", "cancel", "cancel"}));
  EXPECT_EQ(s.Count("ignored: dialog"), 1);
  const OpenDialogRequest& request = s.backend.LastDialogRequest();
  EXPECT_EQ(request.initialDir, "/game/levels");
  using Filter = std::pair<std::string, std::string>;
  // The filter string alternates descriptions and patterns between bars. The blank before the bar
  // and the one inside the pattern list are dropped, while the one inside the description stays.
  EXPECT_EQ(request.filters, (std::vector<Filter>{{"Vellorin Levels (*.vrl; *.vrc)", "*.vrl;*.vrc"},
                                                  {"All Files (*.*)", "*.*"}}));
  // Checked after an accepted and two cancelled openings, so neither outcome may leave the form
  // disabled.
  EXPECT_TRUE(form.Enabled);
}

TEST(ScriptTest, ShotWritesTheLastPresentedPictureAndStateCallsTheReporter) {
  // The process id keeps test runs going on at the same time from writing the same file.
  auto path =
      std::filesystem::temp_directory_path() / ("vellorin_shot_" + std::to_string(::getpid()) + ".png");
  Session s("state\nshot " + path.string() + "\nshot " + path.string() + " menu\n");
  auto& form = s.app.CreateForm<ProbeForm>(30, 20);
  form.Color = 0x336699;
  // Set before Run, since the script's "state" command is carried out there.
  s.backend.SetStateReporter([](std::ostream& out) { out << "Level: 1\n"; });
  s.app.Run();
  // The first shot succeeds silently; the second asks for "menu", for which nothing was presented,
  // and so fails without touching the file already saved.
  EXPECT_EQ(s.Lines(), (std::vector<std::string>{
                           "Level: 1", "error: nothing presented: shot " + path.string() + " menu", "quit"}));
  Surface saved = Surface::LoadPng(path.string());
  EXPECT_EQ(saved, Surface(30, 20, 0x336699));
  std::filesystem::remove(path);
}

TEST(ScriptTest, DecodesTypedBytes) {
  // Without the C++ escaping the input is a\x41\\b\q\x4: the full hex pair becomes "A" and the
  // doubled backslash a single one, while the unknown \q and the one-digit \x4 stay as typed.
  EXPECT_EQ(DecodeTypedText("a\\x41\\\\b\\q\\x4"), "aA\\b\\q\\x4");
  // Values above 0x7F come out as single raw bytes, not as UTF-8 sequences.
  EXPECT_EQ(DecodeTypedText("\\xff\\x80"), "\xff\x80");
}

}  // namespace
}  // namespace plat::testing
