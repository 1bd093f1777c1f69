#include "core/CoreTypes.hpp"

#include "core/GlobalVariables.hpp"

namespace zl {

void registerCoreTypes() {
  auto& r = TypeRegistry::instance();
  r.add<GlobalVariables>("GlobalVariables");
}

}  // namespace zl
