// Scene data can describe every render component by its registered fields.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/loop/Log.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/CloudPuffs.hpp"
#include "engine/render/InstancedMeshRenderer.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/RenderSettings.hpp"
#include "engine/render/RenderTypes.hpp"
#include "engine/render/TerrainRenderer.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "engine/scene/World.hpp"

namespace zl {
namespace {

// Builds one world from a single JSON text and reads the values back through the typed components,
// so a field that is renamed or no longer registered shows up here.
TEST(RenderSceneData, ComponentsLoadFromJson) {
  // The JSON names component types as strings, so they must be registered before the loader runs.
  // The tests below add components by C++ type and skip this.
  registerRenderTypes();
  World w;
  w.loader().buildFromJson(nlohmann::json::parse(R"({"objects": [
    {"name": "Cam", "components": [{"type": "Camera", "fieldOfView": 45, "depth": 2, "clearWithSky": false,
                                     "backgroundColor": "#ff0000"}]},
    {"name": "Sun", "euler": [50, 0, 0], "components": [{"type": "Light", "intensity": 1.5}]},
    {"name": "Env", "components": [{"type": "RenderSettings", "fogEnd": 3000, "fog": false}]},
    {"name": "Wing", "components": [{"type": "MeshRenderer", "mesh": "canopy", "size": [11, 0.3, 3], "segments": 20,
                                      "color": [1, 0.5, 0, 1], "doubleSided": true}]},
    {"name": "Ground", "components": [{"type": "TerrainRenderer", "lodDistance": 250, "chunkCells": 16}]},
    {"name": "Trees", "components": [{"type": "InstancedMeshRenderer", "positions": [[0, 0, 0], [5, 0, 5]],
                                       "yaws": [90], "scales": [1, 2]}]},
    {"name": "Cloud", "components": [{"type": "CloudPuffs", "puffCount": 4, "seed": 3}]},
    {"name": "Fx", "components": [{"type": "ParticleSystem", "enableEmission": false, "startSpeed": 7,
                                    "startColor": [0, 1, 0, 1], "maxParticles": 50}]}
  ]})"));
  Camera* cam = Camera::main(w);
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->fieldOfView, 45);
  EXPECT_EQ(cam->depth, 2);
  EXPECT_FALSE(cam->clearWithSky);
  // Colours load from a hex string as well as from a number array; "#ff0000" carries no alpha,
  // which becomes 1.
  EXPECT_EQ(cam->backgroundColor, (Color{1, 0, 0, 1}));
  ASSERT_NE(Light::sun(w), nullptr);
  EXPECT_EQ(Light::sun(w)->intensity, 1.5f);
  // A pitch of 50 degrees gives y = -sin(50°), about -0.766. The tolerance absorbs rounding in the
  // rotation, while 1.5 above is exact in binary and can be compared directly.
  EXPECT_NEAR(Light::sun(w)->direction().y, -std::sin(50 * kDeg2Rad), 1e-5f);  // forward, tilted down
  EXPECT_EQ(RenderSettings::active(w).fogEnd, 3000);
  EXPECT_FALSE(RenderSettings::active(w).fog);
  // Objects are found by the names in the JSON, so change both together.
  auto* wing = w.find("Wing")->getComponent<MeshRenderer>();
  auto mesh = wing->resolvedMesh();
  ASSERT_NE(mesh, nullptr);
  // 8 * 20 + 4 = 164 triangles, where 20 is the segments value from the JSON.
  EXPECT_EQ(mesh->triangleCount(), 8u * 20 + 4);
  EXPECT_EQ(wing->resolvedMesh(), mesh);  // generated once and shared
  EXPECT_EQ(w.find("Ground")->getComponent<TerrainRenderer>()->chunkCells, 16);
  auto* trees = w.find("Trees")->getComponent<InstancedMeshRenderer>();
  // The positions list sets the count: two positions make two instances although yaws holds one
  // entry.
  EXPECT_EQ(trees->instanceCount(), 2u);
  EXPECT_EQ(trees->yawOf(0), 90);
  EXPECT_EQ(trees->yawOf(1), 0);  // missing entries default
  EXPECT_EQ(trees->scaleOf(1), 2);
  EXPECT_EQ(w.find("Cloud")->getComponent<CloudPuffs>()->puffs().size(), 4u);
  auto* fx = w.find("Fx")->getComponent<ParticleSystem>();
  EXPECT_FALSE(fx->enableEmission);
  EXPECT_EQ(fx->startSpeed, 7);
  EXPECT_EQ(fx->maxParticles, 50);
}

// An unknown mesh name is not fatal: resolving it gives null and logs an error.
TEST(RenderSceneData, UnknownMeshKindDrawsNothingAndSaysWhere) {
  World w;
  Object* o = w.createObject("Thing");
  auto* r = o->addComponent<MeshRenderer>();
  r->mesh = "teapot";
  // The log still records the last error while quiet. The switch is global, so it is turned back
  // on before the checks.
  Log::setQuiet(true);
  EXPECT_EQ(r->resolvedMesh(), nullptr);
  Log::setQuiet(false);
  EXPECT_NE(Log::lastError().find("Thing"), std::string::npos);
  EXPECT_NE(Log::lastError().find("teapot"), std::string::npos);
}

TEST(RenderSceneData, CloudShapeIsFixedBySeed) {
  World w;
  auto* a = w.createObject("A")->addComponent<CloudPuffs>();
  auto* b = w.createObject("B")->addComponent<CloudPuffs>();
  a->seed = b->seed = 9;
  uint64_t before = w.random.next();
  w.random.reseed(1);
  // Stops the test on a size mismatch, since the loop indexes both lists by the first one's size.
  ASSERT_EQ(a->puffs().size(), b->puffs().size());
  for (size_t i = 0; i < a->puffs().size(); ++i) EXPECT_EQ(a->puffs()[i].offset, b->puffs()[i].offset);
  w.random.reseed(1);
  EXPECT_EQ(w.random.next(), before);  // the world's random sequence is untouched
  // Both clouds were already read with seed 9, so the new seed must take effect on puffs generated
  // earlier.
  b->seed = 10;
  EXPECT_NE(a->puffs()[1].offset, b->puffs()[1].offset);
}

}  // namespace
}  // namespace zl
