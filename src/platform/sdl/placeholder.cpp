// Filled in by the SDL2 backend.
