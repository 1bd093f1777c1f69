#pragma once
// Registers the control-input components for scene data. Called once by main and by tests.
#include "core/Zephlan.hpp"

namespace zephlan {
void registerInputComponentTypes();
}
