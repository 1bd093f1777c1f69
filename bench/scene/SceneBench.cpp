// Frame cost of many objects with a trivial component, and find-by-tag among many objects.
#include <benchmark/benchmark.h>

#include "engine/math/Rotation.hpp"
#include "engine/scene/World.hpp"

namespace {
struct Trivial : zl::Component {
  float acc = 0;
  void onUpdate() override { acc += world().time.dt(); }
};

void BM_FrameWithObjects(benchmark::State& state) {
  zl::World world;
  for (int i = 0; i < state.range(0); ++i) world.createObject("o")->addComponent<Trivial>();
  world.frame(1.0 / 60);
  for (auto _ : state) world.frame(1.0 / 60);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithObjects)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FindAllWithTag(benchmark::State& state) {
  zl::World world;
  for (int i = 0; i < 10000; ++i) {
    zl::Object* o = world.createObject("o");
    if (i % 100 == 0) o->setTag("thermalBubble");
  }
  for (auto _ : state) benchmark::DoNotOptimize(world.findAllWithTag("thermalBubble"));
}
BENCHMARK(BM_FindAllWithTag)->Unit(benchmark::kMicrosecond);

void BM_CreateAndDestroy(benchmark::State& state) {
  zl::World world;
  for (int i = 0; i < 10000; ++i) world.createObject("o")->addComponent<Trivial>();
  for (auto _ : state) {
    for (int i = 0; i < 50; ++i) world.destroy(world.createObject("tmp"));
    world.frame(1.0 / 60);
  }
}
BENCHMARK(BM_CreateAndDestroy)->Unit(benchmark::kMicrosecond);
// A cloud's facing child turning toward a glider that moves a little every call (the cloud's own
// motion), as the flight scene does every frame for every cloud.
void BM_LookAtFromAChild(benchmark::State& state) {
  zl::World world;
  zl::Object* cloud = world.createObject("cloud");
  zl::Object* facing = world.createObject("facing", cloud);
  cloud->transform().setPosition(zl::Vec3(300, 2500, -800));
  cloud->transform().setEulerAngles(zl::Vec3(0, 40, 0));
  cloud->transform().setLocalScale(zl::Vec3(1.2f));
  zl::Vec3 target(10, 900, 20);
  for (auto _ : state) {
    target.x += 0.01f;
    facing->transform().lookAt(target);
    benchmark::DoNotOptimize(facing->transform().localRotation());
  }
}
BENCHMARK(BM_LookAtFromAChild);

// A holder moved and pitched every frame, and the world positions of its two bubbles and their
// particles read afterwards: the scene graph's per-frame round trip for one wind holder.
void BM_HolderMoveAndRead(benchmark::State& state) {
  zl::World world;
  zl::Object* holder = world.createObject("holder");
  std::vector<zl::Object*> leaves;
  for (int i = 0; i < 2; ++i) {
    zl::Object* b = world.createObject("bubble", holder);
    b->transform().setLocalPosition(zl::Vec3(i ? 45.0f : -45.0f, 0, 0));
    leaves.push_back(b);
    leaves.push_back(world.createObject("particles", b));
  }
  for (auto _ : state) {
    zl::Transform& t = holder->transform();
    t.setPosition(t.position() + t.forward() * 0.07f);
    t.rotate(zl::Vec3(0.02f, 0, 0));
    for (zl::Object* o : leaves) benchmark::DoNotOptimize(o->transform().position());
    benchmark::DoNotOptimize(leaves[0]->transform().parent()->localEulerAngles());
  }
}
BENCHMARK(BM_HolderMoveAndRead);
}  // namespace

BENCHMARK_MAIN();
