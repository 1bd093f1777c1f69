/*
 * Checks how animator parameters and states turn into bone poses. Each test builds a pilot with an
 * Animator and a PoseDriver, sets parameters, steps the World and reads the bones' local
 * transforms. Entry i of the driver's arrays ties one bone to one parameter and its offsets; the
 * parameter gives a weight from 0 to 1, and the weighted offset is laid on the bone's rest pose,
 * not on its last pose. A blendTime of 0 makes weights take effect at once, which most tests use
 * to get exact numbers after one frame.
 */
#include <gtest/gtest.h>

#include "engine/anim/AnimTypes.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/anim/PoseDriver.hpp"
#include "engine/loop/Log.hpp"
#include "engine/math/Rotation.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "engine/scene/World.hpp"

using namespace zl;

namespace {

// The pointers are null until build() has run, so each test calls it first. They point into the
// World, which owns the objects.
struct Rig : ::testing::Test {
  World world;
  Animator* anim = nullptr;
  PoseDriver* pose = nullptr;
  Object *handLeft = nullptr, *body = nullptr;
  static void SetUpTestSuite() {
    registerAnimTypes();
    Log::setQuiet(true);
  }
  // The given text is pasted into the PoseDriver's JSON right after its type, so it must be a list
  // of fields without a trailing comma. HandLeft hangs below Body and rests at (-0.3, 1.2, 0).
  void build(const std::string& driverFields) {
    std::string scene = R"({"objects": [{"name": "Pilot", "components": [
        {"type": "Animator", "floatParameters": ["HandLeft", "LeanRight"], "boolParameters": ["Crashed"],
         "states": ["Flying", "Crashed"], "transitions": ["Any -> Crashed: Crashed"]},
        {"type": "PoseDriver", )" +
                        driverFields + R"(}],
      "children": [{"name": "Body", "euler": [0, 0, 0], "children": [{"name": "HandLeft", "position": [-0.3, 1.2, 0]}]}]}]})";
    world.loader().buildFromJson(nlohmann::json::parse(scene), "rig.json");
    Object* pilot = world.find("Pilot");
    anim = pilot->getComponent<Animator>();
    pose = pilot->getComponent<PoseDriver>();
    body = world.find("Pilot/Body");
    handLeft = world.find("Pilot/Body/HandLeft");
  }
};

}  // namespace

TEST_F(Rig, ParameterPullsTheLimbTowardItsTargetPose) {
  build(R"("bones": ["./Body/HandLeft", "./Body/HandLeft", "./Body"],
           "parameters": ["HandLeft", "Crashed", "LeanRight"],
           "eulerOffsets": [[60, 0, 0], [0, 90, 0], [0, 0, -20]],
           "positionOffsets": [[0, -0.4, 0.2], [0, 0, 0], [0, 0, 0]],
           "blendTime": 0)");
  world.frame(0.02);
  EXPECT_EQ(handLeft->transform().localPosition(), Vec3(-0.3f, 1.2f, 0));  // at rest
  anim->setFloat("HandLeft", 0.5f);
  anim->setFloat("LeanRight", 3.0f);  // weights are clamped to full
  world.frame(0.02);
  Vec3 p = handLeft->transform().localPosition();
  // Half weight takes half of each offset: 1.2 - 0.5 * 0.4 = 1.0 for y, 0.5 * 0.2 = 0.1 for z, and
  // 30 of the 60 degrees.
  EXPECT_NEAR(p.y, 1.0f, 1e-5);
  EXPECT_NEAR(p.z, 0.1f, 1e-5);
  EXPECT_NEAR(handLeft->transform().localEulerAngles().x, 30.0f, 1e-3);
  // The weight of 3 is cut to 1, giving the full -20 degrees, which reads back as 340.
  EXPECT_NEAR(body->transform().localEulerAngles().z, 340.0f, 1e-3);
  anim->setFloat("HandLeft", 0);
  world.frame(0.02);
  EXPECT_NEAR(handLeft->transform().localPosition().y, 1.2f, 1e-6);  // back to the rest pose, not drifting
  EXPECT_NEAR(glm::dot(handLeft->transform().localRotation(), identityQuat()), 1.0f, 1e-6);
  // A bool parameter is all or nothing; two entries on one bone add up.
  anim->setBool("Crashed", true);
  anim->setFloat("HandLeft", 1);
  world.frame(0.02);
  // The entries' turns multiply in array order, so swapping them would give another rotation. The
  // absolute value is taken because q and -q are the same rotation.
  Quat expect = quatFromEuler({60, 0, 0}) * quatFromEuler({0, 90, 0});
  EXPECT_NEAR(std::fabs(glm::dot(handLeft->transform().localRotation(), expect)), 1.0f, 1e-5);
}

TEST_F(Rig, WeightsBlendOverBlendTimeAndStatesDriveWeights) {
  // The "state:" prefix takes the weight from the current state instead of a parameter: it heads
  // for 1 while Crashed is current.
  build(R"("bones": ["./Body"], "parameters": ["state:Crashed"], "eulerOffsets": [[90, 0, 0]], "blendTime": 0.5)");
  world.frame(0.02);
  EXPECT_FLOAT_EQ(pose->weights()[0], 0.0f);
  anim->setBool("Crashed", true);
  world.frame(0.02);  // the Animator switches in this frame's late pass
  double t = 0;
  // The limit of 2 s ends the loop if the weight never rises.
  while (pose->weights()[0] < 0.99f && t < 2) {
    world.frame(0.02);
    t += 0.02;
  }
  // At 0.02 s a frame the blend takes about 25 frames; the tolerance leaves room for one frame
  // either way.
  EXPECT_NEAR(t, 0.5, 0.03);
}

// The first bone has a complete entry and a full weight, yet it must not move: one mismatch in
// length stops the whole driver, not just the entry without a partner.
TEST_F(Rig, MismatchedArraysAreReportedAndLeaveTheRigAlone) {
  build(
      R"("bones": ["./Body/HandLeft", "./Body"], "parameters": ["HandLeft"], "eulerOffsets": [[60, 0, 0]], "blendTime": 0)");
  anim->setFloat("HandLeft", 1);
  world.frame(0.02);
  EXPECT_NE(Log::lastError().find("PoseDriver on 'Pilot'"), std::string::npos) << Log::lastError();
  EXPECT_NE(Log::lastError().find("'parameters' (1)"), std::string::npos) << Log::lastError();
  EXPECT_NEAR(handLeft->transform().localEulerAngles().x, 0.0f, 1e-6);
}

TEST_F(Rig, DestroyedBoneIsSkipped) {
  build(R"("bones": ["./Body/HandLeft", "./Body"], "parameters": ["HandLeft", "LeanRight"],
           "eulerOffsets": [[60, 0, 0], [0, 0, 10]], "blendTime": 0)");
  world.frame(0.02);
  world.destroy(handLeft);
  anim->setFloat("LeanRight", 1);
  world.frame(0.02);
  world.frame(0.02);
  // The second entry keeps its own bone and parameter after the first bone is gone; the weights do
  // not shift down.
  EXPECT_NEAR(body->transform().localEulerAngles().z, 10.0f, 1e-3);
}

// A pose held frame after frame is kept, not made again; yet it still answers everything that changes
// it: the bone turned or moved by someone else, offsets edited in place, the offsets taken away.
TEST_F(Rig, AHeldPoseComesBackAfterOthersMoveTheBoneAndFollowsEditedOffsets) {
  build(R"("bones": ["./Body/HandLeft"], "parameters": ["HandLeft"], "eulerOffsets": [[60, 0, 0]],
           "positionOffsets": [[0, -0.4, 0]], "blendTime": 0)");
  anim->setFloat("HandLeft", 1);
  world.frame(0.02);
  Transform& hand = handLeft->transform();
  const Quat held = hand.localRotation();
  const Vec3 heldAt = hand.localPosition();
  world.frame(0.02);
  // Exact equality, since a held pose must not creep even by a rounding error.
  EXPECT_EQ(hand.localRotation(), held);

  hand.setLocalRotation(quatFromEuler({0, 45, 0}));
  hand.setLocalPosition(Vec3(5, 5, 5));
  world.frame(0.02);
  EXPECT_EQ(hand.localRotation(), held) << "turned back to the pose";
  EXPECT_EQ(hand.localPosition(), heldAt) << "moved back to the pose";

  // The array is changed with no call to tell the driver, so it has to notice the new value by
  // itself.
  pose->eulerOffsets[0] = Vec3(30, 0, 0);
  world.frame(0.02);
  EXPECT_NEAR(hand.localEulerAngles().x, 30.0f, 1e-3);
  pose->positionOffsets[0] = Vec3(0, -0.2f, 0);
  world.frame(0.02);
  // 1.2 - 0.2 at full weight.
  EXPECT_NEAR(hand.localPosition().y, 1.0f, 1e-5);

  pose->positionOffsets.clear();
  world.frame(0.02);
  EXPECT_EQ(hand.localPosition(), Vec3(-0.3f, 1.2f, 0)) << "no offsets: the rest position";

  hand.setLocalPosition(Vec3(1, 2, 3));
  // Takes the bone as it stands now. With the position offsets cleared, that base is itself the
  // expected position.
  pose->captureRestPose();
  world.frame(0.02);
  EXPECT_EQ(hand.localPosition(), Vec3(1, 2, 3)) << "a rest pose taken mid-flight is the base from then on";
}
