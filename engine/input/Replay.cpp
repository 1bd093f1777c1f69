/*
 * Records one scene's run and plays it back. The recorder captures the start state in
 * sceneLoading, begins a recording with it in sceneUnloaded, and from then on adds a frame time
 * and an input snapshot per feed. saveReplay writes these as JSON, with frame times as runs and
 * inputs as changes, and loadReplay expands them into full snapshots again. ReplayPlayer::begin
 * puts the start state back and loads the scene, after which its feed restores the snapshot that
 * belongs to the frame number.
 */
#include "engine/input/Replay.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/loop/WallClock.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/SceneLoader.hpp"

namespace zl {

using json = nlohmann::json;

namespace {

constexpr const char* kFormat = "zephlan-replay";
// loadReplay refuses any other number, so raise it when the layout changes in a way older files do
// not meet.
constexpr int kVersion = 1;

json vec(Vec2 v) { return {v.x, v.y}; }
json vec(Vec3 v) { return {v.x, v.y, v.z}; }
// at() throws on an array that is too short, which loadReplay reports as a damaged file.
Vec2 vec2(const json& j) { return {j.at(0).get<float>(), j.at(1).get<float>()}; }
Vec3 vec3(const json& j) { return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>()}; }

// JSON text holds UTF-8 only, but shared-state texts and settings files may hold any bytes: such a string
// is kept as {"base64": ...} and turned back on reading, so a replay sees the very bytes.
bool validUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = s[i];
    // How many continuation bytes the lead byte promises, or -1 if it cannot lead: 0xE2 >> 4 is
    // 14, so two follow.
    const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // For n = 0 the bound is moved up by one and never hit. Otherwise a sequence running past the
    // end fails: a lone 0xC3 at i = 0 has n = 1, and 0 + 1 >= 1.
    if (n < 0 || i + n >= s.size() + (n == 0 ? 1 : 0)) return false;
    for (int k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}

const char* kB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const std::string& in) {
  std::string out;
  // bits is the count of unwritten bits minus 6, so 0 or more means a character is ready. "M" (77)
  // makes bits 2 and writes 77 >> 2 = 19, T; the two bits left over, padded with zeros, give 16,
  // Q, and the result is "TQ==". val is not cleared, as the mask drops the old bits.
  int val = 0, bits = -6;
  for (unsigned char c : in) {
    val = (val << 8) + c;
    bits += 8;
    while (bits >= 0) {
      out.push_back(kB64[(val >> bits) & 0x3F]);
      bits -= 6;
    }
  }
  if (bits > -6) out.push_back(kB64[((val << 8) >> (bits + 8)) & 0x3F]);
  while (out.size() % 4) out.push_back('=');
  return out;
}

std::string unbase64(const std::string& in) {
  std::string out;
  // Here bits is the unread count minus 8. "TQ==" gives 19, then 19 * 64 + 16 = 1232 with bits at
  // 4, and 1232 >> 4 is 77, "M". The first character outside the alphabet, such as the padding,
  // ends the reading.
  int val = 0, bits = -8;
  for (unsigned char c : in) {
    // strchr would find the closing zero of kB64 for a zero byte, hence the test on c.
    const char* p = c ? std::strchr(kB64, c) : nullptr;
    if (!p) break;
    val = (val << 6) + static_cast<int>(p - kB64);
    bits += 6;
    if (bits >= 0) {
      out.push_back(static_cast<char>((val >> bits) & 0xFF));
      bits -= 8;
    }
  }
  return out;
}

void encodeBytes(json& j) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    // s refers into j, so the new object is built in full before it replaces the string.
    if (!validUtf8(s)) j = json{{"base64", base64(s)}};
  } else if (j.is_structured()) {
    for (auto& v : j) encodeBytes(v);
  }
}

// Any object with the single key "base64" and a string value is taken for encoded bytes, so stored
// data must not use that shape for anything else.
void decodeBytes(json& j) {
  if (j.is_object() && j.size() == 1 && j.contains("base64") && j["base64"].is_string()) {
    j = unbase64(j["base64"].get<std::string>());
  } else if (j.is_structured()) {
    for (auto& v : j) decodeBytes(v);
  }
}

// A frame's input as what changed since the frame before: most frames change little.
json diff(const InputSnapshot& s, const InputSnapshot& prev) {
  // The values are the new ones, not differences, and an absent key means unchanged. The letters
  // must match those in applyDiff. Key ramps are not covered; snapshotJson adds them for the
  // start.
  json d = json::object();
  if (s.keysHeld != prev.keysHeld) d["k"] = s.keysHeld;
  if (s.mouseHeld != prev.mouseHeld) d["m"] = s.mouseHeld;
  if (s.mousePosition != prev.mousePosition) d["p"] = vec(s.mousePosition);
  if (s.mouseDelta != prev.mouseDelta) d["d"] = vec(s.mouseDelta);
  if (s.scroll != prev.scroll) d["s"] = s.scroll;
  if (s.gamepad != prev.gamepad) d["g"] = s.gamepad;
  if (s.acceleration != prev.acceleration) d["a"] = vec(s.acceleration);
  if (s.attitude != prev.attitude) d["q"] = {s.attitude.w, s.attitude.x, s.attitude.y, s.attitude.z};
  if (s.gyroEnabled != prev.gyroEnabled) d["y"] = s.gyroEnabled;
  if (s.screen != prev.screen) d["w"] = vec(s.screen);
  if (s.overrides != prev.overrides) d["o"] = s.overrides;
  return d;
}

void applyDiff(const json& d, InputSnapshot& s) {
  if (d.contains("k")) s.keysHeld = d["k"].get<std::vector<int>>();
  if (d.contains("m")) s.mouseHeld = d["m"].get<int>();
  if (d.contains("p")) s.mousePosition = vec2(d["p"]);
  if (d.contains("d")) s.mouseDelta = vec2(d["d"]);
  if (d.contains("s")) s.scroll = d["s"].get<float>();
  if (d.contains("g")) s.gamepad = d["g"].get<std::array<float, 6>>();
  if (d.contains("a")) s.acceleration = vec3(d["a"]);
  if (d.contains("q")) {
    const json& q = d["q"];
    s.attitude = Quat(q.at(0).get<float>(), q.at(1).get<float>(), q.at(2).get<float>(), q.at(3).get<float>());
  }
  if (d.contains("y")) s.gyroEnabled = d["y"].get<bool>();
  if (d.contains("w")) s.screen = vec2(d["w"]);
  // Replaced as a whole, so an override that was let go disappears too.
  if (d.contains("o")) s.overrides = d["o"].get<std::map<std::string, float>>();
}

json snapshotJson(const InputSnapshot& s) {
  json j = diff(s, InputSnapshot{});
  j["r"] = s.axisKeyValues;
  // diff() leaves out what equals a fresh snapshot; a fresh one is also where reading starts.
  return j;
}

InputSnapshot snapshotFrom(const json& j) {
  InputSnapshot s;
  applyDiff(j, s);
  if (j.contains("r")) s.axisKeyValues = j["r"].get<std::vector<float>>();
  return s;
}

// An object kept across loads as a scene file describes it, children included.
json describe(const Object& o) {
  json d;
  d["name"] = o.name;
  d["tag"] = o.tag();
  d["layer"] = int(o.layer);
  // The object's own flag and local placement are taken, because parents are described around
  // their children and apply theirs themselves.
  d["active"] = o.activeSelf();
  d["position"] = vec(o.transform().localPosition());
  d["euler"] = vec(o.transform().localEulerAngles());
  d["scale"] = vec(o.transform().localScale());
  json cs = json::array();
  for (auto& c : o.components())
    if (!c->isDestroyed()) cs.push_back(SceneLoader::dumpComponent(*c));
  d["components"] = cs;
  json children = json::array();
  for (Transform* child : o.transform().children()) children.push_back(describe(child->object()));
  if (!children.empty()) d["children"] = children;
  return d;
}

// found tells a missing file from an empty one, as both return "". Binary mode keeps the bytes as
// they are.
std::string readFile(const std::string& path, bool* found) {
  std::ifstream in(path, std::ios::binary);
  *found = bool(in);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

// Compares floats by their bits, so 0.0 and -0.0 differ and a NaN equals itself. InputTrack shares
// one snapshot between equal frames, and a plain == could swap one value for another there.
bool sameBits(const InputSnapshot& a, const InputSnapshot& b) {
  auto floats = [](const InputSnapshot& s) {
    return std::array<float, 20>{s.mousePosition.x, s.mousePosition.y, s.mouseDelta.x,   s.mouseDelta.y,   s.scroll,
                                 s.gamepad[0],      s.gamepad[1],      s.gamepad[2],     s.gamepad[3],     s.gamepad[4],
                                 s.gamepad[5],      s.acceleration.x,  s.acceleration.y, s.acceleration.z, s.attitude.w,
                                 s.attitude.x,      s.attitude.y,      s.attitude.z,     s.screen.x,       s.screen.y};
  };
  auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  const auto fa = floats(a), fb = floats(b);
  for (size_t i = 0; i < fa.size(); ++i)
    if (bits(fa[i]) != bits(fb[i])) return false;
  if (a.keysHeld != b.keysHeld || a.mouseHeld != b.mouseHeld || a.gyroEnabled != b.gyroEnabled) return false;
  // Sizes first: the loops below walk b by the length of a.
  if (a.overrides.size() != b.overrides.size() || a.axisKeyValues.size() != b.axisKeyValues.size()) return false;
  for (auto i = a.overrides.begin(), j = b.overrides.begin(); i != a.overrides.end(); ++i, ++j)
    if (i->first != j->first || bits(i->second) != bits(j->second)) return false;
  for (size_t i = 0; i < a.axisKeyValues.size(); ++i)
    if (bits(a.axisKeyValues[i]) != bits(b.axisKeyValues[i])) return false;
  return true;
}

// frames_ holds an index into distinct_ per frame: A, A, B is stored as A, B with 0, 0, 1. Only
// the last snapshot is compared, so A, B, A keeps three.
void InputTrack::push_back(InputSnapshot s) {
  if (distinct_.empty() || !sameBits(s, distinct_.back())) distinct_.push_back(std::move(s));
  frames_.push_back(static_cast<uint32_t>(distinct_.size() - 1));
}

bool saveReplay(const ReplayRecording& r, const std::string& path, std::string* error) {
  const ReplayStart& s = r.start;
  json j;
  j["format"] = kFormat;
  j["version"] = kVersion;
  j["start"] = {{"scene", s.scene},
                {"random", s.random},
                {"time", s.time},
                {"fixedTime", s.fixedTime},
                {"accumulator", s.accumulator},
                {"frameCount", s.frameCount},
                {"nextObjectId", s.nextObjectId},
                {"wallClock", s.wallClock},
                {"keptObjects", s.keptObjects},
                {"files", json::object()},
                {"input", snapshotJson(s.input)},
                {"application", s.application}};
  for (const auto& [name, text] : s.files) j["start"]["files"][name] = base64(text);
  encodeBytes(j["start"]["keptObjects"]);
  encodeBytes(j["start"]["application"]);
  // Frame times as runs of equal values (a fixed-rate run is one pair); inputs as changes.
  const size_t n = std::min(r.frameTimes.size(), r.inputs.size());
  json times = json::array();
  // 0.02, 0.02, 0.05 becomes [[0.02, 2], [0.05, 1]].
  for (size_t i = 0; i < n;) {
    size_t k = i;
    while (k < n && r.frameTimes[k] == r.frameTimes[i]) ++k;
    times.push_back({r.frameTimes[i], k - i});
    i = k;
  }
  json inputs = json::array();
  // The first frame is compared with the start input, which is also where loadReplay begins.
  const InputSnapshot* prev = &s.input;
  for (size_t i = 0; i < n; ++i) {
    inputs.push_back(diff(r.inputs[i], *prev));
    prev = &r.inputs[i];
  }
  j["frameTimes"] = times;
  j["inputs"] = inputs;
  // Written beside and renamed over, so a crash never leaves half a replay under the name.
  const std::string tmp = path + ".part";
  {
    // The inner block closes the stream before the file is renamed.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << j.dump() << "\n";
    if (!out) {
      if (error) *error = "cannot write '" + tmp + "'";
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    if (error) *error = "cannot write '" + path + "': " + ec.message();
    return false;
  }
  return true;
}

// Failures come back as nullopt with the reason in error, if given; exceptions from the JSON
// library end in the catch below.
std::optional<ReplayRecording> loadReplay(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& what) -> std::optional<ReplayRecording> {
    if (error) *error = path + ": " + what;
    return std::nullopt;
  };
  bool found = false;
  const std::string text = readFile(path, &found);
  if (!found) return fail("cannot be read");
  try {
    const json j = json::parse(text);
    if (j.value("format", "") != kFormat) return fail("is not a replay");
    if (j.value("version", 0) != kVersion) return fail("is a replay of another version");
    ReplayRecording r;
    const json& s = j.at("start");
    r.start.scene = s.at("scene").get<std::string>();
    r.start.random = s.at("random").get<std::array<uint64_t, 4>>();
    r.start.time = s.at("time").get<double>();
    r.start.fixedTime = s.at("fixedTime").get<double>();
    r.start.accumulator = s.at("accumulator").get<double>();
    r.start.frameCount = s.at("frameCount").get<uint64_t>();
    r.start.nextObjectId = s.at("nextObjectId").get<uint64_t>();
    r.start.wallClock = s.at("wallClock").get<int64_t>();
    r.start.keptObjects = s.at("keptObjects");
    decodeBytes(r.start.keptObjects);
    for (const auto& [name, text] : s.at("files").items()) r.start.files[name] = unbase64(text.get<std::string>());
    r.start.input = snapshotFrom(s.at("input"));
    r.start.application = s.value("application", json::object());
    decodeBytes(r.start.application);
    for (const json& run : j.at("frameTimes")) {
      const double dt = run.at(0).get<double>();
      const uint64_t count = run.at(1).get<uint64_t>();
      if (!(dt >= 0 && dt < 3600)) return fail("holds a frame time out of range");
      // count is tested alone first so that the sum cannot wrap, and both tests come before the
      // insert, so a damaged count cannot ask for huge memory. The limit is 268435456 frames.
      if (count > (1u << 28) || r.frameTimes.size() + count > (1u << 28)) return fail("holds too many frames");
      r.frameTimes.insert(r.frameTimes.end(), count, dt);
    }
    InputSnapshot cur = r.start.input;
    // Recorded frames carry no key ramps, so the start's must not leak into them.
    cur.axisKeyValues.clear();
    for (const json& d : j.at("inputs")) {
      applyDiff(d, cur);
      r.inputs.push_back(cur);
    }
    if (r.inputs.size() != r.frameTimes.size()) return fail("holds a different number of frame times and inputs");
    return r;
  } catch (const std::exception& e) {
    return fail(std::string("is damaged (") + e.what() + ")");
  }
}

ReplayRecorder::~ReplayRecorder() {
  world_.removeSystem(this);
  // Components torn down with the World after this must not find it.
  if (world_.service<ReplayRecorder>() == this) world_.setService<ReplayRecorder>(nullptr);
}

// The start is kept aside in pendingStart_ because rec_ may still be recording the scene that is
// about to go; sceneUnloaded makes the switch.
void ReplayRecorder::sceneLoading(World& world, const std::string& name) {
  pending_ = true;
  pendingRecords_ = name == sceneToRecord;
  if (!pendingRecords_) return;
  pendingStart_ = {};
  ReplayStart& s = pendingStart_;
  s.scene = name;
  s.random = world.random.state();
  s.time = world.time.time;
  s.fixedTime = world.time.fixedTime;
  s.accumulator = world.clock.accumulator();
  s.frameCount = world.time.frameCount;
  s.nextObjectId = world.nextObjectId();
  if (const WallClock* c = world.service<WallClock>()) s.wallClock = c->startUnixSeconds;
  // Roots only, as describe brings the children along.
  for (auto& o : world.objects())
    if (!o->parent() && o->keptAcrossLoads() && !o->isDestroyed()) s.keptObjects.push_back(describe(*o));
  for (const std::string& f : dataFiles) {
    bool found = false;
    std::string text = readFile(Paths::persistentDataPath() + f, &found);
    // A file that does not exist is left out, and begin then neither checks nor writes it.
    if (found) s.files[f] = std::move(text);
  }
  if (Input* in = world.service<Input>()) s.input = in->snapshot();
  s.application = application;
}

void ReplayRecorder::sceneUnloaded(World&) {
  if (!pending_) return;
  pending_ = false;
  recording_ = pendingRecords_;
  // Each load drops the earlier recording, even when the new scene is not recorded, so it has to
  // be saved before then.
  rec_ = {};
  if (recording_) rec_.start = std::move(pendingStart_);
}

void ReplayRecorder::feed(Input& input, const InputFrame&) {
  if (!recording_) return;
  // The raw time, before the clamp in frameOf. Both paths below add one input, which keeps the two
  // lists equally long.
  rec_.frameTimes.push_back(world_.time.unscaledDeltaTime);
  if (!rec_.inputs.empty() && input.devicesMatch(rec_.inputs.back())) {
    rec_.inputs.repeatLast();
    return;
  }
  InputSnapshot s = input.snapshot();
  s.axisKeyValues.clear();  // ramps follow from the keys; only the start needs them
  rec_.inputs.push_back(std::move(s));
}

void ReplayPlayer::begin(World& world, Input& input, const std::string& dataDir) {
  // A file that already holds other text is refused rather than overwritten; a missing one is
  // written.
  for (const auto& [suffix, text] : rec_.start.files) {
    const std::string path = dataDir + suffix;
    bool found = false;
    const std::string now = readFile(path, &found);
    if (found && now != text)
      throw std::runtime_error("replay: '" + path +
                               "' holds other settings than the recorded flight; replay with an empty --data-dir");
    if (!found) {
      std::ofstream out(path, std::ios::binary);
      out << text;
      if (!out) throw std::runtime_error("replay: cannot write '" + path + "'");
    }
  }
  const ReplayStart& s = rec_.start;
  input.restore(s.input, true);
  if (!s.keptObjects.empty()) {
    world.loader().buildFromJson(json{{"objects", s.keptObjects}}, "replay");
    // This marks every root in the World, so objects present before the call would be kept as
    // well.
    for (auto& o : world.objects())
      if (!o->parent()) world.keepAcrossLoads(o.get());
  }
  // Set after the kept objects are built, so whatever building them used up does not shift the
  // recorded state, and before the scene loads, so the scene starts from it.
  world.random.setState(s.random);
  world.time.time = s.time;
  world.time.fixedTime = s.fixedTime;
  world.time.frameCount = s.frameCount;
  world.clock.setAccumulator(s.accumulator);
  world.setNextObjectId(s.nextObjectId);
  if (WallClock* c = world.service<WallClock>()) c->startUnixSeconds = s.wallClock;
  // frameCount counts finished frames: with 120 recorded, playback starts at frame 121.
  firstFrame_ = s.frameCount + 1;
  world.loadSceneNow(s.scene);
}

void ReplayPlayer::feed(Input& input, const InputFrame& frame) {
  // Earlier frames are skipped, or the unsigned subtraction would wrap. With firstFrame_ 121,
  // frame 123 takes input 2; past the last input nothing is restored.
  if (frame.frame < firstFrame_) return;
  const uint64_t i = frame.frame - firstFrame_;
  if (i < rec_.inputs.size()) input.restore(rec_.inputs[i]);
}

}  // namespace zl
