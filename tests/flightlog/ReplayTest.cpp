// A flight recorded from the flight scene's load plays back to the same state: a scripted headless flight
// and one with uneven frame times (as a window gives), both through a saved replay file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/GlobalVariables.hpp"
#include "engine/input/Replay.hpp"
#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "src/Bootstrap.hpp"
#include "src/RunOptions.hpp"

using namespace zephlan;
namespace fs = std::filesystem;

namespace {

// A flight is recorded in one world, saved, and played back in a second world, and the text dumps
// of the two end states must be equal. Both sides set up their services with the same call, but
// playback names a replay file, gets no recorder and adds a player as an input source. The fixture
// sets the data path, registers the types and writes the input script before each test. The second
// test covers unreadable files and a data directory with different settings.
struct TempFolder {
  fs::path path = fs::path(::testing::TempDir()) / ("zephlan_replay_" + std::to_string(::getpid()));
  TempFolder() { fs::create_directories(path); }
  ~TempFolder() { fs::remove_all(path); }
};

std::string dumpText(zl::World& world) {
  // The pilot's name holds a byte that is not UTF-8, on which a strict dump would throw. Replacing
  // it hides which byte it was, so replay() checks the name separately.
  return world.loader().dump().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

struct Recorded {
  std::string dump;
  zl::ReplayRecording recording;
};

// Flies the flight scene with the shared state kept across the load, as the application has it.
Recorded record(const std::string& script, const std::vector<double>& frameTimes, int frames) {
  zl::World world;
  RunOptions opt;
  opt.headless = true;
  opt.inputScript = script;
  // The playback side does not set this seed itself; equal random numbers there have to come from
  // the recording.
  world.random.reseed(7);
  auto services = installServices(world, opt, true);
  zl::Object* shared = world.createObject("GlobalVariables");
  shared->setTag("globalVariables");
  shared->addComponent<GlobalVariables>()->userName = "Ann \xff Pilot";  // not UTF-8: replays keep the bytes
  // Marked before the scene load, which would otherwise drop the object along with its user name.
  world.keepAcrossLoads(shared);
  world.loadSceneNow(kFlightScene);
  // The times repeat in a cycle: with seven of them, frame 7 uses the first again, and a single
  // one gives a steady rate.
  for (int i = 0; i < frames; ++i) world.frame(frameTimes[i % frameTimes.size()]);
  return {dumpText(world), services->replayRecorder->recording()};
}

std::string replay(const std::string& path, const std::string& dataDir) {
  std::string error;
  auto rec = zl::loadReplay(path, &error);
  EXPECT_TRUE(rec) << error;
  // The failed expectation above does not stop the function, so this return keeps the empty result
  // from being dereferenced.
  if (!rec) return "";
  zl::World world;
  RunOptions opt;
  opt.headless = true;
  opt.replayPath = path;
  auto services = installServices(world, opt, true);
  EXPECT_EQ(services->replayRecorder, nullptr);
  zl::ReplayPlayer player(std::move(*rec));
  // The input system and the world are given the player's address, so it has to stay alive until
  // the last frame has run.
  services->input->system().addSource(&player);
  world.setService<zl::ReplayPlayer>(&player);
  player.begin(world, services->input->input(), dataDir);
  // Each frame gets its recorded length; a fixed step would part from the uneven flight.
  for (size_t i = 0; i < player.frames(); ++i) world.frame(player.frameTime(i));
  EXPECT_EQ(world.findWithTag("globalVariables")->getComponent<GlobalVariables>()->userName, "Ann \xff Pilot");
  return dumpText(world);
}

class Replay : public ::testing::Test {
 protected:
  void SetUp() override {
    zl::Log::setQuiet(true);
    zl::Paths::setPersistentDataPath((dir.path / "data").string());
    registerAllTypes();
    std::ofstream(script) << R"({"events": [
      {"t": 0.5, "key": "right", "hold": 1.2},
      {"t": 4.0, "axis": "Left_Brake", "value": 0.3, "duration": 3},
      {"t": 8.0, "key": "escape"}, {"t": 9.0, "key": "escape"},
      {"t": 10.0, "axis": "Vertical", "value": 1, "duration": 4}]})";
  }
  void TearDown() override { zl::Paths::setPersistentDataPath(""); }
  // Declared before the script path, whose initialiser reads it.
  TempFolder dir;
  std::string script = (dir.path / "script.json").string();
};

TEST_F(Replay, ScriptedFlightAndUnevenFrameTimesEndInTheRecordedState) {
  struct Case {
    const char* name;
    std::vector<double> frameTimes;
  } cases[] = {
      {"fixed 60 fps", {1.0 / 60}},
      // Uneven frames as a window gives, one over the frame-time cap.
      {"uneven", {0.0166, 0.0171, 0.0334, 0.0089, 0.05, 0.4, 0.0162}},
  };
  for (const Case& c : cases) {
    // At 60 fps, 900 frames are 15 s, which leaves room for the last event, running from 10 to 14
    // s.
    Recorded a = record(script, c.frameTimes, 900);
    const std::string path = (dir.path / "flight.replay").string();
    std::string error;
    ASSERT_TRUE(zl::saveReplay(a.recording, path, &error)) << error;
    EXPECT_EQ(a.recording.frameTimes.size(), 900u);
    // Playback uses the data directory of the recording, so the settings agree and begin() does
    // not refuse it.
    EXPECT_EQ(replay(path, zl::Paths::persistentDataPath()), a.dump) << c.name;
  }
}

TEST_F(Replay, ADamagedFileIsRefusedWithItsReasonAndOtherSettingsAreNotReplaced) {
  const std::string path = (dir.path / "bad.replay").string();
  std::string error;
  // The header is right but the JSON breaks off inside an object, so this is reported as damage.
  // The next file is whole JSON with another format name and needs a different reason.
  std::ofstream(path) << R"({"format": "zephlan-replay", "version": 1, "start": {)";
  EXPECT_FALSE(zl::loadReplay(path, &error));
  EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
  std::ofstream(path) << R"({"format": "something else"})";
  EXPECT_FALSE(zl::loadReplay(path, &error));
  EXPECT_NE(error.find("is not a replay"), std::string::npos) << error;

  // A data directory whose settings differ from the recorded ones is left as it is.
  Recorded a = record(script, {1.0 / 60}, 10);
  ASSERT_TRUE(zl::saveReplay(a.recording, path, &error)) << error;
  const fs::path other = dir.path / "other";
  fs::create_directories(other);
  // The suffix is joined to the folder's path as plain text, with no separator added here.
  const std::string settings = other.string() + GlobalVariables::kSettingsFileSuffix;
  std::ofstream(settings) << "graphics=high\nunits=metric\n";
  auto rec = zl::loadReplay(path, &error);
  ASSERT_TRUE(rec) << error;
  zl::World world;
  zl::ReplayPlayer player(std::move(*rec));
  zl::Input input;
  // Throwing alone is not enough: the file is read again below to show that begin() did not
  // overwrite it first.
  EXPECT_THROW(player.begin(world, input, other.string()), std::runtime_error);
  std::ifstream in(settings);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "graphics=high");
}

}  // namespace
