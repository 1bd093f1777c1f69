// The full flight scene headless with its atmosphere, as a program that prints figures (nothing here
// asserts). For each weather it flies a glider kept aloft on long legs over the valley, then reports
// the real-time factor beside the live counts of wind holders, wind bubbles, thermal bubbles and
// clouds, and the frame cost per live bubble.
//
//   atmosphere_bench [WARMUP SECONDS [NAME]] default weather, then thermal activity 6 with the strongest
//                                    wind; with NAME only the weathers whose name starts with it
//                                    (e.g. "default", for a profile of that one alone)
//   atmosphere_bench --sweep         still air with 0 to 256 thermal columns made at once around the
//                                    glider: frame cost against the live bubble count, a straight line
//                                    fitted through it, and each point's cost per bubble
//   atmosphere_bench --soak HOURS    the activity-6 strongest-wind flight for HOURS of simulated time,
//                                    checking every frame that each glider and lift value is finite
//                                    and printing the counts every 10 minutes; exit 1 on a fault
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "atmosphere/InteractionManager.hpp"
#include "atmosphere/ThermalInteraction.hpp"
#include "atmosphere/WindController.hpp"
#include "atmosphere/WindInteraction.hpp"
#include "bench/common/ValleyPilot.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/InputInstallation.hpp"
#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/scene/World.hpp"
#include "glider/Paraglider2.hpp"
#include "scenery/Cloud.hpp"
#include "scenery/CloudGrower.hpp"
#include "src/Bootstrap.hpp"

namespace {

using namespace zephlan;
constexpr double kFrame = 1.0 / 60.0;

struct Counts {
  size_t holders = 0, windBubbles = 0, thermalBubbles = 0, clouds = 0, objects = 0;
};

struct Flight {
  World world;
  std::unique_ptr<Services> services;
  WindController* weather = nullptr;
  Paraglider2* glider = nullptr;
  Object* gliderObject = nullptr;
  double time = 0;
  long long frames = 0;
  std::unique_ptr<bench::ValleyPilot> pilot;

  explicit Flight(int windMph, int activity) {
    Log::setQuiet(true);
    Paths::setPersistentDataPath((std::filesystem::temp_directory_path() / "zephlan_atmosphere_bench").string());
    registerAllTypes();
    RunOptions opt;
    opt.headless = true;
    world.random.reseed(1);
    services = installServices(world, opt, true);
    world.loadSceneNow("Map_SunValley");
    weather = world.findWithTag("mainMenu")->getComponent<WindController>();
    gliderObject = world.findWithTag("mainPlayer");
    pilot = std::make_unique<bench::ValleyPilot>(
        world, gliderObject, world.findWithTag("mainPlayerHolder")->findChild("HingeHolder/Rotation"));
    glider = gliderObject->getComponent<Paraglider2>();
    weather->thermalActiviy = activity;
    weather->settings_WindSpeed_MPH = windMph;
    weather->windSpeed = static_cast<float>(windMph) / 2.23694f;
  }
  ~Flight() { services.reset(); }

  void frame() {
    pilot->steer(services->input->input(), frames, time);
    world.frame(kFrame);
    time += kFrame;
    ++frames;
  }

  Counts counts() const {
    Counts c;
    c.holders = world.findAllWithTag("windHolder").size();
    c.windBubbles = world.findAllWithTag("windBubble").size();
    c.thermalBubbles = world.findAllWithTag("thermalBubble").size();
    for (auto& o : world.objects())
      if (!o->isDestroyed() && o->activeInHierarchy() &&
          (o->getComponent<Cloud>() ||
           (o->getComponent<CloudGrower>() && o->getComponent<CloudGrower>()->hasReachedHeight)))
        ++c.clouds;
    c.objects = world.objectCount();
    return c;
  }

  // Every value the atmosphere hands the glider, and the glider's own, is a number.
  bool finite(std::string& what) const {
    auto ok = [](Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    auto* im = gliderObject->getComponent<InteractionManager>();
    auto* wi = gliderObject->getComponent<WindInteraction>();
    auto* ti = gliderObject->getComponent<ThermalInteraction>();
    const struct {
      const char* name;
      bool good;
    } checks[] = {
        {"glider position", ok(gliderObject->transform().position())},
        {"glider speed", std::isfinite(glider->speed) && std::isfinite(glider->verticalSpeedWorldSpace)},
        {"InteractionManager.totalVector", im && ok(im->totalVector)},
        {"WindInteraction.windVector", wi && ok(wi->windVector) && std::isfinite(wi->averageDistance)},
        {"ThermalInteraction.thermalWindVector", ti && ok(ti->thermalWindVector)},
        {"WindController lift", std::isfinite(weather->currentTotalLift) && std::isfinite(weather->currentWindSpeed)},
    };
    for (auto& c : checks)
      if (!c.good) {
        what = c.name;
        return false;
      }
    return true;
  }
};

struct Figures {
  double realTimeFactor = 0, microsPerFrame = 0;
  Counts mean;
};

// `columns` > 0: still air, and thermal columns made by hand around the glider each minute instead of
// the spawners' (the frame cost against the number of live bubbles). `stillAir`: no wind and no
// thermal at all, the baseline.
Figures measure(int windMph, int activity, double warmup, double seconds, int columns = 0, bool stillAir = false) {
  Flight f(windMph, activity);
  if (columns > 0 || stillAir) {
    f.weather->settings_WindSpeed_MPH = 0;
    f.weather->thermalSpawnDistance = 0;
  }
  TemplateRef column = f.world.loadTemplate("thermalHolder");
  auto feed = [&] {
    // Columns last about ten minutes; an eighth of them every minute keeps about `columns` alive.
    if (columns <= 0 || f.frames % 3600 != 0) return;
    Vec3 p = f.gliderObject->transform().position();
    for (int i = 0; i < std::max(1, columns / 8); ++i) {
      float a = static_cast<float>(i) * 2.4f + static_cast<float>(f.time) * 0.01f;
      f.world.instantiate(column, Vec3(p.x + 600 * std::cos(a), 0, p.z + 600 * std::sin(a)), identityQuat());
    }
  };
  while (f.time < warmup) {
    feed();
    f.frame();
  }
  Counts sum;
  int samples = 0;
  // Timed in stretches of 10 simulated seconds, keeping the fastest: the machine is shared, and a
  // stretch that other work slowed down says nothing about this one.
  double best = 1e30;
  const double end = f.time + seconds;
  while (f.time < end) {
    const long long start = f.frames;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 600; ++i) {
      feed();
      f.frame();
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, wall * 1e6 / static_cast<double>(f.frames - start));
    Counts c = f.counts();
    sum.holders += c.holders, sum.windBubbles += c.windBubbles, sum.thermalBubbles += c.thermalBubbles;
    sum.clouds += c.clouds, sum.objects += c.objects;
    ++samples;
  }
  Figures r;
  r.microsPerFrame = best;
  r.realTimeFactor = 1e6 * kFrame / best;
  auto mean = [&](size_t v) { return samples ? v / samples : 0; };
  r.mean = {mean(sum.holders), mean(sum.windBubbles), mean(sum.thermalBubbles), mean(sum.clouds), mean(sum.objects)};
  return r;
}

// Frame cost against the number of live bubbles: still air, `columns` thermal columns made at once in
// rings around the glider, then the fastest of several 5 s stretches while the columns rise. A cost that
// grows with the square of the bubbles (scans of every object) would bend the line upward.
struct SweepPoint {
  int columns = 0;
  double microsPerFrame = 0, bubbles = 0, objects = 0;
};

SweepPoint sweepPoint(int columns) {
  Flight f(0, 3);
  f.weather->settings_WindSpeed_MPH = 0;
  f.weather->thermalSpawnDistance = 0;
  f.weather->cloudSpawnDistance = 0;
  for (int i = 0; i < 600; ++i) f.frame();  // past the start-up frames, the glider well in the air
  TemplateRef column = f.world.loadTemplate("thermalHolder");
  const Vec3 p = f.gliderObject->transform().position();
  for (int i = 0; i < columns; ++i) {
    float a = static_cast<float>(i) * 2.39996f;                           // the golden angle: an even spread
    float r = 300 + 1700 * std::sqrt((i + 0.5f) / std::max(1, columns));  // within 2 km
    f.world.instantiate(column, Vec3(p.x + r * std::cos(a), 0, p.z + r * std::sin(a)), identityQuat());
  }
  // Every bubble released (each waits for the one before it to rise a radius) before timing.
  for (int i = 0; i < 60 * 90; ++i) f.frame();
  SweepPoint sp;
  sp.columns = columns;
  double best = 1e30, bubbles = 0, objects = 0;
  const int stretches = 6;
  for (int s = 0; s < stretches; ++s) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 300; ++i) f.frame();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, wall * 1e6 / 300);
    Counts c = f.counts();
    bubbles += static_cast<double>(c.thermalBubbles + c.windBubbles);
    objects += static_cast<double>(c.objects);
  }
  sp.microsPerFrame = best;
  sp.bubbles = bubbles / stretches;
  sp.objects = objects / stretches;
  return sp;
}

int sweep() {
  std::printf("frame cost against live bubbles: still air, thermal columns made at once around the glider\n");
  std::printf("%8s %9s %9s %9s %9s %12s %12s\n", "columns", "bubbles", "objects", "x_real", "us/frame", "us/bubble",
              "fit us/frame");
  std::vector<SweepPoint> pts;
  for (int columns : {0, 16, 32, 64, 128, 256}) pts.push_back(sweepPoint(columns));
  // Least squares: cost = a + b * bubbles.
  double n = static_cast<double>(pts.size()), sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (auto& p : pts)
    sx += p.bubbles, sy += p.microsPerFrame, sxx += p.bubbles * p.bubbles, sxy += p.bubbles * p.microsPerFrame;
  const double b = (n * sxy - sx * sy) / (n * sxx - sx * sx), a = (sy - b * sx) / n;
  double ssRes = 0, ssTot = 0;
  for (auto& p : pts) {
    double fit = a + b * p.bubbles;
    ssRes += (p.microsPerFrame - fit) * (p.microsPerFrame - fit);
    ssTot += (p.microsPerFrame - sy / n) * (p.microsPerFrame - sy / n);
    std::printf(
        "%8d %9.0f %9.0f %9.0f %9.1f %12.3f %12.1f\n", p.columns, p.bubbles, p.objects, 1e6 * kFrame / p.microsPerFrame,
        p.microsPerFrame,
        p.bubbles > pts[0].bubbles ? (p.microsPerFrame - pts[0].microsPerFrame) / (p.bubbles - pts[0].bubbles) : 0.0,
        fit);
  }
  std::printf("line: %.1f us + %.3f us per bubble, R^2 %.4f\n", a, b, ssTot > 0 ? 1 - ssRes / ssTot : 1.0);
  return 0;
}

int soak(double hours) {
  Flight f(30, 6);
  const double end = hours * 3600;
  Counts most;
  double nextReport = 0;
  std::printf("soak: thermal activity 6, wind 30 mph, %.2f h of simulated flight\n", hours);
  std::printf("%8s %9s %12s %15s %7s %8s\n", "minutes", "holders", "windBubbles", "thermalBubbles", "clouds",
              "objects");
  while (f.time < end) {
    f.frame();
    std::string what;
    if (!f.finite(what)) {
      std::printf("FAULT at %.1f s: %s is not finite\n", f.time, what.c_str());
      return 1;
    }
    if (f.time >= nextReport) {
      nextReport += 600;
      Counts c = f.counts();
      most.holders = std::max(most.holders, c.holders);
      most.windBubbles = std::max(most.windBubbles, c.windBubbles);
      most.thermalBubbles = std::max(most.thermalBubbles, c.thermalBubbles);
      most.clouds = std::max(most.clouds, c.clouds);
      most.objects = std::max(most.objects, c.objects);
      std::printf("%8.0f %9zu %12zu %15zu %7zu %8zu\n", f.time / 60, c.holders, c.windBubbles, c.thermalBubbles,
                  c.clouds, c.objects);
      std::fflush(stdout);
    }
  }
  std::printf("most: %zu holders, %zu wind bubbles, %zu thermal bubbles, %zu clouds, %zu objects; all values finite\n",
              most.holders, most.windBubbles, most.thermalBubbles, most.clouds, most.objects);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--soak") == 0) return soak(std::atof(argv[2]));
  if (argc >= 2 && std::strcmp(argv[1], "--sweep") == 0) return sweep();
  // Optional: warm-up and measured seconds (shorter runs for a quick look).
  const double warmup = argc >= 3 ? std::atof(argv[1]) : 240, seconds = argc >= 3 ? std::atof(argv[2]) : 300;
  const std::string only = argc >= 4 ? argv[3] : "";
  std::printf("headless flight with the atmosphere: %.0f s warm-up, then %.0f s measured at 60 frames/s\n", warmup,
              seconds);
  // us/bubble: the frame cost above the baseline per live bubble; cost: against the baseline, same run.
  std::printf("%-42s %8s %9s %8s %12s %15s %7s %11s %9s\n", "weather", "x_real", "us/frame", "holders", "windBubbles",
              "thermalBubbles", "clouds", "us/bubble", "cost");
  struct Case {
    const char* name;
    int mph, activity, columns;
    bool stillAir;
  } cases[] = {{"still air (baseline: no wind, no thermal)", 0, 3, 0, true},
               {"default (10 mph, activity 3)", 10, 3, 0, false},
               {"activity 6, strongest wind (30 mph)", 30, 6, 0, false},
               {"still air, columns by hand: 8", 0, 3, 8, false},
               {"still air, columns by hand: 32", 0, 3, 32, false},
               {"still air, columns by hand: 96", 0, 3, 96, false}};
  double baseline = 0;
  for (const Case& c : cases) {
    if (std::string(c.name).rfind(only, 0) != 0) continue;
    Figures r = measure(c.mph, c.activity, warmup, seconds, c.columns, c.stillAir);
    if (c.stillAir) baseline = r.microsPerFrame;
    size_t bubbles = r.mean.windBubbles + r.mean.thermalBubbles;
    std::printf("%-42s %8.0f %9.1f %8zu %12zu %15zu %7zu %11.3f %9.2f\n", c.name, r.realTimeFactor, r.microsPerFrame,
                r.mean.holders, r.mean.windBubbles, r.mean.thermalBubbles, r.mean.clouds,
                bubbles && baseline > 0 ? (r.microsPerFrame - baseline) / static_cast<double>(bubbles) : 0.0,
                baseline > 0 ? r.microsPerFrame / baseline : 1.0);
    std::fflush(stdout);
  }
  return 0;
}
