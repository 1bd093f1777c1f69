#pragma once
// A stored object tree from which copies are created at run time.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace zl {

struct TemplateRef {
  std::string name;                            // file name under assets/templates, without ".json"
  std::shared_ptr<const nlohmann::json> data;  // the parsed object tree; empty for "none"
  explicit operator bool() const { return data != nullptr; }
  bool operator==(std::nullptr_t) const { return data == nullptr; }
};

}  // namespace zl
