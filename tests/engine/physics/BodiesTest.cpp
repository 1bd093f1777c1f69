// Simulated and kinematic bodies: gravity, forces, switching, teleports and compound bodies.
#include <algorithm>
#include <cmath>

#include "PhysicsTestUtil.hpp"
#include "engine/loop/Log.hpp"

using namespace zl;
using namespace zltest;

class Bodies : public PhysicsScene {};

struct FallCase {
  const char* name;
  Vec3 gravity;
  float mass;
};

TEST_F(Bodies, SphereFallsWithTheWorldsGravityWhateverItsMass) {
  const FallCase cases[] = {
      {"earth, 1 kg", {0, -9.81f, 0}, 1}, {"earth, 80 kg", {0, -9.81f, 0}, 80}, {"moon, 1 kg", {0, -1.62f, 0}, 1}};
  for (const FallCase& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    auto& pw = PhysicsWorld::install(w);
    pw.setGravity(c.gravity);
    Object* ball = w.createObject("Ball");
    ball->transform().setPosition({0, 100, 0});
    ball->addComponent<SphereCollider>()->setRadius(0.5f);
    ball->addComponent<Rigidbody>()->mass = c.mass;
    for (int i = 0; i < 50; ++i) w.frame(kDt);  // 1 s
    auto* rb = ball->getComponent<Rigidbody>();
    EXPECT_NEAR(rb->velocity().y, c.gravity.y * 1.0f, 1e-3f * std::fabs(c.gravity.y));
    float drop = 100 - ball->transform().position().y;
    EXPECT_NEAR(drop, -0.5f * c.gravity.y, 0.03f * -0.5f * c.gravity.y);  // a fixed step's integration
    EXPECT_NEAR(ball->transform().position().x, 0, 1e-5f);
  }
}

TEST_F(Bodies, SphereComesToRestOnStaticBox) {
  Object* ground = make("Ground", {0, -0.5f, 0});
  box(ground, {20, 1, 20});
  Object* ball = make("Ball", {0, 3, 0});
  sphere(ball, 0.5f);
  body(ball, false);
  frames(150);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(ball->getComponent<Rigidbody>()->velocity().y, 0, 0.05f);
}

struct ForceCase {
  ForceMode mode;
  float expectedDv;  // after one step, force 10 N along x on 2 kg
};

TEST_F(Bodies, ForceModesScaleWithStepAndMass) {
  const ForceCase cases[] = {{ForceMode::Force, 10.0f / 2 * 0.02f},
                             {ForceMode::Acceleration, 10.0f * 0.02f},
                             {ForceMode::Impulse, 10.0f / 2},
                             {ForceMode::VelocityChange, 10.0f}};
  for (const ForceCase& c : cases) {
    SCOPED_TRACE(int(c.mode));
    World w;
    PhysicsWorld::install(w);
    Object* o = w.createObject("Body");
    auto* rb = o->addComponent<Rigidbody>();
    rb->mass = 2;
    rb->useGravity = false;
    rb->angularDrag = 0;
    auto* hook = o->addComponent<StepHook>();
    hook->fn = [&](int step) {
      if (step == 1) rb->addForce({10, 0, 0}, c.mode);
    };
    w.frame(kDt);
    EXPECT_NEAR(rb->velocity().x, c.expectedDv, 1e-4f);
    w.frame(kDt);  // a continuous force does not carry into the next step
    EXPECT_NEAR(rb->velocity().x, c.expectedDv, 1e-4f);
  }
}

TEST_F(Bodies, ContinuousForceEveryStepGivesImpulseOverTime) {
  Object* o = make("Body");
  auto* rb = body(o, false, false);
  rb->mass = 4;
  o->addComponent<StepHook>()->fn = [&](int) { rb->addForce({0, 0, 8}); };
  frames(50);  // 8 N for 1 s on 4 kg
  EXPECT_NEAR(rb->velocity().z, 2.0f, 1e-3f);
  EXPECT_NEAR(o->transform().position().z, 1.0f, 0.03f);
}

TEST_F(Bodies, DragLimitsTheFallToTerminalSpeed) {
  Object* o = make("Body", {0, 1000, 0});
  auto* rb = body(o, false);
  rb->drag = 2;
  frames(500);
  // v = (v + g dt) / (1 + drag dt) settles where g dt = v drag dt.
  EXPECT_NEAR(rb->velocity().y, -9.81f / 2, 0.05f);
}

struct SwitchCase {
  const char* name;
  bool viaField;   // write isKinematic instead of calling setKinematic
  bool inTrigger;  // switch inside a trigger entry, as a crash does
};

TEST_F(Bodies, KinematicToSimulatedFliesOnWithTheVelocitySetBefore) {
  const SwitchCase cases[] = {
      {"setKinematic", false, false}, {"field", true, false}, {"in trigger entry", false, true}};
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    PhysicsWorld::install(w);
    Object* glider = w.createObject("Glider");
    glider->transform().setPosition({0, 50, 0});
    glider->addComponent<SphereCollider>()->setRadius(0.5f);
    auto* rb = glider->addComponent<Rigidbody>();
    rb->setKinematic(true);
    rb->useGravity = false;
    rb->setVelocity({3, 0, 4});
    for (int i = 0; i < 10; ++i) w.frame(kDt);
    EXPECT_EQ(glider->transform().position(), Vec3(0, 50, 0));  // kinematic: the velocity is only kept
    glider->transform().setPosition({10, 50, 0});               // moved by code while kinematic
    auto switchNow = [&] {
      if (c.viaField)
        rb->isKinematic = false;
      else
        rb->setKinematic(false);
    };
    if (c.inTrigger) {
      Object* tree = w.createObject("Tree");
      tree->transform().setPosition({10, 50, 0});
      auto* vol = tree->addComponent<BoxCollider>();
      vol->setTrigger(true);
      auto* log = glider->addComponent<TriggerLog>();
      log->onEnter = [&](Collider&) { switchNow(); };
      w.frame(kDt);  // entry at the end of this step switches it
      ASSERT_EQ(log->enters, 1);
      tree->setActive(false);
    } else {
      switchNow();
    }
    EXPECT_EQ(glider->transform().position(), Vec3(10, 50, 0));
    Vec3 start = glider->transform().position();
    for (int i = 0; i < 50; ++i) w.frame(kDt);
    Vec3 moved = glider->transform().position() - start;
    EXPECT_NEAR(moved.x, 3, 0.01f);
    EXPECT_NEAR(moved.z, 4, 0.01f);
    EXPECT_NEAR(rb->velocity().x, 3, 1e-3f);
  }
}

TEST_F(Bodies, SimulatedToKinematicStopsAndFollowsTheTransform) {
  Object* o = make("Body", {0, 10, 0});
  auto* rb = body(o, false);
  frames(10);
  rb->setKinematic(true);
  float y = o->transform().position().y;
  frames(10);
  EXPECT_EQ(o->transform().position().y, y);
  o->transform().setPosition({5, 5, 5});
  frames(1);
  EXPECT_EQ(rb->position(), Vec3(5, 5, 5));
}

TEST_F(Bodies, SettingTheTransformTeleportsASimulatedBody) {
  Object* o = make("Body", {0, 10, 0});
  auto* rb = body(o, false, false);
  rb->setVelocity({1, 0, 0});
  frames(5);
  o->transform().setPosition({100, 0, 0});
  frames(1);
  EXPECT_NEAR(o->transform().position().x, 100.02f, 1e-4f);
  EXPECT_NEAR(rb->velocity().x, 1, 1e-5f);  // the velocity is kept
}

TEST_F(Bodies, ChildCollidersMakeOneCompoundBody) {
  Object* ground = make("Ground", {0, -0.5f, 0});
  box(ground, {50, 1, 50});
  // A dumbbell: the body on the root, two spheres on children 2 m apart, none at the root itself.
  Object* bell = make("Bell", {0, 2, 0});
  auto* left = make("Left", {-1, 0, 0}, bell);
  auto* right = make("Right", {1, 0, 0}, bell);
  sphere(left, 0.5f);
  sphere(right, 0.5f);
  auto* rb = body(bell, false);
  auto* bellLog = bell->addComponent<TriggerLog>();
  // A small trigger where the right sphere comes to rest: it meets that part, not the other.
  Object* probe = make("Probe", {1, 0.5f, 0});
  box(probe, {0.5f, 0.5f, 0.5f}, true);
  auto* probeLog = probe->addComponent<TriggerLog>();
  EXPECT_EQ(left->getComponent<SphereCollider>()->attachedRigidbody(), rb);
  EXPECT_EQ(physics.bodyCount(), 1u);
  frames(150);
  // It rests on both spheres: the root 0.5 m above the ground, level.
  EXPECT_NEAR(bell->transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(left->transform().position().y, right->transform().position().y, 0.05f);
  ASSERT_FALSE(probeLog->calls.empty());
  EXPECT_EQ(probeLog->calls.front(), "enter Right");
  EXPECT_EQ(std::count(probeLog->calls.begin(), probeLog->calls.end(), "enter Left"), 0);
  EXPECT_EQ(bellLog->calls.front(), "enter Probe");  // the body's object hears its part's contact
  // A ray names the part it hit, and the body.
  for (Object* part : {left, right}) {
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast(part->transform().position() + Vec3(0, 5, 0), {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.collider, part->getComponent<SphereCollider>());
    EXPECT_EQ(hit.rigidbody, rb);
  }
  // Switching the body off leaves its colliders static, where they are.
  rb->setEnabled(false);
  EXPECT_EQ(left->getComponent<SphereCollider>()->attachedRigidbody(), nullptr);
  RaycastHit hit;
  Vec3 lp = left->transform().position();
  ASSERT_TRUE(physics.raycast(lp + Vec3(0, 5, 0), {0, -1, 0}, 10, hit));
  EXPECT_EQ(hit.object, left);
  EXPECT_EQ(hit.rigidbody, nullptr);
}

TEST_F(Bodies, BodyAddedAfterItsColliderTakesItOver) {
  Object* o = make("Late", {0, 5, 0});
  auto* c = sphere(o, 0.5f);
  EXPECT_EQ(c->attachedRigidbody(), nullptr);
  auto* rb = body(o, false);
  EXPECT_EQ(c->attachedRigidbody(), rb);
  frames(25);
  EXPECT_LT(o->transform().position().y, 4.0f);  // it falls as a body
}

TEST_F(Bodies, MassAndAngularDragChangesApplyAtTheNextStep) {
  Object* o = make("Body");
  auto* rb = body(o, false, false);
  auto* hook = o->addComponent<StepHook>();
  hook->fn = [&](int step) {
    if (step == 1) rb->mass = 10;  // set before the force in the same step
    rb->addForce({10, 0, 0});
  };
  frames(50);
  EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-3f);
  rb->setAngularVelocity({0, 2, 0});
  rb->angularDrag = 0;
  frames(10);
  EXPECT_NEAR(rb->angularVelocity().y, 2.0f, 1e-3f);
  rb->freezeRotation = true;
  frames(1);
  EXPECT_EQ(rb->angularVelocity(), Vec3(0, 0, 0));
  // A mass written below zero (a scene's starting mass too small for its adjustment) is held at the
  // minimum instead of turning the body's motion over.
  Log::setQuiet(true);
  rb->mass = -40;
  frames(5);
  Log::setQuiet(false);
  EXPECT_TRUE(std::isfinite(o->transform().position().x));
  EXPECT_GT(rb->velocity().x, 0.9f);  // still moving the way it went
}

TEST_F(Bodies, PhysicsInstalledAfterTheSceneTakesItsComponents) {
  World w;
  Object* ground = w.createObject("Ground");
  ground->addComponent<BoxCollider>()->setSize({10, 1, 10});
  Object* ball = w.createObject("Ball");
  ball->transform().setPosition({0, 3, 0});
  ball->addComponent<SphereCollider>();
  ball->addComponent<Rigidbody>();
  auto& pw = PhysicsWorld::install(w);
  EXPECT_EQ(&PhysicsWorld::install(w), &pw);  // one per World
  EXPECT_EQ(pw.bodyCount(), 1u);
  EXPECT_EQ(pw.colliderCount(), 2u);
  EXPECT_EQ(ball->getComponent<SphereCollider>()->attachedRigidbody(), ball->getComponent<Rigidbody>());
  for (int i = 0; i < 100; ++i) w.frame(kDt);
  EXPECT_NEAR(ball->transform().position().y, 1.0f, 0.05f);  // on the 1 m box, centred at 0
}

TEST_F(Bodies, DebugDrawDrawsTheColliders) {
  struct Lines : PhysicsDebugDraw {
    int n = 0;
    void drawLine(Vec3, Vec3, Color) override { ++n; }
  } lines;
  box(make("Crate"), {1, 1, 1});
  physics.drawDebug();  // nothing set: nothing drawn, no crash
  physics.setDebugDraw(&lines);
  physics.drawDebug();
  EXPECT_GE(lines.n, 12);  // at least the box's edges
}

TEST_F(Bodies, SameSceneSameResult) {
  // Replays rely on it: two runs of one scene end bit for bit alike.
  auto run = [] {
    World w;
    PhysicsWorld::install(w);
    Object* ground = w.createObject("Ground");
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->setSize({20, 1, 20});
    std::vector<Object*> crates;
    for (int i = 0; i < 6; ++i) {
      Object* c = w.createObject("Crate");
      c->transform().setPosition({0.3f * i, 1 + 1.1f * i, 0.1f * i});
      c->transform().setEulerAngles({10.0f * i, 5.0f * i, 0});
      c->addComponent<BoxCollider>();
      c->addComponent<Rigidbody>();
      crates.push_back(c);
    }
    for (int i = 0; i < 200; ++i) w.frame(kDt);
    std::vector<float> out;
    for (Object* c : crates) {
      Vec3 p = c->transform().position();
      Quat q = c->transform().rotation();
      out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
    return out;
  };
  std::vector<float> a = run(), b = run();
  EXPECT_EQ(a, b);
  EXPECT_GT(a[1], 0.3f);  // the bottom crate rests on the ground, not below it
}

TEST_F(Bodies, ABodyPutUnderAnotherIsWrittenBackAfterItsNewParent) {
  // Both fall freely; the first registered ends up the child, so the write-back must take the new depth
  // (a child written before its parent would take the parent's old pose with it).
  Object* child = make("Child", {5, 10, 0});
  sphere(child, 0.5f);
  body(child, false);
  Object* parent = make("Parent", {0, 10, 0});
  sphere(parent, 0.5f);
  body(parent, false);
  frames(5);
  child->setParent(parent);
  frames(20);
  EXPECT_NEAR(child->transform().position().x, 5, 1e-4f);
  EXPECT_NEAR(child->transform().position().y, parent->transform().position().y, 1e-4f);
  EXPECT_LT(parent->transform().position().y, 9.0f);
}
