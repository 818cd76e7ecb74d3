#include "platform/timer.h"

#include "platform/application.h"

namespace plat {

TDXTimer::TDXTimer(TApplication& app) : app_(app) {
  app_.RegisterTimer(this);
}

TDXTimer::~TDXTimer() {
  app_.UnregisterTimer(this);
}

void TDXTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;  // enabling an enabled timer keeps its interval running
  enabled_ = enabled;
  if (enabled_) {
    base_ = app_.GetBackend().NowMs();
    suspended_ = false;
  }
}

}  // namespace plat
