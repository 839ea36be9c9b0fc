// Errors raised by platform services. Each carries the platform's own message;
// the exported functions catch them at the boundary and show that message.
#pragma once

#include <stdexcept>
#include <string>

namespace virelo::platform {

class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that does not convert to a number.
class ConvertError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

// A file that was opened but could not be read or written.
class InOutError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

}  // namespace virelo::platform
