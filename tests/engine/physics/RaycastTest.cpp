// Ray casts: height field points, masks, length, triggers, rays from inside, other shapes.
#include <cmath>

#include "PhysicsTestUtil.hpp"

using namespace zl;
using namespace zltest;

class Rays : public PhysicsScene {
 protected:
  static constexpr int kTerrainLayer = 9;
  // A plane field over 100 x 100 m from the corner (-50, 5, -50): world height 15 + 0.1 lx + 0.05 lz.
  Object* slope() {
    Object* t = terrain({-50, 5, -50}, 101, 100, [](float x, float z) { return 10 + 0.1f * x + 0.05f * z; });
    t->layer = kTerrainLayer;
    return t;
  }
  static float slopeHeight(float X, float Z) { return 15 + 0.1f * (X + 50) + 0.05f * (Z + 50); }
};

TEST_F(Rays, DownOntoAHeightFieldAtKnownPoints) {
  Object* t = slope();
  const Vec2 points[] = {{0, 0}, {12.3f, -7.7f}, {-49, 49}, {33.3f, 20.1f}, {-50, -50}, {49.9f, 49.9f}};
  Vec3 n = glm::normalize(Vec3(-0.1f, 1, -0.05f));
  for (Vec2 p : points) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({p.x, 100, p.y}, {0, -1, 0}, 1000, hit));
    float h = slopeHeight(p.x, p.y);
    EXPECT_NEAR(hit.distance, 100 - h, 1e-3f);
    EXPECT_NEAR(hit.point.x, p.x, 1e-3f);
    EXPECT_NEAR(hit.point.y, h, 1e-3f);
    EXPECT_NEAR(hit.point.z, p.y, 1e-3f);
    EXPECT_NEAR(glm::dot(hit.normal, n), 1, 1e-4f);
    EXPECT_EQ(hit.object, t);
    EXPECT_EQ(hit.object->tag(), "Terrain");
    EXPECT_NE(dynamic_cast<TerrainCollider*>(hit.collider), nullptr);
  }
  RaycastHit hit;
  EXPECT_FALSE(physics.raycast({60, 100, 0}, {0, -1, 0}, 1000, hit));  // beyond its edge
  EXPECT_FALSE(hit.hit);
  // A slanted ray, direction not unit length.
  ASSERT_TRUE(physics.raycast({0, 100, 0}, {0.6f, -2, 0}, 1000, hit));
  float s = (100 - 15 - 5 - 2.5f) / (2 + 0.1f * 0.6f);  // 100 - 2s = 15 + 0.1 (0.6s + 50) + 2.5
  EXPECT_NEAR(hit.point.x, 0.6f * s, 1e-2f);
  EXPECT_NEAR(hit.distance, s * std::sqrt(0.36f + 4), 1e-2f);
}

TEST_F(Rays, BumpyFieldAtItsSamples) {
  // 1 m spacing; at the samples the surface is the sample whatever the triangles' diagonal.
  auto h = [](float x, float z) { return 3 * std::sin(0.7f * x) + 2 * std::cos(0.3f * z); };
  terrain({0, 0, 0}, 33, 32, h);
  for (int i = 1; i < 32; i += 5)
    for (int k = 2; k < 32; k += 7) {
      RaycastHit hit;
      ASSERT_TRUE(physics.raycast({float(i), 50, float(k)}, {0, -1, 0}, 100, hit));
      EXPECT_NEAR(hit.point.y, h(float(i), float(k)), 1e-3f) << i << "," << k;
    }
}

TEST_F(Rays, MaskLengthAndTriggers) {
  slope();  // 22.5 m at the origin
  Object* cloud = make("Cloud", {0, 50, 0});
  box(cloud, {4, 4, 4}, true);
  cloud->layer = 2;
  struct Case {
    const char* name;
    float maxDistance;
    uint32_t mask;
    bool hitTriggers;
    const char* expect;  // object hit, or "" for a miss
    float distance;
  };
  const uint32_t all = 0xffffffffu, noTerrain = ~(1u << kTerrainLayer), onlyTerrain = 1u << kTerrainLayer;
  const Case cases[] = {
      {"everything", 1000, all, true, "Cloud", 48},
      {"triggers ignored", 1000, all, false, "Terrain", 77.5f},
      {"terrain only", 1000, onlyTerrain, true, "Terrain", 77.5f},
      {"mask excludes terrain", 1000, noTerrain, false, "", 0},
      {"mask excludes terrain, trigger seen", 1000, noTerrain, true, "Cloud", 48},
      {"shorter than the terrain", 77.4f, onlyTerrain, true, "", 0},
      {"just long enough", 77.51f, onlyTerrain, true, "Terrain", 77.5f},
      {"empty mask", 1000, 0, true, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    bool got = physics.raycast({0, 100, 0}, {0, -1, 0}, c.maxDistance, hit, LayerMask{c.mask}, c.hitTriggers);
    EXPECT_EQ(got, *c.expect != 0);
    EXPECT_EQ(hit.hit, got);
    if (got) {
      EXPECT_EQ(hit.object->name, c.expect);
      EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    }
  }
}

TEST_F(Rays, RaysFromInsideAPrimitiveDoNotSeeIt) {
  slope();
  Object* glider = make("Glider", {0, 30, 0});
  sphere(glider, 1.0f, true);
  body(glider, true);
  Object* crate = make("Crate", {5, 30, 0});
  box(crate, {2, 2, 2});
  Object* pole = make("Pole", {-5, 30, 0});
  pole->addComponent<CapsuleCollider>()->setHeight(4);
  for (Object* o : {glider, crate, pole}) {
    SCOPED_TRACE(o->name);
    RaycastHit hit;
    Vec3 from = o->transform().position() + Vec3(0, 0.2f, 0);
    ASSERT_TRUE(physics.raycast(from, {0, -1, 0}, 1000, hit));
    EXPECT_EQ(hit.object->name, "Terrain");
    // From above, the same shape is hit.
    ASSERT_TRUE(physics.raycast(from + Vec3(0, 10, 0), {0, -1, 0}, 1000, hit));
    EXPECT_EQ(hit.object, o);
  }
}

TEST_F(Rays, OtherShapes) {
  Object* floor = make("Floor", {0, 1, 0});
  auto* plane = floor->addComponent<MeshCollider>();
  plane->setPrimitive("plane");
  plane->setPrimitiveSize({10, 0, 10});
  Object* tri = make("Tri", {20, 0, 0});
  auto* mc = tri->addComponent<MeshCollider>();
  auto mesh = std::make_shared<MeshData>();
  mesh->positions = {{-1, 3, -1}, {1, 3, -1}, {0, 3, 2}};
  mesh->indices = {0, 1, 2};
  mc->setMesh(mesh);
  mc->refresh();
  Object* pole = make("Pole", {-20, 0, 0});
  auto* cap = pole->addComponent<CapsuleCollider>();
  cap->setRadius(0.5f);
  cap->setHeight(3);
  cap->setDirection(2);  // lying along z
  cap->setCenter({0, 1, 0});
  Object* big = make("Big", {40, 0, 0});
  big->transform().setLocalScale({2, 2, 2});
  sphere(big, 1.0f);
  struct Case {
    Vec3 from;
    const char* expect;
    float y;
  };
  const Case cases[] = {{{3, 10, 3}, "Floor", 1}, {{20, 10, 0}, "Tri", 3}, {{-20, 10, 1.4f}, "Pole", 1.3f},
                        {{-20, 10, 2.5f}, "", 0}, {{40, 10, 0}, "Big", 2}, {{6, 10, 0}, "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.x << " " << c.from.z);
    RaycastHit hit;
    bool got = physics.raycast(c.from, {0, -1, 0}, 100, hit);
    ASSERT_EQ(got, *c.expect != 0);
    if (got) {
      EXPECT_EQ(hit.object->name, c.expect);
      EXPECT_NEAR(hit.point.y, c.y, 2e-3f);
    }
  }
  RaycastHit hit;
  EXPECT_FALSE(physics.raycast({0, 10, 0}, {0, 0, 0}, 100, hit));
  EXPECT_FALSE(physics.raycast({0, 10, 0}, {0, -1, 0}, 0, hit));
}

TEST_F(Rays, TerrainFieldSetAfterTheColliderIsEnabled) {
  // The generator may fill TerrainData after the collider starts.
  Object* t = make("Terrain", {0, 0, 0});
  auto* data = t->addComponent<TerrainData>();
  t->addComponent<TerrainCollider>();
  RaycastHit hit;
  EXPECT_FALSE(physics.raycast({5, 50, 5}, {0, -1, 0}, 100, hit));
  auto field = std::make_shared<HeightField>(11, 11, 10, 10);
  for (float& h : field->heights()) h = 7;
  data->field = field;
  ASSERT_TRUE(physics.raycast({5, 50, 5}, {0, -1, 0}, 100, hit));
  EXPECT_NEAR(hit.point.y, 7, 1e-3f);
  // Heights edited in place are seen after refresh().
  for (float& h : field->heights()) h = 9;
  t->getComponent<TerrainCollider>()->refresh();
  ASSERT_TRUE(physics.raycast({5, 50, 5}, {0, -1, 0}, 100, hit));
  EXPECT_NEAR(hit.point.y, 9, 1e-3f);
  // Another field, then another TerrainData in place of this one, then none: each counts from the next step.
  auto flat = [](float h) {
    auto f = std::make_shared<HeightField>(11, 11, 10, 10);
    for (float& v : f->heights()) v = h;
    return f;
  };
  frames(1);
  data->field = flat(4);
  frames(1);
  ASSERT_TRUE(physics.raycast({5, 50, 5}, {0, -1, 0}, 100, hit));
  EXPECT_NEAR(hit.point.y, 4, 1e-3f);
  world.destroy(data);
  t->addComponent<TerrainData>()->field = flat(6);
  frames(2);
  ASSERT_TRUE(physics.raycast({5, 50, 5}, {0, -1, 0}, 100, hit));
  EXPECT_NEAR(hit.point.y, 6, 1e-3f);
  world.destroy(t->getComponent<TerrainData>());
  frames(2);
  EXPECT_FALSE(physics.raycast({5, 50, 5}, {0, -1, 0}, 100, hit));
}

TEST(RaysWithoutPhysics, ConvenienceCallMissesWithoutAPhysicsWorld) {
  World w;
  RaycastHit hit;
  hit.hit = true;
  EXPECT_FALSE(Physics::raycast(w, {0, 0, 0}, {0, -1, 0}, 10, hit));
  EXPECT_FALSE(hit.hit);
}

TEST_F(Rays, LayersFewAndManySeeTheSame) {
  // A mask that selects few objects has them tested one by one, one that selects many walks the broadphase:
  // both must find the same, and follow layers, moves and removals between steps.
  Object* t = slope();  // 22.5 m at the origin, layer 9
  std::vector<Object*> crates;
  for (int i = 0; i < 130; ++i) {  // a row of crates on layer 3, more than a ray tests one by one
    Object* c = make("Crate" + std::to_string(i), {float(i % 13) * 3 - 18, 40, float(i / 13) * 3 - 15});
    box(c, {1, 1, 1});
    c->layer = 3;
    crates.push_back(c);
  }
  const LayerMask terrainOnly{1u << kTerrainLayer}, crates3{1u << 3}, layer5{1u << 5};
  RaycastHit hit;
  for (int round = 0; round < 2; ++round) {  // before and after a step
    SCOPED_TRACE(round);
    ASSERT_TRUE(physics.raycast({0.2f, 100, 0.2f}, {0, -1, 0}, 1000, hit, terrainOnly));
    EXPECT_EQ(hit.object, t);
    ASSERT_TRUE(physics.raycast({0, 100, 0}, {0, -1, 0}, 1000, hit, crates3));
    EXPECT_EQ(hit.object->name, "Crate71");
    EXPECT_NEAR(hit.distance, 59.5f, 1e-3f);
    EXPECT_FALSE(physics.raycast({0, 100, 0}, {0, -1, 0}, 1000, hit, layer5));
    frames(2);
  }
  // One crate moves to layer 5, between steps: a few-object mask sees it at once, the crowded one no more.
  crates[71]->layer = 5;
  ASSERT_TRUE(physics.raycast({0, 100, 0}, {0, -1, 0}, 1000, hit, layer5));
  EXPECT_EQ(hit.object, crates[71]);
  EXPECT_FALSE(physics.raycast({0, 100, 0}, {0, -1, 0}, 1000, hit, crates3));
  // The terrain leaves the terrain layer, and comes back; a moved crate is found where it went.
  t->layer = 4;
  EXPECT_FALSE(physics.raycast({0.2f, 100, 0.2f}, {0, -1, 0}, 1000, hit, terrainOnly));
  t->layer = kTerrainLayer;
  EXPECT_TRUE(physics.raycast({0.2f, 100, 0.2f}, {0, -1, 0}, 1000, hit, terrainOnly));
  crates[71]->transform().setPosition({30, 40, 30});
  frames(1);
  EXPECT_FALSE(physics.raycast({0, 100, 0}, {0, -1, 0}, 1000, hit, layer5));
  ASSERT_TRUE(physics.raycast({30, 100, 30}, {0, -1, 0}, 1000, hit, layer5));
  EXPECT_EQ(hit.object, crates[71]);
  // A crate switched off leaves both ways of looking.
  crates[71]->setActive(false);
  EXPECT_FALSE(physics.raycast({30, 100, 30}, {0, -1, 0}, 1000, hit, layer5));
  crates[72]->setActive(false);
  ASSERT_TRUE(physics.raycast({3, 100, 0}, {0, -1, 0}, 1000, hit, LayerMask{(1u << 3) | (1u << kTerrainLayer)}));
  EXPECT_EQ(hit.object, t);
}

TEST_F(Rays, BodilessTriggersAreSeenByFewAndManyMasks) {
  // Trigger spheres without a body live outside Bullet's world: rays must find them either way a mask
  // is served (one by one for a few objects, the broadphase walk for many), where they were moved to.
  std::vector<Object*> row;
  for (int i = 0; i < 100; ++i) {  // layer 3: more objects than a ray tests one by one
    Object* o = make("Ball" + std::to_string(i), {float(i) * 2, 10, 0});
    sphere(o, 0.5f, true);
    o->layer = 3;
    row.push_back(o);
  }
  Object* lone = make("Lone", {0, 10, 20});
  sphere(lone, 0.5f, true);
  lone->layer = 6;
  const LayerMask many{1u << 3}, few{1u << 6};
  struct Probe {
    Vec3 at;
    LayerMask mask;
    const Object* expected;  // null: nothing there
  };
  auto check = [&](const std::vector<Probe>& probes) {
    for (const Probe& p : probes) {
      SCOPED_TRACE(testing::Message() << p.at.x << ", " << p.at.z);
      RaycastHit hit;
      EXPECT_EQ(physics.raycast(p.at + Vec3(0, 50, 0), {0, -1, 0}, 100, hit, p.mask), p.expected != nullptr);
      EXPECT_EQ(hit.object, p.expected);
      if (p.expected) {
        EXPECT_NEAR(hit.point.y, p.expected->transform().position().y + 0.5f, 1e-3f);
      }
      EXPECT_FALSE(physics.raycast(p.at + Vec3(0, 50, 0), {0, -1, 0}, 100, hit, p.mask, /*hitTriggers=*/false));
    }
  };
  check({{{40, 0, 0}, many, row[20]}, {{0, 0, 20}, few, lone}, {{0, 0, 20}, many, nullptr}});
  frames(1);
  row[20]->transform().setPosition({41, 5, 7});
  lone->transform().setPosition({3, 4, 20});
  frames(1);
  check(
      {{{40, 0, 0}, many, nullptr}, {{41, 0, 7}, many, row[20]}, {{0, 0, 20}, few, nullptr}, {{3, 0, 20}, few, lone}});
  lone->layer = 3;  // between steps: counts at once
  check({{{3, 0, 20}, few, nullptr}, {{3, 0, 20}, many, lone}});
}

TEST_F(Rays, StillCollidersOfAnyWidthAreFoundAndTiesGoToTheFirst) {
  // A ray looks only at the colliders whose x range meets its own: a wide one far to the side must still
  // be found, and of two at the same distance the first registered wins, as a walk over all of them finds.
  Object* wide = make("Wide", {0, 0, 0});
  box(wide, {200, 1, 200});
  for (int i = 0; i < 20; ++i) box(make("Small" + std::to_string(i), {-95.0f + 10 * i, 5, 0}), {1, 1, 1});
  Object* first = make("First", {50, 10, 50});
  box(first, {2, 1, 2});
  Object* second = make("Second", {50, 10, 50});  // the same box in the same place
  box(second, {2, 1, 2});
  struct Case {
    float x, z;
    const char* expected;
  };
  const Case cases[] = {{-95, 0, "Small0"}, {90, 0, "Wide"}, {85, 0, "Small18"}, {99, 99, "Wide"}, {50, 50, "First"}};
  for (int round = 0; round < 2; ++round)  // before and after a step
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.x << ", " << c.z << " round " << round);
      RaycastHit hit;
      ASSERT_TRUE(physics.raycast({c.x, 50, c.z}, {0, -1, 0}, 100, hit));
      EXPECT_EQ(hit.object->name, c.expected);
      frames(1);
    }
  RaycastHit hit;
  EXPECT_FALSE(physics.raycast({101, 50, 0}, {0, -1, 0}, 100, hit));
  first->setActive(false);
  ASSERT_TRUE(physics.raycast({50, 50, 50}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(hit.object, second);
  first->setActive(true);  // registered again, after the other: now the second of the two
  ASSERT_TRUE(physics.raycast({50, 50, 50}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(hit.object, second);
}

TEST_F(Rays, MeshesPreparedAheadGiveTheSameHits) {
  // Triangle trees built ahead on worker threads are taken by the colliders of those meshes at that scale;
  // one at another scale, or a mesh that grew since, is built as usual. Every one answers rays alike.
  auto quad = [](float y) {
    auto m = std::make_shared<MeshData>();
    m->positions = {{-2, y, -2}, {2, y, -2}, {2, y, 2}, {-2, y, 2}};
    m->indices = {0, 1, 2, 0, 2, 3};
    return m;
  };
  auto a = quad(3), b = quad(5), grown = quad(7), plain = quad(9);
  physics.prepareMeshes({a, b, grown, nullptr});
  grown->positions.push_back({0, 7, 6});  // a third triangle out to z = 6 after its tree was built
  grown->indices.insert(grown->indices.end(), {3, 2, 4});
  struct Case {
    const char* name;
    std::shared_ptr<MeshData> mesh;
    Vec3 at, scale;
    float top;  // world height of the mesh
  };
  const Case cases[] = {{"A", a, {0, 0, 0}, {1, 1, 1}, 3},
                        {"B", b, {20, 0, 0}, {1, 2, 1}, 10},  // prepared at scale 1: built anew at 2
                        {"Grown", grown, {40, 0, 0}, {1, 1, 1}, 7},
                        {"Plain", plain, {60, 0, 0}, {1, 1, 1}, 9}};
  for (const Case& c : cases) {
    Object* o = make(c.name, c.at);
    o->transform().setLocalScale(c.scale);
    auto* mc = o->addComponent<MeshCollider>();
    mc->setMesh(c.mesh);
    mc->refresh();
  }
  for (int round = 0; round < 2; ++round)  // before and after a step
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " round " << round);
      RaycastHit hit;
      ASSERT_TRUE(physics.raycast(c.at + Vec3(1, 50, 1), {0, -1, 0}, 100, hit));
      EXPECT_EQ(hit.object->name, c.name);
      EXPECT_NEAR(hit.point.y, c.top, 1e-3f);
      if (c.mesh == grown) {
        ASSERT_TRUE(physics.raycast(c.at + Vec3(0.2f, 50, 4), {0, -1, 0}, 100, hit));  // only the grown part
        EXPECT_EQ(hit.object->name, c.name);
      }
      frames(1);
    }
}

TEST_F(Rays, MeshCollidersSwitchedOffAndOnAnswerForTheirMeshAsItIsThen) {
  // A mesh collider switched off keeps its triangle tree for when it comes back; what comes back must be
  // the mesh as it is then: kept as it was, edited in place (same sizes), given another mesh, rescaled.
  auto quad = [](float y) {
    auto m = std::make_shared<MeshData>();
    m->positions = {{-2, y, -2}, {2, y, -2}, {2, y, 2}, {-2, y, 2}};
    m->indices = {0, 1, 2, 0, 2, 3};
    return m;
  };
  struct Case {
    const char* name;
    float x;
    void (*whileOff)(Object&, MeshCollider&);
    float top;  // world height of the mesh once back
  };
  const Case cases[] = {
      {"Kept", 0, [](Object&, MeshCollider&) {}, 3},
      {"Edited", 20,
       [](Object&, MeshCollider& m) {
         for (Vec3& p : m.mesh()->positions) p.y = 6;
       },
       6},
      {"Replaced", 40,
       [](Object&, MeshCollider& m) {
         auto other = std::make_shared<MeshData>(*m.mesh());
         for (Vec3& p : other->positions) p.y = 8;
         m.setMesh(other);
       },
       8},
      {"Rescaled", 60,
       [](Object& o, MeshCollider&) {
         o.transform().setLocalScale({1, 2, 1});
       },
       6},
  };
  std::vector<std::pair<Object*, MeshCollider*>> made;
  for (const Case& c : cases) {
    Object* o = make(c.name, {c.x, 0, 0});
    auto* mc = o->addComponent<MeshCollider>();
    mc->setMesh(quad(3));
    mc->refresh();
    made.push_back({o, mc});
  }
  frames(1);
  for (int lap = 0; lap < 2; ++lap)  // the second lap comes back from the kept tree of the first
    for (size_t i = 0; i < made.size(); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(testing::Message() << c.name << " lap " << lap);
      auto [o, mc] = made[i];
      o->setActive(false);
      frames(1);
      RaycastHit hit;
      EXPECT_FALSE(physics.raycast({c.x + 1, 50, 1}, {0, -1, 0}, 100, hit));
      if (lap == 0) c.whileOff(*o, *mc);
      o->setActive(true);
      for (int round = 0; round < 2; ++round) {  // before and after a step
        ASSERT_TRUE(physics.raycast({c.x + 1, 50, 1}, {0, -1, 0}, 100, hit));
        EXPECT_EQ(hit.object, o);
        EXPECT_NEAR(hit.point.y, c.top, 1e-3f);
        frames(1);
      }
    }
}

TEST_F(Rays, StillCollidersFoundByTheirCellsAsByBulletsWalk) {
  // Sixty still boxes of many widths (a few very wide, some overlapping) on one layer:
  // rays whose mask selects them alone test them one by one through the cells of a grid over their bounds;
  // the same rays with a crowded layer added (far away) walk Bullet's broadphase. Every hit must agree.
  uint32_t seed = 5;
  auto rnd = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / float(1 << 24);
  };
  for (int i = 0; i < 60; ++i) {
    const float w = i % 15 == 0 ? 80 + 60 * rnd() : 0.5f + 6 * rnd();
    Object* o = make("Box" + std::to_string(i), {-60 + 120 * rnd(), 10 * rnd(), -60 + 120 * rnd()});
    o->layer = 2;
    box(o, {w, 0.5f + 2 * rnd(), i % 7 == 0 ? w : 0.5f + 6 * rnd()});
  }
  for (int i = 0; i < 100; ++i) {
    Object* o = make("Far" + std::to_string(i), {5000.0f + 3 * i, 0, 5000});
    o->layer = 7;
    box(o, {1, 1, 1});
  }
  const LayerMask few{1u << 2}, many{(1u << 2) | (1u << 7)};
  for (int round = 0; round < 2; ++round) {
    for (int k = 0; k < 600; ++k) {
      const Vec3 from(-70 + 140 * rnd(), 30, -70 + 140 * rnd());
      // Straight down, a little off (a cell or two), or far across (more cells than a ray looks at).
      const Vec3 dir = k % 3 == 0   ? Vec3(0, -1, 0)
                       : k % 3 == 1 ? Vec3(rnd() - 0.5f, -4, rnd() - 0.5f)
                                    : Vec3(rnd() - 0.5f, -0.3f, rnd() - 0.5f);
      SCOPED_TRACE(testing::Message() << "ray " << k << " round " << round);
      RaycastHit a, b;
      const bool hitA = physics.raycast(from, dir, 200, a, few), hitB = physics.raycast(from, dir, 200, b, many);
      ASSERT_EQ(hitA, hitB);
      if (!hitA) continue;
      EXPECT_EQ(a.object, b.object);
      EXPECT_EQ(a.distance, b.distance);
    }
    frames(1);
  }
}
