// The glider's rig alone in a physics world: a kinematic holder swinging and turning, and five links hung
// from it in a chain on hinges with the glider template's masses, axes, stops, springs and dampers. One
// physics step per iteration; compare builds with it (the rig solver's share is most of the step).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/physics/HingeJoint.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/World.hpp"

using namespace zl;

namespace {

struct Link {
  const char* name;
  float mass;
  Vec3 axis;
  float lo, hi, spring, damper, target;
};
const Link kLinks[] = {{"Pitch", 100, {1, 0, 0}, -17, 0, 117, 107, 6.6f},
                       {"Bar", 40, {1, 0, 0}, 0, 4.2f, 300, 40, 0},
                       {"Base", 100, {0, 0, 1}, -60, 60, 200, 300, 0},
                       {"Swing", 100, {1, 0, 0}, -12, 0.5f, 980, 246, 0},
                       {"Wing", 25, {1, 0, 0}, -8, 0.5f, 143, 88, 0}};

struct GliderRig {
  World world;
  PhysicsWorld& physics = PhysicsWorld::install(world);
  Object* holder = nullptr;
  int n = 0;

  GliderRig() {
    registerPhysicsTypes();
    holder = world.createObject("Holder");
    holder->transform().setPosition({0, 500, 0});
    auto* hb = holder->addComponent<Rigidbody>();
    hb->setKinematic(true);
    hb->useGravity = false;
    Rigidbody* last = hb;
    float below = 0;
    for (const Link& l : kLinks) {
      Object* o = world.createObject(l.name);
      o->transform().setParent(&holder->transform(), false);
      o->transform().setLocalPosition({0, below -= 0.5f, 0});
      auto* rb = o->addComponent<Rigidbody>();
      rb->mass = l.mass;
      rb->useGravity = false;
      rb->angularDrag = 1;
      auto* j = o->addComponent<HingeJoint>();
      j->connectedBody = last->ref<Rigidbody>();
      j->anchor = {0, 0.5f, 0};  // at the link above
      j->axis = l.axis;
      j->useLimits = j->useSpring = true;
      j->limitMin = l.lo;
      j->limitMax = l.hi;
      j->spring = l.spring;
      j->damper = l.damper;
      j->targetPosition = l.target;
      last = rb;
    }
    for (int i = 0; i < 500; ++i) step();
  }

  void step() {
    // The holder flies on and weaves, banking and pitching as the glider does.
    ++n;
    const float t = 0.02f * float(n);
    holder->transform().setPosition({10 * t, 500 + std::sin(0.3f * t), 2 * std::sin(0.5f * t)});
    holder->transform().setEulerAngles({8 * std::sin(0.7f * t), 20 * std::sin(0.2f * t), 25 * std::sin(0.5f * t)});
    physics.physicsStep(world, 0.02);
  }
};

void BM_GliderRigStep(benchmark::State& state) {
  GliderRig rig;
  for (auto _ : state) rig.step();
}
BENCHMARK(BM_GliderRigStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
