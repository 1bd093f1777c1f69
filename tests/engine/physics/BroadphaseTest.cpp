// Collision objects that can make no pair in Bullet's world stay out of its broadphase: bodies without
// solids, and triggers on a body while nothing they could meet is there. They must act exactly as if
// they were in it: pairs with what comes later, rays where they have moved to, and joints and gravity.
#include <cmath>
#include <string>
#include <vector>

#include "PhysicsTestUtil.hpp"

using namespace zl;
using namespace zltest;

class Broadphase : public PhysicsScene {};

namespace {
constexpr int kWind = 13;  // a layer that meets only itself here
}

TEST_F(Broadphase, IdleTriggersOnABodyStayOutUntilSomethingTheyMeetIsThere) {
  for (int l : {0, 8}) physics.setLayerCollision(kWind, l, false);
  Object* ground = make("Ground", {0, -0.5f, 0});
  box(ground, {400, 1, 400});
  ground->layer = 8;
  // A kinematic area carrying two trigger volumes on the wind layer, as the wind area does.
  Object* area = make("Area", {0, 5, 0});
  area->layer = kWind;
  body(area, true, false);
  Object* a = make("A", {0, 0, 0}, area);
  Object* b = make("B", {30, 0, 0}, area);
  for (Object* o : {a, b}) {
    o->layer = kWind;
    box(o, {4, 4, 4}, true);
  }
  auto* logA = a->addComponent<TriggerLog>();
  // A bodiless trigger inside A: the trigger part pairs it with A itself, not Bullet.
  Object* parcel = make("Parcel", {0, 5, 0});
  parcel->layer = kWind;
  sphere(parcel, 1, true);
  auto* parcelLog = parcel->addComponent<TriggerLog>();
  frames(2);
  EXPECT_EQ(physics.broadphaseCount(), 1u);  // the ground alone: the area has no solids, its volumes meet nothing
  EXPECT_EQ(parcelLog->enters, 1);
  EXPECT_EQ(logA->calls, (std::vector<std::string>{"enter Parcel"}));

  // Rays see the volumes where the area took them, by either path a mask is served.
  auto seen = [&](Object* o, LayerMask mask) {
    RaycastHit hit;
    const Vec3 at = o->transform().position();
    return physics.raycast(at + Vec3(0.5f, 50, 0.5f), {0, -1, 0}, 100, hit, mask) && hit.object == o &&
           std::abs(hit.point.y - (at.y + 2)) < 1e-3f;
  };
  const LayerMask wind{1u << kWind}, all{0xffffffffu};
  std::vector<Object*> crowd;  // more objects than a ray tests one by one: `all` walks Bullet's tree
  for (int i = 0; i < 100; ++i) {
    crowd.push_back(make("Post" + std::to_string(i), {-100, 1, float(i) * 3}));
    box(crowd.back(), {1, 1, 1});
  }
  for (int step = 0; step < 3; ++step) {
    area->transform().setPosition({7.0f * float(step), 5, 11.0f * float(step)});
    frames(1);
    for (Object* o : {a, b}) {
      SCOPED_TRACE(o->name + " at step " + std::to_string(step));
      EXPECT_TRUE(seen(o, wind));
      EXPECT_TRUE(seen(o, all));
    }
  }
  EXPECT_EQ(logA->calls, (std::vector<std::string>{"enter Parcel", "exit Parcel"}));
  EXPECT_EQ(physics.broadphaseCount(), 101u);
  parcel->setActive(false);

  // A static collider on a layer they meet: the volumes take their proxies again and meet it.
  area->transform().setPosition({0, 5, 0});
  Object* post = make("Post", {0, 5, 0});
  post->layer = kWind;
  box(post, {1, 1, 1});
  frames(1);
  EXPECT_EQ(physics.broadphaseCount(), 104u);
  EXPECT_EQ(logA->calls.back(), "enter Post");
  post->setActive(false);
  frames(1);
  EXPECT_EQ(logA->calls.back(), "exit Post");
  EXPECT_EQ(physics.broadphaseCount(), 101u);

  // The matrix letting the wind meet the ground: A sinks into it.
  area->transform().setPosition({0, 1, 0});
  physics.setLayerCollision(kWind, 8, true);
  frames(1);
  EXPECT_EQ(logA->calls.back(), "enter Ground");
  EXPECT_EQ(physics.broadphaseCount(), 103u);
  physics.setLayerCollision(kWind, 8, false);
  frames(1);
  EXPECT_EQ(logA->calls.back(), "exit Ground");
  EXPECT_EQ(physics.broadphaseCount(), 101u);

  // The ground moved onto a layer they meet: the same.
  ground->layer = 3;
  frames(1);
  EXPECT_EQ(logA->calls.back(), "enter Ground");
  ground->layer = 8;
  frames(1);
  EXPECT_EQ(logA->calls.back(), "exit Ground");

  // Another body's trigger on the wind layer: each could meet the other, so both kinds keep proxies.
  Object* carrier = make("Carrier", {30, 5, 0});
  carrier->layer = kWind;
  body(carrier, true, false);
  sphere(carrier, 1, true);
  auto* logB = b->addComponent<TriggerLog>();
  area->transform().setPosition({0, 5, 0});
  frames(1);
  EXPECT_EQ(logB->calls, (std::vector<std::string>{"enter Carrier"}));
  EXPECT_EQ(physics.broadphaseCount(), 104u);
}

TEST_F(Broadphase, BodiesWithoutSolidsStayOutAndComeBackWithTheirFirstSolid) {
  Object* ground = make("Ground", {0, -0.5f, 0});
  box(ground, {40, 1, 40});
  // A kinematic holder and a link hinged to it, neither with a collider (as the glider's rig is).
  Object* holder = make("Holder", {0, 10, 0});
  body(holder, true, false);
  Object* link = make("Link", {0, 8, 0});
  body(link, false);
  auto* j = link->addComponent<HingeJoint>();
  j->connectedBody = holder->getComponent<Rigidbody>()->ref<Rigidbody>();
  j->anchor = {0, 2, 0};
  j->axis = {1, 0, 0};
  frames(2);
  EXPECT_EQ(physics.broadphaseCount(), 1u);
  EXPECT_EQ(physics.jointCount(), 1u);
  // The hinge holds it under its holder.
  frames(50);
  EXPECT_NEAR(link->transform().position().y, 8, 0.05f);

  // A free body without solids falls through the ground; given a sphere, it lands on it.
  Object* ball = make("Ball", {5, 3, 0});
  Rigidbody* rb = body(ball, false);
  frames(10);
  EXPECT_EQ(physics.broadphaseCount(), 1u);
  SphereCollider* s = sphere(ball, 0.5f);
  frames(1);
  EXPECT_EQ(physics.broadphaseCount(), 2u);
  frames(100);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
  s->setEnabled(false);  // its last solid gone: out again, and falling
  frames(20);
  EXPECT_EQ(physics.broadphaseCount(), 1u);
  EXPECT_LT(ball->transform().position().y, 0.0f);
  EXPECT_LT(rb->velocity().y, -3.0f);
}
