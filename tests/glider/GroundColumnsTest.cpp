// The ground columns' answers against the downward ray they stand in for, over tiles, seams, a house
// and the open, before and after what lies on the ground layer changes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/math/HeightField.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/TerrainCollider.hpp"
#include "engine/scene/TerrainData.hpp"
#include "engine/scene/World.hpp"
#include "glider/BelowGroundTest.hpp"
#include "glider/GroundColumns.hpp"

using namespace zephlan;

namespace {

constexpr double kDt = 0.02;
constexpr int kGround = 8;
const LayerMask kMask{1u << kGround};
const std::string kTerrain = "Terrain";
constexpr float kReach = 1000;

float hills(float x, float z) { return 30 * std::sin(x / 17) * std::cos(z / 23) + 0.3f * x + 40; }

struct Valley {
  World world;
  PhysicsWorld& physics = PhysicsWorld::install(world);
  Object* root = world.createObject("Valley");
  std::vector<Object*> tiles;
  Object* house = nullptr;

  Valley() {
    // Two by two tiles of 100 m whose edges share their samples, and a house standing over one seam.
    for (int tz = 0; tz < 2; ++tz)
      for (int tx = 0; tx < 2; ++tx) {
        Object* t = world.createObject("Ground", root);
        t->layer = kGround;
        t->setTag(kTerrain);
        t->transform().setPosition(Vec3(tx * 100.0f, 0, tz * 100.0f));
        auto* data = t->addComponent<TerrainData>();
        data->field = std::make_shared<HeightField>(41, 41, 100.0f, 100.0f);
        for (int iz = 0; iz < 41; ++iz)
          for (int ix = 0; ix < 41; ++ix)
            data->field->set(ix, iz, hills(tx * 100.0f + ix * 2.5f, tz * 100.0f + iz * 2.5f));
        t->addComponent<TerrainCollider>();
        tiles.push_back(t);
      }
    house = world.createObject("House", root);
    house->layer = kGround;
    house->setTag(kTerrain);
    house->transform().setPosition(Vec3(100, hills(100, 40), 40));
    auto* walls = house->addComponent<MeshCollider>();
    walls->setPrimitive("box");
    walls->setPrimitiveSize(Vec3(8, 12, 8));
    settle();
  }
  void settle() {
    for (int i = 0; i < 4; ++i) world.frame(kDt);
  }
};

struct Probe {
  Vec3 at;
};

// Points over the tiles, their seams and edges, the house and the open, at heights from far above to
// under the surface, many of them within a hand's breadth of it or of the ray's end.
std::vector<Probe> probes() {
  std::vector<Probe> out;
  uint32_t s = 12345;
  auto next = [&] {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
  };
  const float offsets[] = {-60, -5, -0.3f, -0.06f, -0.01f, 0.01f, 0.04f, 0.2f, 3, 80, kReach - 0.02f, kReach + 0.03f};
  for (int i = 0; i < 600; ++i) {
    float x = -20 + 240 * next(), z = -20 + 240 * next();
    if (i % 5 == 0) x = 100 + (next() - 0.5f);  // along the seam
    if (i % 7 == 0) z = 200 - (next() - 0.5f);  // along the far edge
    const float ground = x >= 0 && x <= 200 && z >= 0 && z <= 200 ? hills(x, z) : 0;
    for (float off : offsets) out.push_back({Vec3(x, ground + off, z)});
  }
  // Close around where the rock and the house stand, or will.
  const Vec3 spots[] = {{50, 0, 50}, {100, 0, 40}, {60, 0, 60}};
  for (Vec3 c : spots)
    for (int i = -6; i <= 6; ++i)
      for (int j = -6; j <= 6; ++j) {
        const float x = c.x + i, z = c.z + j;
        for (float off : {-1.0f, 2.0f, 9.0f}) out.push_back({Vec3(x, hills(x, z) + off, z)});
      }
  return out;
}

struct Tally {
  int decided = 0, total = 0;
};

// Every answer given must be the ray's.
Tally expectTheRaysAnswers(Valley& v, const char* state) {
  Tally t;
  GroundColumns& columns = GroundColumns::of(v.world);
  for (const Probe& p : probes()) {
    RaycastHit h;
    const bool hit = Physics::raycast(v.world, p.at, Vec3(0, -1, 0), kReach, h, kMask);
    const bool terrainFirst = hit && h.object && h.object->compareTag(kTerrain);
    const GroundColumns::Answer a = columns.down(p.at, kReach, kMask, kTerrain);
    ++t.total;
    if (a == GroundColumns::Answer::Unknown) continue;
    ++t.decided;
    if (a == GroundColumns::Answer::Hit)
      EXPECT_TRUE(terrainFirst) << state << ": at " << p.at.x << ", " << p.at.y << ", " << p.at.z;
    else
      EXPECT_FALSE(hit) << state << ": at " << p.at.x << ", " << p.at.y << ", " << p.at.z;
  }
  return t;
}

TEST(GroundColumns, AnswerAsTheRayWouldAndMostlyWithoutIt) {
  Valley v;
  expectTheRaysAnswers(v, "first asked");  // surveyed now, answered once a physics step has placed it
  v.settle();
  const Tally first = expectTheRaysAnswers(v, "as built");
  // The shortcut is worth having: points clear of the surface, the seam, the edges and the house are answered.
  EXPECT_GT(first.decided, first.total / 2);

  struct Change {
    const char* what;
    void (*apply)(Valley&);
  };
  const Change changes[] = {
      {"a tile switched off", [](Valley& v) { v.tiles[0]->setActive(false); }},
      {"the tile back on", [](Valley& v) { v.tiles[0]->setActive(true); }},
      {"a tile moved up", [](Valley& v) { v.tiles[1]->transform().setPosition(Vec3(100, 7, 0)); }},
      {"a tile's field replaced",
       [](Valley& v) {
         auto* data = v.tiles[2]->getComponent<TerrainData>();
         auto f = std::make_shared<HeightField>(*data->field);
         for (float& h : f->heights()) h -= 9;
         data->field = f;
       }},
      {"a tile untagged", [](Valley& v) { v.tiles[3]->setTag("Untagged"); }},
      {"the house moved", [](Valley& v) { v.house->transform().setPosition(Vec3(60, hills(60, 60), 60)); }},
      {"a tile laid over another",
       [](Valley& v) {
         Object* t = v.world.createObject("Over", v.root);
         t->layer = kGround;
         t->setTag(kTerrain);
         t->transform().setPosition(Vec3(0, 25, 0));
         auto* data = t->addComponent<TerrainData>();
         data->field = std::make_shared<HeightField>(*v.tiles[0]->getComponent<TerrainData>()->field);
         t->addComponent<TerrainCollider>();
       }},
      {"a body over the valley", [](Valley& v) { v.root->addComponent<Rigidbody>()->isKinematic = true; }},
      {"the body gone", [](Valley& v) { v.world.destroy(v.root->getComponent<Rigidbody>()); }},
      {"a rock beside the ground layer",
       [](Valley& v) {
         Object* rock = v.world.createObject("Rock");
         rock->setTag("Rock");
         rock->transform().setPosition(Vec3(50, hills(50, 50) + 2, 50));
         rock->addComponent<BoxCollider>()->setSize(Vec3(3, 3, 3));
       }},
      {"the rock onto the ground layer", [](Valley& v) { v.world.find("Rock")->layer = kGround; }},
      {"the rock off it again", [](Valley& v) { v.world.find("Rock")->layer = 0; }},
      {"a tile moved after a quiet second",
       [](Valley& v) {
         for (int i = 0; i < 60; ++i) v.world.frame(kDt);
         v.tiles[0]->transform().setPosition(Vec3(0, -6, 0));
       }},
  };
  for (const Change& c : changes) {
    // From a fresh survey each time: a quiet second, a first question, a physics step.
    for (int i = 0; i < 60; ++i) v.world.frame(kDt);
    expectTheRaysAnswers(v, "before the change");
    v.settle();
    c.apply(v);
    // Asked at once, before the physics world has stepped, again after it has, and surveyed anew.
    expectTheRaysAnswers(v, c.what);
    v.settle();
    expectTheRaysAnswers(v, c.what);
    for (int i = 0; i < 60; ++i) v.world.frame(kDt);
    expectTheRaysAnswers(v, c.what);
    v.settle();
    expectTheRaysAnswers(v, c.what);
  }
  // Still again, the survey is made anew and answers again.
  for (int i = 0; i < 60; ++i) v.world.frame(kDt);
  expectTheRaysAnswers(v, "surveyed again");
  v.settle();
  EXPECT_GT(expectTheRaysAnswers(v, "settled").decided, first.total / 4);
}

TEST(GroundColumns, BelowGroundTestReadsTheSameEitherWay) {
  // The component over the valley, with the shortcut and by a ray of its own, at each probe.
  Valley v;
  Object* o = v.world.createObject("Parcel");
  auto* test = o->addComponent<BelowGroundTest>();
  test->mask = kMask;
  test->cast();  // surveyed now, answered once a physics step has placed it
  v.settle();
  int n = 0;
  for (const Probe& p : probes()) {
    if (++n % 3) continue;
    o->transform().setPosition(p.at);
    test->cast();
    RaycastHit h;
    const bool hit = Physics::raycast(v.world, p.at, Vec3(0, -1, 0), kReach, h, kMask);
    EXPECT_EQ(test->isBellowTerrain, !(hit && h.object->compareTag(kTerrain)))
        << "at " << p.at.x << ", " << p.at.y << ", " << p.at.z;
  }
}

}  // namespace
