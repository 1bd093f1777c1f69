#include "atmosphere/AtmosphereTypes.hpp"

#include "atmosphere/WindController.hpp"

namespace zl {

// One line per atmosphere component.
void registerAtmosphereTypes() {
  auto& r = TypeRegistry::instance();
  r.add<WindController>("WindController");
}

}  // namespace zl
