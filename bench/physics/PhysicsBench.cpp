// One physics step with 1,000 kinematic trigger spheres moving over a 1 km^2 height field, and
// 1,000 ray casts onto it. Then a world shaped like the flight scene's: a valley of 8 x 8 terrain tiles,
// ~150 bodiless trigger spheres moved by their transforms every step (wind holders and their bubbles),
// one kinematic body carrying trigger volumes among them (the wind area), and the ground rays of a frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/math/HeightField.hpp"
#include "engine/math/Random.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/SphereCollider.hpp"
#include "engine/physics/TerrainCollider.hpp"
#include "engine/scene/TerrainData.hpp"
#include "engine/scene/World.hpp"

using namespace zl;

namespace {

constexpr float kSize = 1000;  // metres
constexpr int kSamples = 513;  // about 2 m spacing
constexpr int kSpheres = 1000;

float hills(float x, float z) {
  return 60 + 40 * std::sin(x * 0.011f) * std::cos(z * 0.013f) + 8 * std::sin(x * 0.07f + z * 0.05f);
}

struct Field {
  World world;
  PhysicsWorld& physics = PhysicsWorld::install(world);
  Object* terrain = nullptr;
  std::vector<Object*> spheres;
  std::vector<Vec3> home;

  Field() {
    registerPhysicsTypes();
    terrain = world.createObject("Terrain");
    terrain->setTag("Terrain");
    auto f = std::make_shared<HeightField>(kSamples, kSamples, kSize, kSize);
    for (int iz = 0; iz < kSamples; ++iz)
      for (int ix = 0; ix < kSamples; ++ix) f->set(ix, iz, hills(ix * f->spacingX(), iz * f->spacingZ()));
    terrain->addComponent<TerrainData>()->field = f;
    terrain->addComponent<TerrainCollider>();
    // Spheres of 3 m radius hovering from 2 m under to 6 m over the ground: most touch it at some time.
    uint32_t s = 12345;
    auto rnd = [&s] {
      s = s * 1664525u + 1013904223u;
      return (s >> 8) / float(1 << 24);
    };
    for (int i = 0; i < kSpheres; ++i) {
      Object* o = world.createObject("Probe");
      float x = 10 + rnd() * (kSize - 20), z = 10 + rnd() * (kSize - 20);
      Vec3 p(x, hills(x, z) + (rnd() * 8 - 2), z);
      o->transform().setPosition(p);
      auto* c = o->addComponent<SphereCollider>();
      c->setRadius(3);
      c->setTrigger(true);
      o->addComponent<Rigidbody>()->setKinematic(true);
      spheres.push_back(o);
      home.push_back(p);
    }
    physics.physicsStep(world, 0.02);
  }

  void move(int step) {
    // Each sphere circles its home point at about 10 m/s.
    float t = step * 0.02f;
    for (size_t i = 0; i < spheres.size(); ++i) {
      float a = t * 0.5f + float(i);
      spheres[i]->transform().setPosition(home[i] + Vec3(20 * std::cos(a), 2 * std::sin(3 * a), 20 * std::sin(a)));
    }
  }
};

Field& field() {
  static Field f;
  return f;
}

void BM_StepMovingTriggers(benchmark::State& state) {
  Field& f = field();
  int step = 0;
  for (auto _ : state) {
    f.move(++step);
    f.physics.physicsStep(f.world, 0.02);
  }
  state.counters["pairs"] = double(f.physics.triggerPairCount());
  state.counters["spheres"] = kSpheres;
}
BENCHMARK(BM_StepMovingTriggers)->Unit(benchmark::kMillisecond);

void BM_StepResting(benchmark::State& state) {
  Field& f = field();
  for (auto _ : state) f.physics.physicsStep(f.world, 0.02);
  state.counters["pairs"] = double(f.physics.triggerPairCount());
}
BENCHMARK(BM_StepResting)->Unit(benchmark::kMillisecond);

void BM_Raycasts1000(benchmark::State& state) {
  Field& f = field();
  const bool slanted = state.range(0) != 0;
  std::vector<Vec3> from;
  uint32_t s = 777;
  for (int i = 0; i < 1000; ++i) {
    s = s * 1664525u + 1013904223u;
    float x = 20 + (s >> 8) % 960;
    s = s * 1664525u + 1013904223u;
    float z = 20 + (s >> 8) % 960;
    from.emplace_back(x, 500, z);
  }
  Vec3 dir = slanted ? glm::normalize(Vec3(0.3f, -1, 0.2f)) : Vec3(0, -1, 0);
  // Terrain only, as the ground rays cast it; the probes sit on other layers' colliders otherwise.
  LayerMask all = kAllLayers;
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const Vec3& p : from) {
      RaycastHit hit;
      hits += f.physics.raycast(p, dir, 20000, hit, all, false);
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = hits;
  state.SetLabel(slanted ? "slanted, 20 km long" : "straight down, 20 km long");
}
BENCHMARK(BM_Raycasts1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The flight scene's physics, without its components.
struct Valley {
  static constexpr int kTiles = 8;
  static constexpr float kTile = 1240;  // metres
  static constexpr int kHolders = 50;   // each with two bubbles
  World world;
  PhysicsWorld& physics = PhysicsWorld::install(world);
  std::vector<Object*> holders;
  Object* area = nullptr;
  std::vector<Vec3> rays;

  static float ground(float x, float z) { return 300 + 200 * std::sin(x * 0.0011f) * std::cos(z * 0.0013f); }

  Valley() {
    registerPhysicsTypes();
    physics.setLayerCollision(13, 8, false);  // the wind's volumes meet only each other
    for (int tz = 0; tz < kTiles; ++tz)
      for (int tx = 0; tx < kTiles; ++tx) {
        Object* t = world.createObject("Tile");
        t->setTag("Terrain");
        t->layer = 8;
        const Vec3 corner(tx * kTile, 0, tz * kTile);
        t->transform().setPosition(corner);
        auto f = std::make_shared<HeightField>(65, 65, kTile, kTile);
        for (int iz = 0; iz < 65; ++iz)
          for (int ix = 0; ix < 65; ++ix)
            f->set(ix, iz, ground(corner.x + ix * f->spacingX(), corner.z + iz * f->spacingZ()));
        t->addComponent<TerrainData>()->field = f;
        t->addComponent<TerrainCollider>();
      }
    // The wind area: a kinematic body with spawner spheres and killer boxes, around the middle.
    area = world.createObject("WindArea");
    area->layer = 13;
    area->transform().setPosition({5000, 0, 5000});
    area->addComponent<Rigidbody>()->setKinematic(true);
    for (int i = 0; i < 6; ++i) {
      Object* s = world.createObject("Spawner", area);
      s->layer = 13;
      s->transform().setLocalPosition({-150.0f + 60 * i, 320, -200});
      auto* c = s->addComponent<SphereCollider>();
      c->setRadius(45);
      c->setTrigger(true);
    }
    for (int i = 0; i < 4; ++i) {
      Object* k = world.createObject("Killer", area);
      k->layer = 13;
      const bool across = i < 2;
      k->transform().setLocalPosition(across ? Vec3(0, 3000, i ? 330 : -360) : Vec3(i == 2 ? -360 : 360, 3000, 0));
      auto* b = k->addComponent<BoxCollider>();
      b->setSize(across ? Vec3(920, 10000, 200) : Vec3(200, 10000, 920));
      b->setTrigger(true);
    }
    uint32_t s = 4242;
    auto rnd = [&s] {
      s = s * 1664525u + 1013904223u;
      return (s >> 8) / float(1 << 24);
    };
    for (int i = 0; i < kHolders; ++i) {
      Object* h = world.createObject("Holder");
      h->layer = 13;
      auto* c = h->addComponent<SphereCollider>();
      c->setRadius(12);
      c->setTrigger(true);
      for (int b = 0; b < 2; ++b) {
        Object* bubble = world.createObject("Bubble", h);
        bubble->layer = 13;
        bubble->transform().setLocalPosition({b ? 45.0f : -45.0f, 0, 0});
        auto* bc = bubble->addComponent<SphereCollider>();
        bc->setRadius(12);
        bc->setTrigger(true);
      }
      holders.push_back(h);
    }
    for (int i = 0; i < 54; ++i) rays.emplace_back(4600 + rnd() * 800, 4000, 4600 + rnd() * 800);
    move(0);
    physics.physicsStep(world, 0.02);
  }

  void move(int step) {
    // The holders stream down the wind through the area, 8 m/s, each on its own lane.
    for (size_t i = 0; i < holders.size(); ++i) {
      const float along = std::fmod(float(i) * 13.7f + step * 0.16f, 640.0f) - 320;
      const float x = 5000 + (float(i % 10) - 4.5f) * 50, z = 5000 + along;
      holders[i]->transform().setPosition({x, ground(x, z) + 25, z});
    }
  }
};

Valley& valley() {
  static Valley v;
  return v;
}

void BM_ValleyStep(benchmark::State& state) {
  Valley& v = valley();
  int step = 0;
  for (auto _ : state) {
    v.move(++step);
    v.physics.physicsStep(v.world, 0.02);
  }
  state.counters["pairs"] = double(v.physics.triggerPairCount());
  state.counters["colliders"] = double(v.physics.colliderCount());
}
BENCHMARK(BM_ValleyStep)->Unit(benchmark::kMicrosecond);

void BM_ValleyGroundRays(benchmark::State& state) {
  Valley& v = valley();
  const LayerMask ground{1u << 8};
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const Vec3& p : v.rays) {
      RaycastHit hit;
      hits += v.physics.raycast(p, {0, -1, 0}, 20000, hit, ground);
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = hits;
  state.SetLabel("54 rays straight down from 4 km");
}
BENCHMARK(BM_ValleyGroundRays)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// A forest tile's collision mesh (about 440 trees of 14 triangles) switched off and on again, and stepped:
// what a terrain tile coming back into reach costs the physics world. Arg 1 edits the mesh in between,
// so its triangle tree is built anew each time; arg 0 keeps it.
void BM_ForestTileOffAndOn(benchmark::State& state) {
  World world;
  PhysicsWorld& physics = PhysicsWorld::install(world);
  registerPhysicsTypes();
  auto mesh = std::make_shared<MeshData>();
  Random random(5);
  for (int t = 0; t < 440; ++t) {
    const Vec3 base(random.range(-1000.0f, 1000.0f), 0, random.range(-1000.0f, 1000.0f));
    const uint32_t first = static_cast<uint32_t>(mesh->positions.size());
    for (int k = 0; k < 8; ++k) {  // two rings of four under a tip
      const float a = k * 1.5708f, r = k < 4 ? 3.0f : 1.5f, y = k < 4 ? 2.0f : 9.0f;
      mesh->positions.push_back(base + Vec3(r * std::cos(a), y, r * std::sin(a)));
    }
    mesh->positions.push_back(base + Vec3(0, 14, 0));
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t n = (k + 1) % 4;
      mesh->indices.insert(mesh->indices.end(), {first + k, first + n, first + 4 + k, first + n, first + 4 + n,
                                                 first + 4 + k, first + 4 + k, first + 4 + n, first + 8});
    }
    mesh->indices.insert(mesh->indices.end(), {first, first + 2, first + 1, first, first + 3, first + 2});
  }
  Object* tile = world.createObject("Forest");
  auto* mc = tile->addComponent<MeshCollider>();
  mc->setMesh(mesh);
  mc->refresh();
  physics.physicsStep(world, 0.02);
  const bool edit = state.range(0) != 0;
  for (auto _ : state) {
    tile->setActive(false);
    physics.physicsStep(world, 0.02);
    if (edit) mesh->positions[0].y += 0.001f;
    tile->setActive(true);
    physics.physicsStep(world, 0.02);
  }
  state.counters["triangles"] = static_cast<double>(mesh->triangleCount());
}
BENCHMARK(BM_ForestTileOffAndOn)->ArgName("edited")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
