// The full flight scene, headless: how many times faster than real time it simulates at 60 frames per
// second of simulated time, and how long loading it takes. The "AsDrawn" variants build the scene as a
// window run does (renderers, and a grower on every tree) without drawing it: their difference from the
// plain ones is what a window run's components pay per frame for the growing forests.
//
// BM_FlightLoop flies one loaded scene per weather for as long as the benchmark runs, so neither its
// timing nor a profile of it (perf record ... --benchmark_filter=FlightLoop --benchmark_min_time=20)
// holds any loading: weather 0 is the default, 1 thermal activity 6 with the strongest wind. It prints
// the live wind and thermal bubbles beside the frame cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

#include "atmosphere/WindController.hpp"
#include "bench/common/ValleyPilot.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/InputInstallation.hpp"
#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/physics/PhysicsWorld.hpp"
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

// One flight per weather, loaded on first use and flown on across the benchmark's runs.
zl::World& flightFor(int weather) {
  static std::map<int, std::unique_ptr<Flight>> flights;
  auto& f = flights[weather];
  if (!f) {
    f = std::make_unique<Flight>();
    if (weather == 1) {
      auto* w = f->world.findWithTag("mainMenu")->getComponent<zephlan::WindController>();
      w->thermalActiviy = 6;
      w->settings_WindSpeed_MPH = static_cast<int>(w->settings_MaxWindSpeed_MPH);
      w->windSpeed = static_cast<float>(w->settings_WindSpeed_MPH) / 2.23694f;
    }
    // Past the start-up frames and long enough for the spawners to fill the air.
    for (int i = 0; i < 60 * 120; ++i) f->world.frame(kFrame);
  }
  return f->world;
}

void BM_FlightLoop(benchmark::State& state) {
  zl::World& world = flightFor(static_cast<int>(state.range(0)));
  for (auto _ : state) world.frame(kFrame);
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrame, benchmark::Counter::kIsRate);
  state.counters["windBubbles"] = static_cast<double>(world.findAllWithTag("windBubble").size());
  state.counters["thermalBubbles"] = static_cast<double>(world.findAllWithTag("thermalBubble").size());
}
BENCHMARK(BM_FlightLoop)->ArgName("weather")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Still air (no wind, no thermals) with the glider flown over the valley: what a frame costs outside
// the atmosphere's bubbles, the floor under every weather. The glider flies long legs, turns back
// toward the middle near the valley's edge and is lifted whenever it gets low, so it stays airborne
// over changing ground; the height check is a ray of its own once a second.
struct StillAirFlight {
  Flight f;
  std::unique_ptr<bench::ValleyPilot> pilot;
  long long frames = 0;
  StillAirFlight() {
    f.world.random.reseed(1);
    auto* w = f.world.findWithTag("mainMenu")->getComponent<zephlan::WindController>();
    w->settings_WindSpeed_MPH = 0;
    w->windSpeed = 0;
    w->thermalSpawnDistance = 0;
    pilot = std::make_unique<bench::ValleyPilot>(
        f.world, f.world.findWithTag("mainPlayer"),
        f.world.findWithTag("mainPlayerHolder")->findChild("HingeHolder/Rotation"));
  }
  void frame() {
    pilot->steer(f.services->input->input(), frames, static_cast<double>(frames) * kFrame);
    f.world.frame(kFrame);
    ++frames;
  }
};

void BM_StillAirFlight(benchmark::State& state) {
  static std::unique_ptr<StillAirFlight> flight;
  if (!flight) {
    flight = std::make_unique<StillAirFlight>();
    for (int i = 0; i < 60 * 60; ++i) flight->frame();  // well in the air, the start-up long past
  }
  for (auto _ : state) flight->frame();
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrame, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StillAirFlight)->Unit(benchmark::kMicrosecond)->Iterations(60 * 300);  // the same 5 minutes each run

void BM_LoadFlightScene(benchmark::State& state) {
  for (auto _ : state) {
    Flight f(state.range(0) != 0);
    f.world.frame(kFrame);
  }
}
BENCHMARK(BM_LoadFlightScene)->ArgName("asDrawn")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
