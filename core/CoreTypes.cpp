/*
 * Adds GlobalVariables to the type registry under its scene data name.
 */
#include "core/CoreTypes.hpp"

#include "core/GlobalVariables.hpp"
#include "core/Zephlan.hpp"

namespace zephlan {

void registerCoreTypes() {
  auto& r = TypeRegistry::instance();
  r.add<GlobalVariables>("GlobalVariables");
}

}  // namespace zephlan
