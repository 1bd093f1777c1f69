// The replay recorder follows the scene loads that succeed: a scene that fails to build leaves the running
// recording as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/input/InputInstallation.hpp"
#include "engine/input/Replay.hpp"
#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/scene/World.hpp"

using namespace zl;
namespace fs = std::filesystem;

namespace {

// Three small scenes in an assets folder of this process's own, taken away with the fixture.
struct Assets {
  const fs::path dir = fs::path(::testing::TempDir()) / ("zl_replay_assets_" + std::to_string(::getpid()));
  const std::string old = Paths::assetsPath();
  Assets() {
    Log::setQuiet(true);
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "input");
    std::ofstream(dir / "scenes" / "Flight.json") << R"({"objects": [{"name": "Ground"}]})";
    std::ofstream(dir / "scenes" / "Broken.json")
        << R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})";
    std::ofstream(dir / "scenes" / "Home.json") << R"({"objects": []})";
    std::ofstream(dir / "input" / "axes.json") << R"({"axes": []})";
    Paths::setAssetsPath(dir.string());
  }
  ~Assets() {
    Paths::setAssetsPath(old);
    fs::remove_all(dir);
  }
};

TEST(ReplayRecorder, ASceneThatFailsToBuildLeavesTheRecordingRunning) {
  Assets assets;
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
}

// Frames that hold the same input are kept once, yet each frame reads back what Input held then, bit
// for bit: a sign of zero, an override added and taken back, a key, the mouse.
TEST(ReplayRecorder, EachFrameReadsBackItsOwnInputThoughEqualFramesAreKeptOnce) {
  Assets assets;
  World world;
  auto installed = installInput(world);
  Input& in = installed->input();
  ReplayRecorder recorder(world);
  recorder.sceneToRecord = "Flight";
  world.addSystem(&recorder);
  installed->addObserver(&recorder);
  world.loadSceneNow("Flight");
  struct Step {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"nothing", [] {}},
      {"nothing again", [] {}},
      {"an override", [&] { in.overrideAxis("Left_Brake", 0.5f); }},
      {"the same override", [&] { in.overrideAxis("Left_Brake", 0.5f); }},
      {"an override at -0", [&] { in.overrideAxis("Left_Brake", -0.0f); }},
      {"at +0", [&] { in.overrideAxis("Left_Brake", 0.0f); }},
      {"a second override", [&] { in.overrideAxis("Right_Brake", 1); }},
      {"one taken back", [&] { in.clearAxisOverride("Left_Brake"); }},
      {"a key", [&] { in.setKey(Key::Space, true); }},
      {"the key held", [] {}},
      {"the mouse", [&] { in.setMousePosition(Vec2(3, 4)); }},
      {"the key let go", [&] { in.setKey(Key::Space, false); }},
  };
  std::vector<InputSnapshot> seen;
  for (auto& s : steps) {
    s.change();
    world.frame(0.02);
    InputSnapshot now = in.snapshot();
    now.axisKeyValues.clear();
    seen.push_back(now);
  }
  const InputTrack& track = recorder.recording().inputs;
  ASSERT_EQ(track.size(), seen.size());
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(sameBits(track[i], seen[i])) << steps[i].what;
  EXPECT_FALSE(sameBits(track[4], track[5])) << "-0 and +0 are not the same input";
  EXPECT_LT(track.distinctCount(), seen.size());
}

}  // namespace
