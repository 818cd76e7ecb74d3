#include "commands/arguments.h"

#include <stdexcept>

namespace vellorin::levels {

long long Arguments::Int(const std::string& name, long long fallback) const {
  auto it = options.find(name);
  if (it == options.end()) return fallback;
  size_t used = 0;
  long long v = 0;
  try {
    v = std::stoll(it->second, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != it->second.size()) throw std::invalid_argument(name + " wants a whole number");
  return v;
}

double Arguments::Real(const std::string& name, double fallback) const {
  auto it = options.find(name);
  if (it == options.end()) return fallback;
  size_t used = 0;
  double v = 0;
  try {
    v = std::stod(it->second, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != it->second.size()) throw std::invalid_argument(name + " wants a number");
  return v;
}

Arguments ParseArguments(int argc, char** argv, const std::set<std::string>& with_value) {
  Arguments a;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.size() > 1 && arg[0] == '-') {
      if (with_value.count(arg)) {
        if (i + 1 >= argc) throw std::invalid_argument(arg + " wants a value");
        a.options[arg] = argv[++i];
      } else {
        a.flags.insert(arg);
      }
    } else if (a.command.empty()) {
      a.command = arg;
    } else {
      a.operands.push_back(arg);
    }
  }
  return a;
}

std::string Counted(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace vellorin::levels
