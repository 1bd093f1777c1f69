// Zephlan: the simulator's executable. Starts in the first scene, in a window or headless.
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/math/NumberText.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "engine/scene/Simulation.hpp"
#include "engine/scene/World.hpp"
#include "src/Bootstrap.hpp"
#include "src/RunOptions.hpp"

// Exit codes: 64 for a bad command line, 3 for scene data, 1 for another exception, otherwise what
// run returns.
int main(int argc, char** argv) {
  zephlan::RunOptions opt;
  try {
    opt = zephlan::parseRunOptions(argc, argv);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "zephlan: %s\n%s", e.what(), zephlan::runOptionsUsage());
    return 64;
  }
  if (opt.help) {
    std::fputs(zephlan::runOptionsUsage(), stdout);
    return 0;
  }
  zl::NumberFormat::useSystemLocale();
  // Must come before the log file is set, because the log's path is built from this folder.
  if (!opt.dataDir.empty()) zl::Paths::setPersistentDataPath(opt.dataDir);
  zl::Log::setFile(zl::Paths::persistentDataPath() + "/zephlan.log");

  zephlan::registerAllTypes();
  try {
    // Handlers are tried in order, so SceneError stands before the general one to keep its own
    // exit code.
    return zephlan::run(opt);
  } catch (const zl::SceneError& e) {
    std::fprintf(stderr, "zephlan: scene data error: %s\n", e.what());
    return 3;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephlan: %s\n", e.what());
    return 1;
  }
}
