// <windows.h> without the macros that would rename our own functions (CreateWindow, DrawText...).
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef CreateWindow
#undef DrawText
