#pragma once
// The desktop platform could not start (no display, no OpenGL 3.3). Runners exit with code 2 on it.
#include <stdexcept>

namespace zl {

class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zl
