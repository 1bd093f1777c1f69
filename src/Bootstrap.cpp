#include "src/Bootstrap.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/AppTypes.hpp"
#include "app/Login.hpp"
#include "atmosphere/AtmosphereTypes.hpp"
#include "cameras/CameraTypes.hpp"
#include "core/CoreTypes.hpp"
#include "core/GlobalVariables.hpp"
#include "engine/anim/AnimTypes.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/audio/AudioTypes.hpp"
#include "engine/audio/SdlAudioDevice.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/input/SdlInputBackend.hpp"
#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/platform/SdlBrowser.hpp"
#include "engine/platform/WindowRunner.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/render/RenderTypes.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "engine/scene/Simulation.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/AdInterstitial.hpp"
#include "engine/ui/ImGuiOverlay.hpp"
#include "engine/ui/Ui.hpp"
#include "flightlog/FlightLogTypes.hpp"
#include "glider/GliderTypes.hpp"
#include "input/InputComponentTypes.hpp"
#include "scenery/SceneryTypes.hpp"
#include "session/SessionTypes.hpp"

namespace zephlan {

void registerAllTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  zl::registerPhysicsTypes();
  zl::registerRenderTypes();
  zl::registerUiTypes();
  zl::registerAudioTypes();
  zl::registerAnimTypes();
  registerCoreTypes();
  registerAtmosphereTypes();
  registerInputComponentTypes();
  registerSessionTypes();
  registerGliderTypes();
  registerSceneryTypes();
  registerCameraTypes();
  registerFlightLogTypes();
  zl::registerServiceTypes();
  registerAppTypes();
}

void writeDump(zl::World& world, const std::string& path) {
  // Texts read from the user's files may hold bytes that are not UTF-8 (a settings line): the dump
  // shows them as U+FFFD so it is always valid JSON; the objects keep the raw bytes. The text is
  // made in full before the file is opened, so a failure never leaves an empty dump.
  const std::string text = world.loader().dump().dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::ofstream out(path, std::ios::binary);
  if (!out) throw std::runtime_error("cannot write dump to '" + path + "'");
  out << text << '\n';
  out.flush();
  if (!out) throw std::runtime_error("cannot write dump to '" + path + "'");
}

int runHeadless(zl::World& world, const RunOptions& opt) {
  zl::Simulation sim(world, opt.frameTime);
  auto* http = world.service<zl::HttpClient>();
  const uint64_t frames = opt.framesToRun(600);
  for (uint64_t i = 0; i < frames && !world.quitRequested; ++i) {
    sim.step();
    // Simulated time runs far ahead of the network: a reply comes in the frame after its request, so a
    // headless run through the sign-in goes the same way every time.
    if (http && http->activeCount()) http->waitForAll(http->settings().totalTimeoutSeconds);
  }
  return 0;
}

// The build's settings: assets/settings.json, then the command line.
void loadBuildSettings(zl::Config& config, const RunOptions& opt) {
  std::string file = zl::Paths::assetsPath() + "/settings.json";
  if (std::ifstream(file)) config.loadFile(file);
  if (!opt.server.empty()) config.set("server", opt.server);
  if (!opt.signIn.empty()) config.set("signIn", opt.signIn);
  for (auto& [k, v] : opt.settings) config.set(k, v);
}

// The phone platform's services, emulated on this machine.
void installAppServices(zl::World& world, Services& s) {
  s.games = std::make_unique<zl::EmulatedGameServices>();
  s.games->outcome = zl::EmulatedGameServices::outcomeFromText(s.config.get("signIn", "success"));
  s.games->attach(world);
  s.ads = std::make_unique<zl::EmulatedAdService>();
  s.ads->adSeconds = static_cast<float>(s.config.getNumber("adSeconds", s.ads->adSeconds));
  s.ads->skipAfterSeconds = static_cast<float>(s.config.getNumber("adSkipAfterSeconds", s.ads->skipAfterSeconds));
  s.ads->attach(world);
  s.browser = std::make_unique<zl::RecordingBrowser>();
  world.setService<zl::Browser>(s.browser.get());
  s.launcher = std::make_unique<zl::RecordingLauncher>();
  world.setService<zl::ProgramLauncher>(s.launcher.get());
}

std::unique_ptr<Services> installServices(zl::World& world, const RunOptions& opt, bool silentAudio) {
  auto s = std::make_unique<Services>();
  bool mobile = opt.platform == "mobile";
  s->quality.setMobile(mobile);
  s->quality.framesDrawn = !opt.headless;
  if (opt.quality >= 0) s->quality.setQualityLevel(opt.quality);
  world.setService<zl::QualitySettings>(&s->quality);
  s->clock.startUnixSeconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  world.setService<zl::WallClock>(&s->clock);
  zl::PhysicsWorld::install(world);
  const bool replay = !opt.replayPath.empty();
  // A replay is fed its recorded input only: no script, no emulated devices.
  s->input = zl::installInput(world, {"", replay ? "" : opt.inputScript, mobile && !replay});
  s->ui = zl::installUi(world);
  if (!opt.glider.empty()) {
    // Read it now, so a wrong name stops the run with a clear message before any scene loads.
    world.loader().loadTemplate(opt.glider);
    world.loader().substituteTemplate("glider", opt.glider);
  }
  if (silentAudio) s->audio = zl::installAudio(world);
  loadBuildSettings(s->config, opt);
  world.setService<zl::Config>(&s->config);
  zl::HttpSettings http;
  http.connectTimeoutSeconds = s->config.getNumber("httpConnectTimeoutSeconds", http.connectTimeoutSeconds);
  http.totalTimeoutSeconds = s->config.getNumber("httpTimeoutSeconds", http.totalTimeoutSeconds);
  http.maxReplyBytes = static_cast<size_t>(s->config.getNumber("httpMaxReplyBytes", double(http.maxReplyBytes)));
  http.extraCaFile = opt.caFile.empty() ? s->config.get("caFile") : opt.caFile;
  http.offline = replay;  // the flight's records were sent when it was flown
  s->http = zl::installHttp(world, http);
  if (!replay) {
    s->replayRecorder = std::make_unique<zl::ReplayRecorder>(world);
    s->replayRecorder->sceneToRecord = kFlightScene;
    s->replayRecorder->dataFiles = {GlobalVariables::kSettingsFileSuffix};
    s->replayRecorder->application = {{"platform", opt.platform}, {"store", opt.store}};
    world.addSystem(s->replayRecorder.get());
    s->input->addObserver(s->replayRecorder.get());
    world.setService<zl::ReplayRecorder>(s->replayRecorder.get());
  }
  installAppServices(world, *s);
  return s;
}

// The per-build flags live on the shared state of the first scene; the command line may stand in for
// another build.
void applyBuildOverrides(zl::World& world, const RunOptions& opt) {
  zl::Object* o = world.findWithTag("globalVariables");
  auto* gv = o ? o->getComponent<GlobalVariables>() : nullptr;
  if (!gv) return;
  if (opt.platformGiven) {
    gv->platform_IsMobile = opt.platform == "mobile";
    gv->platform_IsPC = !gv->platform_IsMobile;
  }
  if (!opt.store.empty()) gv->store_GooglePlay = opt.store == "googleplay";
  // A Google Play build's sign-in scene has nobody signed in yet: the game services sign the player in.
  if (gv->store_GooglePlay)
    for (auto& o : world.objects())
      if (auto* login = o->getComponent<Login>()) {
        login->isLoggedIn = false;
        login->userId.clear();
        login->userName.clear();
      }
}

namespace {

// The window of a run: its size, how many frames (0: until closed; the parser keeps it within an int) and
// the pictures and frame figures it writes.
zl::RunOptions windowOptions(const RunOptions& opt, uint64_t frames) {
  zl::RunOptions wopt;
  wopt.window.width = opt.width;
  wopt.window.height = opt.height;
  wopt.maxFrames = static_cast<int>(frames);
  wopt.frameStatsPath = opt.frameStatsPath;
  if (!opt.screenshotPath.empty()) {
    wopt.screenshotPath = opt.screenshotPath;
    wopt.screenshotFrame = static_cast<int>(opt.screenshotFrame);
  }
  for (const auto& [frame, path] : opt.moreScreenshots)
    wopt.moreScreenshots.emplace_back(static_cast<int>(frame), path);
  return wopt;
}

// A flight flown again from its recording, headless or in a window, in a data directory of its own unless
// one is given (the recorded settings must not replace the pilot's current ones).
int runReplay(const RunOptions& given) {
  std::string error;
  auto recording = zl::loadReplay(given.replayPath, &error);
  if (!recording) throw std::runtime_error("replay: " + error);
  RunOptions opt = given;
  opt.platform = recording->start.application.value("platform", std::string("desktop"));
  opt.store = recording->start.application.value("store", std::string());
  std::filesystem::path scratch;
  if (opt.dataDir.empty()) {
    scratch = std::filesystem::temp_directory_path() / ("zephlan-replay-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    zl::Paths::setPersistentDataPath(scratch.string());
  }
  struct Cleanup {
    std::filesystem::path dir;
    ~Cleanup() {
      std::error_code ec;
      if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
  } cleanup{scratch};

  zl::World world;
  auto services = installServices(world, opt, opt.headless);
  services->replayPlayer = std::make_unique<zl::ReplayPlayer>(std::move(*recording));
  zl::ReplayPlayer& player = *services->replayPlayer;
  services->input->system().addSource(&player);
  world.setService<zl::ReplayPlayer>(&player);
  const size_t frames = opt.frames ? std::min<size_t>(*opt.frames, player.frames()) : player.frames();
  int rc = 0;
  if (opt.headless) {
    player.begin(world, services->input->input(), zl::Paths::persistentDataPath());
    for (size_t i = 0; i < frames && !world.quitRequested; ++i) world.frame(player.frameTime(i));
  } else {
    zl::RunOptions wopt = windowOptions(opt, frames);
    wopt.frameTimeSource = [&player](int frame) { return player.frameTime(static_cast<size_t>(frame)); };
    zl::ImGuiOverlay overlay;
    rc = zl::WindowRunner::runMain(world, wopt, [&](zl::WindowRunner& runner) {
      runner.window().setOverlay(&overlay);
      services->audio = zl::installAudio(world, zl::makeSdlAudioDevice());
      player.begin(world, services->input->input(), zl::Paths::persistentDataPath());
    });
  }
  if (!opt.dumpPath.empty() && rc == 0) writeDump(world, opt.dumpPath);
  return rc;
}

// The flight's recording, saved again with every frame up to the end of the run.
void saveReplayAtExit(Services& services) {
  zl::ReplayRecorder* r = services.replayRecorder.get();
  if (!r || r->savedPath.empty()) return;
  std::string error;
  if (!r->save(r->savedPath, &error)) zl::Log::error(error);
}

}  // namespace

int run(const RunOptions& opt) {
  if (!opt.replayPath.empty()) return runReplay(opt);
  zl::World world;
  world.random.reseed(opt.seed);
  // Services first, so components find them when the scene's objects are created.
  auto services = installServices(world, opt, opt.headless);

  int rc = 0;
  std::string scene = opt.scene.empty() ? kFirstScene : opt.scene;
  if (opt.headless) {
    world.loadSceneNow(scene);
    applyBuildOverrides(world, opt);
    rc = runHeadless(world, opt);
  } else {
    zl::RunOptions wopt = windowOptions(opt, opt.framesToRun(0));
    if (opt.frameTimeGiven) wopt.fixedFrameTime = opt.frameTime;
    zl::ImGuiOverlay overlay;
    rc = zl::WindowRunner::runMain(world, wopt, [&](zl::WindowRunner& runner) {
      auto* sdl = zl::addSdlInput(*services->input);
      runner.window().addEventListener([sdl](const SDL_Event& e) { sdl->handleEvent(e); });
      runner.window().setOverlay(&overlay);
      services->audio = zl::installAudio(world, zl::makeSdlAudioDevice());
      services->browser = std::make_unique<zl::SdlBrowser>();
      world.setService<zl::Browser>(services->browser.get());
      services->launcher = std::make_unique<zl::ProcessLauncher>();
      world.setService<zl::ProgramLauncher>(services->launcher.get());
      world.loadSceneNow(scene);
      applyBuildOverrides(world, opt);
    });
  }
  saveReplayAtExit(*services);
  if (!opt.dumpPath.empty() && rc == 0) writeDump(world, opt.dumpPath);
  return rc;
}

}  // namespace zephlan
