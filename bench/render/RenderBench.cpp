// Frame time of the generated test landscape with 5,000 instanced trees at 1280x720, per quality level,
// from the valley and from an overview of the whole landscape.
// Needs a display: run under `xvfb-run -a`. Screenshots of each level go to $ZL_BENCH_SHOTS
// (default /tmp/zephlan-render-bench).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/loop/Log.hpp"
#include "engine/platform/PlatformError.hpp"
#include "engine/platform/Window.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/InstancedMeshRenderer.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/render/RenderTypes.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/World.hpp"
#include "tools/renderdemo/RenderDemoScene.hpp"

namespace {

struct Rig {
  std::unique_ptr<zl::Window> window;
  std::unique_ptr<zl::Renderer> renderer;
  std::unique_ptr<zl::World> world;
  zl::QualitySettings quality;
  zl::RenderDemoScene scene;
};

Rig* rig() {
  static Rig* r = [] {
    auto* x = new Rig;
    zl::WindowSettings ws;
    ws.width = 1280;
    ws.height = 720;
    ws.resizable = false;
    ws.title = "render bench";
    x->window = std::make_unique<zl::Window>(ws);
    x->renderer = std::make_unique<zl::Renderer>();
    x->world = std::make_unique<zl::World>();
    x->world->setService(&x->quality);
    zl::RenderDemoOptions o;
    o.treeCount = 5000;
    x->scene = zl::buildRenderDemoScene(*x->world, o);
    x->world->addSystem(x->renderer.get());
    return x;
  }();
  return r;
}

void frame(Rig& r) {
  r.window->pumpEvents();
  r.renderer->setTargetSize(r.window->drawableWidth(), r.window->drawableHeight());
  r.world->frame(1.0 / 60);
  glFinish();
  r.window->swap();
}

// view 0: the scene's camera in the valley; view 1: high over the valley's end looking across the whole
// landscape, so nearly every tree and terrain chunk is in the picture.
void placeCamera(Rig& r, int view) {
  static zl::Vec3 valleyPos = r.scene.camera->transform().position();
  static zl::Vec3 valleyEuler = r.scene.camera->transform().eulerAngles();
  zl::Transform& t = r.scene.camera->transform();
  if (view == 0) {
    t.setPosition(valleyPos);
    t.setEulerAngles(valleyEuler);
  } else {
    t.setPosition(zl::Vec3(5000, 2200, 300));
    t.setEulerAngles(zl::Vec3(28, 0, 0));
  }
}

// The shared window and scene, or null with the benchmark marked skipped when no display opens.
Rig* rigOrSkip(benchmark::State& state) {
  try {
    return rig();
  } catch (const zl::PlatformError& e) {
    state.SkipWithError(e.what());
    for (auto _ : state) {
    }
    return nullptr;
  }
}

void BM_RenderFrame(benchmark::State& state) {
  Rig* r = rigOrSkip(state);
  if (!r) return;
  int level = static_cast<int>(state.range(0));
  int view = static_cast<int>(state.range(1));
  r->quality.setQualityLevel(level, true);
  placeCamera(*r, view);
  for (int i = 0; i < 5; ++i) frame(*r);  // builds the terrain chunks this view needs
  for (auto _ : state) frame(*r);
  const zl::RenderStats& st = r->renderer->stats();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles"] = static_cast<double>(st.triangles);
  state.counters["draws"] = static_cast<double>(st.drawCalls);
  state.counters["chunks"] = static_cast<double>(st.terrainChunks);
  state.counters["treeMesh"] = static_cast<double>(st.treeMeshes);
  state.counters["treeImp"] = static_cast<double>(st.treeImpostors);
  state.counters["sceneW"] = st.sceneWidth;
  state.counters["msaa"] = st.msaaSamples;
  state.SetLabel(std::string(zl::QualitySettings::levelName(level)) + (view ? ", overview" : ", valley"));

  const char* dir = std::getenv("ZL_BENCH_SHOTS");
  std::filesystem::path out = dir && *dir ? dir : "/tmp/zephlan-render-bench";
  std::filesystem::create_directories(out);
  // The last frame was presented; draw one more and read it before the swap.
  r->window->pumpEvents();
  r->renderer->setTargetSize(r->window->drawableWidth(), r->window->drawableHeight());
  r->world->frame(1.0 / 60);
  r->window->readPixels().savePng(
      (out / ("quality-" + std::to_string(level) + (view ? "-overview" : "") + ".png")).string());
  r->window->swap();
}

}  // namespace

// Where the medium level's time goes: the same view with one part of the scene switched off.
void BM_MediumWithout(benchmark::State& state) {
  Rig* r = rigOrSkip(state);
  if (!r) return;
  r->quality.setQualityLevel(2, true);
  placeCamera(*r, 0);
  const char* parts[] = {"nothing", "sky", "terrain", "trees", "clouds", "shadows"};
  int part = static_cast<int>(state.range(0));
  zl::World& w = *r->world;
  auto setPart = [&](bool on) {
    switch (part) {
      case 1:
        r->scene.camera->clearWithSky = on;
        break;
      case 2:
        r->scene.terrain->setActive(on);
        break;
      case 3:
        r->scene.trees->object().setActive(on);
        break;
      case 4:
        for (zl::Object* o : w.rootObjects())
          if (o->name.rfind("Cloud", 0) == 0) o->setActive(on);
        break;
      case 5:
        r->scene.sun->getComponent<zl::Light>()->shadows = on;
        break;
      default:
        break;
    }
  };
  setPart(false);
  for (int i = 0; i < 3; ++i) frame(*r);
  for (auto _ : state) frame(*r);
  setPart(true);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(std::string("medium without ") + parts[part]);
}

BENCHMARK(BM_MediumWithout)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RenderFrame)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

int main(int argc, char** argv) {
  zl::Log::setQuiet(true);
  zl::registerRenderTypes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
