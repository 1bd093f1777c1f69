// One physics step with 1,000 kinematic trigger spheres moving over a 1 km^2 height field, and
// 1,000 ray casts onto it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/math/HeightField.hpp"
#include "engine/math/Random.hpp"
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
      c->radius = 3;
      c->isTrigger = true;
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

}  // namespace

BENCHMARK_MAIN();
