#pragma once
// Registers the atmosphere components for scene data. Called once by main and by tests.
#include "core/Zephlan.hpp"

namespace zephlan {
void registerAtmosphereTypes();
}
