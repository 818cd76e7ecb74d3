/*
 * Builds the exceptions' message texts, so that throwing code passes only a path, reason, text or
 * index.
 */
#include "platform/errors.h"

namespace plat {

// The reason goes into the message and is also kept apart, so Reason() can return it without the
// path.
EFOpenError::EFOpenError(const std::string& path, const std::string& reason)
    : Exception("Cannot open file \"" + path + "\": " + reason), reason_(reason) {}

EReadError::EReadError(const std::string& path) : Exception("Read past the end of \"" + path + "\"") {}

EReadError::EReadError(const std::string& path, const std::string& reason)
    : Exception("Cannot read \"" + path + "\": " + reason) {}

EConvertError EConvertError::NotAnInteger(const std::string& text) {
  return EConvertError("'" + text + "' is not a valid integer value");
}

EListError::EListError(long long index) : Exception("List index out of bounds (" + std::to_string(index) + ")") {}

}  // namespace plat
