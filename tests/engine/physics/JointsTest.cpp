// Hinge joints: pendulum period, limits, springs, a moving holder and a changed axis.
#include <cmath>

#include "PhysicsTestUtil.hpp"

using namespace zl;
using namespace zltest;

class Joints : public PhysicsScene {
 protected:
  // A small bob hanging from a world-fixed hinge about z at `pivot`, swung out by `startDeg`.
  HingeJoint* pendulum(Vec3 pivot, float length, float startDeg, bool gravity = true) {
    float a = startDeg * kDeg2Rad;
    Vec3 bobPos = pivot + length * Vec3(std::sin(a), -std::cos(a), 0);
    bob = make("Bob", bobPos);
    sphere(bob, 0.05f);
    rb = body(bob, false, gravity);
    rb->angularDrag = 0;
    auto* j = bob->addComponent<HingeJoint>();
    j->anchor = pivot - bobPos;
    j->axis = {0, 0, 1};
    return j;
  }
  Object* bob = nullptr;
  Rigidbody* rb = nullptr;
};

TEST_F(Joints, PendulumSwingsWithItsPeriod) {
  const float lengths[] = {1.0f, 4.0f};
  for (float L : lengths) {
    SCOPED_TRACE(L);
    World w;
    auto& pw = PhysicsWorld::install(w);
    (void)pw;
    const float start = 10;
    Object* b = w.createObject("Bob");
    float a = start * kDeg2Rad;
    b->transform().setPosition(Vec3(0, 10, 0) + L * Vec3(std::sin(a), -std::cos(a), 0));
    b->addComponent<SphereCollider>()->setRadius(0.05f);
    auto* body = b->addComponent<Rigidbody>();
    body->angularDrag = 0;
    auto* j = b->addComponent<HingeJoint>();
    j->anchor = Vec3(0, 10, 0) - b->transform().position();
    j->axis = {0, 0, 1};
    // Times the bob passes the bottom moving toward -x, interpolated between steps.
    std::vector<double> crossings;
    float prevX = b->transform().position().x;
    for (int i = 1; i <= 1200 && crossings.size() < 5; ++i) {
      w.frame(kDt);
      float x = b->transform().position().x;
      if (prevX > 0 && x <= 0) crossings.push_back((i - 1 + prevX / (prevX - x)) * kDt);
      prevX = x;
    }
    ASSERT_EQ(crossings.size(), 5u);
    double period = (crossings.back() - crossings.front()) / 4;
    double inertia = 0.4 * 0.05 * 0.05 + L * L;  // about the pivot, per kg
    double expected = 2 * M_PI * std::sqrt(inertia / (9.81 * L)) * (1 + a * a / 16);
    EXPECT_NEAR(period, expected, 0.03 * expected);
    // The bob stays on its circle.
    EXPECT_NEAR(glm::length(b->transform().position() - Vec3(0, 10, 0)), L, 0.01f * L);
  }
}

TEST_F(Joints, AngleReadsThisBodysTurnAboutTheAxis) {
  auto* j = pendulum({0, 10, 0}, 1, 30);
  EXPECT_EQ(j->angle(), 0);  // not built before the first step
  frames(1);
  EXPECT_NEAR(j->angle(), 0, 1);  // the pose it was made in
  frames(10);
  // Swinging back toward the bottom turns it negatively about +z (+x toward -y).
  EXPECT_LT(j->angle(), -5);
  EXPECT_LT(j->velocity(), 0);
  EXPECT_NEAR(bob->transform().eulerAngles().z, 360 + j->angle(), 0.5f);
}

struct LimitCase {
  float min, max;
  float rest;  // where a bob starting level (+x of the pivot) ends under gravity
};

TEST_F(Joints, LimitsHold) {
  const LimitCase cases[] = {{-30, 30, -30}, {-60, 10, -60}, {0, 45, 0}};
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.min);
    World w;
    PhysicsWorld::install(w);
    Object* b = w.createObject("Bob");
    b->transform().setPosition({1, 10, 0});
    b->addComponent<SphereCollider>()->setRadius(0.05f);
    auto* body = b->addComponent<Rigidbody>();
    body->angularDrag = 2;
    auto* j = b->addComponent<HingeJoint>();
    j->anchor = {-1, 0, 0};
    j->axis = {0, 0, 1};
    j->useLimits = true;
    j->limitMin = c.min;
    j->limitMax = c.max;
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 150; ++i) {
      w.frame(kDt);
      lowest = std::min(lowest, j->angle());
      highest = std::max(highest, j->angle());
    }
    EXPECT_NEAR(j->angle(), c.rest, 1.5f);
    // The stop acts from the step the hinge reaches it: at most one step's travel (about 5 degrees here) past.
    EXPECT_GT(lowest, c.min - 6);
    EXPECT_LT(highest, c.max + 6);
  }
}

struct SpringCase {
  float target;
  float kick;  // initial angular speed about the axis, rad/s
};

TEST_F(Joints, SpringTurnsItToTheTargetAndBack) {
  const SpringCase cases[] = {{30, 0}, {-45, 0}, {0, 3}};
  for (const SpringCase& c : cases) {
    SCOPED_TRACE(c.target);
    World w;
    PhysicsWorld::install(w);
    Object* b = w.createObject("Arm");
    b->transform().setPosition({1, 10, 0});
    b->addComponent<SphereCollider>()->setRadius(0.05f);
    auto* body = b->addComponent<Rigidbody>();
    body->useGravity = false;
    body->angularDrag = 0;
    auto* j = b->addComponent<HingeJoint>();
    j->anchor = {-1, 0, 0};
    j->axis = {0, 0, 1};
    j->useSpring = true;
    j->spring = 50;
    j->damper = 5;
    j->targetPosition = c.target;
    w.frame(kDt);
    body->setAngularVelocity({0, 0, c.kick});
    body->setVelocity(Vec3(0, c.kick, 0));  // the arm's end moves with the turn
    float furthest = 0;
    for (int i = 0; i < 200; ++i) {
      w.frame(kDt);
      furthest = std::max(furthest, std::fabs(j->angle()));
    }
    EXPECT_NEAR(j->angle(), c.target, 1.0f);
    if (c.kick != 0) {
      EXPECT_GT(furthest, 10);  // it did swing out before coming back
    }
    // The body's own rotation agrees with the angle's sense.
    Quat expect = glm::angleAxis(c.target * kDeg2Rad, Vec3(0, 0, 1));
    EXPECT_GT(std::fabs(glm::dot(b->transform().rotation(), expect)), 0.9995f);
  }
}

TEST_F(Joints, HingeOnAMovingKinematicHolderCarriesItsChildBody) {
  // The control rig's shape: a kinematic holder placed by code, a hinged body as its child.
  Object* holder = make("Holder", {0, 5000, 0});
  body(holder, true);
  Object* arm = make("Arm", {0, -2, 0}, holder);
  sphere(arm, 0.2f);
  auto* rb = body(arm, false);
  rb->angularDrag = 1;
  auto* j = arm->addComponent<HingeJoint>();
  j->connectedBody = holder->getComponent<Rigidbody>()->ref<Rigidbody>();
  j->anchor = {0, 2, 0};
  j->axis = {1, 0, 0};
  frames(1);
  EXPECT_EQ(physics.jointCount(), 1u);
  rb->setVelocity({0, 0, 1});  // swing it about the hinge while the holder travels
  for (int i = 1; i <= 100; ++i) {
    holder->transform().setPosition({0.2f * i, 5000, 0});  // 10 m/s
    world.frame(kDt);
  }
  Vec3 off = arm->transform().position() - holder->transform().position();
  EXPECT_NEAR(off.x, 0, 0.01f);
  EXPECT_NEAR(glm::length(off), 2, 0.02f);
  EXPECT_GT(std::fabs(j->angle()) + std::fabs(j->velocity()), 1);  // still swinging
}

TEST_F(Joints, AxisChangesAtRunTime) {
  auto* j = pendulum({0, 10, 0}, 1, 0, /*gravity=*/false);
  frames(1);
  j->setAxis({1, 0, 0});
  EXPECT_NEAR(j->angle(), 0, 0.1f);
  // A push along x cannot turn it about x: the bob's path is along the new hinge's circle (y-z plane).
  rb->setVelocity({1, 0, 1});
  frames(10);
  Vec3 p = bob->transform().position();
  EXPECT_NEAR(p.x, 0, 0.01f);
  EXPECT_GT(p.z, 0.05f);
  EXPECT_GT(std::fabs(j->angle()), 3);
}

TEST_F(Joints, JointWaitsForItsBodies) {
  Object* o = make("Hinged", {0, 5, 0});
  auto* j = o->addComponent<HingeJoint>();  // before the body exists
  j->anchor = {0, 1, 0};
  frames(1);
  EXPECT_EQ(physics.jointCount(), 0u);
  body(o, false);
  frames(1);
  EXPECT_EQ(physics.jointCount(), 1u);
  o->getComponent<Rigidbody>()->setEnabled(false);
  EXPECT_EQ(physics.jointCount(), 0u);
  frames(1);
  j->setEnabled(false);
  o->getComponent<Rigidbody>()->setEnabled(true);
  frames(1);
  EXPECT_EQ(physics.jointCount(), 0u);
}

TEST_F(Joints, StopsChangedWhileBuiltCountFromTheNextStep) {
  // A bob starting level swings down (negative angles) onto its stop; the stop is then moved, taken off
  // and put back, each between steps.
  auto* j = pendulum({0, 10, 0}, 1, 90);
  rb->drag = 2;  // it comes to rest in a few seconds
  rb->angularDrag = 2;
  j->useLimits = true;
  j->limitMin = -30;
  j->limitMax = 30;
  frames(100);
  EXPECT_NEAR(j->angle(), -30, 1.5f);
  j->limitMin = -60;  // lower stop moved further down
  frames(100);
  EXPECT_NEAR(j->angle(), -60, 1.5f);
  j->useLimits = false;  // no stops: it swings down and comes to hang straight down
  frames(200);
  EXPECT_NEAR(j->angle(), -90, 2.0f);
  j->useLimits = true;  // back on, both ends above it now: it is driven up to the nearer, the lower one
  j->limitMin = -45;
  frames(150);
  EXPECT_NEAR(j->angle(), -45, 2.0f);
}

TEST_F(Joints, ABodyReplacedOnTheJointsObjectIsTakenUp) {
  auto* j = pendulum({0, 10, 0}, 1, 30);
  frames(2);
  EXPECT_EQ(physics.jointCount(), 1u);
  world.destroy(rb);
  frames(1);
  EXPECT_EQ(physics.jointCount(), 0u);
  rb = body(bob, false);
  frames(1);
  EXPECT_EQ(physics.jointCount(), 1u);
  frames(10);
  EXPECT_NEAR(glm::length(bob->transform().position() - Vec3(0, 10, 0)), 1, 0.02f);  // held by the new hinge
  EXPECT_NE(j->angle(), 0);
}
