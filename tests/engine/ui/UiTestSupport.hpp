#pragma once
// A world with the Input service and the UI system, a probe component that records what the widgets
// call on it, and helpers to build a scene from JSON and step frames with a pointer.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/input/Input.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Ui.hpp"

namespace zl::test {

class UiProbe : public Component, public PointerHandler {
 public:
  int presses = 0;
  std::vector<float> levels;  // arguments of setLevel, in order
  std::vector<bool> flags;    // arguments of setFlag
  int toggles = 0;
  std::vector<std::string> events;  // pointer events this object received

  void press() { ++presses; }
  void setLevel(float v) { levels.push_back(v); }
  void setFlag(bool on) { flags.push_back(on); }
  void toggle() { ++toggles; }

  void onPointerEnter(const PointerEvent&) override { events.push_back("enter"); }
  void onPointerExit(const PointerEvent&) override { events.push_back("exit"); }
  void onPointerDown(const PointerEvent&) override { events.push_back("down"); }
  void onPointerUp(const PointerEvent&) override { events.push_back("up"); }
  void onPointerDrag(const PointerEvent&) override { events.push_back("drag"); }
  void onPointerClick(const PointerEvent&) override { events.push_back("click"); }

  static void reflect(TypeBuilder<UiProbe>& b) {
    b.op("press", &UiProbe::press).op("setLevel", &UiProbe::setLevel).op("setFlag", &UiProbe::setFlag);
    b.op("toggle", &UiProbe::toggle);
  }
};

inline void registerTestTypes() {
  registerUiTypes();
  if (!TypeRegistry::instance().has<UiProbe>()) TypeRegistry::instance().add<UiProbe>("UiProbe");
}

// A canvas in plain pixels (no scaling) holding `children`, plus a root object "Probe" with a UiProbe.
inline nlohmann::json canvasScene(const nlohmann::json& children, bool canvasActive = true, int sortOrder = 0,
                                  const std::string& name = "Canvas") {
  using nlohmann::json;
  return json{
      {"objects",
       json::array(
           {json{{"name", "Probe"}, {"components", json::array({json{{"type", "UiProbe"}}})}},
            json{{"name", name},
                 {"active", canvasActive},
                 {"components",
                  json::array({json{{"type", "Canvas"}, {"scaleWithScreenSize", false}, {"sortOrder", sortOrder}}})},
                 {"children", children}}})}};
}

// A UiRect placing a widget with its bottom-left corner at (x, y) pixels.
inline nlohmann::json rectAt(float x, float y, float w, float h) {
  return {{"type", "UiRect"}, {"anchorMin", {0, 0}}, {"anchorMax", {0, 0}},
          {"pivot", {0, 0}},  {"position", {x, y}},  {"size", {w, h}}};
}

struct UiWorld {
  World world;
  Input input;
  std::unique_ptr<UiSystem> ui;

  UiWorld() {
    registerTestTypes();
    world.setService<Input>(&input);
    ui = installUi(world);
  }
  ~UiWorld() {
    ui.reset();
    world.setService<Input>(nullptr);
  }
  void build(const nlohmann::json& scene, const std::string& file = "menu.json") {
    world.loader().buildFromJson(scene, file);
  }
  template <class T>
  T* get(const std::string& path) {
    Object* o = world.find(path);
    return o ? o->getComponent<T>() : nullptr;
  }
  UiProbe& probe() { return *get<UiProbe>("Probe"); }
  // One frame with the pointer at `p` and the left button held or not, as a device would report it.
  void frame(Vec2 p, bool held = false) {
    input.beginFrame();
    input.setMousePosition(p);
    input.setMouseButton(0, held);
    world.frame(1.0 / 60);
  }
};

}  // namespace zl::test
