#pragma once
// Puts the engine services and the system's components together for one run.
#include "src/RunOptions.hpp"

namespace zl {
class World;
}

namespace zephlan {

inline constexpr const char* kFirstScene = "Map_SunValley";

void registerAllTypes();                         // every component type of the engine and the system
int run(const RunOptions& options);              // runs headless or in a window; returns the exit code
int runHeadless(zl::World& world, const RunOptions& options);
void writeDump(zl::World& world, const std::string& path);

}  // namespace zephlan
