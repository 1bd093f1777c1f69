// Tiles, trees and markers by distance to the glider: the tile switch (inclusive at its distance, and a
// tile switched off neither collides nor draws), the tree's growth (exclusive at its distance, linear
// between the two), the generated forests' instances following their growers, and the marker that
// faces the glider at a steady screen size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/loop/Log.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/DrawListBuilder.hpp"
#include "engine/render/InstancedMeshRenderer.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/render/RenderTypes.hpp"
#include "engine/render/TerrainRenderer.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "engine/scene/World.hpp"
#include "scenery/POI.hpp"
#include "scenery/SceneryTypes.hpp"
#include "scenery/TerrainActivate.hpp"
#include "scenery/TerrainSettings.hpp"
#include "scenery/TreeGrower.hpp"
#include "scenery/WorldGenerator.hpp"

using namespace zephlan;

namespace {

struct Scenery : ::testing::Test {
  static void SetUpTestSuite() {
    Log::setQuiet(true);
    registerPhysicsTypes();
    registerRenderTypes();
    registerSceneryTypes();
  }
  World world;
  Object* player = nullptr;
  Scenery() {
    player = world.createObject("Glider");
    player->setTag("mainPlayer");
  }
  void frame() { world.frame(0.02); }  // one physics step a frame
};

TEST_F(Scenery, TileIsOnUpToItsDistanceAndOffBeyondNeitherHitNorDrawn) {
  PhysicsWorld& physics = PhysicsWorld::install(world);
  Object* hub = world.createObject("Hub");
  hub->setTag("mainMenu");
  hub->addComponent<TerrainSettings>()->terrainDistanceToRender = 100;
  Object* tile = world.createObject("Tile");
  tile->addComponent<BoxCollider>()->setSize(Vec3(10, 1, 10));
  auto* drawn = tile->addComponent<TerrainRenderer>();
  auto* sw = world.createObject("Switch")->addComponent<TerrainActivate>();
  sw->terrain = tile->ref();
  tile->transform().setPosition(Vec3(0, 0, 300));

  frame();  // the first step only finds the glider
  EXPECT_TRUE(tile->activeSelf());
  RaycastHit hit;
  const std::pair<float, bool> cases[] = {{300, false}, {100, true}, {100.01f, false}, {40, true}};
  for (auto [z, on] : cases) {
    tile->transform().setPosition(Vec3(0, 0, z));
    frame();
    EXPECT_EQ(tile->activeSelf(), on) << "at " << z;
    EXPECT_FLOAT_EQ(sw->currentDistance, z);
    EXPECT_EQ(sw->terrainDistanceToRender, 100);
    EXPECT_EQ(drawn->isActiveAndEnabled(), on) << "at " << z;
    EXPECT_EQ(physics.raycast(Vec3(0, 50, z), Vec3(0, -1, 0), 100, hit), on) << "at " << z;
  }
}

// Switches made together and led by the first switch exactly as lone ones do: each tile on and off in
// the same steps with the same distances, through the glider's first lookup, its loss and a new one, a
// follower switched off and one destroyed.
TEST_F(Scenery, LedTileSwitchesSwitchAsLoneOnesDo) {
  Object* hub = world.createObject("Hub");
  hub->setTag("mainMenu");
  hub->addComponent<TerrainSettings>()->terrainDistanceToRender = 250;
  player->setTag("Untagged");  // no glider at first
  constexpr int kTiles = 6;
  std::vector<TerrainActivate*> led, lone;
  std::vector<Object*> ledTiles, loneTiles;
  for (auto* set : {&led, &lone})
    for (int i = 0; i < kTiles; ++i) {
      Object* tile = world.createObject("Tile");
      tile->transform().setPosition(Vec3(100.0f * i, 0, 40.0f * (i % 3)));
      auto* sw = world.createObject("Switch")->addComponent<TerrainActivate>();
      sw->terrain = tile->ref();
      set->push_back(sw);
      (set == &led ? ledTiles : loneTiles).push_back(tile);
    }
  led.front()->lead(led);
  auto same = [&](const char* when) {
    for (int i = 0; i < kTiles; ++i) {
      if (!led[i] || !lone[i]) continue;
      EXPECT_EQ(ledTiles[i]->activeSelf(), loneTiles[i]->activeSelf()) << when << ", tile " << i;
      EXPECT_EQ(led[i]->currentDistance, lone[i]->currentDistance) << when << ", tile " << i;
      EXPECT_EQ(led[i]->terrainDistanceToRender, lone[i]->terrainDistanceToRender) << when << ", tile " << i;
    }
  };
  frame();
  same("no glider");
  player->setTag("mainPlayer");
  for (int f = 0; f < 40; ++f) {
    if (f == 10) {
      led[2]->object().setActive(false);
      lone[2]->object().setActive(false);
    }
    if (f == 15) {
      world.destroy(&led[3]->object());
      world.destroy(&lone[3]->object());
    }
    if (f == 16) led[3] = lone[3] = nullptr;
    if (f == 20) {
      world.destroy(player);
      player = nullptr;
    }
    if (f == 22) {
      player = world.createObject("Glider2");
      player->setTag("mainPlayer");
    }
    if (player) player->transform().setPosition(Vec3(13.0f * f, 20, 0));
    frame();
    same(("frame " + std::to_string(f)).c_str());
  }
  int on = 0;
  for (Object* t : ledTiles) on += t->activeSelf();
  EXPECT_GT(on, 0);
  EXPECT_LT(on, kTiles);
}

TEST_F(Scenery, TreeGrowsFromNothingAtItsDistanceToFullSizeNearTheGlider) {
  Object* root = world.createObject("Tree");
  root->transform().setLocalScale(Vec3(0.3f));
  Object* visual = world.createObject("Visual", root);
  auto* g = root->addComponent<TreeGrower>();
  g->distanceToRenderTree = 200;
  g->distanceToStopGrowing = 100;
  g->tree = visual->ref();
  root->transform().setPosition(Vec3(150, 0, 0));
  frame();  // looking the glider up: nothing switched or scaled
  EXPECT_EQ(root->transform().localScale(), Vec3(0.3f));
  EXPECT_EQ(g->treeSize, 1);  // set at start

  struct Case {
    float at;
    bool shown;
    float size;
  };
  const Case cases[] = {{150, true, 0.5f}, {200, false, 0.5f},  // off at exactly its distance; size kept
                        {100, true, 1},    {199, true, 0.01f}, {50, true, 1}, {500, false, 1}};
  for (const Case& c : cases) {
    // Moving the tree itself: its own position is taken again when it changes.
    root->transform().setPosition(Vec3(0, 0, c.at));
    frame();
    EXPECT_EQ(visual->activeSelf(), c.shown) << "at " << c.at;
    EXPECT_NEAR(g->treeSize, c.size, 1e-5) << "at " << c.at;
    EXPECT_NEAR(root->transform().localScale().x, c.size, 1e-5) << "at " << c.at;
    EXPECT_FLOAT_EQ(g->distance_FromMainPlayer, c.at);
  }
}

TEST_F(Scenery, ASleepingTreeGrowerWakesInTheFrameItsTreeWouldChange) {
  Object* root = world.createObject("Tree");
  Object* visual = world.createObject("Visual", root);
  auto* g = root->addComponent<TreeGrower>();
  g->distanceToRenderTree = 200;
  g->distanceToStopGrowing = 100;
  g->tree = visual->ref();
  frame();  // looking the glider up
  // The glider flies at the tree and past it, then jumps far away and back: every frame the tree looks
  // as it would if its grower had measured (its size within a step while it grows).
  std::vector<float> path;
  for (float x = 450; x > -260; x -= 7.3f) path.push_back(x);
  path.insert(path.end(), {-3000, 199.9f, 200, 100, 100.1f, 150});
  for (float x : path) {
    player->transform().setPosition(Vec3(x, 0, 0));
    frame();
    const float d = std::fabs(x);
    EXPECT_EQ(visual->activeSelf(), d < 200) << "at " << x;
    if (d < 200) {
      const float want = d > 100 ? 1 - (d - 100) / 100 : 1;
      EXPECT_NEAR(root->transform().localScale().x, want, TreeGrower::kSizeStep + 1e-5f) << "at " << x;
      if (d <= 100) {
        EXPECT_EQ(root->transform().localScale().x, 1.0f) << "at " << x;
      }
    }
  }
}

TEST_F(Scenery, GeneratedForestsStayInstancedWithEveryTreeOnItsGrower) {
  Object* hub = world.createObject("Hub");
  hub->setTag("mainMenu");
  hub->addComponent<TerrainSettings>()->terrainDistanceToRender = 3000;
  world.loader().buildFromJson(nlohmann::json::parse(R"({"objects": [
      {"name": "Valley", "components": [{"type": "WorldGenerator", "seed": 2, "tilesPerSide": 2,
                                         "samplesPerTile": 17, "treeGrowers": true, "tileSwitches": true,
                                         "treeDistanceToRender": 3000, "treeDistanceToStopGrowing": 1500}]}]})"));
  auto* gen = world.find("Valley")->getComponent<WorldGenerator>();
  ASSERT_GT(gen->treeCount, 100);
  EXPECT_EQ(world.find("Valley/TileSwitches")->transform().children().size(), 4u);  // beside the tiles
  player->transform().setPosition(Vec3(-2500, 300, -2500));
  frame();
  frame();
  EXPECT_TRUE(gen->tiles()[0]->activeSelf());   // the near corner's tile
  EXPECT_FALSE(gen->tiles()[3]->activeSelf());  // the far one, 5 km off
  size_t growers = 0, shown = 0, partly = 0, forests = 0;
  for (const ObjectRef& t : gen->tiles()) {
    Object* trees = t->findChild("Trees");
    if (!trees) continue;
    ++forests;
    auto* r = trees->getComponent<InstancedMeshRenderer>();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->links.count(), r->instanceCount());
    const auto& kids = trees->transform().children();
    ASSERT_EQ(kids.size(), r->instanceCount());
    for (size_t i = 0; i < kids.size(); ++i) {
      auto* g = kids[i]->object().getComponent<TreeGrower>();
      ASSERT_NE(g, nullptr);
      ++growers;
      const bool on = g->tree->activeInHierarchy();
      const float want = on ? r->scaleOf(i) * g->treeSize : 0.0f;
      EXPECT_NEAR(r->instanceScale(i), want, 1e-5) << "tree " << i;
      shown += on;
      partly += on && g->treeSize < 1;
    }
  }
  EXPECT_GT(forests, 0u);
  EXPECT_EQ(growers, static_cast<size_t>(gen->treeCount));

  // What the renderer gets: one instanced batch per forest, holding only trees that are switched on.
  Object* eye = world.createObject("Camera", player);
  eye->transform().setLocalEulerAngles(Vec3(30, 45, 0));  // down across the valley
  eye->addComponent<Camera>()->farClipPlane = 20000;
  DrawList list;
  DrawListBuilder().gather(world, QualitySettings::preset(2, false), 16.0f / 9, list);
  ASSERT_TRUE(list.hasCamera);
  size_t drawn = 0;
  for (const auto& b : list.trees) {
    drawn += b.near.size() + b.far.size();
    for (const auto* v : {&b.near, &b.far})
      for (const zl::TreeInstance& t : *v) {
        EXPECT_GT(t.scale, 0);
      }
  }
  EXPECT_LE(list.trees.size(), forests);
  EXPECT_GT(drawn, 0u);
  EXPECT_LE(drawn, shown);
  EXPECT_GT(shown, 0u);
  EXPECT_LT(shown, growers);  // far trees are off...
  EXPECT_GT(partly, 0u);      // ...and those at the edge of the distance are growing
}

TEST_F(Scenery, MarkerFacesTheGliderAndScalesWithDistance) {
  Object* m = world.createObject("Marker");
  auto* poi = m->addComponent<POI>();
  poi->distance_Max = 1000;
  poi->scale_Max = 20;
  m->transform().setPosition(Vec3(300, 0, 400));  // 500 m: half of distance_Max
  frame();                                        // found and applied in the same frame
  EXPECT_NEAR(poi->distance_Current, 500, 1e-3);
  EXPECT_NEAR(poi->scale_Current, 10, 1e-4);
  EXPECT_NEAR(m->transform().localScale().y, 10, 1e-4);
  const Vec3 toGlider = glm::normalize(player->transform().position() - m->transform().position());
  EXPECT_NEAR(glm::dot(m->transform().forward(), toGlider), 1, 1e-5);
  m->transform().setPosition(Vec3(0, 0, 0));  // at the glider's own position
  frame();
  EXPECT_EQ(poi->scale_Current, 0);
  player->transform().setPosition(Vec3(0, 2000, 0));
  frame();
  EXPECT_NEAR(poi->scale_Current, 40, 1e-4);  // no upper limit
}

// A run whose frames are not drawn puts the marker's turn and scale off until the world is read out:
// what it reads out then is the very rotation and scale a drawn run left, also when the parent turned
// after the last turn and when the last frame had the glider on the marker (no turn then).
TEST(Marker, AnUndrawnRunReadsOutTheDrawnRunsTurnAndScale) {
  registerSceneryTypes();
  struct Run {
    World world;
    QualitySettings quality;
    Object* glider = nullptr;
    Object* marker = nullptr;
    explicit Run(bool drawn, bool endOnTheMarker) {
      quality.framesDrawn = drawn;
      world.setService<QualitySettings>(&quality);
      glider = world.createObject("Glider");
      glider->setTag("mainPlayer");
      Object* site = world.createObject("Site");
      site->transform().setEulerAngles(Vec3(0, 30, 0));
      marker = world.createObject("Marker", site);
      marker->transform().setPosition(Vec3(300, 50, 400));
      auto* poi = marker->addComponent<POI>();
      poi->distance_Max = 1000;
      poi->scale_Max = 22;
      glider->transform().setPosition(Vec3(-200, 900, 0));
      for (int i = 0; i < 30; ++i) {
        glider->transform().setPosition(glider->transform().position() + Vec3(7.3f, -2.1f, 4.9f));
        if (i == (endOnTheMarker ? 29 : 24)) site->transform().setEulerAngles(Vec3(0, 75, 0));
        if (endOnTheMarker && i == 29) glider->transform().setPosition(marker->transform().position());
        world.frame(1.0 / 60);
      }
    }
  };
  for (bool onTheMarker : {false, true}) {
    SCOPED_TRACE(onTheMarker ? "ending on the marker" : "ending away from it");
    Run drawn(true, onTheMarker), undrawn(false, onTheMarker);
    const Transform &a = drawn.marker->transform(), &b = undrawn.marker->transform();
    EXPECT_TRUE(b.localRotation() == Quat(1, 0, 0, 0)) << "not turned yet";
    undrawn.world.settle();
    const Quat qa = a.localRotation(), qb = b.localRotation();
    const Vec3 sa = a.localScale(), sb = b.localScale();
    EXPECT_GT(std::abs(a.eulerAngles().x), 1.0f);  // it did turn toward the glider
    EXPECT_EQ(std::memcmp(&qa, &qb, sizeof qa), 0);
    EXPECT_EQ(std::memcmp(&sa, &sb, sizeof sa), 0);
    auto* pa = drawn.marker->getComponent<POI>();
    auto* pb = undrawn.marker->getComponent<POI>();
    EXPECT_EQ(pa->distance_Current, pb->distance_Current);
    EXPECT_EQ(pa->scale_Current, pb->scale_Current);
  }
}

}  // namespace
