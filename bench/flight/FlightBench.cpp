// The full flight scene, headless: how many times faster than real time it simulates at 60 frames per
// second of simulated time, and how long loading it takes. The "AsDrawn" variants build the scene as a
// window run does (renderers, and a grower on every tree) without drawing it: their difference from the
// plain ones is what a window run's components pay per frame for the growing forests.
#include <benchmark/benchmark.h>

#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/scene/World.hpp"
#include "src/Bootstrap.hpp"

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct Flight {
  zl::World world;
  std::unique_ptr<zephlan::Services> services;
  explicit Flight(bool asDrawn = false) {
    zl::Log::setQuiet(true);
    zl::Paths::setPersistentDataPath(std::filesystem::temp_directory_path().string());
    zephlan::registerAllTypes();
    zephlan::RunOptions opt;
    opt.headless = true;
    services = zephlan::installServices(world, opt, true);
    services->quality.framesDrawn = asDrawn;
    world.loadSceneNow("Map_SunValley");
  }
  ~Flight() { services.reset(); }
};

void BM_FlightRealTimeFactor(benchmark::State& state) {
  Flight f(state.range(0) != 0);
  for (int i = 0; i < 60; ++i) f.world.frame(kFrame);  // past the start-up frames
  for (auto _ : state) f.world.frame(kFrame);
  // Simulated seconds per second of wall time.
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrame, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FlightRealTimeFactor)->ArgName("asDrawn")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_LoadFlightScene(benchmark::State& state) {
  for (auto _ : state) {
    Flight f(state.range(0) != 0);
    f.world.frame(kFrame);
  }
}
BENCHMARK(BM_LoadFlightScene)->ArgName("asDrawn")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
