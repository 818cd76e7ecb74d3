// The toolkit's exceptions. Every failure inside the platform raises one of these; game code never
// catches them: the application's default handler reports them in a message box.
#pragma once

#include <stdexcept>
#include <string>

namespace plat {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file could not be opened: `Cannot open file "PATH": REASON`.
class EFOpenError : public Exception {
 public:
  EFOpenError(const std::string& path, const std::string& reason);
  // The system's reason alone (for messages that name the file their own way).
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};

// A read wanted more bytes than the file had left: `Read past the end of "PATH"`.
class EReadError : public Exception {
 public:
  explicit EReadError(const std::string& path);
  EReadError(const std::string& path, const std::string& reason);
};

// A text that is no integer: `'TEXT' is not a valid integer value`.
class EConvertError : public Exception {
 public:
  static EConvertError NotAnInteger(const std::string& text);
  using Exception::Exception;
};

// A position outside a list: `List index out of bounds (N)`.
class EListError : public Exception {
 public:
  explicit EListError(long long index);
};

// The media device refused a command; the message is the device's own error text.
class EMCIDeviceError : public Exception {
 public:
  using Exception::Exception;
};

// The screen, window or display could not be set up.
class EDisplayError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace plat
