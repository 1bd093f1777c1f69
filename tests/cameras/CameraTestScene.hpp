#pragma once
// A small flight scene for the camera components: the hub (tagged "mainMenu", with its session
// controller and control input) and an Input service that each test frame feeds by hand.
#include <functional>

#include "cameras/CameraTypes.hpp"
#include "engine/input/Input.hpp"
#include "engine/loop/Log.hpp"
#include "engine/scene/World.hpp"
#include "input/InputManager.hpp"
#include "session/MainMenuController.hpp"

namespace zephlan::testing {

struct CameraTestScene {
  static constexpr double kFrame = 0.02;

  World world;
  Input input;
  Object* hubObject = nullptr;
  MainMenuController* hub = nullptr;
  InputManager* controls = nullptr;

  CameraTestScene() {
    Log::setQuiet(true);    // the hub's missing canvases are no concern here
    registerCameraTypes();  // the hub reaches the camera manager by its registered operation
    world.setService<Input>(&input);
    AxisDef mx;
    mx.name = "Mouse X";
    mx.mouseAxis = 0;
    mx.mouseSensitivity = 0.1f;
    input.defineAxis(mx);
    AxisDef my = mx;
    my.name = "Mouse Y";
    my.mouseAxis = 1;
    input.defineAxis(my);
    hubObject = world.createObject("Hub");
    hubObject->setTag("mainMenu");
    hub = hubObject->addComponent<MainMenuController>();
    controls = hubObject->addComponent<InputManager>();
  }

  // One frame: last frame's went-down and movement cleared, then `feed` sets this frame's devices.
  void frame(const std::function<void(Input&)>& feed = {}, double dt = kFrame) {
    input.beginFrame();
    if (feed) feed(input);
    input.update(dt);
    world.frame(dt);
  }
  // A frame in which `k` goes down; it is let go again right after.
  void tapFrame(Key k) {
    frame([k](Input& in) { in.setKey(k, true); });
    input.setKey(k, false);
  }
  void frames(int n, const std::function<void(Input&)>& feed = {}, double dt = kFrame) {
    for (int i = 0; i < n; ++i) frame(feed, dt);
  }
};

}  // namespace zephlan::testing
