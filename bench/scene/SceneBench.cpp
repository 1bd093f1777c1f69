// Frame cost of many objects with a trivial component, and find-by-tag among many objects.
#include <benchmark/benchmark.h>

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
}  // namespace

BENCHMARK_MAIN();
