/*
 * Adds the session hub to the type registry under its scene data name.
 */
#include "session/SessionTypes.hpp"

#include "core/Zephlan.hpp"
#include "session/MainMenuController.hpp"

namespace zephlan {

void registerSessionTypes() {
  auto& r = TypeRegistry::instance();
  r.add<MainMenuController>("MainMenuController");
}

}  // namespace zephlan
