// Owning handles for SDL objects, so every window and surface is released exactly once.
#pragma once

#include <SDL.h>

#include <memory>

namespace plat {

struct SdlWindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct SdlSurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct SdlFreeDeleter {
  void operator()(char* p) const { SDL_free(p); }
};

using SdlWindowPtr = std::unique_ptr<SDL_Window, SdlWindowDeleter>;
using SdlSurfacePtr = std::unique_ptr<SDL_Surface, SdlSurfaceDeleter>;
using SdlStringPtr = std::unique_ptr<char, SdlFreeDeleter>;

}  // namespace plat
