#include "session/SessionTypes.hpp"

#include "session/MainMenuController.hpp"

namespace zl {

void registerSessionTypes() {
  auto& r = TypeRegistry::instance();
  r.add<MainMenuController>("MainMenuController");
}

}  // namespace zl
