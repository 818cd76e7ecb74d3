// The media player on the headless backend: its virtual-clock device keeps each piece's time, so
// ends arrive at exact virtual times.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "midi_test_files.h"
#include "platform/application.h"
#include "platform/errors.h"
#include "platform/headless/headless_backend.h"
#include "platform/media_player.h"

namespace {

using music_test::ScratchDir;
using music_test::ShortPiece;
using plat::TMPModes;

class MediaPlayerTest : public ::testing::Test {
 protected:
  struct Notice {
    uint64_t at;
    TMPModes mode;
  };

  MediaPlayerTest() {
    one_ = dir_.Write("data/Music1.mid", ShortPiece(1500, 2000));  // 2 s
    two_ = dir_.Write("data/Music2.mid", ShortPiece(2500, 3000));  // 3 s
    player_.OnNotify = [this] {
      notices_.push_back({backend_.NowMs(), player_.Mode()});
      if (handler_) handler_();
    };
  }

  // Runs the message loop until `ms` of virtual time have passed.
  void RunFor(uint64_t ms) {
    uint64_t until = backend_.NowMs() + ms;
    app_.Schedule(until, [] {});  // a deadline, so the clock stops there
    app_.RunNestedLoop([&] { return backend_.NowMs() >= until; });
  }
  void RunUntil(const std::function<bool()>& done) { app_.RunNestedLoop(done); }

  ScratchDir dir_;
  std::string one_, two_;
  std::istringstream script_{"wait 600000\n"};  // ten minutes of virtual time, then the session ends
  std::ostringstream trace_;
  plat::HeadlessBackend backend_{script_, trace_};
  plat::TApplication app_{backend_};
  plat::TMediaPlayer player_{app_};
  std::vector<Notice> notices_;
  std::function<void()> handler_;
};

// The game's course: the start piece's open reports while it plays; each end finds the player
// stopped and opens the next piece, whose close report again finds it playing.
TEST_F(MediaPlayerTest, StartCourseAndEndlessSequence) {
  handler_ = [this] {
    if (player_.Mode() == TMPModes::mpStopped) {
      player_.FileName = two_;
      player_.Open();
      player_.Play();
    }
    player_.Notify = true;
  };
  player_.Notify = true;
  player_.FileName = dir_.Path() + "/data/music1.mid";  // Music1.mid on disk
  player_.Open();
  EXPECT_FALSE(player_.Notify);
  EXPECT_EQ(player_.Mode(), TMPModes::mpStopped);
  player_.Play();
  EXPECT_EQ(player_.Mode(), TMPModes::mpPlaying);

  RunUntil([&] { return notices_.size() >= 6; });
  ASSERT_EQ(notices_.size(), 6u);
  const std::vector<std::pair<uint64_t, TMPModes>> expected = {
      {0, TMPModes::mpPlaying},     // the open of the start piece
      {2000, TMPModes::mpStopped},  // its end
      {2000, TMPModes::mpPlaying},  // the close inside the next open
      {5000, TMPModes::mpStopped}, {5000, TMPModes::mpPlaying}, {8000, TMPModes::mpStopped},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(notices_[i].at, expected[i].first) << "notice " << i;
    EXPECT_EQ(notices_[i].mode, expected[i].second) << "notice " << i;
  }
}

TEST_F(MediaPlayerTest, WithoutTheRequestOnlyTheEndOfAPlayReports) {
  player_.FileName = one_;
  player_.Open();
  RunFor(500);
  EXPECT_TRUE(notices_.empty()) << "an open without the request reports nothing";
  player_.Play();
  RunFor(2500);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].at, 2500u);
  EXPECT_EQ(notices_[0].mode, TMPModes::mpStopped);
  player_.Close();
  RunFor(500);
  EXPECT_EQ(notices_.size(), 1u) << "a close without the request reports nothing";
  EXPECT_EQ(player_.Mode(), TMPModes::mpNotReady);
}

TEST_F(MediaPlayerTest, CloseTakesTheRequest) {
  player_.FileName = one_;
  player_.Open();
  player_.Play();
  player_.Notify = true;
  player_.Close();
  EXPECT_FALSE(player_.Notify);
  RunFor(5000);
  ASSERT_EQ(notices_.size(), 1u) << "the close reports; the closed piece's end does not";
  EXPECT_EQ(notices_[0].at, 0u);
  EXPECT_EQ(notices_[0].mode, TMPModes::mpNotReady);
}

// An end that belongs to a piece no longer playing never reaches the game.
TEST_F(MediaPlayerTest, StaleEndsAreDropped) {
  player_.FileName = one_;
  player_.Open();
  player_.Play();
  RunFor(1000);
  player_.Play();  // again from the start: the end moves to 1000 + 2000
  RunFor(1500);
  player_.FileName = two_;
  player_.Open();  // closes the first piece at 2500, before its end at 3000
  player_.Play();  // ends at 2500 + 3000
  RunFor(10000);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].at, 5500u);
}

TEST_F(MediaPlayerTest, FailingOpenRaisesWithTheDevicesTextAndHoldsNoFile) {
  struct Case {
    const char* name;
    std::string file;
    const char* text;  // part of the message
  };
  const std::string missing = dir_.Path() + "/data/Music9.mid";
  const std::string garbage = dir_.Write("data/Garbage.mid", {'n', 'o', 't', ' ', 'm', 'i', 'd', 'i'});
  const std::string truncated = dir_.Write("data/Short.mid", music_test::Header(0, 1, 480));
  for (const Case& c :
       {Case{"missing", missing, "cannot be found"}, Case{"not midi", garbage, "not a valid MIDI file"},
        Case{"truncated", truncated, "not a valid MIDI file"}}) {
    SCOPED_TRACE(c.name);
    player_.FileName = one_;
    player_.Open();
    player_.Play();
    player_.Notify = true;
    player_.FileName = c.file;
    try {
      player_.Open();
      ADD_FAILURE() << "the open did not raise";
    } catch (const plat::EMCIDeviceError& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << "names the file: " << e.what();
    }
    EXPECT_EQ(player_.Mode(), TMPModes::mpNotReady);
    EXPECT_FALSE(player_.Notify) << "the request was used up";
    EXPECT_THROW(player_.Play(), plat::EMCIDeviceError);
  }
  RunFor(10000);
  // Only the three closes that took the request report: no end of a closed piece, no failed open.
  ASSERT_EQ(notices_.size(), 3u);
  for (const Notice& n : notices_) EXPECT_EQ(n.mode, TMPModes::mpNotReady);
}

TEST_F(MediaPlayerTest, AFailedFirstOpenLeavesSilence) {
  player_.Notify = true;
  player_.FileName = dir_.Path() + "/data/music7.mid";
  EXPECT_THROW(player_.Open(), plat::EMCIDeviceError);
  RunFor(10000);
  EXPECT_TRUE(notices_.empty());
}

TEST_F(MediaPlayerTest, PlayWithNoFileRaises) {
  try {
    player_.Play();
    FAIL() << "the play did not raise";
  } catch (const plat::EMCIDeviceError& e) {
    EXPECT_NE(std::string(e.what()).find("not open"), std::string::npos) << e.what();
  }
  EXPECT_EQ(player_.Mode(), TMPModes::mpNotReady);
}

// A modal window's loop inside a handler keeps delivering notices.
TEST_F(MediaPlayerTest, NoticesArriveInsideNestedLoops) {
  bool nested = false;
  handler_ = [&] {
    if (notices_.size() != 1) return;
    nested = true;
    RunUntil([&] { return notices_.size() >= 2; });  // as a modal menu would, inside the first notice
    nested = false;
  };
  player_.Notify = true;
  player_.FileName = one_;
  player_.Open();
  player_.Play();
  RunUntil([&] { return notices_.size() >= 2; });
  ASSERT_EQ(notices_.size(), 2u);
  EXPECT_EQ(notices_[1].at, 2000u);
  EXPECT_EQ(notices_[1].mode, TMPModes::mpStopped);
  EXPECT_FALSE(nested);
}

TEST_F(MediaPlayerTest, AnExceptionInTheHandlerGoesToTheDefaultHandler) {
  handler_ = [] { throw plat::EMCIDeviceError("Music4 went missing"); };
  player_.FileName = one_;
  player_.Open();
  player_.Play();
  RunUntil([&] { return !notices_.empty(); });
  EXPECT_NE(trace_.str().find("message: Music4 went missing"), std::string::npos) << trace_.str();
}

TEST_F(MediaPlayerTest, NoticesOfADestroyedPlayerAreDropped) {
  bool called = false;
  auto other = std::make_unique<plat::TMediaPlayer>(app_);
  other->OnNotify = [&] { called = true; };
  other->Notify = true;
  other->FileName = one_;
  other->Open();  // posts its report
  other->Play();  // schedules its end
  other.reset();
  RunFor(5000);
  EXPECT_FALSE(called);
}

}  // namespace

// A piece that lasts no time at all (a valid file of zero length) still ends no sooner than the
// shortest time after its play: a folder of such pieces plays one every 250 ms, never in a spin.
TEST_F(MediaPlayerTest, EmptyPiecesEndNoSoonerThanTheShortestTime) {
  const std::string empty = dir_.Write("data/Music3.mid", ShortPiece(0, 0));
  handler_ = [&] {
    if (player_.Mode() == TMPModes::mpStopped) {
      player_.FileName = empty;
      player_.Open();
      player_.Play();
    }
  };
  player_.FileName = empty;
  player_.Open();
  player_.Play();
  RunFor(1100);
  ASSERT_EQ(notices_.size(), 4u);
  for (size_t i = 0; i < notices_.size(); ++i) {
    EXPECT_EQ(notices_[i].at, (i + 1) * plat::kShortestPieceMs);
    EXPECT_EQ(notices_[i].mode, TMPModes::mpStopped);
  }
}
