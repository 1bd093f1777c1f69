/*
 * Each test on the fixture gets a fresh world with physics already installed, fills it through
 * helpers that hand back raw pointers for further set-up, then advances it in fixed steps with
 * frames(). The two components sit on objects in that world and pass control to optional
 * std::function members, so a test can act in the middle of a step without a component class of
 * its own.
 */
#pragma once
// Small scenes for the physics tests: a World with its PhysicsWorld, and components that count calls.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/HeightField.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CapsuleCollider.hpp"
#include "engine/physics/HingeJoint.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/SphereCollider.hpp"
#include "engine/physics/TerrainCollider.hpp"
#include "engine/scene/TerrainData.hpp"
#include "engine/scene/World.hpp"

namespace zltest {

// Counts trigger calls and remembers who came, in order.
class TriggerLog : public zl::Component {
 public:
  int enters = 0, stays = 0, exits = 0;
  std::vector<std::string> calls;  // "enter Other", "exit Other"
  // Run after the counters and the log are updated, so a callback sees its own event included;
  // left empty, they are skipped.
  std::function<void(zl::Collider&)> onEnter, onStay;
  void onTriggerEnter(zl::Collider& c) override {
    ++enters;
    calls.push_back("enter " + c.object().name);
    if (onEnter) onEnter(c);
  }
  // Stays are only counted, not logged, which keeps calls a plain sequence of enters and exits.
  void onTriggerStay(zl::Collider& c) override {
    ++stays;
    if (onStay) onStay(c);
  }
  void onTriggerExit(zl::Collider& c) override {
    ++exits;
    calls.push_back("exit " + c.object().name);
  }
  int total() const { return enters + stays + exits; }
};

// Calls a function in every physics step (before the world step).
class StepHook : public zl::Component {
 public:
  std::function<void(int step)> fn;
  // Raised before fn is called, so the first call receives 1.
  int step = 0;
  void onFixedUpdate() override {
    ++step;
    if (fn) fn(step);
  }
};

// Seconds per frame: frames(50) advances the world by one second.
inline constexpr double kDt = 0.02;

class PhysicsScene : public ::testing::Test {
 protected:
  void SetUp() override { zl::registerPhysicsTypes(); }

  // With a parent, pos is local to it; without one, it is a world position.
  zl::Object* make(const std::string& name, zl::Vec3 pos = {0, 0, 0}, zl::Object* parent = nullptr) {
    zl::Object* o = world.createObject(name, parent);
    if (parent)
      o->transform().setLocalPosition(pos);
    else
      o->transform().setPosition(pos);
    return o;
  }
  zl::Rigidbody* body(zl::Object* o, bool kinematic, bool gravity = true) {
    auto* rb = o->addComponent<zl::Rigidbody>();
    rb->isKinematic = kinematic;
    rb->useGravity = gravity;
    rb->setKinematic(kinematic);
    return rb;
  }
  zl::SphereCollider* sphere(zl::Object* o, float r, bool trigger = false) {
    auto* c = o->addComponent<zl::SphereCollider>();
    c->setRadius(r);
    c->setTrigger(trigger);
    return c;
  }
  zl::BoxCollider* box(zl::Object* o, zl::Vec3 size, bool trigger = false) {
    auto* c = o->addComponent<zl::BoxCollider>();
    c->setSize(size);
    c->setTrigger(trigger);
    return c;
  }
  // A terrain object whose field spans `size` metres from its corner at `corner`, heights from h(x, z).
  zl::Object* terrain(zl::Vec3 corner, int samples, float size, const std::function<float(float, float)>& h) {
    zl::Object* o = make("Terrain", corner);
    o->setTag("Terrain");
    auto field = std::make_shared<zl::HeightField>(samples, samples, size, size);
    // h receives metres from the corner, not world coordinates: 101 samples over 100 m lie 1 m
    // apart, so ix = 50 asks for x = 50. The object's own height adds to the result: a corner at y
    // = 5 with h = 10 gives a surface at 15.
    for (int iz = 0; iz < samples; ++iz)
      for (int ix = 0; ix < samples; ++ix) field->set(ix, iz, h(ix * field->spacingX(), iz * field->spacingZ()));
    o->addComponent<zl::TerrainData>()->field = field;
    o->addComponent<zl::TerrainCollider>();
    return o;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(kDt);
  }

  zl::World world;
  // Must stay declared after world: members initialise in declaration order, and install() needs a
  // constructed world.
  zl::PhysicsWorld& physics = zl::PhysicsWorld::install(world);
};

}  // namespace zltest
