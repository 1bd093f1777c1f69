#pragma once
// Registers the glider's components (flight model, ground rays, control rig) for scene data.
// Called once by main and by tests.
#include "core/Zephlan.hpp"

namespace zephlan {
void registerGliderTypes();
}
