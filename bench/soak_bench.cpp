// The soak: a seeded random script of a million commands (every driver command, weighted as players
// and scripts use them) played by the release vellorin-headless in a child process. Every `state`
// report is checked against the move rules; at 250k, 500k and 1M commands it prints commands per
// second, the virtual hours covered and the child's memory (resident and peak), which must stay flat.
//
//   soak_bench [--commands N] [--seed S] [--headless PATH] [--dir GAMEDIR]
//
// Exit status 1 when an invariant breaks, the driver reports an error, or the game ends early.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef VELLORIN_HEADLESS
#define VELLORIN_HEADLESS ""
#endif
#ifndef VELLORIN_GAME_DIR
#define VELLORIN_GAME_DIR ""
#endif

namespace {

struct Options {
  long commands = 1'000'000;
  unsigned seed = 20261217;
  std::string headless = VELLORIN_HEADLESS;
  std::string dir = VELLORIN_GAME_DIR;
};

// The script, command by command: what a player does most (arrow keys, short waits), then the menu,
// the level screen, message boxes, focus changes, lost surfaces, and now and then a state or a shot.
class ScriptMaker {
 public:
  ScriptMaker(unsigned seed, std::string dir, std::string scratch, int levels)
      : rng_(seed), dir_(std::move(dir)), scratch_(std::move(scratch)), levels_(levels) {}

  uint64_t virtualMs = 0;

  std::string Next() {
    const int roll = Pick(1000);
    if (roll < 540) return "key " + Pick({"Left", "Right", "Up", "Down"});
    if (roll < 580) return "key " + Pick({"Space", "Return", "Escape", "A", "7", "Tab", "F1"}) + Modifiers();
    if (roll < 730) return Wait(Pick(3) == 0 ? 1500 : 250);
    if (roll < 750) return "hold " + Pick({"Left", "Right", "Up", "Down", "Backspace"}) + " " + Ms(1200);
    if (roll < 810) return "click " + Pick({"300 195", "328 228", "328 256", "300 280", "20 20"});
    if (roll < 840) return "type " + Code();
    if (roll < 860) return "dialog " + DialogAnswer();
    if (roll < 930) return "ok";
    if (roll < 950) return Pick({"deactivate", "activate"});
    if (roll < 958) return "lose-surfaces";
    if (roll < 998) return "state";
    return "shot " + scratch_ + "/shot.png" + (Pick(2) ? " menu" : "");
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string Pick(std::initializer_list<const char*> options) {
    return *(options.begin() + Pick(static_cast<int>(options.size())));
  }
  std::string Modifiers() { return Pick(8) == 0 ? Pick({" shift", " ctrl", " alt"}) : ""; }
  std::string Ms(int most) {
    int ms = 1 + Pick(most);
    virtualMs += static_cast<uint64_t>(ms);
    return std::to_string(ms);
  }
  std::string Wait(int most) { return "wait " + Ms(most); }
  // A level code of the campaign (or one past it, or nonsense), as the menu's box takes it.
  std::string Code() {
    if (Pick(5) == 0) return Pick({"XYZ", "A", "\\x01VLRNX", "AAVLRNX"});
    int n = Pick(levels_ + 2);
    return std::string(1, static_cast<char>('A' + n)) + "AVLRNX";
  }
  std::string DialogAnswer() {
    int r = Pick(10);
    if (r < 2) return "cancel";
    if (r < 3) return dir_ + "/levels/Level999.vrl";  // missing
    if (r < 4) return scratch_ + "/custom.vrc";         // a custom level
    if (r < 5) return scratch_ + "/Level1.b.vrl";       // a name without a number
    return dir_ + "/levels/Level" + std::to_string(1 + Pick(levels_)) + ".vrl";
  }

  std::mt19937 rng_;
  std::string dir_, scratch_;
  int levels_;
};

// One parsed `state` report.
struct State {
  long levelNumber = 0, aimCount = 0;
  std::array<int32_t, 400> board{}, ground{};
};

struct Checker {
  bool haveLast = false;
  State last;
  long reports = 0;
  std::vector<std::string> problems;

  void Fail(const std::string& what) {
    if (problems.size() < 20) problems.push_back("state report " + std::to_string(reports) + ": " + what);
  }

  // The move rules: Ground holds no movable thing and as many aims as AimCount; the board has one
  // player; a cell differs from Ground only where something movable stands; and while Ground stays
  // the same level, moves neither create nor destroy boxes or moving walls.
  void Check(const State& s) {
    ++reports;
    int aims = 0, players = 0, boxes = 0, walls = 0;
    for (size_t i = 0; i < 400; ++i) {
      int32_t g = s.ground[i], b = s.board[i];
      if (g == 2 || g == 4 || g == -1) Fail("Ground holds a movable value " + std::to_string(g));
      aims += g == 3;
      players += b == -1;
      boxes += b == 2;
      walls += b == 4;
      if (b != g && b != -1 && b != 2 && b != 4) Fail("a cell differs from Ground by " + std::to_string(b));
    }
    if (aims != s.aimCount) Fail("AimCount " + std::to_string(s.aimCount) + " but " + std::to_string(aims) + " aims");
    if (players != 1) Fail(std::to_string(players) + " players on the board");
    if (haveLast && last.ground == s.ground) {
      int lastBoxes = 0, lastWalls = 0;
      for (int32_t b : last.board) lastBoxes += b == 2, lastWalls += b == 4;
      if (boxes != lastBoxes || walls != lastWalls) Fail("boxes or moving walls appeared or vanished");
    }
    last = s;
    haveLast = true;
  }
};

long Kilobytes(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return -1;
}

int LevelCount(const std::string& dir) {
  int n = 0;
  while (std::ifstream(dir + "/levels/Level" + std::to_string(n + 1) + ".vrl")) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--commands") opt.commands = std::atol(argv[i + 1]);
    else if (a == "--seed") opt.seed = static_cast<unsigned>(std::atol(argv[i + 1]));
    else if (a == "--headless") opt.headless = argv[i + 1];
    else if (a == "--dir") opt.dir = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: soak_bench [--commands N] [--seed S] [--headless PATH] [--dir GAMEDIR]\n");
      return 2;
    }
  }
  const int levels = LevelCount(opt.dir);
  if (levels == 0 || opt.commands < 1) {
    std::fprintf(stderr, "soak_bench: no levels in %s/levels (build the game folder first)\n", opt.dir.c_str());
    return 2;
  }
  char scratchTemplate[] = "/tmp/vellorin-soak-XXXXXX";
  if (::mkdtemp(scratchTemplate) == nullptr) return 2;
  const std::string scratch = scratchTemplate;
  for (const char* name : {"/custom.vrc", "/Level1.b.vrl"}) {
    std::ifstream from(opt.dir + "/levels/Level2.vrl", std::ios::binary);
    std::ofstream(scratch + name, std::ios::binary) << from.rdbuf();
  }

  int toChild[2], fromChild[2];
  if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return 2;
  ::signal(SIGPIPE, SIG_IGN);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(toChild[0], 0);
    ::dup2(fromChild[1], 1);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    ::execl(opt.headless.c_str(), opt.headless.c_str(), "--dir", opt.dir.c_str(), static_cast<char*>(nullptr));
    std::perror("soak_bench: exec");
    std::_Exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);

  // The milestones: a `state` right after the 250k-th, 500k-th and last command.
  std::vector<long> milestones;
  for (long m : {opt.commands / 4, opt.commands / 2, opt.commands}) {
    if (m > 0 && (milestones.empty() || milestones.back() != m)) milestones.push_back(m);
  }
  std::vector<long> stateAt;          // the state reports, by the command count they follow
  std::vector<uint64_t> virtualAt;    // the virtual time reached then
  ScriptMaker maker(opt.seed, opt.dir, scratch, levels);
  // The script is made up front so the reports can be matched to it; a few dozen MB at most.
  std::thread writer;
  {
    std::string script;
    script.reserve(static_cast<size_t>(opt.commands) * 12);
    size_t next = 0;
    for (long i = 1; i <= opt.commands; ++i) {
      std::string cmd = maker.Next();
      script += cmd;
      script += '\n';
      if (cmd == "state") stateAt.push_back(i), virtualAt.push_back(maker.virtualMs);
      if (next < milestones.size() && milestones[next] == i) {
        script += "state\n";
        stateAt.push_back(-i);  // negative: a milestone
        virtualAt.push_back(maker.virtualMs);
        ++next;
      }
    }
    // The closing `quit` is written once the last milestone's memory has been read.
    writer = std::thread([fd = toChild[1], text = std::move(script)] {
      size_t at = 0;
      while (at < text.size()) {
        ssize_t n = ::write(fd, text.data() + at, std::min<size_t>(65536, text.size() - at));
        if (n <= 0) break;
        at += static_cast<size_t>(n);
      }
    });
  }

  std::printf("soak: %ld commands, seed %u, %d levels, %s\n", opt.commands, opt.seed, levels, opt.headless.c_str());
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  FILE* out = ::fdopen(fromChild[0], "r");
  Checker checker;
  State s;
  long reportIndex = 0, errors = 0, messages = 0, flips = 0;
  bool sawQuit = false;
  char buf[4096];
  enum { kNone, kBoard, kGround } layer = kNone;
  int row = 0;
  while (std::fgets(buf, sizeof buf, out)) {
    std::string line(buf);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (layer != kNone) {
      std::istringstream in(line);
      auto& cells = layer == kBoard ? s.board : s.ground;
      for (int x = 0; x < 20; ++x) in >> cells[static_cast<size_t>(row * 20 + x)];
      if (++row == 20) {
        if (layer == kBoard) {
          layer = kNone;
        } else {
          layer = kNone;
          checker.Check(s);
          if (reportIndex < static_cast<long>(stateAt.size()) && stateAt[static_cast<size_t>(reportIndex)] < 0) {
            const long at = -stateAt[static_cast<size_t>(reportIndex)];
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("%8ld commands: %7.0f commands/s, %6.1f virtual hours, RSS %ld kB, peak RSS %ld kB\n", at,
                        static_cast<double>(at) / seconds,
                        static_cast<double>(virtualAt[static_cast<size_t>(reportIndex)]) / 3.6e6,
                        Kilobytes(pid, "VmRSS:"), Kilobytes(pid, "VmHWM:"));
            std::fflush(stdout);
            if (at == opt.commands) {
              writer.join();
              static const char kQuit[] = "quit\n";
              if (::write(toChild[1], kQuit, sizeof kQuit - 1) < 0) std::perror("soak_bench: quit");
              ::close(toChild[1]);
            }
          }
          ++reportIndex;
        }
      }
      continue;
    }
    if (line.rfind("LevelNumber: ", 0) == 0) s.levelNumber = std::atol(line.c_str() + 13);
    else if (line.rfind("AimCount: ", 0) == 0) s.aimCount = std::atol(line.c_str() + 10);
    else if (line == "Board:") layer = kBoard, row = 0;
    else if (line == "Ground:") layer = kGround, row = 0;
    else if (line == "flip") ++flips;
    else if (line.rfind("message: ", 0) == 0) ++messages;
    else if (line == "quit") sawQuit = true;
    else if (line.rfind("error: ", 0) == 0) {
      if (++errors <= 5) std::fprintf(stderr, "soak: the driver reported %s\n", line.c_str());
    }
  }
  std::fclose(out);
  if (writer.joinable()) {  // the game ended before the last milestone
    writer.join();
    ::close(toChild[1]);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  for (const char* name : {"/shot.png", "/custom.vrc", "/Level1.b.vrl"}) std::remove((scratch + name).c_str());
  ::rmdir(scratch.c_str());

  std::printf("soak: %ld state reports checked, %ld flips, %ld message boxes\n", checker.reports, flips, messages);
  bool ok = true;
  for (const std::string& p : checker.problems) std::fprintf(stderr, "soak: %s\n", p.c_str()), ok = false;
  if (reportIndex != static_cast<long>(stateAt.size())) {
    std::fprintf(stderr, "soak: %ld of %zu state reports arrived\n", reportIndex, stateAt.size());
    ok = false;
  }
  if (errors > 0 || !sawQuit || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "soak: %ld driver errors; the game %s\n", errors,
                 WIFEXITED(status) ? ("exited with status " + std::to_string(WEXITSTATUS(status))).c_str()
                                   : "was killed by a signal");
    ok = false;
  }
  std::printf("soak: %s\n", ok ? "passed" : "FAILED");
  return ok ? 0 : 1;
}
