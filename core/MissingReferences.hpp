#pragma once
// Collects the references a scene left unset on a component and says so once, in one line:
//   MissingReferences need;
//   need(bool(text_Speed), "text_Speed");
//   need.warn("MainMenuController", *this);  // "MainMenuController on 'Hub' has no text_Speed"
#include <string>

#include "core/Zephlan.hpp"

namespace zl {
class Component;
}

namespace zephlan {

class MissingReferences {
 public:
  void operator()(bool present, const char* name) {
    if (!present) missing_ += (missing_.empty() ? "" : ", ") + std::string(name);
  }
  const std::string& names() const { return missing_; }        // comma-separated, empty when all are there
  void warn(const char* type, const zl::Component& on) const;  // nothing when all are there

 private:
  std::string missing_;
};

}  // namespace zephlan
