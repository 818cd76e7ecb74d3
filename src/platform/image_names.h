// What the puzzle rules need of an image set: how many images it holds and their names.
#pragma once

#include <string>

namespace plat {

class IImageNames {
 public:
  virtual ~IImageNames() = default;
  virtual int Count() const = 0;
  // The name of the image at `index` (0 to Count() - 1); any other index raises EListError.
  virtual const std::string& Name(int index) const = 0;
};

}  // namespace plat
