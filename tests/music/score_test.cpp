// The composing tool: the score notation, the mistakes it refuses, the files it writes, and the
// promises the five shipped pieces keep (length, start, ending on the tonic, a short tail).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/errors.h"
#include "platform/midi_file.h"
#include "score.h"
#include "score_notation.h"

namespace {

using music::Piece;
using music::notation::Part;

// A quarter is 480 ticks, as the bar-line message and the literal ticks below show: "c4:12" is a
// twelfth of a whole note, 1920 / 12 = 160. The expected values are written in these two units.
constexpr uint64_t kQ = music::kTicksPerQuarter;
constexpr uint64_t kBar = 4 * kQ;

// What the notation tests compare of a note: when it starts, how long it sounds and its key.
// Velocity is left out and has its own test.
struct N {
  uint64_t start, length;
  int key;
};
bool operator==(const N& a, const N& b) {
  return std::tie(a.start, a.length, a.key) == std::tie(b.start, b.length, b.key);
}
// GoogleTest prints a failed comparison through this operator; without it the failure would show
// raw bytes. It has to stay in N's namespace to be found.
std::ostream& operator<<(std::ostream& o, const N& n) {
  return o << "{" << n.start << ", " << n.length << ", " << n.key << "}";
}

std::vector<N> Notes(const Part& part) {
  std::vector<N> out;
  for (const auto& n : part.notes) out.push_back({n.start, n.length, n.key});
  return out;
}

// Length, octave and dot carry on to the next note until replaced: in "bb3:4. f#" the f# is also a
// dotted quarter (720 ticks) in octave 3, key 54. An accidental doesn't move the octave number, so
// cb4 is 59 and b#3 is 60. In a tie only the shared key grows: "[c4 e]:4~ [c4 f]" holds c for 960
// ticks while e stops at 480, and a rest breaks the tie. Staccato halves the sound, not the time
// taken, so after "c4'" the next note still starts at 480.
TEST(ScoreNotation, NoteLines) {
  struct Case {
    const char* line;
    std::vector<N> notes;
    uint64_t length;
  };
  const Case cases[] = {
      {"c4 d e", {{0, kQ, 60}, {kQ, kQ, 62}, {2 * kQ, kQ, 64}}, 3 * kQ},
      {"c5:8 d", {{0, kQ / 2, 72}, {kQ / 2, kQ / 2, 74}}, kQ},
      {"bb3:4. f#", {{0, 3 * kQ / 2, 58}, {3 * kQ / 2, 3 * kQ / 2, 54}}, 3 * kQ},
      {"cb4 b#3 e#4 fb4", {{0, kQ, 59}, {kQ, kQ, 60}, {2 * kQ, kQ, 65}, {3 * kQ, kQ, 64}}, 4 * kQ},
      {"[c4 e g]:2", {{0, 2 * kQ, 60}, {0, 2 * kQ, 64}, {0, 2 * kQ, 67}}, 2 * kQ},
      {"c4:2~ c4:4 d", {{0, 3 * kQ, 60}, {3 * kQ, kQ, 62}}, 4 * kQ},
      {"[c4 e]:4~ [c4 f]", {{0, 2 * kQ, 60}, {0, kQ, 64}, {kQ, kQ, 65}}, 2 * kQ},
      {"c4~ r c4", {{0, kQ, 60}, {2 * kQ, kQ, 60}}, 3 * kQ},
      {"c4' d:2'", {{0, kQ / 2, 60}, {kQ, kQ, 62}}, 3 * kQ},
      {"!st c4 d !leg e", {{0, kQ / 2, 60}, {kQ, kQ / 2, 62}, {2 * kQ, kQ, 64}}, 3 * kQ},
      {"r:2 c4:2 | d:1 |", {{2 * kQ, 2 * kQ, 60}, {4 * kQ, 4 * kQ, 62}}, 8 * kQ},
      {"(c4:8 d)x2",
       {{0, kQ / 2, 60}, {kQ / 2, kQ / 2, 62}, {kQ, kQ / 2, 60}, {3 * kQ / 2, kQ / 2, 62}},
       2 * kQ},
      {"((c4:16)x2 r:8)x2",
       {{0, kQ / 4, 60}, {kQ / 4, kQ / 4, 60}, {kQ, kQ / 4, 60}, {5 * kQ / 4, kQ / 4, 60}},
       2 * kQ},
      {"[g3 b d4]:4 =:8 =",
       {{0, kQ, 55},
        {0, kQ, 59},
        {0, kQ, 62},
        {kQ, kQ / 2, 55},
        {kQ, kQ / 2, 59},
        {kQ, kQ / 2, 62},
        {3 * kQ / 2, kQ / 2, 55},
        {3 * kQ / 2, kQ / 2, 59},
        {3 * kQ / 2, kQ / 2, 62}},
       2 * kQ},
      {"c4:12 d e c:3/8 g0 g9",
       {{0, 160, 60}, {160, 160, 62}, {320, 160, 64}, {480, 720, 60}, {1200, 720, 19}, {1920, 720, 127}},
       2640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The reader appends to the part it is given, so a fresh one is needed here or the notes of
    // the previous line would come first.
    Part part;
    music::notation::ReadNoteLine(c.line, 80, kBar, part);
    EXPECT_EQ(Notes(part), c.notes);
    EXPECT_EQ(part.length, c.length);
  }
}

// A loudness mark holds until the next one, starting from the 70 passed in, while ^ raises just
// its own note: f after "e^" is plainly the 120 asked for. The last accent lands on 127, the
// highest MIDI velocity.
TEST(ScoreNotation, LoudnessAndAccents) {
  Part part;
  music::notation::ReadNoteLine("c4 !p d !mf e^ !120 f !ff g^", 70, kBar, part);
  std::vector<int> velocities;
  for (const auto& n : part.notes) velocities.push_back(n.velocity);
  EXPECT_EQ(velocities, (std::vector<int>{70, 55, 100, 120, 127}));
}

// The part carries an open tie and its place in the bar from one line to the next. The two halves
// join into one note of 1920 ticks, and the bar line is accepted because it is counted from the
// start of the part; counted from its own line it would fall at 960.
TEST(ScoreNotation, LinesContinueOneAnother) {
  Part part;
  music::notation::ReadNoteLine("c4:2~", 80, kBar, part);
  music::notation::ReadNoteLine("c4:2 |", 80, kBar, part);
  EXPECT_EQ(Notes(part), (std::vector<N>{{0, 4 * kQ, 60}}));
}

// Some of these fail only through carried state or arithmetic: 1920 / 7 is no whole number of
// ticks, a9 would be key 129, and in "g9 a" the a inherits octave 9 and goes over 127 as well. In
// "c10" the octave is one digit, so the 0 is left over as an ending.
TEST(ScoreNotation, MistakesInALine) {
  struct Case {
    const char* line;
    const char* text;
  };
  const Case cases[] = {
      {"c4 | d", "bar line 480 ticks into bar 1"},
      {"h4", "'h4' is no note"},
      {"c4:0", "not a whole number of ticks"},
      {"c4:7", "not a whole number of ticks"},
      {"c4:x", "no length"},
      {"c4:99999", "no length"},
      {"a9", "outside the MIDI keys"},
      {"g9 a", "outside the MIDI keys"},
      {"c10", "unknown ending"},
      {"c4~~x", "unknown ending"},
      {"[c4 e", "closing ']'"},
      {"[]", "empty chord"},
      {"[c4:4 e]", "lengths go after"},
      {"(c4", "without its ')'"},
      {"c4)x2", "without its '('"},
      {"(c4)", "without its count"},
      {"(c4)x0", "group count"},
      {"(c4)x65", "group count"},
      {"!zz c4", "unknown loudness"},
      {"!0 c4", "unknown loudness"},
      {"= c4", "there is none"},
      {"c4 ?", "no note, rest, chord"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Part part;
    try {
      music::notation::ReadNoteLine(c.line, 80, kBar, part);
      ADD_FAILURE() << "accepted";
    } catch (const music::notation::NotationError& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
  }
}

// A step is 120 ticks and the bar here 960, so a bar holds eight steps. From a base of 60, X gives
// 85 and o gives 30; dots and dashes take a step without a hit. The repeated group starts at 960
// and hits again two steps later, at 1200.
TEST(ScoreNotation, DrumGrids) {
  Part part;
  music::notation::ReadDrumLine("x.X. o-.. | (x.)x2 ....", 42, 60, kQ / 4, kBar / 2, part);
  std::vector<std::tuple<uint64_t, int>> hits;
  for (const auto& n : part.notes) hits.emplace_back(n.start, n.velocity);
  EXPECT_EQ(hits,
            (std::vector<std::tuple<uint64_t, int>>{{0, 60}, {240, 85}, {480, 30}, {960, 60}, {1200, 60}}));
  EXPECT_EQ(part.length, 1920u);
  for (const auto& n : part.notes) EXPECT_EQ(n.key, 42);
  // Three steps are 360 ticks, so this bar line comes too early; the next line fails on a
  // character that is no drum step.
  Part bad;
  EXPECT_THROW(music::notation::ReadDrumLine("x.x | x", 42, 60, kQ / 4, kBar, bad),
               music::notation::NotationError);
  EXPECT_THROW(music::notation::ReadDrumLine("x.y.", 42, 60, kQ / 4, kBar, bad),
               music::notation::NotationError);
  // A drum is given by name or by key number; an unknown name and a number out of range both give
  // -1.
  EXPECT_EQ(music::notation::DrumKey("kick"), 36);
  EXPECT_EQ(music::notation::DrumKey("81"), 81);
  EXPECT_EQ(music::notation::DrumKey("88"), -1);
  EXPECT_EQ(music::notation::DrumKey("gong"), -1);
}

// Section B copies A and replaces only the lead, so bass and hat come from A. Its tempo and
// transposition apply to B alone.
const char* const kSmallScore = R"(% a small score
title  Small
tempo  120
meter  4/4
key    c major
tail   0.25
voice  lead  channel 1  program 74  velocity 90
voice  bass  channel 2  program 33
drums  kit   step 1/8

section A
lead:  c5:4 e g c6 | [c5 e g]:1 |
bass:  c3:1 | c3:1 |
kit hat: x.x.x.x. | x.x.x.x. |

section B from A
tempo  60
transpose 2
lead:  d5:1 | r:1 |

play A B
)";

TEST(Score, SectionsTemposTransposeAndTail) {
  Piece p = music::ParseScore(kSmallScore, "small");
  EXPECT_EQ(p.title, "Small");
  ASSERT_EQ(p.voices.size(), 3u);
  EXPECT_TRUE(p.voices[2].drums());
  EXPECT_EQ(p.musicEndTick, 4 * kBar);
  // Two bars at 120 and two at 60 beats a minute, and the tail at the last tempo.
  EXPECT_DOUBLE_EQ(p.SecondsAt(p.musicEndTick), 4.0 + 8.0);
  EXPECT_DOUBLE_EQ(p.DurationSeconds(), 12.25);
  ASSERT_EQ(p.tempos.size(), 2u);
  // The second tempo takes effect where B begins, at tick 3840, after A's two bars.
  EXPECT_EQ(p.tempos[1].tick, 2 * kBar);
  std::multiset<int> bKeys;  // section B: its own lead, A's bass raised a tone, the drums as they were
  for (const auto& n : p.notes) {
    if (n.start >= 2 * kBar) bKeys.insert(n.key);
  }
  // The transposition reaches B's own lead too: d5 is 74 and becomes 76, as c3 goes from 48 to 50.
  // The hat stays at 42 because a drum's key chooses the instrument, not a pitch.
  EXPECT_EQ(bKeys, (std::multiset<int>{76, 50, 50, 42, 42, 42, 42, 42, 42, 42, 42}));
  EXPECT_TRUE(std::is_sorted(p.notes.begin(), p.notes.end(),
                             [](const music::Note& a, const music::Note& b) { return a.start < b.start; }));
}

TEST(Score, MistakesNameTheLine) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  const std::string head = "title T\nkey c major\nvoice a channel 1 program 1\n";  // lines 1 to 3
  const Case cases[] = {
      {"unknown word", head + "section S\na: c4:1\nplai S\n", "t:6: unknown word 'plai'"},
      {"outside", head + "a: c4:1\n", "t:4: a line of music outside a section"},
      {"unknown voice", head + "section S\nb: c4:1\n", "t:5: no voice named 'b'"},
      {"notation", head + "section S\na: c4 | d\n", "t:5: a bar line"},
      {"uneven", head + "voice b channel 2 program 1\nsection S\na: c4:1 | c4:1\nb: c3:1\nplay S\n",
       "t:5: in section 'S', 'b' lasts 1 bars but the longest part 2 bars"},
      {"part bar", head + "section S\na: c4:2\nplay S\n", "t:4: section 'S' lasts 0 bars and 2 beats"},
      {"empty", head + "section S\nplay S\n", "section 'S' has no music"},
      {"unknown section", head + "section S\na: c4:1\nplay S X\n", "t:6: no section named 'X'"},
      {"no play", head + "section S\na: c4:1\n", "plays no section"},
      {"no title", "key c major\nvoice a channel 1 program 1\nsection S\na: c4:1\nplay S\n", "no title"},
      {"no key", "title T\nvoice a channel 1 program 1\nsection S\na: c4:1\nplay S\n", "no key"},
      {"shared channel", head + "voice b channel 1 program 2\n", "t:4: voices 'a' and 'b' share a channel"},
      {"channel 10", head + "voice b channel 10 program 2\n", "declare it with 'drums'"},
      {"program", head + "voice b channel 2 program 129\n", "program from 1 to 128"},
      {"drum name", head + "drums k\nsection S\nk: x...\n", "t:6: a drum line names its drum"},
      {"unknown drum", head + "drums k\nsection S\nk gong: x...\n", "unknown drum 'gong'"},
      {"meter late", head + "section S\na: c4:1\nmeter 3/4\n", "belongs in the header"},
      {"meter", "meter 4/3\n", "1, 2, 4, 8 or 16"},
      {"transpose", head + "section S\ntranspose 200\n", "transposition in semitones from -24 to 24"},
      {"transposed out", head + "section S\ntranspose 24\na: g9:1\nplay S\n", "outside the MIDI keys"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      music::ParseScore(c.text, "t");
      ADD_FAILURE() << "accepted";
    } catch (const music::ScoreError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// What the composer writes, the game's MIDI reader reads back: the same end and the same length.
TEST(Score, WrittenFileReadsBack) {
  Piece p = music::ParseScore(kSmallScore, "small");
  std::vector<uint8_t> file = music::WriteMidi(p);
  plat::MidiFileInfo info = plat::ParseMidi(file.data(), file.size());
  EXPECT_EQ(info.format, 1);
  // One track more than the score's three voices.
  EXPECT_EQ(info.trackCount, 4);
  EXPECT_EQ(info.endTick, p.endTick);
  EXPECT_NEAR(info.durationMs, p.DurationSeconds() * 1000, 1.0);
  // 28 notes: 17 in section A (7 lead, 2 bass, 8 hat) and 11 in B.
  EXPECT_EQ(info.noteCount, static_cast<int>(p.notes.size()));
}

// A small text cannot ask for unbounded work: nested repeats, copied sections and sections played
// again all count against the score's bounds, and each ends in a clear error.
TEST(Score, BoundsKeepSmallScoresSmall) {
  struct Case {
    const char* name;
    std::string music;  // the section lines and the order of play
    const char* message;
  };
  // 16 notes x 64 x 64. Three of these make 196608 and still fit under 200000; the fourth makes
  // 262144, so the copy or play that goes over is the last one.
  const std::string sixtyFourThousand = "a: ((c:64 c c c c c c c c c c c c c c c)x64)x64\n";  // 65536 notes
  // Notes, steps, depth and ticks need separate bounds. Empty groups, bar lines and loudness marks
  // add neither notes nor time, so only the step count stops them. One 9999/1 rest is 19198080
  // ticks, and the fourteenth passes 268435455, the largest number MIDI's four length bytes hold.
  // "copied sections" has no play line, so copying itself must be counted; "played long" fits once
  // (191980800) and fails on the second playing.
  const Case cases[] = {
      {"four nested x64", "section S\na: ((((c:64)x64)x64)x64)x64\nplay S\n", "more than 200000 notes"},
      {"empty groups", "section S\na: c:1 ((((()x64)x64)x64)x64)x64\nplay S\n", "more than 2000000 steps"},
      {"bars and loudness", "section S\na: c:1 ((((| !p !f)x64)x64)x64)x64\nplay S\n", "more than 2000000 steps"},
      {"nine deep", "section S\na: (((((((((c:1)x1)x1)x1)x1)x1)x1)x1)x1)x1\nplay S\n", "nested more than 8 deep"},
      {"long rests", "section S\na: (r:9999/1)x64\nplay S\n", "runs past 268435455 ticks"},
      {"long drums", "drums k step 9999/1\nsection S\nk hat: (x)x64\nplay S\n", "runs past 268435455 ticks"},
      {"copied sections", "section A\n" + sixtyFourThousand + "section B from A\nsection C from A\nsection D from A\n",
       "more than 200000 notes"},
      {"played again", "section A\n" + sixtyFourThousand + "play A A A A\n", "come to more than 200000 notes"},
      {"played long", "section A\na: (r:9999/1)x10\nplay A A\n", "last more than 268435455 ticks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      music::ParseScore("title T\nkey c major\nvoice a channel 1 program 1\n" + c.music, "t");
      ADD_FAILURE() << "accepted";
    } catch (const music::ScoreError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// The writer refuses what the game's reader would refuse: a time gap that needs a fifth byte.
TEST(Score, WriterNeverWritesWhatTheReaderRefuses) {
  // Built by hand, because a score's text would meet the parser's own bounds before the writer saw
  // such times.
  Piece p;
  p.title = "Gap";
  p.voices.push_back(music::Voice{"a"});
  p.tempos.push_back({0, 120});
  p.notes.push_back({0, 1, 0, 60, 80});
  p.endTick = music::kMaxTicks;  // the longest gap that fits
  std::vector<uint8_t> file = music::WriteMidi(p);
  EXPECT_EQ(plat::ParseMidi(file.data(), file.size()).endTick, music::kMaxTicks);

  p.endTick = music::kMaxTicks + 1;
  EXPECT_THROW(music::WriteMidi(p), music::ScoreError);
  // The low 32 bits of this value are all zero, so a check made after narrowing to 32 bits would
  // let it through.
  p.endTick = uint64_t{1} << 32;  // once cut silently to a gap of nothing
  EXPECT_THROW(music::WriteMidi(p), music::ScoreError);
}

// The parameter is the piece's number, used in the names of both its score and its MIDI file.
class ShippedPiece : public ::testing::TestWithParam<int> {};

// Needs the built game folder as well as the sources: the score is measured first, then compared
// with the MIDI file made from it.
TEST_P(ShippedPiece, KeepsTheGamesPromises) {
  const std::string path =
      std::string(VELLORIN_SOURCE_DIR) + "/assets/music/Music" + std::to_string(GetParam()) + ".score";
  Piece p = music::LoadScore(path);
  const double seconds = p.DurationSeconds();
  EXPECT_GE(seconds, 60.0);
  EXPECT_LE(seconds, 180.0);

  // Starting values that the first note replaces, whatever its times.
  uint64_t firstStart = UINT64_MAX, lastEnd = 0;
  bool drums = false;
  int instruments = 0;
  for (const auto& v : p.voices) {
    if (v.drums()) {
      drums = true;
    } else {
      ++instruments;
    }
  }
  for (const auto& n : p.notes) {
    firstStart = std::min(firstStart, n.start);
    lastEnd = std::max(lastEnd, n.start + n.length);
    // A note refers to its voice by index into the piece's voices.
    if (p.voices[static_cast<size_t>(n.voice)].drums()) {
      EXPECT_LE(n.velocity, 100) << "the drums stay soft";
    }
  }
  EXPECT_LE(p.SecondsAt(firstStart), 0.5) << "starts at once";
  // Measured from the end of the last sounding note, so the tail and any closing rest both count.
  EXPECT_LE(seconds - p.SecondsAt(lastEnd), 1.0) << "no long silence before the next piece";
  EXPECT_TRUE(drums);
  EXPECT_GE(instruments, 3) << "melody, harmony and bass";

  // The bass of the final chord: the lowest instrument note still sounding as the music ends.
  int lowest = 128;
  for (const auto& n : p.notes) {
    // A note counts if it ends no more than a quarter before the music does, so a slightly
    // shortened last bass note is still found. With the music ending at tick 7680, one ending at
    // 7200 counts and one ending at 7199 doesn't.
    if (!p.voices[static_cast<size_t>(n.voice)].drums() && n.start < p.musicEndTick &&
        n.start + n.length >= p.musicEndTick - music::kTicksPerQuarter) {
      lowest = std::min(lowest, n.key);
    }
  }
  // 128 means no note was found. The test must stop here, since 128 % 12 is 8 and could pass for a
  // tonic.
  ASSERT_LT(lowest, 128);
  // The tonic is a pitch class counted from c = 0, so the octave doesn't matter: keys 36 and 48
  // both give 0.
  EXPECT_EQ(lowest % 12, p.tonic) << "ends on the tonic";

  // The game's data folder holds the same piece, as the build wrote it.
  plat::MidiFileData built = plat::LoadMidiFile(std::string(VELLORIN_GAME_DIR) + "/data/Music" +
                                                std::to_string(GetParam()) + ".mid");
  EXPECT_EQ(built.info.endTick, p.endTick);
  // Ticks must match exactly, but a MIDI tempo is a whole number of microseconds per quarter, so a
  // tempo such as 70 beats a minute is rounded in the file and the length may differ slightly.
  EXPECT_NEAR(built.info.durationMs, seconds * 1000, 1.0);
}

// Range leaves out its upper end, so this runs pieces 1 to 5.
INSTANTIATE_TEST_SUITE_P(Music, ShippedPiece, ::testing::Range(1, 6));

TEST(ShippedPieces, FiveDistinctMoods) {
  std::set<std::string> titles;
  std::set<std::tuple<int, bool, double>> settings;
  for (int i = 1; i <= 5; ++i) {
    Piece p = music::LoadScore(std::string(VELLORIN_SOURCE_DIR) + "/assets/music/Music" + std::to_string(i) +
                               ".score");
    titles.insert(p.title);
    // Five entries mean no two pieces share tonic, mode and opening tempo all at once; two may
    // still agree in one or two of them. Later tempo changes aren't compared.
    settings.insert({p.tonic, p.minor, p.tempos.front().bpm});
  }
  EXPECT_EQ(titles, (std::set<std::string>{"Calm", "Curious", "Bright", "Mysterious", "Determined"}));
  EXPECT_EQ(settings.size(), 5u) << "each piece its own key and tempo";
}

}  // namespace
