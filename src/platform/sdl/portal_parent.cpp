// The game window in the form the desktop portal wants for a dialog's parent. Kept apart: SDL's
// window-system header brings Xlib's macros with it.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>

#include "platform/sdl/sdl_backend.h"

namespace plat {

std::string PortalParentWindow(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    char name[32];
    std::snprintf(name, sizeof name, "x11:%lx", static_cast<unsigned long>(info.info.x11.window));
    return name;
  }
#endif
  // Wayland's form needs a handle exported through xdg-foreign, which SDL 2 does not offer.
  (void)window;
  return {};
}

}  // namespace plat
