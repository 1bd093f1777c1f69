// Control rig pushes and adjustments, and the two ground rays, against the real physics world.
#include <gtest/gtest.h>

#include <memory>

#include "atmosphere/InteractionManager.hpp"
#include "engine/loop/Log.hpp"
#include "engine/math/HeightField.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/TerrainCollider.hpp"
#include "engine/scene/TerrainData.hpp"
#include "engine/scene/World.hpp"
#include "glider/AddForce.hpp"
#include "glider/BelowGroundTest.hpp"
#include "glider/GliderTypes.hpp"
#include "glider/HingeBase.hpp"
#include "glider/HingeHolder_Position.hpp"
#include "glider/HingeRotator.hpp"
#include "glider/Paraglider2.hpp"
#include "glider/RayCastGround.hpp"
#include "input/InputManager.hpp"

using namespace zephlan;

namespace {

// Builds small worlds around the real physics service, steps them by hand in 0.02 s frames and
// checks what the rig and ground-ray components leave behind. For the pushes, a test writes
// control values into InputManager, AddForce turns them into a force on a free body, and the speed
// gained in one frame is converted back to newtons. The hinge and ground tests place transforms or
// a flat terrain, run a frame or two and read component fields. Some results lag a frame behind
// their inputs, so the number of frames before a check matters.
constexpr double kDt = 0.02;

// A rig body pushed by AddForce on a turned carrier, with the controls written by the test.
struct RigScene {
  World world;
  // Must stay declared after world: members are initialised in declaration order, and the install
  // needs a constructed World.
  PhysicsWorld& physics = PhysicsWorld::install(world);
  InputManager* input = nullptr;
  Paraglider2* glider = nullptr;
  AddForce* add = nullptr;
  Rigidbody* bob = nullptr;

  RigScene() {
    Object* hub = world.createObject("Hub");
    hub->setTag("mainMenu");
    input = hub->addComponent<InputManager>();  // neither platform flag: the test writes the values
    glider = world.createObject("Glider")->addComponent<Paraglider2>();
    glider->maxSpeed = 10;
    // Needed for any push to appear, since AddForce applies nothing while the glider is on the
    // ground.
    glider->onGround = false;
    Object* holder = world.createObject("Holder");
    holder->transform().setEulerAngles(Vec3(0, 90, 0));  // pushes follow the carrier's axes
    add = holder->addComponent<AddForce>();
    add->paragliderScript = glider->ref<Paraglider2>();
    bob = world.createObject("Bob", holder)->addComponent<Rigidbody>();
    // Gravity would add its own velocity to the step and show up in push() as an extra vertical
    // force.
    bob->useGravity = false;
    // push() multiplies by this same mass as a literal 2, so the two must change together.
    bob->mass = 2;
    add->rb_Hinge = bob->ref<Rigidbody>();
    // The five thrusts all differ, so a control wired to the wrong one gives a wrong force instead
    // of passing by chance.
    add->thrust_LeftRight = 10;
    add->thrust_Brakes = 20;
    add->thrust_Accelerator = 30;
    add->thrust_WightShift_Left = 4;
    add->thrust_WightShift_Right = 6;
  }
  // Velocity change of the bob over one physics step with the controls copied in the frame before.
  Vec3 push() {
    world.frame(kDt);
    // The first frame has already pushed the bob with older controls. Clearing its velocity leaves
    // just the second frame's gain to measure.
    bob->setVelocity(Vec3(0));
    world.frame(kDt);
    // F = m * dv / dt. A 10 N push moves the 2 kg bob to 0.1 m/s in 0.02 s, and 0.1 * 2 / 0.02
    // gives 10 back.
    return bob->velocity() * 2.0f / static_cast<float>(kDt);  // force, N
  }
  Vec3 right() { return add->transform().right(); }
  Vec3 fwd() { return add->transform().forward(); }
};

// Each test gets a new rig through the RigScene base. The suite setup runs before the first rig is
// built, so the component types are registered by then.
struct AddForceTest : ::testing::Test, RigScene {
  static void SetUpTestSuite() {
    Log::setQuiet(true);
    registerGliderTypes();
    registerPhysicsTypes();
  }
};

// Compares axis by axis with an absolute tolerance, which also works when the wanted vector is
// zero.
void expectVec(Vec3 got, Vec3 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-3) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3) << what;
  EXPECT_NEAR(got.z, want.z, 1e-3) << what;
}

TEST_F(AddForceTest, EachControlPushesItsWay) {
  struct Case {
    const char* what;
    float brakeL, brakeR, wsL, wsR, vertical;
    // Forces in newtons along the carrier's right and forward axes, then the mean of the two
    // brakes.
    float wantRight, wantFwd, wantBrakes;
  };
  // Left brake at 0.5: sideways 0.5 * 10 = 5 to the right, and the brake mean 0.25 * 20 = 5
  // forward. Weight shift: 1 * 4 - 0.5 * 6 = 1 to the right. Accelerator at 0.5: 0.5 * 30 = 15
  // backward.
  const Case cases[] = {
      {"both brakes: sideways pushes cancel", 1, 1, 0, 0, 0, 0, 20, 1},
      {"left brake", 0.5f, 0, 0, 0, 0, 5, 5, 0.25f},
      {"right brake", 0, 0.5f, 0, 0, 0, -5, 5, 0.25f},
      {"weight shift", 0, 0, 1, 0.5f, 0, 4 - 3, 0, 0},
      {"accelerator", 0, 0, 0, 0, 0.5f, 0, -15, 0},
      {"negative Vertical: no backward push", 0, 0, 0, 0, -1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // A separate world per case, so no velocity, position or control value carries over from the
    // previous row.
    RigScene f;
    f.input->input_BrakeLeft = c.brakeL;
    f.input->input_BrakeRight = c.brakeR;
    f.input->input_WightShift_Left = c.wsL;
    f.input->input_WightShift_Right = c.wsR;
    f.input->input_Vertical = c.vertical;
    Vec3 force = f.push();
    expectVec(force, f.right() * c.wantRight + f.fwd() * c.wantFwd, c.what);
    EXPECT_FLOAT_EQ(f.add->input_Brakes, c.wantBrakes) << c.what;
    // A negative Vertical has to be cut to 0 here, otherwise the accelerator would push forward.
    EXPECT_GE(f.add->input_Accelerator, 0) << c.what;
  }
}

TEST_F(AddForceTest, MobileAcceleratorIsTheButtonWhateverVerticalReads) {
  input->platform_IsMobile = true;
  // Vertical is set against the pedal in both halves, so reading the axis instead of the button
  // would fail either check.
  input->input_Vertical = -1;
  input->acceleratorPedal = true;
  expectVec(push(), -fwd() * 30.0f, "pedal held");
  EXPECT_EQ(add->input_Accelerator, 1);
  input->acceleratorPedal = false;
  input->input_Vertical = 1;
  expectVec(push(), Vec3(0), "pedal released");
}

// The interaction manager's horizontal wind pushes the wing.
TEST_F(AddForceTest, WindPushesScaledByTheStepAndNothingPushesOnTheGround) {
  auto* wind = world.createObject("Wind")->addComponent<InteractionManager>();
  wind->setEnabled(false);  // holds the wind it is given
  wind->windVelocity = Vec3(3, 0, -1);
  add->windInteractionScript = wind->ref<InteractionManager>();
  add->windInteractionStrength = 50;
  // The wind acts along world axes, not the turned carrier's: 3 * 50 * 0.02 = 3 N on x and -1 N on
  // z.
  expectVec(push(), Vec3(3, 0, -1) * 50.0f * static_cast<float>(kDt), "wind");

  // Brake, accelerator and the wind from above are all active now, so a zero result shows that
  // being on the ground stops each of them.
  input->input_BrakeLeft = 1;
  input->input_Vertical = 1;
  glider->onGround = true;
  expectVec(push(), Vec3(0), "on the ground");
}

TEST(HingeBaseTest, DragAndMassFollowTheAdjustedSpeedRatio) {
  Log::setQuiet(true);
  World world;
  PhysicsWorld::install(world);
  auto* glider = world.createObject("Glider")->addComponent<Paraglider2>();
  auto* dragBody = world.createObject("A")->addComponent<Rigidbody>();
  auto* massBody = world.createObject("B")->addComponent<Rigidbody>();
  dragBody->angularDrag = 4;
  massBody->mass = 100;
  dragBody->useGravity = massBody->useGravity = false;
  auto* hb = world.createObject("HB")->addComponent<HingeBase>();
  hb->paragliderScript = glider->ref<Paraglider2>();
  hb->ridgedBody = dragBody->ref<Rigidbody>();
  hb->ridgedBody_Hinge1 = massBody->ref<Rigidbody>();
  glider->isPaused = true;
  glider->speedRatio_Adjusted = 0.25f;
  auto* hub = world.createObject("Hub");
  hub->setTag("mainMenu");  // no hub component: the glider keeps the values set here
  // The first frame records the bodies' own drag and mass as the starting values that the
  // adjustment works from.
  world.frame(kDt);
  EXPECT_FLOAT_EQ(hb->startingAngularDrag, 4);
  EXPECT_FLOAT_EQ(hb->startingMass, 100);
  world.frame(kDt);
  // At a ratio of 0.25 the drag loses a quarter, 4 * (1 - 0.25) = 3, while the mass loses half as
  // much, 100 * (1 - 0.125) = 87.5.
  EXPECT_FLOAT_EQ(dragBody->angularDrag, 3);
  EXPECT_FLOAT_EQ(massBody->mass, 87.5f);
}

TEST(HingeFollowersTest, RotatorCopiesRollAndHolderFollowsPositionAndHeading) {
  World world;
  Object* hinge = world.createObject("Hinge");
  hinge->transform().setLocalEulerAngles(Vec3(10, 20, 30));
  auto* rot = world.createObject("Wing")->addComponent<HingeRotator>();
  rot->hingJoint = hinge->ref();
  Object* glider = world.createObject("Glider");
  glider->transform().setPosition(Vec3(1, 2, 3));
  glider->transform().setLocalEulerAngles(Vec3(15, 200, 25));
  auto* hold = world.createObject("Holder")->addComponent<HingeHolder_Position>();
  hold->paraglider = glider->ref();
  world.frame(kDt);
  Vec3 e = rot->transform().localEulerAngles();
  EXPECT_NEAR(e.x, 0, 1e-3);
  EXPECT_NEAR(e.y, 0, 1e-3);
  // Just the roll is taken over; the hinge's pitch of 10 and heading of 20 must not leak into the
  // wing.
  EXPECT_NEAR(e.z, 30, 1e-3);
  Vec3 p = hold->transform().position();
  // The holder sits 10 m above the glider along world up, even though the glider is pitched and
  // rolled.
  EXPECT_NEAR(glm::length(p - Vec3(1, 12, 3)), 0, 1e-4);
  Vec3 h = hold->transform().localEulerAngles();
  EXPECT_NEAR(h.x, 0, 1e-3);
  EXPECT_NEAR(h.y, 200, 1e-2);
  EXPECT_NEAR(h.z, 0, 1e-3);
}

// ---------------------------------------------------------------- ground rays

struct GroundFixture : ::testing::Test {
  static void SetUpTestSuite() {
    Log::setQuiet(true);
    registerPhysicsTypes();
  }
  World world;
  PhysicsWorld& physics = PhysicsWorld::install(world);
  Object* terrain = nullptr;
  GroundFixture() {
    // A flat 200 m square at height 10, tagged as terrain.
    terrain = world.createObject("Terrain");
    terrain->setTag("Terrain");
    // The position is the terrain's corner, so the square spans -100 to 100 in x and z, centred on
    // the origin.
    terrain->transform().setPosition(Vec3(-100, 10, -100));
    auto* data = terrain->addComponent<TerrainData>();
    data->field = std::make_shared<HeightField>(5, 5, 200.0f, 200.0f);
    terrain->addComponent<TerrainCollider>();
  }
  // A 4 m cube whose tag doubles as its name. The tag sets it apart from the terrain for the ray
  // components.
  Object* box(const char* tag, Vec3 at) {
    Object* o = world.createObject(tag);
    o->setTag(tag);
    o->transform().setPosition(at);
    o->addComponent<BoxCollider>()->setSize(Vec3(4, 4, 4));
    return o;
  }
};

TEST_F(GroundFixture, RayCastGroundKeepsTheLastTerrainHit) {
  Object* o = world.createObject("Ray");
  o->transform().setPosition(Vec3(0, 50, 0));
  o->transform().setEulerAngles(Vec3(30, 40, 50));  // levelled by the ray itself
  auto* ray = o->addComponent<RayCastGround>();
  ray->mask = kAllLayers;
  world.frame(kDt);
  EXPECT_NEAR(ray->heightAboveGround, 40, 1e-3);
  EXPECT_FLOAT_EQ(ray->terrainHeight, 0);  // no terrain hit before this one
  EXPECT_NEAR(ray->hitPoint.y, 10, 1e-3);
  EXPECT_NEAR(glm::length(o->transform().eulerAngles()), 0, 1e-3);
  world.frame(kDt);
  EXPECT_NEAR(ray->terrainHeight, 10, 1e-3);  // the point found one terrain hit earlier

  // Something else in between changes nothing.
  box("Tree", Vec3(0, 30, 0));
  o->transform().setPosition(Vec3(0, 60, 0));
  world.frame(kDt);
  world.frame(kDt);
  // The ray from 60 meets the box before the terrain. A kept 40 rules out both 50, measured to the
  // terrain, and 28, measured to the box top at 32.
  EXPECT_NEAR(ray->heightAboveGround, 40, 1e-3);

  // Off the terrain: nothing hit, the terrain height reads 0 and the height is kept.
  o->transform().setPosition(Vec3(500, 60, 0));
  world.frame(kDt);
  EXPECT_FLOAT_EQ(ray->terrainHeight, 0);
  EXPECT_NEAR(ray->heightAboveGround, 40, 1e-3);
  EXPECT_NEAR(ray->hitPoint.y, 10, 1e-3);
  o->transform().setPosition(Vec3(50, 25, 50));
  world.frame(kDt);
  EXPECT_NEAR(ray->heightAboveGround, 15, 1e-3);
  // Already 10 in the first frame back, unlike the very first hit, because the miss left the
  // earlier hit point in place.
  EXPECT_NEAR(ray->terrainHeight, 10, 1e-3);
}

TEST_F(GroundFixture, RayMaskSkipsLayers) {
  terrain->layer = 8;
  Object* o = world.createObject("Ray");
  o->transform().setPosition(Vec3(0, 50, 0));
  auto* ray = o->addComponent<RayCastGround>();
  ray->mask = LayerMask{1u << 3};
  // A marker no hit from above can produce, so finding it unchanged shows that the masked ray
  // wrote nothing.
  ray->heightAboveGround = -1;
  world.frame(kDt);
  EXPECT_FLOAT_EQ(ray->heightAboveGround, -1);
  ray->mask = LayerMask{1u << 8};
  world.frame(kDt);
  EXPECT_NEAR(ray->heightAboveGround, 40, 1e-3);
}

TEST_F(GroundFixture, BelowGroundTestAboveAndUnderTheSurface) {
  struct Case {
    float y;
    bool below;
  };
  const Case cases[] = {{15, false}, {5, true}, {1500, true}};  // 1490 m above: beyond the 1000 m ray
  Object* o = world.createObject("Probe");
  auto* probe = o->addComponent<BelowGroundTest>();
  probe->mask = kAllLayers;
  for (const auto& c : cases) {
    o->transform().setPosition(Vec3(20, c.y, 20));
    world.frame(kDt);
    world.frame(kDt);
    // At y 5 the downward ray starts under the surface at 10 and finds no terrain, which is what
    // counts as being below.
    EXPECT_EQ(probe->isBellowTerrain, c.below) << "y " << c.y;
  }
  // The box spans 11 to 15, between the probe at 17 and the terrain at 10, so the result is true
  // although the probe is above ground.
  box("Rock", Vec3(20, 13, 20));  // another object first also reads as no terrain below
  o->transform().setPosition(Vec3(20, 17, 20));
  world.frame(kDt);
  world.frame(kDt);
  EXPECT_TRUE(probe->isBellowTerrain);
}

}  // namespace
