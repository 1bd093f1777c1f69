// Renders the generated valley from the air into a PNG (needs a display; under CI use xvfb-run), to
// judge how the terrain, forests, snow and fog look through the real renderer.
//
//   zephlan-worldview [--seed N] [--out FILE] [--from X,Y,Z] [--at X,Y,Z] [--size WxH] [--quality 0-4]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "engine/physics/PhysicsTypes.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/platform/WindowRunner.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/render/RenderSettings.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/World.hpp"
#include "scenery/WorldGenerator.hpp"

using namespace zephlan;

namespace {

bool parseVec(const char* s, Vec3& v) { return std::sscanf(s, "%f,%f,%f", &v.x, &v.y, &v.z) == 3; }

}  // namespace

int main(int argc, char** argv) {
  int seed = 1;
  std::string out = "valley-aerial.png";
  // Default view: from behind and above the launch, looking down the valley toward the landing field.
  Vec3 from(600, 800, 2600), at(600, 0, -1500);
  int width = 1280, height = 720;
  int quality = 2;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "--seed" && more)
      seed = std::atoi(argv[++i]);
    else if (a == "--out" && more)
      out = argv[++i];
    else if (a == "--from" && more && parseVec(argv[i + 1], from))
      ++i;
    else if (a == "--at" && more && parseVec(argv[i + 1], at))
      ++i;
    else if (a == "--quality" && more)
      quality = std::atoi(argv[++i]);
    else if (a == "--size" && more && std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2)
      ++i;
    else {
      std::fprintf(stderr,
                   "usage: zephlan-worldview [--seed N] [--out FILE] [--from X,Y,Z] [--at X,Y,Z] [--size WxH] "
                   "[--quality 0-4]\n");
      return 2;
    }
  }

  registerPhysicsTypes();
  World world;
  PhysicsWorld::install(world);
  QualitySettings qs;
  qs.setQualityLevel(quality);
  world.setService<QualitySettings>(&qs);
  Object* valley = world.createObject("Valley");
  valley->setActive(false);  // set the fields before on-creation builds the valley
  valley->addComponent<WorldGenerator>()->seed = seed;
  valley->setActive(true);

  Object* sky = world.createObject("Sky");
  // Clear mountain air: the far side of a 10 km valley stays in view, hazed.
  // The flight scene's sky, haze, distant ranges and sun (tools/scenegen/sunvalley.py).
  auto* rs = sky->addComponent<RenderSettings>();
  rs->skyColorTop = Color{0.22f, 0.45f, 0.85f, 1};
  rs->skyColorHorizon = Color{0.72f, 0.82f, 0.95f, 1};
  rs->fogColor = Color{0.72f, 0.8f, 0.9f, 1};
  rs->fogStart = 600;
  rs->fogEnd = 12000;
  rs->fogCurve = 1;
  rs->horizonNearHeight = 1500;
  rs->horizonNearDistance = 16000;
  rs->horizonFarHeight = 2100;
  rs->horizonFarDistance = 34000;
  rs->horizonColor = Color{0.46f, 0.54f, 0.66f, 1};
  rs->ambientColor = Color{0.55f, 0.6f, 0.7f, 1};
  rs->ambientIntensity = 0.55f;
  Object* sun = world.createObject("Sun");
  sun->transform().setEulerAngles(Vec3(42, 35, 0));
  auto* light = sun->addComponent<Light>();
  light->color = Color{1, 0.96f, 0.88f, 1};
  light->intensity = 1.1f;
  light->shadows = true;
  Object* cam = world.createObject("Camera");
  cam->transform().setPosition(from);
  cam->transform().lookAt(at);
  cam->addComponent<Camera>()->farClipPlane = 20000;

  RunOptions o;
  o.window.width = width;
  o.window.height = height;
  o.fixedFrameTime = 1.0 / 60;
  o.maxFrames = 3;
  o.screenshotPath = out;
  o.screenshotFrame = 3;
  o.quitAfterScreenshot = true;
  try {
    WindowRunner runner(o);
    runner.open();
    runner.run(world);
    const RenderStats& st = runner.renderer().stats();
    std::printf("wrote %s: %zu triangles, %zu draw calls, %zu terrain chunks, %zu tree meshes, %zu impostors\n",
                out.c_str(), st.triangles, st.drawCalls, st.terrainChunks, st.treeMeshes, st.treeImpostors);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  return 0;
}
