#include "atmosphere/AtmosphereTypes.hpp"

#include "atmosphere/WindController.hpp"
#include "core/Zephlan.hpp"

namespace zephlan {

// One line per atmosphere component.
void registerAtmosphereTypes() {
  auto& r = TypeRegistry::instance();
  r.add<WindController>("WindController");
}

}  // namespace zephlan
