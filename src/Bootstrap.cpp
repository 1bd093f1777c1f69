#include "src/Bootstrap.hpp"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "engine/loop/Log.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "engine/scene/Simulation.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

void registerAllTypes() {
  static bool done = false;
  if (done) return;
  done = true;
}

void writeDump(zl::World& world, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  if (!out) throw std::runtime_error("cannot write dump to '" + path + "'");
  out << world.loader().dump().dump(1) << '\n';
}

int runHeadless(zl::World& world, const RunOptions& opt) {
  zl::Simulation sim(world, opt.frameTime);
  uint64_t frames = opt.frames ? *opt.frames : opt.seconds ? static_cast<uint64_t>(*opt.seconds / opt.frameTime + 0.5) : 600;
  sim.steps(frames);
  return 0;
}

int run(const RunOptions& opt) {
  zl::World world;
  world.random.reseed(opt.seed);
  world.loadSceneNow(opt.scene.empty() ? kFirstScene : opt.scene);
  int rc = 0;
  if (opt.headless) {
    rc = runHeadless(world, opt);
  } else {
    std::fprintf(stderr, "zephlan: the window is not available in this build; use --headless\n");
    rc = 2;
  }
  if (!opt.dumpPath.empty()) writeDump(world, opt.dumpPath);
  return rc;
}

}  // namespace zephlan
