// Owning handles for SDL objects, so every window, renderer and texture is released exactly once.
#pragma once

#include <SDL.h>

#include <memory>

namespace plat {

struct SdlWindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct SdlRendererDeleter {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct SdlTextureDeleter {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
struct SdlFreeDeleter {
  void operator()(char* p) const { SDL_free(p); }
};

using SdlWindowPtr = std::unique_ptr<SDL_Window, SdlWindowDeleter>;
using SdlRendererPtr = std::unique_ptr<SDL_Renderer, SdlRendererDeleter>;
using SdlTexturePtr = std::unique_ptr<SDL_Texture, SdlTextureDeleter>;
using SdlStringPtr = std::unique_ptr<char, SdlFreeDeleter>;

}  // namespace plat
