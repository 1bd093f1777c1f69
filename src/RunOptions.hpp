#pragma once
// Command-line options of the simulator.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zephlan {

struct RunOptions {
  std::string scene;              // empty: the first scene
  bool headless = false;          // no window, no sound device
  double frameTime = 1.0 / 60.0;  // headless frame time
  bool frameTimeGiven = false;    // a window run then also advances by exactly this each frame
  uint64_t seed = 1;
  std::optional<uint64_t> frames;  // stop after this many frames
  std::optional<double> seconds;   // or after this much frame time
  std::string dumpPath;            // write every object's fields as JSON at exit
  std::string inputScript;
  std::string screenshotPath;
  uint64_t screenshotFrame = 60;
  std::vector<std::pair<uint64_t, std::string>> moreScreenshots;  // --screenshot-at N:PATH, any number
  std::string dataDir;                                            // persistent data directory override
  std::string platform = "desktop";                               // or "mobile"
  bool platformGiven = false;  // then the shared state's platform flags are overridden
  std::string store;           // store override, e.g. "googleplay"
  std::string server;          // the maker's server address
  std::string caFile;          // an extra trusted CA for the server's certificate (a test server's)
  std::string signIn;          // emulated game-services sign-in: success, failure or error
  std::vector<std::pair<std::string, std::string>> settings;  // --set KEY=VALUE, over assets/settings.json
  int width = 1280, height = 720;
  std::string glider;          // the glider template flown in place of "glider" (e.g. "glider_early"); empty: "glider"
  std::string replayPath;      // fly a recorded flight again
  std::string frameStatsPath;  // a window run writes every frame's times and a summary there at exit
  int quality = -1;            // 0-4: render at this quality level from the start (benchmarks); -1: the default
  bool help = false;

  // Frames the run lasts: --frames, else --seconds at the frame time, else `otherwise`.
  uint64_t framesToRun(uint64_t otherwise) const;
};

// Throws std::invalid_argument with a message for the user on a bad option: every number is read
// strictly (the whole text, in its range), and no option takes an empty value.
RunOptions parseRunOptions(int argc, char** argv);
const char* runOptionsUsage();

}  // namespace zephlan
