#pragma once
// A headless flight: the physics world, an Input service driven by axis overrides, a hub with the
// session controller and the control input, and the "test_glider" template placed in the air.
#include <cmath>

#include "core/CoreTypes.hpp"
#include "engine/input/Input.hpp"
#include "engine/loop/Log.hpp"
#include "engine/math/Rotation.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/scene/Simulation.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Ui.hpp"
#include "glider/AddForce.hpp"
#include "glider/GliderTypes.hpp"
#include "glider/Paraglider2.hpp"
#include "input/InputComponentTypes.hpp"
#include "input/InputManager.hpp"
#include "session/MainMenuController.hpp"
#include "session/SessionTypes.hpp"

namespace zephlan::testing {

inline void registerFlightTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  Log::setQuiet(true);
  registerCoreTypes();
  registerUiTypes();
  registerPhysicsTypes();
  registerInputComponentTypes();
  registerSessionTypes();
  registerGliderTypes();
}

struct Controls {
  float leftBrake = 0, rightBrake = 0, speedBar = 0, shiftLeft = 0, shiftRight = 0;
};

class GliderFlight {
 public:
  static constexpr double kFrame = 1.0 / 60;

  World world;
  Input input;
  PhysicsWorld& physics;
  Simulation sim;  // every frame of the flight goes through it
  MainMenuController* hub = nullptr;
  InputManager* controls = nullptr;
  Paraglider2* glider = nullptr;
  Object* gliderObject = nullptr;

  // With `withHub` false the caller builds its own hub (a scene file) before calling place().
  explicit GliderFlight(bool withHub = true) : physics(PhysicsWorld::install(world)), sim(world, kFrame) {
    registerFlightTypes();
    world.setService<Input>(&input);
    if (withHub) {
      Object* h = world.createObject("Hub");
      h->setTag("mainMenu");
      hub = h->addComponent<MainMenuController>();
      hub->timeToActivateMenu = 1e9f;
      controls = h->addComponent<InputManager>();
      controls->platform_IsPC = true;
    }
  }

  void findHub() {
    Object* h = world.findWithTag("mainMenu");
    hub = h->getComponent<MainMenuController>();
    controls = h->getComponent<InputManager>();
  }

  void place(Vec3 at, float heading = 0) {
    Object* holder = world.instantiate(world.loadTemplate("test_glider"), Vec3(0), identityQuat());
    gliderObject = holder->findChild("Paraglider");
    glider = gliderObject->getComponent<Paraglider2>();
    gliderObject->transform().setPosition(at);
    holder->findChild("HingeHolder/Rotation")->transform().setLocalEulerAngles(Vec3(0, heading, 0));
  }

  void set(const Controls& c) {
    input.overrideAxis("Left_Brake", c.leftBrake);
    input.overrideAxis("Right_Brake", c.rightBrake);
    input.overrideAxis("Vertical", c.speedBar);
    input.overrideAxis("Horizontal", 0);
    input.overrideAxis("Left", c.shiftLeft);
    input.overrideAxis("Right", c.shiftRight);
  }

  void frame() { sim.step(); }
  void run(double seconds) { sim.simulate(seconds); }
  // Frames until the glider is on the ground, at most `limit` seconds; returns the seconds flown.
  double flyUntilDown(double limit) {
    const double start = sim.time();
    sim.runUntil([this] { return glider->onGround; }, limit);
    return sim.time() - start;
  }

  Vec3 position() const { return gliderObject->transform().position(); }
  float heading() const { return gliderObject->transform().eulerAngles().y; }
};

}  // namespace zephlan::testing
