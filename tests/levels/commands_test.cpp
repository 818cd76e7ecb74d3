// The level tool's commands as a level author meets them: replay, and export and solve refusing the
// same files in the same words, each message naming its file once.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "commands/commands.h"
#include "core/puzzle_fixture.h"
#include "text/level_text.h"

namespace vellorin::levels {
namespace {

struct Outcome {
  int status = 0;
  std::string out, err;
};

Outcome Command(int (*command)(const Arguments&, std::ostream&, std::ostream&),
                std::vector<std::string> operands) {
  Arguments args;
  args.operands = std::move(operands);
  std::ostringstream out, err;
  Outcome r;
  r.status = command(args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

LevelGrid Grid(const std::string& text) {
  LevelText t = ParseLevelText(text, "t.txt");
  EXPECT_TRUE(t.problems.empty()) << (t.problems.empty() ? "" : t.problems[0]);
  return t.levels.empty() || !t.levels[0].grid ? LevelGrid{} : *t.levels[0].grid;
}

// Two boxes, two aims; the moves below are worked out by hand.
//   #######
//   #@$ . #
//   #  $. #
//   #######
const char* kTwoBoxes = "#######\n#@$ . #\n#  $. #\n#######\n";

TEST(ReplayCommand, SaysWhetherTheMovesCompleteTheLevel) {
  vellorin::test::TempDir dir;
  const std::string level = dir.path() + "/Two.vrc";
  WriteLevelFile(Grid(kTwoBoxes), level);
  struct Case {
    const char* moves;
    int status;
    const char* out;
    const char* err;  // "" for none
  };
  const Case cases[] = {
      {"RRldR", 0, "complete after 5 moves, 3 pushes", ""},
      {"RR\n ld R\n", 0, "complete after 5 moves, 3 pushes", ""},  // blanks and line ends are skipped
      {"RRl", 1, "not complete after 3 moves, 2 pushes (1 of 2 aims hold a box)", ""},
      {"R", 1, "not complete after 1 move, 1 push (0 of 2 aims hold a box)", ""},
      {"lRR", 1, "not complete after 0 moves, 0 pushes (0 of 2 aims hold a box)", "move 1 ('l') is blocked"},
      {"RRlxdR", 1, "not complete after 3 moves, 2 pushes (1 of 2 aims hold a box)",
       "move 4: 'x' is not a move (l r u d, capitals for pushes)"},
      {"RRldR rr", 1, "complete after 5 moves, 3 pushes",
       "the level is complete after move 5; 2 moves follow that would never be played"},
      {"rrldr", 0, "complete after 5 moves, 3 pushes",
       "note: 3 moves' letter case does not match what it does (the first is move 1); capitals are pushes"},
  };
  // The level text is played on the solver's map by the same rules, with the same words.
  const std::string text = dir.path() + "/two.txt";
  std::ofstream(text) << kTwoBoxes;
  for (const std::string& file : {level, text}) {
    for (const Case& c : cases) {
      const Outcome r = Command(RunReplay, {file, c.moves});
      EXPECT_EQ(r.status, c.status) << file << " " << c.moves;
      EXPECT_EQ(r.out, file + ": " + c.out + "\n") << file << " " << c.moves;
      EXPECT_EQ(r.err, *c.err ? file + ": " + c.err + "\n" : "") << file << " " << c.moves;
    }
  }
}

// `replay LEVEL -` reads the moves from standard input, with blanks and line ends between them, and
// stops at a bound instead of reading an endless pipe into memory.
TEST(ReplayCommand, ReadsMovesFromStandardInputUpToABound) {
  vellorin::test::TempDir dir;
  const std::string text = dir.path() + "/two.txt";
  std::ofstream(text) << kTwoBoxes;
  struct Case {
    std::string input;
    int status;
    std::string out, err;
  };
  const Case cases[] = {
      {"RR\nld R\n", 0, text + ": complete after 5 moves, 3 pushes\n", ""},
      {std::string(kMaxReplayMoveBytes + 1, 'l'), 1, "",
       "standard input: more than " + std::to_string(kMaxReplayMoveBytes) + " bytes of moves\n"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    std::streambuf* saved = std::cin.rdbuf(in.rdbuf());
    const Outcome r = Command(RunReplay, {text, "-"});
    std::cin.rdbuf(saved);
    std::cin.clear();
    EXPECT_EQ(r.status, c.status) << c.input.size();
    EXPECT_EQ(r.out, c.out) << c.input.size();
    EXPECT_EQ(r.err, c.err) << c.input.size();
  }
}

// Solve and replay take a level text as drawn: a box or the player on an aim, which no level file
// can hold, and any level of the text.
TEST(SolveCommand, TakesTextLevelsWithPiecesOnAims) {
  vellorin::test::TempDir dir;
  const std::string text = dir.path() + "/aims.txt";
  // Level 2: the free box is stuck behind the one on an aim; level 4: the player starts on the aim.
  std::ofstream(text) << "#####\n#@$.#\n#####\n\nTitle: Stuck\n#######\n#+$*  #\n#######\n\n"
                      << "######\n#@$.*#\n######\n\n######\n#+$  #\n#    #\n######\n";
  struct Case {
    const char* level;
    int status;
    const char* out;  // the first line
    const char* err;
  };
  const Case cases[] = {
      {"1", 0, "aims.txt: level 1: 1 move, 1 push (fewest pushes)", ""},
      {"2", 1, "", "aims.txt: no solution exists: a box can never reach an aim from where it stands"},
      {"3", 0, "aims.txt: level 3: 1 move, 1 push (fewest pushes)", ""},
      {"4", 0, "aims.txt: level 4: 5 moves, 1 push (fewest pushes)", ""},
      {"5", 1, "", "aims.txt: there is no level 5; the file holds 4 levels"},
  };
  for (const Case& c : cases) {
    Arguments args;
    args.operands = {text};
    args.options["--level"] = c.level;
    std::ostringstream out, err;
    EXPECT_EQ(RunSolve(args, out, err), c.status) << c.level;
    EXPECT_EQ(Lines(out.str()).empty() ? "" : Lines(out.str())[0], c.out) << c.level;
    // Problems name the file as given; the figures after the reason are left out here.
    const std::string want = *c.err ? dir.path() + "/" + c.err : "";
    EXPECT_EQ(err.str().substr(0, want.size()), want) << c.level;
    EXPECT_EQ(err.str().empty(), want.empty()) << c.level;
  }
  // Replay plays the text level as drawn: the box already on an aim counts, the player starts on one.
  for (const auto& [level, moves] : {std::pair{"3", "R"}, std::pair{"4", "drruL"}}) {
    Arguments args;
    args.operands = {text, moves};
    args.options["--level"] = level;
    std::ostringstream out, err;
    EXPECT_EQ(RunReplay(args, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), text + ": complete after " + Counted(static_cast<long long>(std::string(moves).size()),
                                                               "move", "moves") + ", 1 push\n");
  }
}

TEST(ImportCommand, PlaysEachStoredSolutionThroughTheGame) {
  vellorin::test::TempDir dir;
  const std::string text = dir.path() + "/two.txt";
  std::ofstream(text) << "Title: Good\n"
                      << kTwoBoxes << "Solution: RRl\nSolution: dR\n\nTitle: Short\n"
                      << kTwoBoxes << "Solution: RRld\n";
  Arguments args;
  args.operands = {text};
  args.options["-o"] = dir.path() + "/out";
  std::ostringstream out, err;
  EXPECT_EQ(RunImport(args, out, err), 1);
  EXPECT_EQ(err.str(),
            text + ": level 2 (\"Short\"): its solution does not complete it: 1 of 2 aims hold a box\n");
  EXPECT_EQ(out.str(), "wrote 2 of 2 levels to " + dir.path() + "/out\n");
}

TEST(ImportCommand, NumbersOnlyLevelsTheGameCanReach) {
  vellorin::test::TempDir dir;
  const std::string text = dir.path() + "/two.txt";
  std::ofstream(text) << kTwoBoxes << "\n" << kTwoBoxes;
  const auto import = [&](const std::string& first, std::ostringstream& err) {
    Arguments args;
    args.operands = {text};
    args.options["-o"] = dir.path() + "/out";
    args.options["--first"] = first;
    std::ostringstream out;
    return RunImport(args, out, err);
  };
  // Beyond a 64-bit number, beyond the game's 32-bit level numbers, or one level past the last.
  for (const char* first : {"9223372036854775807", "99999999999999999999", "2147483648", "-1"}) {
    std::ostringstream err;
    EXPECT_THROW(
        {
          try {
            import(first, err);
          } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "--first wants a whole number from 0 to 2147483647");
            throw;
          }
        },
        std::invalid_argument)
        << first;
  }
  std::ostringstream err;
  EXPECT_EQ(import("2147483647", err), 1);
  EXPECT_EQ(err.str(),
            "the texts hold 2 levels; numbered from 2147483647 the last would be past Level2147483647.vrl, "
            "the highest number the game can reach\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/out/Level2147483647.vrl"));
  std::ostringstream fine;
  EXPECT_EQ(import("2147483646", fine), 0) << fine.str();
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/out/Level2147483647.vrl"));
}

TEST(Arguments, LimitsMustBeFiniteAndInRange) {
  struct Case {
    const char* option;
    const char* value;
    const char* message;  // nullptr: accepted
  };
  const Case cases[] = {
      {"--seconds", "nan", "--seconds wants a number of 0 or more"},
      {"--seconds", "inf", "--seconds wants a number of 0 or more"},
      {"--seconds", "-1", "--seconds wants a number of 0 or more"},
      {"--seconds", "1e999", "--seconds wants a number of 0 or more"},
      {"--seconds", "2.5", nullptr},
      {"--weight", "0.5", "--weight wants a number from 1 to 100"},
      {"--weight", "NAN", "--weight wants a number from 1 to 100"},
      {"--weight", "3", nullptr},
      {"--states", "-5", "--states wants a whole number of 0 or more"},
      {"--states", "1000", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.value);
    Arguments args;
    args.options[c.option] = c.value;
    if (c.message == nullptr) {
      EXPECT_NO_THROW(LimitsFrom(args));
      continue;
    }
    try {
      LimitsFrom(args);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // generate's counts become ints: a count past one is refused, not wrapped around.
  Arguments args;
  args.options["--tries"] = "4294967297";
  EXPECT_THROW(args.Int("--tries", 1, 0, INT32_MAX), std::invalid_argument);
}

#ifndef _WIN32  // FIFOs and /dev/zero are POSIX's
TEST(LevelTools, ReadOnlyRegularFilesAsTheGameDoes) {
  // A FIFO without a writer would hold every command forever; /dev/zero would read as a level of
  // floor. Each is refused at once, naming the file once.
  vellorin::test::TempDir dir;
  const std::string fifo = dir.path() + "/fifo.vrl";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string fifo_text = dir.path() + "/fifo.txt";
  ASSERT_EQ(::mkfifo(fifo_text.c_str(), 0600), 0);
  for (const std::string& path : {fifo, fifo_text, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    const std::string refused = path + ": cannot be opened: it is not a regular file\n";
    EXPECT_EQ(Command(RunExport, {path}).err, refused);
    EXPECT_EQ(Command(RunSolve, {path}).err, refused);
    const Outcome replay = Command(RunReplay, {path, "RR"});
    EXPECT_EQ(replay.status, 1);
    EXPECT_EQ(replay.err, refused);
  }
  for (const std::string& path : {fifo_text, std::string("/dev/zero")}) {
    Arguments args;
    args.operands = {path};
    args.options["-o"] = dir.path() + "/out";
    std::ostringstream out, err;
    EXPECT_EQ(RunImport(args, out, err), 1);
    EXPECT_EQ(err.str(), path + ": cannot be opened: it is not a regular file\n");
    EXPECT_EQ(Command(RunGenerate, {path}).err, path + ": cannot be opened: it is not a regular file\n");
  }
}
#endif

// The breadth-first search counts pushes only, so its candidates carry no move count; a random
// reverse game's candidates were solved and do.
TEST(GenerateCommand, PrintsMovesOnlyWhereASolverCountedThem) {
  vellorin::test::TempDir dir;
  const std::string layout = dir.path() + "/layout.txt";
  std::ofstream(layout) << "#######\n#     #\n#  .  #\n#  @  #\n#     #\n#######\n";
  for (const bool random : {false, true}) {
    Arguments args;
    args.operands = {layout};
    if (random) args.flags.insert("--random");
    args.options["--tries"] = "5";
    std::ostringstream out, err;
    EXPECT_EQ(RunGenerate(args, out, err), 0) << err.str();
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("; ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].find(" 0 moves"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find(" move") != std::string::npos, random) << lines[0];
    // The layout has no title, so neither have the candidates.
    for (const std::string& line : lines) EXPECT_NE(line.rfind("Title:", 0), 0u) << line;
  }
}

// The game numbers a .vrl level by its name; the tool plays any name the same way.
TEST(ReplayCommand, AVrlNameWithoutANumberPlaysAsWell) {
  vellorin::test::TempDir dir;
  for (const char* name : {"Castle.vrl", "Two.vrl", "x.VRL", "Level.vrl"}) {
    const std::string level = dir.path() + "/" + name;
    WriteLevelFile(Grid(kTwoBoxes), level);
    const Outcome r = Command(RunReplay, {level, "RRldR"});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out, level + ": complete after 5 moves, 3 pushes\n");
  }
  const std::string text = dir.path() + "/castle.txt";
  std::ofstream(text) << kTwoBoxes << "Solution: RRldR\n";
  Arguments args;
  args.operands = {text};
  args.options["-o"] = dir.path() + "/out";
  args.options["--name"] = "Castle.vrl";
  std::ostringstream out, err;
  EXPECT_EQ(RunImport(args, out, err), 0) << err.str();
}

TEST(ReplayCommand, AMissingLevelIsNamedOnce) {
  const Outcome r = Command(RunReplay, {"/nonexistent/Gone.vrl", "R"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "/nonexistent/Gone.vrl: cannot be opened: No such file or directory\n");
}

TEST(ExportAndSolve, RefuseTheSameFilesInTheSameWords) {
  vellorin::test::TempDir dir;
  const LevelGrid good = Grid("#####\n#@$.#\n#####\n");  // player (9, 10), box (10, 10), aim (11, 10)
  struct Case {
    const char* name;
    void (*spoil)(LevelGrid&);
    const char* problem;
  };
  const Case cases[] = {
      {"Players.vrl", [](LevelGrid& g) { g.At(10, 10) = kTilePlayer, g.At(11, 10) = kTileFloor; },
       "the level has 2 players; it needs exactly one"},
      {"Tile.vrl", [](LevelGrid& g) { g.At(8, 10) = 9; },
       "the cell at column 8, row 10 holds tile 9, which is no level tile (-1 to 5)"},
      {"Open.vrl",
       [](LevelGrid& g) {
         for (int x = 1; x <= 8; ++x) g.At(x, 10) = kTileFloor;
       },
       "the walls do not close the level: the player can reach the board's edge"},
      {"Boxes.vrl", [](LevelGrid& g) { g.At(10, 10) = kTileFloor; },
       "the level has 0 boxes for 1 aim; it can never be completed"},
  };
  for (const Case& c : cases) {
    LevelGrid g = good;
    c.spoil(g);
    const std::string path = dir.path() + "/" + c.name;
    WriteLevelFile(g, path);
    const Outcome exported = Command(RunExport, {path});
    const Outcome solved = Command(RunSolve, {path});
    EXPECT_EQ(exported.status, 1) << c.name;
    EXPECT_EQ(solved.status, 1) << c.name;
    EXPECT_EQ(exported.err, path + ": " + c.problem + "\n") << c.name;
    EXPECT_EQ(solved.err, exported.err) << c.name;
    EXPECT_EQ(solved.out, "") << c.name;
  }
}

TEST(ExportAndSolve, EachMessageNamesItsFileOnce) {
  vellorin::test::TempDir dir;
  const std::string shortfile = dir.Write("Short.vrl", {1, 1, 1});
  LevelGrid inside = Grid("######\n#@$. #\n######\n");
  inside.At(12, 10) = kTileBlack;  // black inside the walls: the text cannot hold it
  const std::string black = dir.path() + "/Black.vrl";
  WriteLevelFile(inside, black);
  LevelGrid unreachable = Grid("#########\n#@$.# -#\n#########\n");
  unreachable.At(11, 10) = kTileBox;  // a spare box walled in where the player never comes
  const std::string walled = dir.path() + "/Walled.vrl";
  WriteLevelFile(unreachable, walled);
  // Black inside the walls and a walled-in spare box are faults of the text only: solve plays them.
  const std::pair<std::string, bool> files[] = {
      {shortfile, true}, {black, false}, {walled, false}, {dir.path() + "/Missing.vrl", true}};
  for (const auto& [path, both] : files) {
    for (auto* command : {RunExport, RunSolve}) {
      if (command == RunSolve && !both) continue;
      const Outcome r = Command(command, {path});
      EXPECT_NE(r.status, 0) << path;
      ASSERT_FALSE(r.err.empty()) << path;
      for (const std::string& line : Lines(r.err)) {
        EXPECT_EQ(line.rfind(path + ": ", 0), 0u) << line;
        EXPECT_EQ(Count(line, "Short.vrl") + Count(line, "Black.vrl") + Count(line, "Walled.vrl") +
                      Count(line, "Missing.vrl"),
                  1u)
            << line;
      }
    }
  }
  EXPECT_EQ(Command(RunExport, {shortfile}).err, shortfile + ": holds 12 bytes; a level file holds 1600\n");
  EXPECT_EQ(Command(RunExport, {walled}).err,
            walled + ": the text would not read back: the player can never reach this cell\n");
}

}  // namespace
}  // namespace vellorin::levels
