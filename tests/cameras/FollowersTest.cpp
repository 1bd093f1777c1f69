/*
 * Runs the small camera movers and followers in a bare world, with neither an input service nor a
 * hub. Objects are placed by hand, a component is attached and given its references, and the world
 * is stepped with explicit frame lengths before transforms and public fields are compared. The
 * intro flight tests share a scene struct, while the follower tests build their objects inline.
 * The last test builds its objects from JSON instead and checks the resulting fields without
 * stepping a frame.
 */
#include <gtest/gtest.h>

#include "cameras/CameraTypes.hpp"
#include "cameras/CopyPosition.hpp"
#include "cameras/CopyRotation.hpp"
#include "cameras/IntroCam.hpp"
#include "cameras/LookAt.hpp"
#include "cameras/MoveForward.hpp"
#include "cameras/RotateInCicle.hpp"
#include "cameras/RotationAdjust.hpp"
#include "engine/math/Rotation.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "engine/scene/World.hpp"

using namespace zephlan;

namespace {

// Seconds per step: at the 10 m/s used below, the intro camera covers 0.2 m a frame.
constexpr double kFrame = 1.0 / 50;

// Compares each axis on its own, so a failure names the axis that is off; the tolerance is
// absolute, not relative to the vector's length.
void expectVec(Vec3 a, Vec3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// The target stays at the origin, so the camera's start position also gives its distance. `world`
// must be declared before the two objects, because their initializers call it and members are
// built in declaration order.
struct IntroScene {
  World world;
  Object* target = world.createObject("Glider");
  Object* cam = world.createObject("IntroCamera");
  IntroCam* intro = nullptr;
  IntroScene(Vec3 camAt, float speed, float deactivate) {
    cam->transform().setPosition(camAt);
    intro = cam->addComponent<IntroCam>();
    intro->targetObject = target->ref();
    intro->camSpeed = speed;
    intro->distanceToDeactivate = deactivate;
  }
};

}  // namespace

TEST(IntroCam, FliesToTheTargetFacingItAndStopsOnArrival) {
  // Placed 100 m behind the target, facing away from it: the first move follows the placed orientation.
  IntroScene s(Vec3(0, 0, -100), 10, 5);
  s.cam->transform().setEulerAngles(Vec3(0, 180, 0));
  s.world.frame(kFrame);
  EXPECT_TRUE(s.intro->isCamActive);
  expectVec(s.cam->transform().position(), Vec3(0, 0, -100.2f));
  expectVec(s.cam->transform().forward(), Vec3(0, 0, 1));  // turned after the move
  EXPECT_NEAR(s.intro->distanceToUser, 100.2f, 1e-3f);

  int frames = 1;
  // The cap turns a flight that never arrives into a failed expectation instead of an endless
  // loop. Counting starts at 1 for the frame already run above.
  while (s.intro->isCamActive && frames < 1000) {
    s.world.frame(kFrame);
    ++frames;
  }
  EXPECT_FALSE(s.intro->isCamActive);
  EXPECT_LT(s.intro->distanceToUser, 5);
  // 95.2 m at 0.2 m a frame, after the first frame that went the wrong way.
  EXPECT_NEAR(frames, 1 + 477, 1);

  // Arrived: it stays where it is, however the target moves, and never starts again.
  Vec3 at = s.cam->transform().position();
  // Far outside the 5 m arrival distance, so a flight that could restart would do so here.
  s.target->transform().setPosition(Vec3(0, 0, 500));
  for (int i = 0; i < 10; ++i) s.world.frame(kFrame);
  EXPECT_FALSE(s.intro->isCamActive);
  expectVec(s.cam->transform().position(), at);
}

TEST(IntroCam, PlacedInsideTheArrivalDistanceEndsAfterTheFirstMove) {
  IntroScene s(Vec3(0, 0, -3), 10, 5);
  // The flag reads false both before and after the frame, so the position and distance below are
  // what show that the component ran.
  EXPECT_FALSE(s.intro->isCamActive);  // only set at start
  s.world.frame(kFrame);
  EXPECT_FALSE(s.intro->isCamActive);
  expectVec(s.cam->transform().position(), Vec3(0, 0, -2.8f));  // moved once, along its own forward
  EXPECT_NEAR(s.intro->distanceToUser, 2.8f, 1e-4f);
}

TEST(IntroCam, ALongFrameDoesNotCarryItPastTheTarget) {
  // 60 m/s over a capped third of a second is 20 m a frame against a 1 m arrival distance: without a
  // limit the camera would hop across the target back and forth.
  IntroScene s(Vec3(0, 0, -30), 60, 1);
  // Unlimited 20 m steps would take z from -30 to -10, then 10, then -10 again, so the distance
  // would stay at 10 m and never drop below 1.
  for (int i = 0; i < 5; ++i) s.world.frame(1.0 / 3);
  EXPECT_FALSE(s.intro->isCamActive);
  EXPECT_LT(s.intro->distanceToUser, 1);
}

TEST(Followers, LookAtAndCopyPositionFollowAfterTheFrameUpdates) {
  World world;
  Object* target = world.createObject("Target");
  Object* looker = world.createObject("Looker");
  Object* follower = world.createObject("Follower");
  Object* parent = world.createObject("Parent");
  follower->setParent(parent);
  parent->transform().setPosition(Vec3(5, 5, 5));
  // With the parent shifted and turned, local and world positions differ: writing (10, 10, 10) as
  // a local position would put the follower at (15, 15, -5).
  parent->transform().setEulerAngles(Vec3(0, 90, 0));
  looker->transform().setPosition(Vec3(10, 0, 0));
  looker->addComponent<LookAt>()->targetObject = target->ref();
  follower->addComponent<CopyPosition>()->positionToCopy = target->ref();
  // Moved only after the followers are attached, so they have to read the target during the frame.
  target->transform().setPosition(Vec3(10, 10, 10));
  world.frame(kFrame);
  expectVec(looker->transform().forward(), glm::normalize(Vec3(0, 10, 10)));
  expectVec(follower->transform().position(), Vec3(10, 10, 10));  // world position, through the parent
}

TEST(Followers, CopyRotationTakesTheHeadingOnlyWhileTheHingeHangsBelowHalfAMetre) {
  struct Case {
    float hingeY;
    bool copies;
  };
  // The middle case sits exactly on the limit, and -0.5 is exact in binary, so it pins the
  // comparison as strict.
  for (Case c : {Case{-0.6f, true}, Case{-0.5f, false}, Case{0.3f, false}}) {
    World world;
    Object* source = world.createObject("Glider");
    Object* hinge = world.createObject("hinge1");
    Object* holder = world.createObject("CameraHolder");
    source->transform().setPosition(Vec3(1, 2, 3));
    // Pitch 10 and roll 5 are there to be dropped: only the yaw of 70 may reach the holder.
    source->transform().setLocalEulerAngles(Vec3(10, 70, 5));
    holder->transform().setEulerAngles(Vec3(0, 20, 0));
    hinge->transform().setLocalPosition(Vec3(0, c.hingeY, 0));
    auto* cr = holder->addComponent<CopyRotation>();
    cr->positionToCopy = source->ref();
    cr->hinge1 = hinge->ref();
    world.frame(kFrame);
    // Checked in all three cases: the position is copied even when the heading is not.
    expectVec(holder->transform().position(), Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(cr->hinge1_Y, c.hingeY);
    Vec3 e = holder->transform().eulerAngles();
    // Copying levels the holder (pitch and roll 0) and takes the source's yaw.
    EXPECT_NEAR(e.y, c.copies ? 70 : 20, 1e-3) << c.hingeY;
    // Compared as an angle difference because a tiny negative angle can read back as nearly 360.
    EXPECT_NEAR(deltaAngle(0, e.x), 0, 1e-3);
    EXPECT_NEAR(deltaAngle(0, e.z), 0, 1e-3);
  }
}

TEST(Followers, MovementAndSpinComponents) {
  World world;
  Object* mover = world.createObject("Mover");
  mover->transform().setEulerAngles(Vec3(0, 90, 0));
  auto* mf = mover->addComponent<MoveForward>();
  EXPECT_FLOAT_EQ(mf->movementSpeed, 5);

  // The spin is per frame: frames of different lengths turn it by the same angle.
  Object* spinner = world.createObject("Spinner");
  spinner->transform().setEulerAngles(Vec3(0, 0, 30));  // tilted: it turns about its own up axis
  spinner->addComponent<RotateInCicle>()->rotateSpeed = 10;
  Vec3 upBefore = spinner->transform().up();

  Object* parent = world.createObject("Tilted");
  parent->transform().setEulerAngles(Vec3(25, 40, 15));
  Object* level = world.createObject("Level");
  level->setParent(parent);
  level->addComponent<RotationAdjust>();

  // Two unequal frames separate the two rates: movement scales with time, 5 * (0.1 + 0.02) = 0.6
  // m, while the spin adds 10 degrees twice.
  world.frame(0.1);
  world.frame(0.02);
  expectVec(mover->transform().position(), Vec3(5 * 0.12f, 0, 0));
  expectVec(spinner->transform().up(), upBefore);
  // Multiplying the spin on the right applies it about the tilted object's own up axis; on the
  // left it would turn about the world's, and the up vector would move.
  Quat expected = quatFromEuler(Vec3(0, 0, 30)) * angleAxis(20, Vec3(0, 1, 0));
  expectVec(spinner->transform().forward(), forwardOf(expected));
  // World axes, not local ones: the levelled child ends unrotated although its parent is tilted on
  // all three axes.
  expectVec(level->transform().forward(), Vec3(0, 0, 1));
  expectVec(level->transform().up(), Vec3(0, 1, 0));
}

TEST(Followers, RegisteredForSceneData) {
  // Registration comes before the load, so the type names in the JSON are known when the objects
  // are built.
  registerCameraTypes();
  World world;
  world.loader().buildFromJson(nlohmann::json::parse(R"({"objects": [
    {"name": "Glider"},
    {"name": "Intro", "components": [{"type": "IntroCam", "targetObject": "Glider", "camSpeed": 30,
                                      "distanceToDeactivate": 8}]},
    {"name": "Holder", "components": [{"type": "CopyRotation", "positionToCopy": "Glider", "hinge1": "Glider",
                                       "hinge1_CenterPoint": "Glider", "cameraHolder": "Holder"}]},
    {"name": "Spin", "components": [{"type": "RotateInCicle", "rotateSpeed": 2}, {"type": "RotationAdjust"},
                                    {"type": "MoveForward"}, {"type": "LookAt", "targetObject": "Glider"},
                                    {"type": "CopyPosition", "positionToCopy": "Glider"},
                                    {"type": "Bounce", "bounceTime_Min": 0.5, "bounceTime_Max": 1.5,
                                     "forceRightMultiplier": 3, "forceForwardMultiplier": 4}]}
  ]})"));
  auto* intro = world.find("Intro")->getComponent<IntroCam>();
  ASSERT_NE(intro, nullptr);
  EXPECT_FLOAT_EQ(intro->camSpeed, 30);
  EXPECT_EQ(intro->targetObject.get(), world.find("Glider"));
  // The holder names itself, so a reference must also resolve to the object that carries the
  // component.
  EXPECT_EQ(world.find("Holder")->getComponent<CopyRotation>()->cameraHolder.get(), world.find("Holder"));
  // The JSON gives no speed here, so the component's default has to survive loading.
  EXPECT_FLOAT_EQ(world.find("Spin")->getComponent<MoveForward>()->movementSpeed, 5);
}
