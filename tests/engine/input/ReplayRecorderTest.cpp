// The replay recorder follows the scene loads that succeed: a scene that fails to build leaves the running
// recording as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/input/InputInstallation.hpp"
#include "engine/input/Replay.hpp"
#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/scene/World.hpp"

using namespace zl;
namespace fs = std::filesystem;

namespace {

TEST(ReplayRecorder, ASceneThatFailsToBuildLeavesTheRecordingRunning) {
  Log::setQuiet(true);
  const fs::path assets = fs::path(::testing::TempDir()) / ("zl_replay_assets_" + std::to_string(::getpid()));
  fs::create_directories(assets / "scenes");
  fs::create_directories(assets / "input");
  std::ofstream(assets / "scenes" / "Flight.json") << R"({"objects": [{"name": "Ground"}]})";
  std::ofstream(assets / "scenes" / "Broken.json")
      << R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})";
  std::ofstream(assets / "scenes" / "Home.json") << R"({"objects": []})";
  std::ofstream(assets / "input" / "axes.json") << R"({"axes": []})";
  const std::string oldAssets = Paths::assetsPath();
  Paths::setAssetsPath(assets.string());
  {
    World world;
    auto input = installInput(world);
    ReplayRecorder recorder(world);
    recorder.sceneToRecord = "Flight";
    world.addSystem(&recorder);
    input->addObserver(&recorder);

    world.loadSceneNow("Flight");
    for (int i = 0; i < 5; ++i) world.frame(0.02);
    ASSERT_TRUE(recorder.isRecording());
    EXPECT_EQ(recorder.recording().inputs.size(), 5u);

    EXPECT_ANY_THROW(world.loadSceneNow("Broken"));
    world.frame(0.02);
    EXPECT_TRUE(recorder.isRecording()) << "the flight scene still runs";
    EXPECT_EQ(recorder.recording().start.scene, "Flight");
    EXPECT_EQ(recorder.recording().inputs.size(), 6u);

    world.loadSceneNow("Home");
    world.frame(0.02);
    EXPECT_FALSE(recorder.isRecording());
  }
  Paths::setAssetsPath(oldAssets);
  fs::remove_all(assets);
}

}  // namespace
