// The run-time library: the small text, path, file and random operations the game relies on.
// Positions are 1-based, as the game's rules count them. Path rules take '/', '\' and ':' as
// separators, so names made on either system behave the same.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace plat {

// The text from the last '.' that follows the last separator, dot included; empty when there is none.
std::string ExtractFileExt(const std::string& path);
// The text after the last separator.
std::string ExtractFileName(const std::string& path);
// Everything before the last separator, without it (a root keeps its separator: "/" stays "/").
std::string ExtractFileDir(const std::string& path);
// Upper-cases the ASCII letters a to z and nothing else.
std::string UpperCase(std::string text);
// Deletes up to `count` characters from 1-based `index`; nothing when index < 1 or past the end.
void Delete(std::string& text, int index, int count);
// 1-based position of the first `c` in `text`, 0 when there is none.
int Pos(char c, const std::string& text);
// Leading blanks, an optional sign and decimal digits in the signed 32-bit range; anything else
// raises EConvertError naming the text.
int32_t StrToInt(const std::string& text);
std::string IntToStr(long long value);

// The executable's full path as the system reports it, unless overridden (the headless driver
// plays the game from another folder).
std::string ExecutablePath();
void SetExecutablePathOverride(std::string path);
// `path` itself when it exists; otherwise the same path with each missing component matched to an
// existing entry whose name differs only in ASCII letter case; otherwise `path` unchanged.
std::string ResolveCase(const std::string& path);
// True exactly when a regular file (not a folder) exists at `path` (letter case resolved as above).
bool FileExists(const std::string& path);
// The reason given when something other than a regular file (a FIFO, a device, a folder...) stands
// where a file is to be read.
inline constexpr const char* kNotARegularFile = "it is not a regular file";
// Raises EFOpenError naming `path` when something that is not a regular file stands there, before
// anyone opens it (opening a FIFO would wait for a writer forever). A missing path passes: the
// reader's own open reports it.
void RefuseIrregularFile(const std::string& path);

// Seeds the pseudo-random generator from the clock's time of day in milliseconds.
void Randomize();
// A pseudo-random integer from 0 to n - 1 (0 when n <= 0).
int Random(int n);
// The clock Randomize reads; the application points it at its backend's clock.
void SetTimeOfDaySource(std::function<uint64_t()> source);

}  // namespace plat
