// The shipped scenes around the flight, headless with the run's own services: the sign-in admits the
// build against a loopback server and the home screen follows; the loading screen leads to the flight,
// whose restart and home buttons pass back through the loading screen and the home screen.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "app/GraphicSettings.hpp"
#include "app/HomeScreenController.hpp"
#include "app/LoadScene.hpp"
#include "core/GlobalVariables.hpp"
#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Text.hpp"
#include "session/MainMenuController.hpp"
#include "src/Bootstrap.hpp"
#include "tests/support/LoopbackServer.hpp"
#include "tests/support/RealTimeFrames.hpp"

using namespace zephlan;

namespace {

struct AppRun {
  zl::World world;
  std::unique_ptr<Services> services;
  explicit AppRun(RunOptions opt) {
    zl::Log::setQuiet(true);
    zl::Paths::setPersistentDataPath((std::filesystem::path(::testing::TempDir()) / "app-scenes").string());
    registerAllTypes();
    services = installServices(world, opt, true);
  }
  ~AppRun() {
    world.loadSceneNow("MainMenu");  // leave nothing that holds a service
    services.reset();
  }
  bool framesUntil(const std::function<bool()>& done, double limitSeconds = 10) {
    return zltest::framesUntil(world, done, limitSeconds, std::chrono::microseconds(200)).done;
  }
  template <class T>
  T* find() {
    for (auto& o : world.objects())
      if (auto* c = o->getComponent<T>()) return c;
    return nullptr;
  }
};

}  // namespace

TEST(AppScenes, SignInAdmitsTheBuildAndTheHomeScreenShowsItsVersion) {
  zltest::LoopbackServer server;
  server.server().Get("/Zephlan/Version_0.1.html",
                      [](const httplib::Request&, httplib::Response& res) { res.set_content("0.1", "text/html"); });
  server.start();
  RunOptions opt;
  opt.server = server.url("");
  AppRun app(opt);
  app.world.loadSceneNow("SignIn");
  ASSERT_TRUE(app.framesUntil([&] { return app.world.activeSceneName() == "MainMenu"; }));
  app.world.frame(1.0 / 60);
  auto* home = app.find<HomeScreenController>();
  ASSERT_TRUE(home && home->text_VersionNum);
  EXPECT_EQ(home->text_VersionNum->text, "Version: 0.1");
  auto* gv = app.find<GlobalVariables>();
  ASSERT_TRUE(gv);
  EXPECT_EQ(gv->userName, "Anonymous User");
  // The saved quality (medium on a first run) is in force, with its marker.
  auto* gfx = app.find<GraphicSettings>();
  ASSERT_TRUE(gfx && gfx->UI_medSelected && gfx->UI_highSelected);
  EXPECT_TRUE(gfx->UI_medSelected->activeSelf());
  EXPECT_FALSE(gfx->UI_highSelected->activeSelf());
  EXPECT_EQ(app.services->quality.qualityLevel(), 2);
  gfx->setToHightQuality();
  EXPECT_EQ(app.services->quality.renderPipelineAsset().name, "HighQuality_PC");
}

TEST(AppScenes, UnreachableServerLeavesTheOfflineMessageAndAWayOut) {
  RunOptions opt;
  opt.server = "http://127.0.0.1:" + std::to_string(zltest::RawServer::refusedPort());
  AppRun app(opt);
  app.world.loadSceneNow("SignIn");
  zl::Object* status = app.world.find("SignInUI/StatusBox/Status");
  ASSERT_TRUE(status);
  ASSERT_TRUE(app.framesUntil(
      [&] { return status->getComponent<zl::Text>()->text.rfind("Zephlan requires an internet conection", 0) == 0; }));
  EXPECT_EQ(app.world.activeSceneName(), "SignIn");
  EXPECT_NE(app.world.find("SignInUI/Quit"), nullptr);
}

TEST(AppScenes, LoadingLeadsToTheFlightAndRestartAndHomeComeBackThroughTheirScenes) {
  RunOptions opt;
  opt.server = "http://127.0.0.1:" + std::to_string(zltest::RawServer::refusedPort());  // records go nowhere
  AppRun app(opt);
  app.world.loadSceneNow("SignIn");  // the shared state, as every run has it
  app.world.loadSceneNow("LevelLoader");
  ASSERT_TRUE(app.find<LoadScene>());
  ASSERT_TRUE(app.framesUntil([&] { return app.world.activeSceneName() == "Map_SunValley"; }));
  app.world.frame(1.0 / 60);
  auto* hub = app.find<MainMenuController>();
  ASSERT_TRUE(hub);
  hub->restart();
  app.world.frame(1.0 / 60);
  EXPECT_EQ(app.world.activeSceneName(), "LevelLoader");
  ASSERT_TRUE(app.framesUntil([&] { return app.world.activeSceneName() == "Map_SunValley"; }));
  app.world.frame(1.0 / 60);
  app.find<MainMenuController>()->open_MainMenu();
  app.world.frame(1.0 / 60);
  EXPECT_EQ(app.world.activeSceneName(), "MainMenu");
  EXPECT_TRUE(app.find<GlobalVariables>());
}
