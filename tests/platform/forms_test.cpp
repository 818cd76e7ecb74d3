// Forms: key routing, modal showing, the cursor rule, centring, clicks, the message box and the
// default exception handler.
#include <gtest/gtest.h>

#include "headless_session.h"
#include "platform/errors.h"
#include "platform/message_box.h"
#include "platform/text.h"

namespace plat::testing {
namespace {

// A focusable control that logs the keys and text it gets and leaves the keys to the form.
class ProbeControl : public TControl {
 public:
  using TControl::TControl;
  std::vector<uint16_t> keys;
  std::string text;
  // Makes the control a candidate for the focus at showing and for Tab.
  bool CanFocus() const override { return true; }
  void Paint(Surface&) override {}
  // Returning false passes the key on, so the same key is also logged by the form.
  bool KeyDown(uint16_t& key, TShiftState) override {
    keys.push_back(key);
    return false;
  }
  void TextInput(const std::string& t) override { text += t; }
};

// A modal form as the menu is one.
class ModalForm : public ProbeForm {
 public:
  // The trace name appears in the "modal: menu" line and is what TopModalName returns while this
  // form is the innermost.
  explicit ModalForm(TApplication& app) : ProbeForm(app, 120, 80) { TraceName = "menu"; }
};

// Plain Tab and Shift+Tab are kept from the form even though it has no control to move the focus
// to. Of the four keys only Ctrl+Tab and A are logged.
TEST(KeyRoutingTest, TabAndShiftTabNeverReachKeyHandlersButCtrlTabDoes) {
  Session s("key Tab\nkey Tab shift\nkey Tab ctrl\nkey A\n");
  auto& form = s.app.CreateForm<ProbeForm>();
  s.app.Run();
  ASSERT_EQ(form.keys.size(), 2u);
  EXPECT_EQ(form.keys[0], (std::pair<uint16_t, TShiftState>{vk::Tab, ssCtrl}));
  EXPECT_EQ(form.keys[1].first, 'A');
}

TEST(KeyRoutingTest, TheActiveControlGetsKeysAndTextFirstAndTabMovesTheFocus) {
  // After the C++ escapes the script reads a\x41\\, and the script's own escapes turn that into a,
  // A and one backslash.
  Session s("key Q\ntype a\\x41\\\\\nkey Tab\nkey W\nkey Tab shift\n");
  auto& form = s.app.CreateForm<ProbeForm>();
  // The controls are declared after the session, so they are destroyed before it and the form they
  // were built on.
  ProbeControl first(form, Rect{0, 0, 10, 10});
  ProbeControl second(form, Rect{20, 0, 10, 10});
  TControl* afterTab = nullptr;
  form.onKey = [&](uint16_t key, TShiftState) {
    // Read inside the handler because the later Shift+Tab moves the focus away again.
    if (key == 'W') afterTab = form.ActiveControl();
  };
  s.app.Run();
  // The first focusable control has the focus when the form is shown.
  EXPECT_EQ(first.keys, (std::vector<uint16_t>{'Q'}));
  // The leading q comes from "key Q": a key press also yields its text, in lower case without
  // Shift.
  EXPECT_EQ(first.text, "qaA\\");
  EXPECT_EQ(second.keys, (std::vector<uint16_t>{'W'}));
  EXPECT_EQ(afterTab, &second);
  EXPECT_EQ(form.ActiveControl(), &first);  // Shift+Tab went back
  EXPECT_EQ(form.keys.size(), 2u);          // what the controls left reached the form
}

// M opens the menu from inside the main form's key handler, X and Escape are handled by the nested
// loop of ShowModal, and Y arrives after that call has returned.
TEST(ModalTest, ShowingDisablesTheOtherFormsAndGivesTheFocusBack) {
  Session s("key M\nkey X\nkey Escape\nkey Y\n");
  auto& main = s.app.CreateForm<ProbeForm>();
  auto& menu = s.app.CreateForm<ModalForm>();
  bool mainEnabledInside = true;
  int activationsBefore = 0;
  menu.onKey = [&](uint16_t key, TShiftState) {
    if (key == 'X') {
      mainEnabledInside = main.Enabled;
      // A stray key for the game window while the menu is up is not delivered.
      InputEvent stray;
      stray.kind = InputEvent::Kind::KeyDown;
      // Addressed to the main form's window directly, so the event is refused because that form is
      // disabled and not merely because the focus is elsewhere.
      stray.window = main.Window();
      stray.key = 'S';
      s.backend.PushEvent(stray);
      s.backend.FocusWindow(main.Window());  // and the disabled window cannot take the focus
    }
    if (key == vk::Escape) menu.Close();
  };
  main.onKey = [&](uint16_t key, TShiftState) {
    if (key == 'M') {
      // Taken right before the showing, so the later comparison counts just the activations caused
      // by the menu.
      activationsBefore = main.activations;
      // Blocks until Escape closes the menu; a plain Close gives mrCancel.
      EXPECT_EQ(menu.ShowModal(), mrCancel);
    }
  };
  s.app.Run();
  EXPECT_FALSE(mainEnabledInside);
  EXPECT_TRUE(main.Enabled);
  ASSERT_EQ(main.keys.size(), 2u);
  EXPECT_EQ(main.keys[1].first, 'Y');  // the game window has the keys again after the menu
  EXPECT_EQ(menu.keys.size(), 2u);     // X and Escape; the stray S went nowhere
  // Exactly one more: the return from the menu. The FocusWindow call made while the form was
  // disabled added none.
  EXPECT_EQ(main.activations, activationsBefore + 1);
  EXPECT_EQ(s.Count("modal: menu"), 1);
  EXPECT_EQ(s.Count("modal: end"), 1);
}

TEST(ActivationTest, FormActivateRunsWhenTheFormBecomesTheActiveOneNotOnReturningToTheApplication) {
  Session s("key A\ndeactivate\nactivate\nkey B\n");
  auto& form = s.app.CreateForm<ProbeForm>();
  std::vector<std::pair<int, bool>> seen;  // activations and Active() at each key
  form.onKey = [&](uint16_t, TShiftState) { seen.emplace_back(form.activations, s.app.Active()); };
  s.app.Run();
  // The one activation comes from the first showing. Had the return to the application counted,
  // the second pair would be {2, true}.
  EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{1, true}, {1, true}}));
  EXPECT_EQ(s.app.ActiveForm(), &form);
}

// An empty assignedInside means that nothing is assigned during the showing, and the earlier
// cursor comes back. With an assignment the arrow stays afterwards, whatever the assigned value
// was.
struct CursorCase {
  const char* name;
  int before;
  std::optional<int> assignedInside;
  int after;
};

class ModalCursorTest : public ::testing::TestWithParam<CursorCase> {};

TEST_P(ModalCursorTest, TheArrowShowsDuringTheShowingAndTheCursorComesBackByTheRule) {
  const CursorCase& c = GetParam();
  Session s("key M\nkey X\nkey Escape\n");
  auto& main = s.app.CreateForm<ProbeForm>();
  auto& menu = s.app.CreateForm<ModalForm>();
  int inside = 99;
  bool pointerInside = false;
  menu.onKey = [&](uint16_t key, TShiftState) {
    if (key == 'X') {
      // Both values are read before the assignment below, since they check the arrow that the
      // showing itself sets.
      inside = s.app.Cursor();
      pointerInside = s.backend.PointerVisible();
      if (c.assignedInside) s.app.SetCursor(*c.assignedInside);
    }
    if (key == vk::Escape) menu.Close();
  };
  int after = 99;
  main.onKey = [&](uint16_t key, TShiftState) {
    if (key != 'M') return;
    // Set before ShowModal, which has to remember this value to bring it back.
    s.app.SetCursor(c.before);
    menu.ShowModal();
    after = s.app.Cursor();
  };
  s.app.Run();
  EXPECT_EQ(inside, crDefault);
  EXPECT_TRUE(pointerInside);
  EXPECT_EQ(after, c.after);
  EXPECT_EQ(s.backend.PointerVisible(), c.after != crNone);
}

// AssignedArrow assigns the cursor that is already showing, and this still counts: without it
// crNone would come back, as in Restored.
INSTANTIATE_TEST_SUITE_P(Cursor, ModalCursorTest,
                         ::testing::Values(CursorCase{"Restored", crNone, std::nullopt, crNone},
                                           CursorCase{"AssignedNone", crNone, crNone, crDefault},
                                           CursorCase{"AssignedArrow", crNone, crDefault, crDefault}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CursorTest, SettingTheSameValueChangesNothingAtTheBackend) {
  // Counts the calls and passes them on, so that PointerVisible still reports the real state.
  struct CountingBackend : HeadlessBackend {
    using HeadlessBackend::HeadlessBackend;
    int calls = 0;
    void SetPointerVisible(bool visible) override {
      ++calls;
      HeadlessBackend::SetPointerVisible(visible);
    }
  };
  // Built by hand because Session holds a plain HeadlessBackend. The order matters: the
  // application is declared last and so is destroyed before the backend and the streams it uses.
  std::istringstream script;
  std::ostringstream out;
  CountingBackend backend(script, out);
  TApplication app(backend);
  app.SetCursor(crDefault);
  app.SetCursor(crNone);
  app.SetCursor(crNone);
  // The first call repeats the initial arrow and the third repeats crNone, so only the second
  // reaches the backend.
  EXPECT_EQ(backend.calls, 1);
  EXPECT_FALSE(backend.PointerVisible());
  EXPECT_TRUE(app.CursorAssigned());
}

// With raise set, a negative coordinate becomes 0; otherwise it stays negative and the form hangs
// over the screen edge.
struct CentreCase {
  int screenW, screenH, formW, formH;
  bool raise;
  int left, top;
};

class CentringTest : public ::testing::TestWithParam<CentreCase> {};

// Each coordinate is (screen - form) / 2. For 601 and 640 that is -39 / 2 = -19, where rounding
// down would give -20.
TEST_P(CentringTest, PlacesTheFormByIntegerDivisionTowardZero) {
  const CentreCase& c = GetParam();
  Session s("");
  // Set before the showing, which is when the position is worked out.
  s.backend.SetScreenSize(c.screenW, c.screenH);
  auto& form = s.app.CreateForm<ProbeForm>(c.formW, c.formH);
  // Works on each axis by itself: in the last case the left stays 30 while the top goes from -39
  // to 0.
  form.RaiseCentreToZero = c.raise;
  form.Show();
  EXPECT_EQ(form.Left, c.left);
  EXPECT_EQ(form.Top, c.top);
  // The computed position must also have reached the backend's window, not just the form's fields.
  EXPECT_EQ(s.backend.WindowPosition(form.Window()), (std::pair<int, int>{c.left, c.top}));
}

INSTANTIATE_TEST_SUITE_P(Centre, CentringTest,
                         ::testing::Values(CentreCase{1024, 768, 680, 492, true, 172, 138},
                                           CentreCase{1024, 768, 640, 480, false, 192, 144},
                                           CentreCase{601, 401, 640, 480, false, -19, -39},
                                           CentreCase{601, 401, 640, 480, true, 0, 0},
                                           CentreCase{700, 401, 640, 480, true, 30, 0}));

TEST(ClickTest, APictureIsClickedWhenTheButtonGoesDownAndUpOverIt) {
  Session s("click 15 15\nclick 5 5\nclick 30 30\n");
  auto& form = s.app.CreateForm<ProbeForm>();
  TImage below(form, Rect{0, 0, 50, 50});
  // Created second, so it lies on top where the two overlap.
  TImage above(form, Rect{10, 10, 10, 10});
  int belowClicks = 0, aboveClicks = 0;
  below.OnClick = [&] { ++belowClicks; };
  above.OnClick = [&] { ++aboveClicks; };
  s.app.Run();
  EXPECT_EQ(aboveClicks, 1);  // the topmost control under the pointer
  // From (5, 5) and (30, 30). The click at (15, 15) is also inside this picture but does not pass
  // through the one above.
  EXPECT_EQ(belowClicks, 2);
}

// The events are handed to the form directly because press and release must be at different
// points: down at (15, 15) in zone, up at (45, 45) in other.
TEST(ClickTest, AReleaseOutsideThePictureIsNoClick) {
  Session s("");
  auto& form = s.app.CreateForm<ProbeForm>();
  TImage zone(form, Rect{10, 10, 10, 10});
  TImage other(form, Rect{40, 40, 10, 10});
  int zoneClicks = 0, otherClicks = 0;
  zone.OnClick = [&] { ++zoneClicks; };
  other.OnClick = [&] { ++otherClicks; };
  form.Show();
  InputEvent ev;
  ev.button = 1;
  ev.kind = InputEvent::Kind::MouseDown, ev.x = 15, ev.y = 15;
  form.HandleMouse(ev);
  ev.kind = InputEvent::Kind::MouseUp, ev.x = 45, ev.y = 45;  // the pressed picture holds the mouse
  form.HandleMouse(ev);
  EXPECT_EQ(zoneClicks, 0);
  EXPECT_EQ(otherClicks, 0);
}

// The script is the single command that has to close the box.
struct CloseCase {
  const char* name;
  const char* script;
};

class MessageBoxCloseTest : public ::testing::TestWithParam<CloseCase> {};

// M opens the box inside the key handler, so Z can reach the form only after the command has
// closed the box and MessageBox has returned.
TEST_P(MessageBoxCloseTest, ClosesTheBoxAndTheLoopGoesOn) {
  Session s(std::string("key M\n") + GetParam().script + "\nkey Z\n");
  auto& form = s.app.CreateForm<ProbeForm>();
  form.onKey = [&](uint16_t key, TShiftState) {
    // Limited to M so that Z does not open a second box.
    if (key == 'M') s.app.MessageBox("Wrong Levelcode!");
  };
  s.app.Run();
  ASSERT_FALSE(form.keys.empty());
  EXPECT_EQ(form.keys.back().first, 'Z');
  EXPECT_EQ(s.Lines().front(), "message: Wrong Levelcode!");
}

INSTANTIATE_TEST_SUITE_P(MessageBox, MessageBoxCloseTest,
                         ::testing::Values(CloseCase{"Ok", "ok"}, CloseCase{"Return", "key Return"},
                                           CloseCase{"Space", "key Space"},
                                           CloseCase{"Escape", "key Escape"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The script is empty and Run is not called: MessageBox runs a loop of its own, and the posted
// steps work inside it.
TEST(MessageBoxTest, AClickOnOkClosesItAndAClickBesideItDoesNot) {
  Session s("");
  auto& form = s.app.CreateForm<ProbeForm>();
  form.Show();
  // Queues a press and a release at the same point, addressed to the box's window; the coordinates
  // are relative to that window, as those of ButtonBounds are.
  auto click = [&](TMessageForm& box, int x, int y) {
    InputEvent ev;
    ev.window = box.Window();
    ev.button = 1;
    ev.x = x, ev.y = y;
    ev.kind = InputEvent::Kind::MouseDown;
    s.backend.PushEvent(ev);
    ev.kind = InputEvent::Kind::MouseUp;
    s.backend.PushEvent(ev);
  };
  // Stays empty if the second step never runs, which fails the comparison with "message".
  std::string afterBeside;
  s.app.Post([&] {
    TMessageForm* box = TopMessageBox(s.app);
    ASSERT_NE(box, nullptr);
    Rect ok = box->ButtonBounds();
    // Three pixels left of and above the button's corner, so just outside it.
    click(*box, ok.x - 3, ok.y - 3);
    // Posted only after the first click is queued. It takes box and ok by value because they are
    // locals of the outer step, which has returned by the time this runs.
    s.app.Post([&, box, ok] {
      afterBeside = s.app.TopModalName();
      click(*box, ok.x + ok.w / 2, ok.y + ok.h / 2);
    });
  });
  s.app.MessageBox("Two words");
  EXPECT_EQ(afterBeside, "message");
  EXPECT_EQ(s.app.TopModalName(), "none");
  EXPECT_FALSE(s.app.Terminated());  // closed by the click, not by the end of the script
}

// The boxes are never shown; their size and lines are ready after construction. The line break in
// the text makes the second line, hence the greater height.
TEST(MessageBoxTest, IsSizedFromItsTextAndCentred) {
  Session s("");
  s.app.CreateForm<ProbeForm>();
  TMessageForm shortBox(s.app, "Hi");
  TMessageForm longBox(s.app, "A much longer line of text for the message box\nand a second line");
  EXPECT_LT(shortBox.Width(), longBox.Width());
  EXPECT_LT(shortBox.Height(), longBox.Height());
  EXPECT_EQ(longBox.Lines().size(), 2u);
  EXPECT_EQ(shortBox.Position, TPosition::poScreenCenter);
}

TEST(MessageBoxTest, TopModalNameFollowsTheInnermostShowing) {
  Session s("key M\nkey B\nok\nkey Escape\n");
  auto& main = s.app.CreateForm<ProbeForm>();
  auto& menu = s.app.CreateForm<ModalForm>();
  std::vector<std::string> names;
  // Runs before the first key is handled and gives the leading "none"; inside the menu's loop it
  // would have given "menu".
  s.app.Post([&] { names.push_back(s.app.TopModalName()); });
  main.onKey = [&](uint16_t key, TShiftState) {
    if (key == 'M') menu.ShowModal();
    // Reached for M only after the menu has closed, so it adds the final "none".
    names.push_back(s.app.TopModalName());
  };
  menu.onKey = [&](uint16_t key, TShiftState) {
    names.push_back(s.app.TopModalName());
    if (key == 'B') {
      // Posted before the box opens, since MessageBox blocks; the work then runs in the box's loop
      // and sees "message". The menu's next key, Escape, sees "menu" again.
      s.app.Post([&] { names.push_back(s.app.TopModalName()); });
      s.app.MessageBox("inside");
    }
    if (key == vk::Escape) menu.Close();
  };
  s.app.Run();
  EXPECT_EQ(names, (std::vector<std::string>{"none", "menu", "message", "menu", "none"}));
}

// The exception leaves the key handler, its text is shown in a message box, and the script's ok
// closes that box before C is read.
TEST(ExceptionTest, AFailingHandlerIsReportedOnceAndTheLoopGoesOn) {
  Session s("key B\nok\nkey C\n");
  auto& form = s.app.CreateForm<ProbeForm>();
  form.onKey = [&](uint16_t key, TShiftState) {
    if (key == 'B') throw EListError(7);
  };
  s.app.Run();
  EXPECT_EQ(s.Count("message: List index out of bounds (7)"), 1);
  // The failing key counts too, because the form logs a key before it calls onKey.
  ASSERT_EQ(form.keys.size(), 2u);
  EXPECT_EQ(form.keys[1].first, 'C');
}

class FailingCreateForm : public ProbeForm {
 public:
  using ProbeForm::ProbeForm;
  // Stays false, as the throw leaves FormCreate before the assignment.
  bool afterThrow = false;
  void FormCreate() override {
    throw EFOpenError("levels/Level1.vrl", "No such file or directory");
    afterThrow = true;
  }
};

// CreateForm still hands back the form whose handler failed, and the next form can be created. The
// script's ok closes the box with the report.
TEST(ExceptionTest, AFailingCreationHandlerIsReportedAndStartUpGoesOn) {
  Session s("ok\nkey A\n");
  auto& form = s.app.CreateForm<FailingCreateForm>();
  auto& second = s.app.CreateForm<ProbeForm>();
  // The first form created is the main form, even if its creation handler fails.
  EXPECT_EQ(s.app.MainForm(), &form);
  s.app.Run();
  EXPECT_FALSE(form.afterThrow);
  EXPECT_EQ(s.Lines().front(), "message: Cannot open file \"levels/Level1.vrl\": No such file or directory");
  ASSERT_EQ(form.keys.size(), 1u);  // the main form was shown and has the keys
  // Run shows the main form only; other forms stay hidden until something shows them.
  EXPECT_FALSE(second.Visible());
}

TEST(MessageBoxTest, APathIsShownAsItIsAndTheGamesTextsAsTheyAre) {
  // Paths are UTF-8 (a folder named as in any language); the game's own texts are Windows-1252.
  const std::string path = "C:/Users/Spieler/Eigene Dateien/Spiele/Vellorin/Spiel Ordner \xC3\xA4\xC3\xB6\xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE2\x98\x83/data/Tiles1.dxg";
  // The text that EReadError is expected to build from the path and the reason, with the path's
  // bytes unchanged.
  const std::string pathMessage = "Cannot read \"" + path + "\": not an image-set file";
  Session s("key B\nok\nkey G\nok\n");
  auto& form = s.app.CreateForm<ProbeForm>();
  std::vector<std::vector<std::string>> shown;
  std::vector<Surface> faces;
  form.onKey = [&](uint16_t key, TShiftState) {
    // Posted before the throw or the MessageBox call below, so it runs in the loop of the box that
    // either one opens.
    s.app.Post([&] {
      TMessageForm* box = TopMessageBox(s.app);
      ASSERT_NE(box, nullptr);
      shown.push_back(box->Lines());
      // Repainting makes sure the picture is drawn; it is then copied, because the box is gone
      // once the handler's turn is over.
      box->Repaint();
      faces.push_back(box->Picture());
    });
    if (key == 'B') throw EReadError(path, "not an image-set file");
    // In Windows-1252, E9 is the e with acute accent and 80 the euro sign; in UTF-8 they become C3
    // A9 and E2 82 AC.
    if (key == 'G') s.app.MessageBox("Caf\xE9 \x80");
  };
  s.app.Run();
  EXPECT_EQ(s.Count("message: " + pathMessage), 1);
  EXPECT_EQ(s.Count("message: Caf\xC3\xA9 \xE2\x82\xAC"), 1);
  ASSERT_EQ(shown.size(), 2u);
  // The long line wraps at a blank; its lines, drawn from the top-left of the text, are the UTF-8 text.
  std::string joined;
  // Wrapping drops the blank at which it breaks, so joining the lines with one blank gives the
  // message back.
  for (const std::string& line : shown[0]) joined += (joined.empty() ? "" : " ") + line;
  EXPECT_EQ(joined, pathMessage);
  EXPECT_GE(shown[0].size(), 2u);
  // The 14 is the length of "image-set file"; the message must end with these words whole on the
  // last line.
  EXPECT_EQ(shown[0].back().substr(shown[0].back().size() - 14), "image-set file");
  EXPECT_EQ(shown[1], (std::vector<std::string>{"Caf\xC3\xA9 \xE2\x82\xAC"}));
  // Font, 16-pixel margin, background 0xF0F0F0 and black text must match what the box draws with,
  // since the comparison below is pixel by pixel.
  const FontSpec font{"Arial", 9, 0};
  const int lineHeight = MeasureText("Ag", font).h;
  // shown and faces are filled together, so index b means the same box in both.
  for (size_t b = 0; b < shown.size(); ++b) {
    const Surface& face = faces[b];
    for (size_t i = 0; i < shown[b].size(); ++i) {
      SCOPED_TRACE(shown[b][i]);
      const int top = 16 + static_cast<int>(i) * lineHeight;
      Surface want(face.Width(), lineHeight, 0xF0F0F0), got(face.Width(), lineHeight, 0xF0F0F0);
      DrawUtf8Text(want, 16, 0, shown[b][i], font, clBlack, std::nullopt);
      // Copies the line's strip out of the box without its outermost columns, so what the box
      // draws at its left and right edges does not count.
      for (int y = 0; y < lineHeight; ++y)
        for (int x = 1; x < face.Width() - 1; ++x) got.SetPixel(x, y, face.Pixel(x, top + y));
      for (int y = 0; y < lineHeight; ++y) got.SetPixel(0, y, 0xF0F0F0), got.SetPixel(face.Width() - 1, y, 0xF0F0F0);
      EXPECT_EQ(got, want);
    }
  }
}

// The first C is refused and the form stays open, A allows closing, and the second C closes the
// main form and so ends the run.
TEST(CloseTest, ClosingTheMainFormTerminatesUnlessTheCloseQueryRefuses) {
  struct Refusing : ProbeForm {
    using ProbeForm::ProbeForm;
    bool allow = false;
    void FormCloseQuery(bool& CanClose) override { CanClose = allow; }
  };
  Session s("key C\nkey A\nkey C\nkey Z\n");
  auto& form = s.app.CreateForm<Refusing>();
  form.onKey = [&](uint16_t key, TShiftState) {
    if (key == 'A') form.allow = true;
    if (key == 'C') form.Close();
  };
  s.app.Run();
  // C, A and C; the refused close did not keep later keys from arriving.
  EXPECT_EQ(form.keys.size(), 3u);  // the second close ended the run before Z
  EXPECT_FALSE(form.Visible());
}

}  // namespace
}  // namespace plat::testing
