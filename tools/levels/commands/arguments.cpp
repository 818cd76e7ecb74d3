/*
 * Sorts a command line into a command, operands, options with values and flags, and turns option
 * values into numbers on request. ParseArguments stores values as plain text; Int and Real convert
 * and check them only when asked. Mistakes raise std::invalid_argument with the option's name in
 * front.
 */
#include "commands/arguments.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <type_traits>

namespace vellorin::levels {

namespace {

template <typename T>
std::string Text(T v) {
  if constexpr (std::is_integral_v<T>) {
    return std::to_string(v);
  } else {
    // A stream prints 0.5 where std::to_string would print 0.500000.
    std::ostringstream s;
    s << v;
    return s.str();
  }
}

template <typename T>
std::string Range(T least, T most) {
  // A bound at the type's own limit counts as no bound and is left unsaid. lowest() is needed
  // because min() of a double is a tiny positive number.
  if (least <= std::numeric_limits<T>::lowest()) return most >= std::numeric_limits<T>::max() ? "" : " of " + Text(most) + " or less";
  if (most >= std::numeric_limits<T>::max()) return " of " + Text(least) + " or more";
  return " from " + Text(least) + " to " + Text(most);
}

}  // namespace

long long Arguments::Int(const std::string& name, long long fallback, long long least, long long most) const {
  auto it = options.find(name);
  // The fallback is returned as it is, without the range check.
  if (it == options.end()) return fallback;
  size_t used = 0;
  long long v = 0;
  try {
    v = std::stoll(it->second, &used);
  } catch (const std::exception&) {
    used = 0;  // not a number, or beyond a 64-bit integer
  }
  // Comparing lengths refuses trailing text: for 12x only two of three characters are used.
  if (used == 0 || used != it->second.size() || v < least || v > most)
    throw std::invalid_argument(name + " wants a whole number" + Range(least, most));
  return v;
}

double Arguments::Real(const std::string& name, double fallback, double least, double most) const {
  auto it = options.find(name);
  if (it == options.end()) return fallback;
  size_t used = 0;
  double v = 0;
  try {
    v = std::stod(it->second, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // std::stod accepts nan, which would slip past both comparisons, so the finite test is needed.
  if (used == 0 || used != it->second.size() || !std::isfinite(v) || v < least || v > most)
    throw std::invalid_argument(name + " wants a number" + Range(least, most));
  return v;
}

Arguments ParseArguments(int argc, char** argv, const std::set<std::string>& with_value) {
  Arguments a;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone '-' is an ordinary word.
    if (arg.size() > 1 && arg[0] == '-') {
      if (with_value.count(arg)) {
        if (i + 1 >= argc) throw std::invalid_argument(arg + " wants a value");
        // The next word is taken even if it starts with '-', which allows negative numbers. If an
        // option is repeated, the last value stays.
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
