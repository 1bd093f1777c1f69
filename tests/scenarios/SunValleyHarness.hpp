#pragma once
// The real flight scene "Map_SunValley", set up headless the way the executable sets it up (the
// runtime's services, seed and input script), with handles on the glider, the hub and the menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "atmosphere/WindController.hpp"
#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/Simulation.hpp"
#include "engine/scene/World.hpp"
#include "glider/Paraglider2.hpp"
#include "scenery/WorldGenerator.hpp"
#include "session/MainMenuController.hpp"
#include "src/Bootstrap.hpp"
#include "src/RunOptions.hpp"

namespace zephlan::testing {

// Writes `events` as an input script file under `dir` and returns its path.
inline std::string writeInputScript(const std::string& dir, const std::string& name, const nlohmann::json& events) {
  const std::string path = dir + "/" + name + ".json";
  std::ofstream(path) << nlohmann::json{{"events", events}}.dump(1);
  return path;
}

// Types registered once, a quiet log, and a persistent data directory of the test's own, so no
// settings of the machine's user leak into a run.
inline void prepareRuntime() {
  Log::setQuiet(true);
  Paths::setPersistentDataPath(::testing::TempDir() + "/zephlan_scenarios_" + std::to_string(::getpid()));
  zephlan::registerAllTypes();
}

class SunValleyFlight {
 public:
  static constexpr double kFrame = 1.0 / 60;

  World world;
  Simulation sim{world, kFrame};                // every frame of the flight goes through it
  std::unique_ptr<zephlan::Services> services;  // declared after the world: goes first
  MainMenuController* hub = nullptr;
  Paraglider2* glider = nullptr;
  Object* gliderObject = nullptr;
  Object* holder = nullptr;
  Object* menu = nullptr;
  WorldGenerator* valley = nullptr;

  explicit SunValleyFlight(const std::string& inputScript = "", uint64_t seed = 1) {
    prepareRuntime();
    zephlan::RunOptions opt;
    opt.headless = true;
    opt.seed = seed;
    opt.inputScript = inputScript;
    world.random.reseed(opt.seed);
    services = zephlan::installServices(world, opt, true);
    world.loadSceneNow("Map_SunValley");
    hub = world.findWithTag("mainMenu")->getComponent<MainMenuController>();
    gliderObject = world.findWithTag("mainPlayer");
    glider = gliderObject->getComponent<Paraglider2>();
    holder = world.findWithTag("mainPlayerHolder");
    menu = world.find("Menu");
    valley = world.find("Valley")->getComponent<WorldGenerator>();
  }

  // Before the first frame: no wind and no thermal for the whole flight, as the calibration flies.
  void stillAir() {
    auto* weather = hub->object().getComponent<WindController>();
    weather->settings_WindSpeed_MPH = 0;
    weather->thermalSpawnDistance = 0;
  }

  Rigidbody* body() const { return gliderObject->getComponent<Rigidbody>(); }
  Vec3 position() const { return gliderObject->transform().position(); }
  double time() const { return sim.time(); }

  void frame() { sim.step(); }
  void run(double seconds) { sim.simulate(seconds); }
  // Frames until the touch-down decision has been taken, at most `limit` seconds; true if it was.
  // Also keeps the highest ground speed sampled on the way down.
  bool flyUntilDown(double limit) {
    return sim.runUntil(
        [this] {
          if (glider->onGround) return true;
          lastFlyingGroundSpeed = glider->speed_Ground;
          lastFlyingSpeed = glider->speed;
          return false;
        },
        limit);
  }
  float lastFlyingGroundSpeed = 0;  // speed_Ground and airspeed of the last frame before touch-down
  float lastFlyingSpeed = 0;

  // Before the first frame: puts the glider at `at` flying toward `heading` (the rig's heading object;
  // the rig itself hangs far above and follows on its own).
  void moveGlider(Vec3 at, float heading) {
    gliderObject->transform().setPosition(at);
    holder->findChild("HingeHolder/Rotation")->transform().setLocalEulerAngles(Vec3(0, heading, 0));
  }

  // Height of the tree crown above the ground at (x, z), 0 where no tree stands.
  float treeHeightAt(float x, float z) const {
    RaycastHit tree, ground;
    const Vec3 from(x, 3000, z), down(0, -1, 0);
    PhysicsWorld& physics = *PhysicsWorld::of(world);
    if (!physics.raycast(from, down, 4000, tree, LayerMask{1u << valley->treeLayer})) return 0;
    if (!physics.raycast(from, down, 4000, ground, LayerMask{1u << valley->groundLayer})) return 0;
    return ground.distance - tree.distance;
  }
  // Share of a 5 m grid over the disc of `radius` around (x, z) that lies under crowns over 8 m tall.
  float forestCover(float x, float z, float radius) const {
    int in = 0, all = 0;
    for (float dz = -radius; dz <= radius; dz += 5)
      for (float dx = -radius; dx <= radius; dx += 5) {
        if (dx * dx + dz * dz > radius * radius) continue;
        ++all;
        if (treeHeightAt(x + dx, z + dz) > 8) ++in;
      }
    return all ? float(in) / all : 0;
  }
};

}  // namespace zephlan::testing
