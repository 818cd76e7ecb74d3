// vellorin-compose: turns a music score of assets/music into the MIDI file the game plays.
//   vellorin-compose SCORE OUTPUT.mid   compiles, writes, and prints one line about the piece
//   vellorin-compose --check SCORE...   compiles only, printing the same lines
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "score.h"

namespace {

// Indexed by semitones above C, so a tonic of 9 prints "a"; the tonic must lie in 0 to 11.
const char* const kKeys[12] = {"c", "c#", "d", "eb", "e", "f", "f#", "g", "ab", "a", "bb", "b"};

void Describe(const std::string& name, const music::Piece& p) {
  // Rounded to the nearest second before the split into minutes, so 119.6 prints as 2:00, not
  // 1:60.
  int seconds = static_cast<int>(p.DurationSeconds() + 0.5);
  std::printf("%s: \"%s\", %s %s, %g bpm, %d/%d, %d:%02d, %zu voices, %zu notes\n", name.c_str(),
              p.title.c_str(), kKeys[p.tonic], p.minor ? "minor" : "major", p.tempos.front().bpm,
              p.beatsPerBar, p.beatUnit, seconds / 60, seconds % 60, p.voices.size(), p.notes.size());
}

int Usage() {
  std::fprintf(stderr,
               "usage: vellorin-compose SCORE OUTPUT.mid\n       vellorin-compose --check SCORE...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() >= 2 && args[0] == "--check") {
      // The first score that throws ends the run; the lines of those before it are already
      // printed.
      for (size_t i = 1; i < args.size(); ++i) Describe(args[i], music::LoadScore(args[i]));
      return 0;
    }
    // A lone "--check" also lands here and gets the usage text with status 2; failures while
    // compiling or writing return 1.
    if (args.size() != 2) return Usage();
    music::Piece piece = music::LoadScore(args[0]);
    // The bytes are complete before the output is opened and truncated, so a score that fails to
    // compile leaves an existing file as it was.
    std::vector<uint8_t> bytes = music::WriteMidi(piece);
    std::ofstream out(args[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the test below catches a failed open, write or
    // flush alike.
    out.close();
    if (!out) {
      std::fprintf(stderr, "vellorin-compose: cannot write %s\n", args[1].c_str());
      return 1;
    }
    Describe(args[1], piece);
    return 0;
  } catch (const music::ScoreError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vellorin-compose: %s\n", e.what());
    return 1;
  } catch (...) {
    std::fprintf(stderr, "vellorin-compose: an unexpected error\n");
    return 1;
  }
}
