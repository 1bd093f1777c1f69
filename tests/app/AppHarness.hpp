#pragma once
// A World with the services the application screens use (settings, HTTP, the emulated game and ad
// services, a recording browser, quality levels, input), the shared state, and a scratch folder for the
// settings file and stand-in scenes, removed afterwards.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppTypes.hpp"
#include "core/CoreTypes.hpp"
#include "core/GlobalVariables.hpp"
#include "engine/input/InputInstallation.hpp"
#include "engine/loop/Config.hpp"
#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/net/HttpClient.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/Browser.hpp"
#include "engine/services/EmulatedAdService.hpp"
#include "engine/services/EmulatedGameServices.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Ui.hpp"
#include "tests/support/RealTimeFrames.hpp"

namespace apptest {

namespace fs = std::filesystem;
using namespace zephlan;

class AppHarness {
 public:
  explicit AppHarness(const std::string& name) {
    Log::setQuiet(true);
    zl::registerUiTypes();
    registerCoreTypes();
    registerAppTypes();
    root = fs::temp_directory_path() / ("zl_app_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(root);
    fs::create_directories(root / "data");
    fs::create_directories(root / "assets" / "scenes");
    Paths::setPersistentDataPath((root / "data").string());
    Paths::setAssetsPath((root / "assets").string());
    // The scenes the screens go on to, as stand-ins: one named object each.
    for (const char* scene : {"MainMenu", "LevelLoader", "Map_SunValley"})
      std::ofstream(root / "assets" / "scenes" / (std::string(scene) + ".json"))
          << "{\"scene\": \"" << scene << "\", \"objects\": [{\"name\": \"" << scene << "Marker\"}]}";

    world.setService<Config>(&config);
    zl::HttpSettings hs;
    hs.connectTimeoutSeconds = 1;
    hs.totalTimeoutSeconds = 2;
    http = zl::installHttp(world, hs);
    games.answerDelaySeconds = 0.5;
    games.attach(world);
    ads.initSeconds = 0.5;
    ads.adSeconds = 3;
    ads.skipAfterSeconds = 1;
    ads.attach(world);
    world.setService<zl::Browser>(&browser);
    world.setService<QualitySettings>(&quality);
    input = zl::installInput(world, {std::string(ZEPHLAN_ASSETS_DIR) + "/input/axes.json", "", false});
    Log::setObserver([this](zl::LogLevel, const std::string& m) { log.push_back(m); });
  }
  ~AppHarness() {
    Log::setObserver({});
    input.reset();
    http.reset();
    Paths::setPersistentDataPath("");
    Paths::setAssetsPath("");
    fs::remove_all(root);
  }

  // The shared state as the first scene holds it (settings file first, if given).
  GlobalVariables* sharedState(const std::string& version, bool googlePlay, bool mobile = false,
                               const std::string* settingsFile = nullptr) {
    if (settingsFile) std::ofstream(settingsPath(), std::ios::binary) << *settingsFile;
    Object* o = world.createObject("GlobalVariables");
    o->setTag("globalVariables");
    auto* gv = o->addComponent<GlobalVariables>();
    gv->versionNum = version;
    gv->store_GooglePlay = googlePlay;
    gv->platform_IsMobile = mobile;
    gv->platform_IsPC = !mobile;
    return gv;
  }
  zl::Text* label(const std::string& name) { return world.createObject(name)->addComponent<zl::Text>(); }
  fs::path settingsPath() const { return root / "data\\mainSettings.txt"; }
  std::string settingsFile() const {
    std::ifstream in(settingsPath(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // Frames of 1/60 s of frame time.
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(1.0 / 60);
  }
  void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
  // Frames with a little real time between them, until `done` or a real-time limit: for web replies.
  template <class Pred>
  bool framesUntil(Pred done, double limitSeconds = 5) {
    return zltest::framesUntil(world, done, limitSeconds).done;
  }
  bool logged(const std::string& prefix) const {
    for (auto& l : log)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }

  fs::path root;
  World world;
  Config config;
  std::unique_ptr<zl::HttpClient> http;
  zl::EmulatedGameServices games;
  zl::EmulatedAdService ads;
  zl::RecordingBrowser browser;
  QualitySettings quality;
  std::unique_ptr<zl::InputInstallation> input;
  std::vector<std::string> log;
};

}  // namespace apptest
