#pragma once
// Puts the engine services and the system's components together for one run.
#include <memory>

#include "engine/audio/AudioSystem.hpp"
#include "engine/input/InputInstallation.hpp"
#include "engine/input/Replay.hpp"
#include "engine/loop/Config.hpp"
#include "engine/loop/WallClock.hpp"
#include "engine/net/HttpClient.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/services/Browser.hpp"
#include "engine/services/EmulatedAdService.hpp"
#include "engine/services/EmulatedGameServices.hpp"
#include "engine/services/ProgramLauncher.hpp"
#include "engine/ui/UiSystem.hpp"
#include "src/RunOptions.hpp"

namespace zl {
class World;
}

namespace zephlan {

inline constexpr const char* kFirstScene = "SignIn";
inline constexpr const char* kFlightScene = "Map_SunValley";

void registerAllTypes();  // every component type of the engine and the system

// The engine services a run needs, installed into a World before its first scene. Destroy before the World.
struct Services {
  zl::QualitySettings quality;
  zl::WallClock clock;
  std::unique_ptr<zl::InputInstallation> input;
  std::unique_ptr<zl::UiSystem> ui;
  std::unique_ptr<zl::AudioSystem> audio;
  std::unique_ptr<zl::HttpClient> http;
  zl::Config config;  // the build's settings: assets/settings.json, then the command line
  std::unique_ptr<zl::EmulatedGameServices> games;
  std::unique_ptr<zl::EmulatedAdService> ads;
  std::unique_ptr<zl::Browser> browser;                // records in headless runs; a window run opens the real one
  std::unique_ptr<zl::ProgramLauncher> launcher;       // replays from the log book; records in headless runs
  std::unique_ptr<zl::ReplayRecorder> replayRecorder;  // every flight scene's frames, unless replaying
  std::unique_ptr<zl::ReplayPlayer> replayPlayer;      // a replay's only input
};
// Settings, quality (desktop or mobile), physics, input (with the options' script), UI, HTTP and the
// emulated phone services; with `silentAudio`
// also a silent sound device (window runs open a real one themselves once the window exists).
std::unique_ptr<Services> installServices(zl::World& world, const RunOptions& options, bool silentAudio);
int run(const RunOptions& options);  // runs headless or in a window; returns the exit code
int runHeadless(zl::World& world, const RunOptions& options);
void writeDump(zl::World& world, const std::string& path);

}  // namespace zephlan
