#pragma once
// Registers the flight session components for scene data. Called once by main and by tests.
#include "core/Zephlan.hpp"

namespace zephlan {
void registerSessionTypes();
}
