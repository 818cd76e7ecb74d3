// Idle timers: ticks come from the message loop's idle processing (nested modal loops included), at
// least Interval ms apart and never twice to catch up; an ActiveOnly timer does not tick while the
// application is inactive and starts a new interval when it becomes active again.
#pragma once

#include <cstdint>
#include <functional>

namespace plat {

class TApplication;

class TDXTimer {
 public:
  explicit TDXTimer(TApplication& app);
  ~TDXTimer();
  TDXTimer(const TDXTimer&) = delete;
  TDXTimer& operator=(const TDXTimer&) = delete;

  int Interval = 1000;
  bool ActiveOnly = true;
  // Called with the number of whole intervals since the previous tick (at least 1).
  std::function<void(int LagCount)> OnTimer;

  bool Enabled() const { return enabled_; }
  // Enabling starts a new interval; enabling an enabled timer changes nothing; disabling stops the
  // ticks at once.
  void SetEnabled(bool enabled);

  // For the application's idle processing.
  uint64_t Base() const { return base_; }
  void SetBase(uint64_t ms) { base_ = ms; }
  bool& Suspended() { return suspended_; }

 private:
  TApplication& app_;
  bool enabled_ = false;
  bool suspended_ = false;  // inactive application: the interval starts anew on activation
  uint64_t base_ = 0;
};

}  // namespace plat
