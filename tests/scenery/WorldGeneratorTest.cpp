#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/MeshCollider.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/SphereCollider.hpp"
#include "engine/physics/TerrainCollider.hpp"
#include "engine/render/InstancedMeshRenderer.hpp"
#include "engine/render/RenderList.hpp"
#include "engine/render/TerrainRenderer.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "engine/scene/TerrainData.hpp"
#include "engine/scene/World.hpp"
#include "scenery/Landmarks.hpp"
#include "scenery/SceneryTypes.hpp"
#include "scenery/WorldGen.hpp"
#include "scenery/WorldGenerator.hpp"

using namespace zephlan;

namespace {

// Records what a glider's trigger volume meets.
struct Contacts : Component {
  std::vector<std::string> tags, names;
  void onTriggerEnter(Collider& other) override {
    tags.push_back(other.object().tag());
    names.push_back(other.object().name);
  }
};

// The full-size valley at a coarse resolution, built from scene data the way the flight scene does.
struct ValleyScene {
  World world;
  WorldGenerator* gen = nullptr;
  explicit ValleyScene(bool treeColliders = true) {
    registerPhysicsTypes();
    registerSceneryTypes();
    PhysicsWorld::install(world);
    auto scene = nlohmann::json::parse(R"({"objects": [
      {"name": "Valley", "components": [{"type": "WorldGenerator", "seed": 4, "tilesPerSide": 2,
                                         "samplesPerTile": 33, "buildRenderers": false}]}]})");
    scene["objects"][0]["components"][0]["treeColliders"] = treeColliders;
    world.loader().buildFromJson(scene);
    gen = world.find("Valley")->getComponent<WorldGenerator>();
  }
};

constexpr LayerMask kGroundRay{1u << 8};

}  // namespace

TEST(WorldGenerator, BuildsTaggedTilesWithSharedHeightFields) {
  ValleyScene s;
  ASSERT_NE(s.gen, nullptr);
  ASSERT_TRUE(s.gen->built());
  WorldParams p = s.gen->params();
  ASSERT_EQ(s.gen->tiles().size(), 4u);
  HeightField all = generateHeights(p);
  for (int tz = 0; tz < 2; ++tz)
    for (int tx = 0; tx < 2; ++tx) {
      Object* tile = s.gen->tiles()[static_cast<size_t>(tz * 2 + tx)].get();
      ASSERT_NE(tile, nullptr);
      EXPECT_EQ(tile->name, "Tile_" + std::to_string(tx) + "_" + std::to_string(tz));
      Vec3 c = tileCenter(p, tx, tz);
      EXPECT_EQ(tile->transform().position(), c);  // a distance switch measures to the tile's middle
      Object* ground = tile->findChild("Ground");
      ASSERT_NE(ground, nullptr);
      EXPECT_EQ(ground->tag(), "Terrain");
      EXPECT_EQ(ground->layer, 8);
      EXPECT_NE(ground->getComponent<TerrainCollider>(), nullptr);
      auto* data = ground->getComponent<TerrainData>();
      ASSERT_TRUE(data && data->field);
      EXPECT_EQ(data->field->samplesX(), 33);
      // The tile's ground reads the whole valley's heights at the same world points.
      Vec3 q = c + Vec3(123, 0, -321);
      EXPECT_NEAR(data->worldHeightAt(q.x, q.z), all.heightAt(q.x + p.size / 2, q.z + p.size / 2), 1e-3f);
      if (Object* trees = tile->findChild("Trees")) {
        EXPECT_EQ(trees->tag(), "Terrain");
        EXPECT_EQ(trees->layer, 9);
        auto* mc = trees->getComponent<MeshCollider>();
        ASSERT_TRUE(mc && mc->mesh());
        EXPECT_FALSE(mc->isTrigger());
      }
    }
  EXPECT_EQ(s.gen->treeCount, static_cast<int>(generateTrees(p).size()));
  LaunchSite launch = launchPoint(p);
  EXPECT_EQ(s.gen->launchSitePosition, launch.position);
  EXPECT_EQ(s.gen->landingFieldCenter, landingField(p).center);
}

// The home screen's backdrop: the same trees, without colliders to build.
TEST(WorldGenerator, TreesWithoutCollidersWhereNothingFlies) {
  ValleyScene s(false);
  ASSERT_GT(s.gen->treeCount, 0);
  int forests = 0;
  for (const ObjectRef& tile : s.gen->tiles())
    if (Object* trees = tile->findChild("Trees")) {
      ++forests;
      EXPECT_EQ(trees->getComponent<MeshCollider>(), nullptr);
    }
  EXPECT_GT(forests, 0);
}

// How a touch-down tells a tree from the ground: both are tagged "Terrain", but only the ground is on
// the ground ray's layer, so over a tree the height above ground stays the height above the soil.
TEST(WorldGenerator, TreesAreTerrainToTriggersButInvisibleToTheGroundRay) {
  ValleyScene s;
  WorldParams p = s.gen->params();
  auto trees = generateTrees(p);
  ASSERT_FALSE(trees.empty());
  const TreeInstance& tree = trees[trees.size() / 2];
  Vec3 above = tree.position + Vec3(0, tree.height + 50, 0);

  RaycastHit hit;
  ASSERT_TRUE(PhysicsWorld::of(s.world)->raycast(above, Vec3(0, -1, 0), 20000, hit, kGroundRay));
  EXPECT_EQ(hit.object->name, "Ground");
  EXPECT_EQ(hit.object->tag(), "Terrain");
  EXPECT_NEAR(hit.point.y, tree.position.y, 0.5f);

  ASSERT_TRUE(PhysicsWorld::of(s.world)->raycast(above, Vec3(0, -1, 0), 20000, hit, LayerMask{1u << 9}));
  EXPECT_EQ(hit.object->name, "Trees");
  EXPECT_EQ(hit.object->tag(), "Terrain");
  EXPECT_NEAR(hit.distance, 50, 0.5f);  // the tip

  // A glider's kinematic trigger flying into the crown meets an object tagged "Terrain", with the
  // ground far enough below it for the touch-down to call it a tree.
  Object* glider = s.world.createObject("Glider");
  Vec3 crown = tree.position + Vec3(0, tree.height * 0.4f, 0);
  glider->transform().setPosition(crown + Vec3(12, 0, 0));
  glider->addComponent<Rigidbody>()->isKinematic = true;
  glider->addComponent<SphereCollider>()->setTrigger(true);
  auto* contacts = glider->addComponent<Contacts>();
  for (int i = 0; i < 60 && contacts->tags.empty(); ++i) {
    glider->transform().setPosition(crown + Vec3(12 - 0.2f * i, 0, 0));  // 10 m/s toward the trunk
    s.world.frame(0.02);
  }
  ASSERT_FALSE(contacts->tags.empty());
  EXPECT_EQ(contacts->tags[0], "Terrain");
  EXPECT_EQ(contacts->names[0], "Trees");
  ASSERT_TRUE(
      PhysicsWorld::of(s.world)->raycast(glider->transform().position(), Vec3(0, -1, 0), 20000, hit, kGroundRay));
  EXPECT_GT(hit.distance, 2);
}

TEST(WorldGenerator, ASwitchedOffTileIsNeitherHitNorTouched) {
  ValleyScene s;
  WorldParams p = s.gen->params();
  Object* tile = s.gen->tiles()[0].get();
  Vec3 c = tileCenter(p, 0, 0);
  RaycastHit hit;
  ASSERT_TRUE(PhysicsWorld::of(s.world)->raycast(c + Vec3(0, 3000, 0), Vec3(0, -1, 0), 20000, hit, kGroundRay));
  tile->setActive(false);
  s.world.frame(0.02);
  EXPECT_FALSE(PhysicsWorld::of(s.world)->raycast(c + Vec3(0, 3000, 0), Vec3(0, -1, 0), 20000, hit, kGroundRay));
  tile->setActive(true);
  s.world.frame(0.02);
  EXPECT_TRUE(PhysicsWorld::of(s.world)->raycast(c + Vec3(0, 3000, 0), Vec3(0, -1, 0), 20000, hit, kGroundRay));
}

TEST(WorldGenerator, TreeProxyEnclosesTrunkAndCrown) {
  MeshData m;
  WorldGenerator::appendTreeProxy(m, Vec3(10, 100, 10), 20, 5, 30);
  ASSERT_EQ(m.positions.size(), 9u);
  ASSERT_EQ(m.triangleCount(), 14u);
  float lo = 1e9f, hi = -1e9f, wide = 0;
  for (Vec3 v : m.positions) {
    lo = std::min(lo, v.y);
    hi = std::max(hi, v.y);
    wide = std::max(wide, std::hypot(v.x - 10, v.z - 10));
  }
  EXPECT_FLOAT_EQ(lo, 98);   // sunk into the ground for slopes
  EXPECT_FLOAT_EQ(hi, 120);  // the tip
  EXPECT_NEAR(wide, 0.8f * 5 * std::sqrt(2.0f), 1e-4f);
}

TEST(WorldGenerator, DrawsEveryTileAndTree) {
  registerPhysicsTypes();
  registerSceneryTypes();
  World world;
  PhysicsWorld::install(world);
  Object* valley = world.createObject("Valley");
  auto* gen = valley->addComponent<WorldGenerator>();  // builds at once with the default fields
  ASSERT_TRUE(gen->built());
  size_t instances = 0;
  for (InstancedMeshRenderer* r : RenderList<InstancedMeshRenderer>::in(world)) instances += r->instanceCount();
  EXPECT_EQ(instances, static_cast<size_t>(gen->treeCount));
  // The snow line sits at one altitude across tiles: a valley tile has none, the summit's tile has some.
  int tilesWithSnow = 0, tilesWithout = 0;
  for (TerrainRenderer* r : RenderList<TerrainRenderer>::in(world)) {
    auto* data = r->object().getComponent<TerrainData>();
    ASSERT_TRUE(data && data->field);
    ASSERT_GT(r->colorHeightMax, r->colorHeightMin);  // one colour range for every tile
    float snowAt = r->colorHeightMin + r->snowHeight * (r->colorHeightMax - r->colorHeightMin);
    EXPECT_NEAR(snowAt, 0.8f * gen->summitHeight, 1.0f);
    (data->field->maxHeight() > snowAt ? tilesWithSnow : tilesWithout)++;
  }
  EXPECT_EQ(RenderList<TerrainRenderer>::in(world).size(), 64u);
  EXPECT_GT(tilesWithSnow, 0);
  EXPECT_GT(tilesWithout, 0);
}

// What the glider touches is what is drawn: on steep cells, where the two ways of splitting a cell into
// triangles differ by metres, the ground ray meets the field's surface (the terrain mesher's split), and
// the town's houses stand on it as solid ground.
TEST(WorldGenerator, GroundColliderFollowsTheDrawnTrianglesAndTheTownIsSolid) {
  ValleyScene s;
  WorldParams p = s.gen->params();
  HeightField all = generateHeights(p);
  int checked = 0;
  for (float z = -4000; z <= 4000; z += 137)
    for (float x = -4000; x <= 4000; x += 151) {
      if (all.normalAt(x + p.size / 2, z + p.size / 2).y > std::cos(25 * kDeg2Rad)) continue;
      RaycastHit hit;
      ASSERT_TRUE(PhysicsWorld::of(s.world)->raycast(Vec3(x, 3000, z), Vec3(0, -1, 0), 5000, hit, kGroundRay));
      if (hit.object->name != "Ground") continue;
      EXPECT_NEAR(hit.point.y, all.heightAt(x + p.size / 2, z + p.size / 2), 0.05f) << x << "," << z;
      ++checked;
    }
  EXPECT_GT(checked, 100);

  const ValleyLandmarks* marks = s.gen->landmarks();
  ASSERT_NE(marks, nullptr);
  ASSERT_FALSE(marks->buildings.empty());
  const Building& b = marks->buildings.front();
  RaycastHit hit;
  ASSERT_TRUE(PhysicsWorld::of(s.world)->raycast(b.foot + Vec3(0, 100, 0), Vec3(0, -1, 0), 200, hit, kGroundRay));
  EXPECT_EQ(hit.object->name, "Town");
  EXPECT_EQ(hit.object->tag(), "Terrain");
  EXPECT_NEAR(hit.point.y, b.foot.y + b.size.y, 0.05f);
}
