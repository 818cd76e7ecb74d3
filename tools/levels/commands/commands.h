// The commands of vellorin-levels. Each returns the process's exit status and writes its results to
// `out`, its problems to `err` (one line each).
#pragma once

#include <cstddef>
#include <ostream>

#include "commands/arguments.h"
#include "solver/solver.h"

namespace vellorin::levels {

int RunImport(const Arguments& args, std::ostream& out, std::ostream& err);
int RunExport(const Arguments& args, std::ostream& out, std::ostream& err);
int RunSolve(const Arguments& args, std::ostream& out, std::ostream& err);
int RunReplay(const Arguments& args, std::ostream& out, std::ostream& err);
// `replay LEVEL -` reads at most this much from standard input.
constexpr size_t kMaxReplayMoveBytes = 8u << 20;
int RunCheck(const Arguments& args, std::ostream& out, std::ostream& err);
int RunRender(const Arguments& args, std::ostream& out, std::ostream& err);
int RunGenerate(const Arguments& args, std::ostream& out, std::ostream& err);
int RunRate(const Arguments& args, std::ostream& out, std::ostream& err);

// --states, --seconds, --weight and --threads as solver limits (threads 1 unless given).
SolverOptions LimitsFrom(const Arguments& args);

}  // namespace vellorin::levels
