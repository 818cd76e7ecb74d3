// The command line of vellorin-levels: a command word, file operands and --options with values.
#pragma once

#include <cfloat>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vellorin::levels {

struct Arguments {
  std::string command;
  std::vector<std::string> operands;
  std::map<std::string, std::string> options;  // "-o" and "--name" style, each with one value
  std::set<std::string> flags;                 // options without a value

  bool Has(const std::string& name) const { return options.count(name) || flags.count(name); }
  std::string Get(const std::string& name, const std::string& fallback = {}) const {
    auto it = options.find(name);
    return it == options.end() ? fallback : it->second;
  }
  // Numbers given with an option, from `least` to `most`; raise std::invalid_argument naming the
  // option and its range when malformed or out of range. A real number must be finite (no "nan",
  // "inf"): a time limit of "nan" would never run out.
  long long Int(const std::string& name, long long fallback, long long least = LLONG_MIN,
                long long most = LLONG_MAX) const;
  double Real(const std::string& name, double fallback, double least = -DBL_MAX, double most = DBL_MAX) const;
};

// `with_value` lists the options that take a value; every other "--word" is a flag. Raises
// std::invalid_argument for an option without its value.
Arguments ParseArguments(int argc, char** argv, const std::set<std::string>& with_value);

// The highest level number the game reaches (it counts levels in 32-bit integers).
constexpr long long kMaxLevelNumber = INT32_MAX;
// The highest weight a weighted search takes (the solver keeps it in hundredths beside 32-bit bounds).
constexpr double kMaxWeight = 100;

// A count with its noun: "1 push", "21 pushes".
std::string Counted(long long n, const char* one, const char* many);

}  // namespace vellorin::levels
