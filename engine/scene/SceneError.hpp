#pragma once
// The error a scene or template file raises when it cannot be loaded.
#include <stdexcept>

namespace zl {

// A scene or template file that cannot be loaded; the message names the file, object and field.
class SceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zl
