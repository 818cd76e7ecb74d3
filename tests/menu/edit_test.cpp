/*
 * Drives a single edit box directly and checks the text, selection, caret, scroll position and
 * painted pixels it ends up with. Key sequences go through Run, which calls the box's handlers one
 * after another without the backend's event queue. A table covers plain editing, while the
 * separate tests cover key handling, bytes above 127, the clipboard, the mouse, scrolling and
 * painting. Time stands still unless a test moves backend.now, so click timing is exact. The
 * backend's clipboard string serves both as the input to pastes and as the result of copies.
 */
#include <gtest/gtest.h>

#include "menu/edit_fixture.h"

namespace plat::test {
namespace {

// ---- Editing by keys: a table of key sequences and the text and selection they leave ----

struct EditCase {
  const char* name;
  std::string start;  // the text set first (caret at its end)
  std::vector<Step> steps;
  std::string text;
  // The selection's lower end, whichever way it was made; the caret shows the direction. Selecting
  // back from 2 to the start gives 0, 2 and caret 0, while selecting from 1 to the end of "abc"
  // gives 1, 2 and caret 3.
  int selStart;
  int selLength;
  int caret;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in EditCase's namespace;
// without it a failing row would be printed as raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name;
}

// Modifier bits that the rows combine with |, so C | S means Ctrl and Shift held together.
constexpr TShiftState S = ssShift, C = ssCtrl;

// clang-format off
const EditCase kEditCases[] = {
    {"TypeIntoEmpty", "", {Type("BAVLRNX")}, "BAVLRNX", 7, 0, 7},
    {"TypeInTheMiddle", "abc", {Key(vk::Left), Key(vk::Left), Type("X")}, "aXbc", 2, 0, 2},
    {"BackspaceAtEnd", "abc", {Key(vk::Back)}, "ab", 2, 0, 2},
    {"BackspaceAtStartDoesNothing", "abc", {Key(vk::Home), Key(vk::Back)}, "abc", 0, 0, 0},
    {"DeleteAtEndDoesNothing", "abc", {Key(vk::Delete)}, "abc", 3, 0, 3},
    {"DeleteAtStart", "abc", {Key(vk::Home), Key(vk::Delete)}, "bc", 0, 0, 0},
    {"LeftStopsAtStart", "ab", {Key(vk::Left), Key(vk::Left), Key(vk::Left)}, "ab", 0, 0, 0},
    {"RightStopsAtEnd", "ab", {Key(vk::Right)}, "ab", 2, 0, 2},
    {"ShiftLeftSelectsBackwards", "abcd", {Key(vk::Left, S), Key(vk::Left, S)}, "abcd", 2, 2, 2},
    {"TypingReplacesSelection", "abcd", {Key(vk::Left, S), Key(vk::Left, S), Type("Z")}, "abZ", 3, 0, 3},
    {"ShiftRightShrinksBackwardSelection", "abcd",
     {Key(vk::Left, S), Key(vk::Left, S), Key(vk::Left, S), Key(vk::Right, S)}, "abcd", 2, 2, 2},
    {"ShiftRightClampsAtEnd", "abc",
     {Key(vk::Home), Key(vk::Right, S), Key(vk::Right, S), Key(vk::Right, S), Key(vk::Right, S)},
     "abc", 0, 3, 3},
    {"ShiftHomeSelectsToStart", "abc", {Key(vk::Left), Key(vk::Home, S)}, "abc", 0, 2, 0},
    {"ShiftEndSelectsToEnd", "abc", {Key(vk::Home), Key(vk::Right), Key(vk::End, S)}, "abc", 1, 2, 3},
    {"LeftCollapsesSelectionToItsStart", "abcd", {Key(vk::Left, S), Key(vk::Left, S), Key(vk::Left)},
       "abcd", 2, 0, 2},
    {"RightCollapsesSelectionToItsEnd", "abcd", {Key(vk::Home), Key(vk::Right, S), Key(vk::Right)},
       "abcd", 1, 0, 1},
    {"BackspaceDeletesOnlyTheSelection", "abcd", {Key(vk::Left), Key(vk::Left, S), Key(vk::Back)},
       "abd", 2, 0, 2},
    {"DeleteDeletesOnlyTheSelection", "abcd", {Key(vk::Home), Key(vk::Right, S), Key(vk::Delete)},
       "bcd", 0, 0, 0},
    {"HomeShiftEndDeleteEmpties", "abc", {Key(vk::Home), Key(vk::End, S), Key(vk::Delete)}, "", 0, 0, 0},
    {"CtrlASelectsAll", "abc", {Key(vk::Left), Key('A', C)}, "abc", 0, 3, 3},
    {"CtrlAThenTypeReplacesAll", "abc", {Key('A', C), Type("q")}, "q", 1, 0, 1},
    {"CtrlAltAIsNoCommand", "abc", {Key('A', C | ssAlt)}, "abc", 3, 0, 3},
    {"LetterKeysAloneChangeNothing", "abc", {Key('A'), Key('V'), Key(vk::Space)}, "abc", 3, 0, 3},
    {"CtrlLeftJumpsAWord", "ab cd", {Key(vk::Left, C)}, "ab cd", 3, 0, 3},
    {"CtrlShiftLeftSelectsAWord", "ab cd", {Key(vk::Left, C | S)}, "ab cd", 3, 2, 3},
    {"CtrlRightJumpsToNextWord", "ab cd", {Key(vk::Home), Key(vk::Right, C)}, "ab cd", 3, 0, 3},
    {"ControlCharactersAreNotTyped", "", {Type("a\tb\x7f"), Type("\x1b")}, "ab", 2, 0, 2},
    {"EscapeAndReturnLeaveTheText", "abc", {Key(vk::Escape), Key(vk::Return)}, "abc", 3, 0, 3},
};
// clang-format on

class EditKeys : public EditTest, public ::testing::WithParamInterface<EditCase> {};

// Each row relies on SetText leaving the caret at the end. In TypeInTheMiddle the caret starts at
// 3, two Lefts bring it to 1, and the typed X gives "aXbc" with the caret at 2.
TEST_P(EditKeys, LeaveTextAndSelection) {
  const EditCase& c = GetParam();
  edit.SetText(c.start);
  Run(c.steps);
  EXPECT_EQ(edit.Text(), c.text);
  EXPECT_EQ(edit.SelStart(), c.selStart);
  EXPECT_EQ(edit.SelLength(), c.selLength);
  EXPECT_EQ(edit.CaretPos(), c.caret);
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, EditKeys, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Which keys the box takes, and its OnKeyDown ----

TEST_F(EditTest, KeysTheBoxDoesNotUseAreLeftToTheForm) {
  uint16_t escape = vk::Escape, enter = vk::Return, left = vk::Left, letter = 'Q';
  // The result says whether the box used the key; false lets the form act on it, as with Escape
  // and Return.
  EXPECT_FALSE(edit.KeyDown(escape, 0));
  EXPECT_FALSE(edit.KeyDown(enter, 0));
  EXPECT_FALSE(edit.KeyDown(letter, 0));  // letters arrive as typed text
  EXPECT_TRUE(edit.KeyDown(left, 0));
}

TEST_F(EditTest, OnKeyDownRunsFirstAndCanSwallowTheKey) {
  edit.SetText("abc");
  std::vector<uint16_t> seen;
  // The handler gets the key by reference, and setting it to 0 stops the box from acting on it.
  // The key is recorded before that, so the swallowed Backspace still appears in the list.
  edit.OnKeyDown = [&](uint16_t& Key, TShiftState) {
    seen.push_back(Key);
    if (Key == vk::Back) Key = 0;
  };
  Run({Key(vk::Back), Key(vk::Left), Key(vk::Delete)});
  EXPECT_EQ(seen, (std::vector<uint16_t>{vk::Back, vk::Left, vk::Delete}));
  EXPECT_EQ(edit.Text(), "ab");  // Backspace swallowed; Left then Delete removed the "c"
}

// ---- Bytes above 127 are characters like any other ----

TEST_F(EditTest, BytesAbove127AreKeptOneByOne) {
  const std::string high = "\xC4\xE9\xFF\x80\x81";  // Ä é ÿ € and a byte without a character
  Run({Type("A"), Type(high)});
  EXPECT_EQ(edit.Text(), "A" + high);
  Run({Key(vk::Left, S), Key(vk::Left, S)});
  EXPECT_EQ(edit.SelText(), "\x80\x81");
  // The first Backspace removes only the two selected bytes; the second finds no selection and
  // removes \xFF, the byte before the caret.
  Run({Key(vk::Back), Key(vk::Back)});
  EXPECT_EQ(edit.Text(), "A\xC4\xE9");
  // Each of them takes room, so the caret moves visibly across them.
  edit.SetText("\xC4\xE9\xFF\x81");
  // Index 4 is the place after the last character, so the last round measures the width of \x81,
  // the byte without a character.
  for (int i = 0; i < 4; ++i) EXPECT_LT(edit.CharLeft(i), edit.CharLeft(i + 1)) << i;
}

// ---- The clipboard ----

TEST_F(EditTest, ClipboardRoundTrip) {
  edit.SetText("Level\xE9");
  Run({Key('A', C), Key('C', C)});
  EXPECT_EQ(backend.clipboard, "Level\xE9");
  // Copying left everything selected, so the cut takes the whole text without a new Ctrl+A.
  Run({Key('X', C)});
  EXPECT_EQ(edit.Text(), "");
  EXPECT_EQ(backend.clipboard, "Level\xE9");
  Run({Key('V', C), Key('V', C)});
  // A hex escape takes in every hex digit that follows it. \xE9 ends here only because L is not
  // one; a letter from a to f would have to go into a separate literal.
  EXPECT_EQ(edit.Text(), "Level\xE9Level\xE9");
  EXPECT_EQ(edit.CaretPos(), 12);
}

TEST_F(EditTest, InsertAndDeleteClipboardKeys) {
  edit.SetText("abcd");
  Run({Key(vk::Left, S), Key(vk::Insert, C)});  // copy "d"
  EXPECT_EQ(backend.clipboard, "d");
  Run({Key(vk::Home), Key(vk::Right, S), Key(vk::Delete, S)});  // cut "a"
  EXPECT_EQ(backend.clipboard, "a");
  EXPECT_EQ(edit.Text(), "bcd");
  Run({Key(vk::End), Key(vk::Insert, S)});  // paste at the end
  EXPECT_EQ(edit.Text(), "bcda");
}

TEST_F(EditTest, PasteReplacesSelectionAndTakesOnlyTheFirstLine) {
  edit.SetText("xyz");
  // The tab is dropped and the text ends at the line break, so "123" is what replaces the selected
  // "z", leaving the caret at 2 + 3 = 5.
  backend.clipboard = "12\t3\r\n45";
  Run({Key(vk::Left, S), Key('V', C)});
  EXPECT_EQ(edit.Text(), "xy123");
  EXPECT_EQ(edit.CaretPos(), 5);
}

TEST_F(EditTest, CopyAndCutWithoutSelectionLeaveTheClipboard) {
  edit.SetText("abc");
  // A known text makes a copy of the empty selection visible, as it would overwrite "keep".
  backend.clipboard = "keep";
  Run({Key('C', C), Key('X', C), Key(vk::Delete, S)});
  EXPECT_EQ(backend.clipboard, "keep");
  EXPECT_EQ(edit.Text(), "abc");
}

TEST_F(EditTest, EmptyPasteKeepsTheSelection) {
  edit.SetText("abc");
  backend.clipboard = "";
  // With everything selected, a paste that replaced the selection by nothing would empty the box.
  Run({Key('A', C), Key('V', C)});
  EXPECT_EQ(edit.Text(), "abc");
  EXPECT_EQ(edit.SelLength(), 3);
}

// ---- The mouse ----

TEST_F(EditTest, ClickPlacesTheCaretAtTheNearestEdge) {
  edit.SetText("WWWW");
  int mid = kBox.y + kBox.h / 2;
  // One pixel right of the edge before character 2 is still far nearer to that edge than to the
  // next, as a W is several pixels wide.
  edit.MouseDown(ClientXOf(2) + 1, mid, 1, 0);
  edit.MouseUp(ClientXOf(2) + 1, mid, 1, 0);
  EXPECT_EQ(edit.CaretPos(), 2);
  EXPECT_EQ(edit.SelLength(), 0);
  // Moves the clock on so that the next press is not taken as the second half of a double click.
  backend.now += 1000;
  edit.MouseDown(kBox.x + kBox.w - 2, mid, 1, 0);  // right of the text: the end
  EXPECT_EQ(edit.CaretPos(), 4);
  backend.now += 1000;
  edit.MouseDown(kBox.x - 30, mid, 1, 0);  // left of the box (a captured drag): the start
  EXPECT_EQ(edit.CaretPos(), 0);
}

TEST_F(EditTest, DragSelectsAndShiftClickExtends) {
  edit.SetText("WWWWWW");
  int mid = kBox.y + kBox.h / 2;
  edit.MouseDown(ClientXOf(1), mid, 1, ssLeft);
  // The press at 1 stays as the fixed end and the caret follows the mouse to 4, which gives start
  // 1 and length 3.
  edit.MouseMove(ClientXOf(4), mid, ssLeft);
  edit.MouseUp(ClientXOf(4), mid, 1, 0);
  EXPECT_EQ(edit.SelStart(), 1);
  EXPECT_EQ(edit.SelLength(), 3);
  edit.MouseMove(ClientXOf(6), mid, 0);  // button up: moving selects nothing more
  EXPECT_EQ(edit.SelLength(), 3);
  backend.now += 1000;
  // Shift keeps the fixed end at 1 from the earlier drag instead of starting anew, so the
  // selection grows to 6 - 1 = 5 characters.
  edit.MouseDown(ClientXOf(6), mid, 1, ssShift | ssLeft);
  EXPECT_EQ(edit.SelStart(), 1);
  EXPECT_EQ(edit.SelLength(), 5);
}

TEST_F(EditTest, DoubleClickSelectsAllButTwoSlowClicksDoNot) {
  edit.SetText("BAVLRNX");
  int x = ClientXOf(3), mid = kBox.y + kBox.h / 2;
  edit.MouseDown(x, mid, 1, 0);
  edit.MouseUp(x, mid, 1, 0);
  // Two seconds separate the first two clicks, so they stay single. The third comes 200 ms after
  // the second, and that pair forms the double click.
  backend.now += 2000;
  edit.MouseDown(x, mid, 1, 0);
  edit.MouseUp(x, mid, 1, 0);
  EXPECT_EQ(edit.SelLength(), 0);
  backend.now += 200;
  edit.MouseDown(x, mid, 1, 0);
  edit.MouseUp(x, mid, 1, 0);
  EXPECT_EQ(edit.SelStart(), 0);
  EXPECT_EQ(edit.SelLength(), 7);
}

// ---- Scrolling and painting ----

TEST_F(EditTest, ScrollsToKeepTheCaretInView) {
  // The text area leaves out one pixel at each side of the box: 137 - 2 = 135, so a visible caret
  // lies at 0 to 134.
  const int area = kBox.w - 2;
  edit.SetText(std::string(60, 'W'));
  EXPECT_GT(edit.ScrollX(), 0);
  auto caretInView = [&] {
    int x = edit.CharLeft(edit.CaretPos()) - edit.ScrollX();
    return x >= 0 && x <= area - 1;
  };
  EXPECT_TRUE(caretInView());
  Run({Key(vk::Home)});
  EXPECT_EQ(edit.ScrollX(), 0);
  // Starting from scroll 0, forty wide characters carry the caret past the right edge, so the box
  // has to scroll along.
  for (int i = 0; i < 40; ++i) Run({Key(vk::Right)});
  EXPECT_TRUE(caretInView());
  // Deleting from the end brings hidden text back rather than leaving the box half empty.
  Run({Key(vk::End)});
  // Five of the sixty characters remain and fit into the box, so no scroll offset may be left
  // over.
  for (int i = 0; i < 55; ++i) Run({Key(vk::Back)});
  EXPECT_EQ(edit.ScrollX(), 0);
}

TEST_F(EditTest, PaintsCaretOnlyWithFocusAndSelectionInverted) {
  // Counts the pixels that are exactly white. Painted starts from a black surface, so any white
  // comes from the box.
  auto whiteIn = [](const Surface& s, Rect r) {
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) n += s.Pixel(x, y) == clWhite;
    return n;
  };
  Surface unfocused = Painted();
  EXPECT_EQ(whiteIn(unfocused, kBox), 0);  // empty, without focus: all black

  edit.FocusChanged(true);
  Surface focused = Painted();
  int caretX = ClientXOf(0);
  EXPECT_EQ(focused.Pixel(caretX, kBox.y + kBox.h / 2), clWhite);
  // Equal counts for the whole box and for the one-pixel caret column mean there is no white
  // anywhere else in the box.
  EXPECT_EQ(whiteIn(focused, kBox), whiteIn(focused, Rect{caretX, kBox.y, 1, kBox.h}));  // only the caret

  edit.SetText("WW WW");
  // The caret ends at 3, so the black sample is taken in character 4, clear of both the caret and
  // the selection.
  Run({Key(vk::Home), Key(vk::Right, S), Key(vk::Right, S), Key(vk::Right, S)});  // "WW " selected
  Surface selected = Painted();
  // Inside the selected space the cell is white; right of the selection the box stays black there.
  int inside = ClientXOf(2) + 1, outside = ClientXOf(4) + 1;
  EXPECT_EQ(selected.Pixel(inside, kBox.y), clWhite);
  EXPECT_EQ(selected.Pixel(outside, kBox.y), clBlack);
  // Nothing is painted outside the box.
  EXPECT_EQ(whiteIn(selected, Rect{0, 0, kBox.x, selected.Height()}), 0);
  // The strip to the right begins at x = 20 + 137 = 157; text running past the box's edge would
  // show there.
  EXPECT_EQ(
      whiteIn(selected, Rect{kBox.x + kBox.w, 0, selected.Width() - kBox.x - kBox.w, selected.Height()}), 0);
}

TEST_F(EditTest, LongTextStaysCheapToEditAndPaint) {
  // No length limit: a long paste is laid out once and only the characters in view are drawn.
  backend.clipboard = std::string(200000, 'x');
  // The pasted 200000 characters and the typed "y" make 200001; Home followed by Shift+End selects
  // them all, so the single Backspace below empties the box.
  Run({Key('V', C), Type("y"), Key(vk::Home), Key(vk::End, S)});
  EXPECT_EQ(edit.Text().size(), 200001u);
  EXPECT_EQ(edit.SelLength(), 200001);
  (void)Painted();
  Run({Key(vk::Back)});
  EXPECT_EQ(edit.Text(), "");
}

}  // namespace
}  // namespace plat::test
