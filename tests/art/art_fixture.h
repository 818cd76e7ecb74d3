// Small pictures and items for the image-set tests, and a scratch folder per test.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/image_list.h"
#include "platform/surface.h"

namespace plat::test {

// A picture whose every pixel differs from its neighbours, so a shifted or mirrored copy shows.
inline Surface Gradient(int w, int h) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, static_cast<TColor>(0x100000 + (y << 8) + x));
  return s;
}

inline TPictureCollectionItem MakeItem(std::string name, Surface picture, bool transparent = false,
                                       TColor key = 0) {
  TPictureCollectionItem item;
  item.Name = std::move(name);
  item.Picture = std::move(picture);
  item.Transparent = transparent;
  item.TransparentColor = key;
  return item;
}

// A folder of its own for each test, removed afterwards.
class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() / ("vellorin-art-" + std::string(info->test_suite_name()) +
                                                     "-" + info->name() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

}  // namespace plat::test
