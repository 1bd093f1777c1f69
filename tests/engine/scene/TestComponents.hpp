/*
 * Records the engine's calls into a component as text entries in one process-wide list, so that
 * tests can check their order and number. A test registers the type, steps a world holding such
 * components, then reads the list or counts one entry in it. Entries stay until a caller clears
 * them. A temporary assets folder supplies the files to load.
 */
#pragma once
// Small components that write what the engine calls into a shared journal.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/loop/Paths.hpp"
#include "engine/scene/TypeRegistry.hpp"
#include "engine/scene/World.hpp"

namespace zltest {

inline std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

class Recorder : public zl::Component {
 public:
  Recorder() = default;
  explicit Recorder(std::string l) : label(std::move(l)) {}
  std::string label = "r";
  float speed = 0;
  int count = 0;
  bool flag = false;
  zl::Vec3 offset{0, 0, 0};
  zl::ObjectRef target;
  zl::Ref<Recorder> peer;
  zl::Curve curve;
  std::vector<zl::ObjectRef> items;
  zl::TemplateRef spawnTemplate;
  zl::Color tint{1, 1, 1, 1};
  zl::LayerMask mask;

  static void reflect(zl::TypeBuilder<Recorder>& b) {
    b.field("label", &Recorder::label)
        .field("speed", &Recorder::speed)
        .field("count", &Recorder::count)
        .field("flag", &Recorder::flag)
        .field("offset", &Recorder::offset)
        .field("target", &Recorder::target)
        .field("peer", &Recorder::peer)
        .field("curve", &Recorder::curve)
        .field("items", &Recorder::items)
        .field("spawnTemplate", &Recorder::spawnTemplate)
        .field("tint", &Recorder::tint)
        .field("mask", &Recorder::mask)
        .op("bump", &Recorder::bump);
  }
  void bump() { ++count; }
  void log(const std::string& what) { journal().push_back(label + "." + what); }
  void onCreate() override { log("create"); }
  void onEnable() override { log("enable"); }
  void onDisable() override { log("disable"); }
  void onStart() override { log("start"); }
  void onFixedUpdate() override { log("fixed"); }
  // The offset acts as a velocity along the world axes: {6, 0, 0} at a dt of 1/60 moves 0.1 along
  // x.
  void onUpdate() override {
    log("update");
    transform().translate(offset * world().time.dt(), zl::Space::World);
  }
  void onLateUpdate() override { log("late"); }
  void onDestroy() override { log("destroy"); }
};

// The check lets every test call this, as the type is added only once per process.
inline void registerTestTypes() {
  if (!zl::TypeRegistry::instance().has<Recorder>()) zl::TypeRegistry::instance().add<Recorder>("Recorder");
}

// A throw-away assets folder with scene and template files.
struct TempAssets {
  std::filesystem::path dir;
  TempAssets() {
    // Process id plus address keeps folders apart between concurrent test processes and between
    // instances alive together.
    dir = std::filesystem::temp_directory_path() /
          ("zl_assets_" + std::to_string(::getpid()) + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "templates");
    zl::Paths::setAssetsPath(dir.string());
  }
  ~TempAssets() {
    // With an error_code, a failed removal does not throw filesystem_error out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // The temporary stream closes at the end of the statement, so the text is flushed before this
  // returns.
  void write(const std::string& rel, const std::string& text) const { std::ofstream(dir / rel) << text; }
};

inline size_t countOf(const std::string& entry) {
  size_t n = 0;
  for (auto& e : journal()) n += e == entry;
  return n;
}

}  // namespace zltest
