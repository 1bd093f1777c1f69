#pragma once
// Registers the flight log's components for scene data. Called once by main and by tests.
#include "core/Zephlan.hpp"

namespace zephlan {
void registerFlightLogTypes();
}
