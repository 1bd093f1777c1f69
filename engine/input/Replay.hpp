#pragma once
// Recording a run from a scene's load and playing it back exactly: the world's state at the load (random
// sequence, clocks, object ids, the objects kept across loads, chosen files of the data directory, the
// input devices), then each frame's real time and input. Fed the same, the engine runs the same frames,
// so a replay ends in the recorded state.
#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/Input.hpp"
#include "engine/input/InputSource.hpp"
#include "engine/scene/World.hpp"

namespace zl {

struct ReplayStart {
  std::string scene;
  std::array<uint64_t, 4> random{};
  double time = 0, fixedTime = 0, accumulator = 0;
  uint64_t frameCount = 0, nextObjectId = 1;
  int64_t wallClock = 0;                                  // WallClock::startUnixSeconds of the recorded run
  nlohmann::json keptObjects = nlohmann::json::array();   // as scene-file objects
  std::map<std::string, std::string> files;               // data-directory file name -> contents
  InputSnapshot input;                                    // devices and key ramps at the load
  nlohmann::json application = nlohmann::json::object();  // what the application adds (its options)
};

// Each frame's input, a run of frames that hold the same input kept once: a flight holds its input for
// most frames, and a snapshot taken and stored every frame cost more than a frame's flight components.
class InputTrack {
 public:
  size_t size() const { return frames_.size(); }
  bool empty() const { return frames_.empty(); }
  const InputSnapshot& operator[](size_t i) const { return distinct_[frames_[i]]; }
  const InputSnapshot& back() const { return distinct_[frames_.back()]; }
  void push_back(InputSnapshot s);                          // kept once more if it is the last one bit for bit
  void repeatLast() { frames_.push_back(frames_.back()); }  // not empty
  size_t distinctCount() const { return distinct_.size(); }

 private:
  std::vector<InputSnapshot> distinct_;
  std::vector<uint32_t> frames_;  // per frame, its input in distinct_
};

// The snapshots hold the same values bit for bit (a plain == takes -0 for 0).
bool sameBits(const InputSnapshot& a, const InputSnapshot& b);

struct ReplayRecording {
  ReplayStart start;
  std::vector<double> frameTimes;  // real time of each frame, before the cap
  InputTrack inputs;
};

bool saveReplay(const ReplayRecording& r, const std::string& path, std::string* error = nullptr);
std::optional<ReplayRecording> loadReplay(const std::string& path, std::string* error = nullptr);

// Records from each load of `sceneToRecord`. Add it to the World as a system and to the InputSystem as
// its last source, so it sees the frame's input after every device and script has set it.
class ReplayRecorder : public WorldSystem, public InputSource {
 public:
  explicit ReplayRecorder(World& world) : world_(world) {}
  ~ReplayRecorder() override;

  std::string sceneToRecord;
  std::vector<std::string> dataFiles;  // kept with each recording, read at the load
  nlohmann::json application = nlohmann::json::object();
  std::string savedPath;  // where the application last saved the recording, to save it again at exit

  bool isRecording() const { return recording_; }
  const ReplayRecording& recording() const { return rec_; }
  bool save(const std::string& path, std::string* error = nullptr) const { return saveReplay(rec_, path, error); }

  // A load's start is taken before its objects are built and kept only once the old scene is gone, so a
  // scene that fails to build leaves the running recording as it was.
  void sceneLoading(World& world, const std::string& name) override;
  void sceneUnloaded(World& world) override;
  void feed(Input& input, const InputFrame& frame) override;

 private:
  World& world_;
  Input* input_ = nullptr;
  bool recording_ = false;
  ReplayRecording rec_;
  bool pending_ = false;  // a load has begun
  bool pendingRecords_ = false;
  ReplayStart pendingStart_;
};

// Feeds a recording's input; the only input source of a replaying World.
class ReplayPlayer : public InputSource {
 public:
  explicit ReplayPlayer(ReplayRecording r) : rec_(std::move(r)) {}

  // Writes the recorded data files into `dataDir` (refusing to replace a file that holds something
  // else), puts the world where the recording began, builds its kept objects and loads its scene.
  // Throws std::runtime_error with a message for the user.
  void begin(World& world, Input& input, const std::string& dataDir);
  size_t frames() const { return rec_.frameTimes.size(); }
  double frameTime(size_t i) const { return i < rec_.frameTimes.size() ? rec_.frameTimes[i] : 0; }
  const ReplayRecording& recording() const { return rec_; }

  void feed(Input& input, const InputFrame& frame) override;

 private:
  ReplayRecording rec_;
  uint64_t firstFrame_ = 0;
};

}  // namespace zl
