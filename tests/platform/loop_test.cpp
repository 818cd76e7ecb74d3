// The message loop's idle processing on the virtual clock: timer ticks, scheduled and posted work,
// termination of nested loops.
#include <gtest/gtest.h>

#include <thread>

#include "headless_session.h"
#include "platform/errors.h"

namespace plat::testing {
namespace {

// A main form with one 100 ms timer that records when it ticks.
struct TimerRun {
  explicit TimerRun(const std::string& script, bool activeOnly = true) : session(script) {
    form = &session.app.CreateForm<ProbeForm>();
    timer = std::make_unique<TDXTimer>(session.app);
    timer->Interval = 100;
    timer->ActiveOnly = activeOnly;
    timer->OnTimer = [this](int lag) {
      ticks.push_back(session.backend.NowMs());
      lags.push_back(lag);
      modal.push_back(session.app.TopModalName());
      if (onTick) onTick();
    };
    timer->SetEnabled(true);
  }
  ~TimerRun() { timer.reset(); }

  Session session;
  ProbeForm* form = nullptr;
  std::unique_ptr<TDXTimer> timer;
  std::function<void()> onTick;
  std::vector<uint64_t> ticks;
  std::vector<int> lags;
  std::vector<std::string> modal;
};

TEST(TimerTest, TicksEveryIntervalWhileTheClockMoves) {
  TimerRun run("wait 450\n");
  run.session.app.Run();
  EXPECT_EQ(run.ticks, (std::vector<uint64_t>{100, 200, 300, 400}));
  EXPECT_EQ(run.lags, (std::vector<int>{1, 1, 1, 1}));
}

TEST(TimerTest, TicksGoOnInsideAMessageBox) {
  TimerRun run("key M\nwait 350\nok\nwait 100\n");
  run.form->onKey = [&](uint16_t key, TShiftState) {
    if (key == 'M') run.session.app.MessageBox("hello");
  };
  run.session.app.Run();
  EXPECT_EQ(run.ticks, (std::vector<uint64_t>{100, 200, 300, 400}));
  EXPECT_EQ(run.modal, (std::vector<std::string>{"message", "message", "message", "none"}));
  EXPECT_EQ(run.session.Count("message: hello"), 1);
}

TEST(TimerTest, ALongHandlerGetsOneLateTickNotACatchUp) {
  TimerRun run("wait 1000\n");
  run.onTick = [&] {
    if (run.ticks.size() == 1) run.session.backend.AdvanceClock(500);  // the first tick takes 500 ms
  };
  run.session.app.Run();
  // The first tick started at 100 and ended at 600: one tick then, reporting 5 intervals, and the
  // interval counts from there.
  EXPECT_EQ(run.ticks, (std::vector<uint64_t>{100, 600, 700, 800, 900, 1000}));
  EXPECT_EQ(run.lags, (std::vector<int>{1, 5, 1, 1, 1, 1}));
}

struct ActivityCase {
  bool activeOnly;
  std::vector<uint64_t> ticks;
};

class TimerActivityTest : public ::testing::TestWithParam<ActivityCase> {};

TEST_P(TimerActivityTest, InactiveApplicationStopsActiveOnlyTimersAndRestartsTheirInterval) {
  // Active from 0 to 150 and again from 650 on.
  TimerRun run("wait 150\ndeactivate\nwait 500\nactivate\nwait 300\n", GetParam().activeOnly);
  run.session.app.Run();
  EXPECT_EQ(run.ticks, GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(Timers, TimerActivityTest,
                         ::testing::Values(ActivityCase{true, {100, 750, 850, 950}},
                                           ActivityCase{false,
                                                        {100, 200, 300, 400, 500, 600, 700, 800, 900}}));

TEST(TimerTest, EnablingTwiceKeepsTheIntervalAndDisablingStopsAtOnce) {
  TimerRun run("wait 50\nkey E\nwait 100\nkey D\nwait 500\n");
  run.form->onKey = [&](uint16_t key, TShiftState) {
    if (key == 'E') run.timer->SetEnabled(true);   // already enabled: the tick stays at 100
    if (key == 'D') run.timer->SetEnabled(false);  // at 150
  };
  run.session.app.Run();
  EXPECT_EQ(run.ticks, (std::vector<uint64_t>{100}));
}

TEST(TimerTest, AFailingTickIsReportedOnceWhileItsBoxIsOpenAndTheTimerGoesOn) {
  TimerRun run("wait 350\nok\nwait 100\n");
  run.onTick = [&] {
    if (run.ticks.size() == 1) throw Exception("frame missing");
  };
  run.session.app.Run();
  // The box of the first tick stays open until the `ok` at 350; the timer waits for its handler.
  EXPECT_EQ(run.session.Count("message: frame missing"), 1);
  EXPECT_EQ(run.ticks, (std::vector<uint64_t>{100, 350, 450}));
}

TEST(TimerTest, ADestroyedTimerNoLongerTicks) {
  TimerRun run("wait 250\nkey X\nwait 300\n");
  run.form->onKey = [&](uint16_t, TShiftState) { run.timer.reset(); };
  run.session.app.Run();
  EXPECT_EQ(run.ticks, (std::vector<uint64_t>{100, 200}));
}

TEST(LoopTest, ScheduledWorkRunsWhenTheClockReachesItInsideAWait) {
  Session s("wait 1000\n");
  s.app.CreateForm<ProbeForm>();
  std::vector<uint64_t> ran;
  s.app.Schedule(250, [&] { ran.push_back(s.backend.NowMs()); });
  s.app.Schedule(120, [&] { ran.push_back(s.backend.NowMs()); });
  s.app.Run();
  EXPECT_EQ(ran, (std::vector<uint64_t>{120, 250}));
}

TEST(LoopTest, WorkPostedFromAnotherThreadRunsOnTheLoop) {
  Session s("key P\nwait 10\n");
  auto& form = s.app.CreateForm<ProbeForm>();
  std::thread::id ranOn;
  form.onKey = [&](uint16_t, TShiftState) {
    std::thread([&] { s.app.Post([&] { ranOn = std::this_thread::get_id(); }); }).join();
  };
  s.app.Run();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(LoopTest, TerminateEndsNestedLoopsAndPrintsQuitOnce) {
  Session s("key M\nquit\nkey Z\n");
  auto& form = s.app.CreateForm<ProbeForm>();
  bool returned = false;
  form.onKey = [&](uint16_t key, TShiftState) {
    if (key != 'M') return;
    s.app.MessageBox("inner");
    returned = true;
    s.app.Terminate();  // a second call prints nothing
  };
  s.app.Run();
  EXPECT_TRUE(returned);
  EXPECT_EQ(s.Count("quit"), 1);
  EXPECT_EQ(form.keys.size(), 1u);  // the key after quit is never read
}

TEST(LoopTest, EndOfScriptTerminates) {
  Session s("");
  s.app.CreateForm<ProbeForm>();
  s.app.Run();
  EXPECT_TRUE(s.app.Terminated());
  EXPECT_EQ(s.Lines(), (std::vector<std::string>{"quit"}));
}

}  // namespace
}  // namespace plat::testing
