// Collects the one answer a file chooser gives on its own thread, for the chooser tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/sdl/file_chooser.h"

namespace plat::test {

class AnswerCollector {
 public:
  std::function<void(DialogAnswer)> Receiver() {
    return [this](DialogAnswer a) {
      std::lock_guard lock(mutex_);
      answer_ = std::move(a);
      ++calls_;
      cv_.notify_all();
    };
  }
  // The answer, once it came within a generous time.
  DialogAnswer Wait() {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(cv_.wait_for(lock, std::chrono::seconds(10), [this] { return calls_ > 0; })) << "no answer came";
    return answer_;
  }
  int Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  DialogAnswer answer_;
  int calls_ = 0;
};

}  // namespace plat::test
