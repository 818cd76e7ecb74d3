// The file system as the system offers it: what is at a path, opening files, listing a folder and
// where the running program lives. Paths are UTF-8 everywhere in the program; one implementation per
// system (sys_files_posix.cpp, win32/sys_files_win32.cpp) turns them into what its calls take.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat::sys {

struct PathInfo {
  bool exists = false;
  bool folder = false;
  bool regular = false;  // a plain file
  uint64_t size = 0;
  std::string error;  // why nothing could be found there (the system's words), when !exists
  bool missing = false;  // nothing there at all (as opposed to an unreadable path)
};

PathInfo Stat(const std::string& path);
// Opens an existing file to read, with writes by others denied while it is open (Windows enforces
// that; POSIX has no such mode). nullptr with the system's reason on failure.
std::FILE* OpenForReading(const std::string& path, std::string& reason);
// Creates or truncates a file to write; nullptr with the system's reason on failure.
std::FILE* OpenForWriting(const std::string& path, std::string& reason);
// The size of an open file, 0 when it cannot be told.
uint64_t SizeOf(std::FILE* file);
// The entries of a folder (without "." and ".."); false when it cannot be read.
bool ListFolder(const std::string& dir, std::vector<std::string>& names);
// The running program's full path as the system reports it; empty when it cannot.
std::string ExecutablePath();
// The program's arguments in UTF-8, without the program's name: `argv` as it is on POSIX; on Windows
// the wide command line (argv there is in the ANSI code page, which garbles other characters).
std::vector<std::string> ProgramArguments(int argc, char** argv);
// Standard input and output carry bytes as they are (Windows would turn "\n" into "\r\n").
void UseBinaryStandardStreams();

}  // namespace plat::sys
