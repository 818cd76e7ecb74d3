// vellorin-levels: the campaign's level tool. Reads and writes level text, solves and checks levels,
// generates candidates by reverse play and draws a level as the game shows it.
#include <iostream>
#include <stdexcept>

#include "commands/commands.h"

namespace {

// The raw string is printed exactly as laid out here, line breaks and indentation included, and
// ends at the first closing parenthesis directly followed by a double quote, so the text must
// never hold that pair. Limits and defaults in it are typed by hand: 2147483647, for one, repeats
// kMaxLevelNumber and has to change with it.
const char* kHelp = R"(vellorin-levels: level files of Vellorin (20x20 cells, 1600 bytes)

usage: vellorin-levels COMMAND [ARGUMENTS...]
       vellorin-levels --help | --version

  import TEXT... -o DIR [--first K] [--replace]
      Reads level text and writes DIR/LevelK.vrl, LevelK+1.vrl, ... (K from --first, default 1;
      the last number at most 2147483647), one per level in the order of the texts. --replace first removes every other LevelN.vrl in
      DIR. A refused level is reported and its file not written; the numbers of the others stay.
      A level's "Solution:" lines are played through the game's rules and must complete it.
  import TEXT -o DIR --name NAME
      Writes the text's one level as DIR/NAME (a custom level, e.g. Castle.vrc).
  export FILE...
      Prints level files as text, each with a "Title:" line holding the file name. Importing the
      text gives back the same bytes. Refuses (exit status 1, one line per problem) a tile value
      outside -1 to 5, a player count other than one, fewer boxes than aims, and walls that let the
      player reach the board's edge.
  solve FILE [--level N] [--states N] [--seconds S] [--threads N] [--weight W | --optimal]
      Prints a solution (lurd moves, LURD pushes) with its move and push counts. By default the
      fewest pushes are searched first; when the limits run out, faster weighted searches follow.
      FILE is a level file (refused as export refuses it, in the same words) or a level text,
      taken as drawn (boxes and the player may stand on aims: "*", "+"); --level picks a level of
      the text (default 1). --threads 2 (the default on two cores or more) or 3 runs the searches
      in two or three lanes side by side, sharing --states; 1 one after another. Exit status 1:
      the level is refused or has no solution; 3: none was found within the limits.
  replay FILE MOVES [--level N]
      Plays the moves (lurd steps, LURD pushes; "-" reads them from standard input) through the
      game's own rules and says whether the level ends complete, with the moves and pushes made.
      FILE is a level file or a level text (as solve takes it). Stops at a blocked move or a
      letter that is no move. Exit status 0 when complete, else 1.
  check DIR [--states N] [--seconds S] [--no-solve]
      Checks the numbered levels from Level1.vrl: one player, enough boxes, closed walls, a
      solution (not with --no-solve), no gaps in the numbering. One line per problem; exit
      status 1 when any.
  render FILE -o PNG [--data DIR]
      Draws the level as the game draws it, with the image sets from DIR (default: data/ beside
      this program, or the build's game folder).
  render FILE... -o PNG [--columns N] [--data DIR]
      Several levels on one contact sheet, at half size, N to a row (default 10), in the order
      given.
  generate LAYOUT.txt [--states N] [--keep K]
  generate LAYOUT.txt --random [--seed S] [--tries N] [--pulls P] [--keep K]
      Puts a box on every aim of the drawn layouts, plays backwards (all positions breadth-first
      up to N, or random reverse games with --random) and prints the K candidates that need the
      most pushes.
  rate LEVEL... [--seconds S] [--states N] [--json]
      The figures of a design, for level files and level text alike: boxes, aims, floor cells
      and floor per box; the assignment bound (boxes matched to aims by push distance over the
      walls); the best solution found within S seconds (default 10; a stored "Solution:" with
      fewer pushes is taken instead), proven fewest or not; its detour share and runs per box;
      positions searched; cells no solution enters; for each moving wall whether it is pushed
      and what freezing it into plain wall does. A table, or JSON with --json. Exit status 1: a
      level is refused or has no solution; 3: none was found within the limits.

Level text: # wall, space - _ floor, $ box, . aim, @ player, & moving wall; solve, replay and rate
also take * (a box on an aim) and + (the player on an aim); "3#" repeats, "|" starts a new row;
blank lines separate levels; Title:/Author: lines; ; comments.
)";

}  // namespace

// Exit status 0 answers --version and help, 2 reports a command line that names no known command,
// and otherwise the command's own status is passed on unchanged, so a caller can tell solve's 3
// (limits ran out) from its 1 (refused or unsolvable).
int main(int argc, char** argv) {
  using namespace vellorin::levels;
  // The commands run inside the try as well as the parsing, because option values stay text until
  // a command asks for them. With "solve FILE --weight 0.5", parsing succeeds; RunSolve accepts
  // the level first, then LimitsFrom asks for a number from 1 to kMaxWeight and the
  // std::invalid_argument ends up in the handler below.
  try {
    // An option that takes a value has to be listed here. Left out, it would count as a flag: Has
    // would still find it, but Get looks only in `options` and would return the fallback. Switches
    // such as --optimal, --json or --no-solve are therefore absent.
    const Arguments args = ParseArguments(argc, argv,
                                          {"-o", "--first", "--name", "--states", "--seconds", "--weight",
                                           "--data", "--seed", "--tries", "--pulls", "--keep", "--columns",
                                           "--level", "--threads"});
    // Tested before any command is looked at, so "solve FILE --version" prints the version and
    // never opens FILE. It also wins over --help when both are given.
    if (args.Has("--version")) {
      std::cout << "vellorin-levels " << VELLORIN_VERSION << "\n";
      return 0;
    }
    // Has to come before the test for an empty command, since a bare --help names no command and
    // would otherwise end with status 2.
    if (args.command == "help" || args.Has("--help") || args.Has("-h")) {
      std::cout << kHelp;
      return 0;
    }
    // The same text as for --help, but on the error stream and with a failing status, so a script
    // that forgot the command does not take the help for results.
    if (args.command.empty()) {
      std::cerr << kHelp;
      return 2;
    }
    // Command words match exactly, letter case included.
    if (args.command == "import") return RunImport(args, std::cout, std::cerr);
    if (args.command == "export") return RunExport(args, std::cout, std::cerr);
    if (args.command == "solve") return RunSolve(args, std::cout, std::cerr);
    // Only the output streams are handed over: for the operand "-", RunReplay reads std::cin
    // itself.
    if (args.command == "replay") return RunReplay(args, std::cout, std::cerr);
    if (args.command == "check") return RunCheck(args, std::cout, std::cerr);
    if (args.command == "render") return RunRender(args, std::cout, std::cerr);
    if (args.command == "generate") return RunGenerate(args, std::cout, std::cerr);
    if (args.command == "rate") return RunRate(args, std::cout, std::cerr);
    // Reached only when no branch above returned, so a new command needs its own branch before
    // this line as well as its entry in kHelp.
    std::cerr << "unknown command \"" << args.command << "\"; see vellorin-levels --help\n";
    return 2;
  } catch (const std::exception& e) {
    // Exceptions a command handles itself do not get here; RunReplay, for example, reports a level
    // that fails to load and returns 1.
    std::cerr << "vellorin-levels: " << e.what() << "\n";
    return 2;
  } catch (...) {
    // Something thrown that does not derive from std::exception has no message to print. Without
    // this handler it would leave main and end the process through std::terminate instead of with
    // an exit status.
    std::cerr << "vellorin-levels: an unexpected error\n";
    return 1;
  }
}
