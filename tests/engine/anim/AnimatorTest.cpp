/*
 * Drives the animation state machine through parameters and frames and checks which state it ends
 * up in. Most tests build a one-object scene from JSON, set floats and bools, step the World and
 * read the current state; the last one builds the machine in code and calls evaluate() directly.
 * The first state listed or added is the starting one, and at most one transition fires per frame.
 * Faulty transitions are logged when they come from a scene but thrown when they come from code.
 */
#include <gtest/gtest.h>

#include "engine/anim/AnimTypes.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/loop/Log.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "engine/scene/World.hpp"

using namespace zl;

namespace {

// The loader finds components by type name, so the types are registered before any test in the
// suite builds a scene.
struct AnimWorld : ::testing::Test {
  World world;
  static void SetUpTestSuite() {
    registerAnimTypes();
    Log::setQuiet(true);
  }
  // Wraps the component's JSON in a scene with the one object "Pilot". The World owns the returned
  // component, so it lives as long as the fixture.
  Animator* load(const char* animatorJson) {
    std::string scene = R"({"objects": [{"name": "Pilot", "components": [)" + std::string(animatorJson) + "]}]}";
    world.loader().buildFromJson(nlohmann::json::parse(scene), "pilot.json");
    return world.find("Pilot")->getComponent<Animator>();
  }
};

// The two stall thresholds are apart on purpose in effect: a StallRatio of 0.5 neither enters
// Stalled (0.8 or more) nor leaves it (below 0.3), so the state does not flicker between them.
const char* kPilot = R"({"type": "Animator",
  "floatParameters": ["HandLeft", "HandRight", "LeanLeft", "LeanRight", "StallRatio", "Speed"],
  "boolParameters": ["OnGround", "Crashed"],
  "states": ["Flying", "Stalled", "Landed", "Crashed"],
  "transitions": ["Any -> Crashed: Crashed",
                  "Flying -> Landed: OnGround",
                  "Flying -> Stalled: StallRatio >= 0.8 && Speed < 6",
                  "Stalled -> Flying: StallRatio < 0.3",
                  "Landed -> Flying: !OnGround && stateTime > 0.5"]})";

}  // namespace

// A name belongs to one kind for good. Setting it as the other kind changes nothing, and reading
// an undeclared name gives 0 or false.
TEST_F(AnimWorld, ParametersKeepTheirKind) {
  Animator* a = load(kPilot);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->hasFloat("HandLeft"));
  EXPECT_TRUE(a->hasBool("OnGround"));
  a->setFloat("HandLeft", 0.7f);
  a->setBool("OnGround", true);
  EXPECT_FLOAT_EQ(a->getFloat("HandLeft"), 0.7f);
  EXPECT_TRUE(a->getBool("OnGround"));
  a->setBool("HandLeft", true);  // wrong kind: refused
  a->setFloat("OnGround", 0);
  EXPECT_FLOAT_EQ(a->getFloat("HandLeft"), 0.7f);
  EXPECT_TRUE(a->getBool("OnGround"));
  EXPECT_FLOAT_EQ(a->getFloat("Nope"), 0.0f);
  EXPECT_FALSE(a->getBool("Nope"));
  a->setFloat("Extra", 2);  // set from code: declared by that
  EXPECT_FLOAT_EQ(a->getFloat("Extra"), 2.0f);
}

TEST_F(AnimWorld, TransitionsFireOnTheirConditionsOncePerFrame) {
  Animator* a = load(kPilot);
  std::vector<std::string> log;
  a->onStateChanged = [&](const std::string& from, const std::string& to) { log.push_back(from + ">" + to); };
  EXPECT_EQ(a->currentState(), "Flying");
  world.frame(0.02);
  EXPECT_EQ(a->currentState(), "Flying");

  a->setFloat("StallRatio", 0.9f);
  a->setFloat("Speed", 8);  // both conditions must hold
  world.frame(0.02);
  EXPECT_EQ(a->currentState(), "Flying");
  a->setFloat("Speed", 5);
  world.frame(0.02);
  EXPECT_EQ(a->currentState(), "Stalled");
  // Both steps, Stalled to Flying and Flying to Landed, now have their conditions met, which shows
  // that they are not chained within one frame.
  a->setFloat("StallRatio", 0.2f);
  a->setBool("OnGround", true);
  world.frame(0.02);  // back to Flying; Landed waits for the next frame
  EXPECT_EQ(a->currentState(), "Flying");
  world.frame(0.02);
  EXPECT_EQ(a->currentState(), "Landed");
  EXPECT_EQ(a->previousState(), "Flying");

  a->setBool("OnGround", false);
  for (int i = 0; i < 24; ++i) world.frame(0.02);  // 0.48 s in Landed: not yet
  EXPECT_EQ(a->currentState(), "Landed");
  // Two frames, not one: 25 * 0.02 is 0.5, which the strict "stateTime > 0.5" may miss, while 26
  // frames make 0.52.
  world.frame(0.02);
  world.frame(0.02);
  EXPECT_EQ(a->currentState(), "Flying");
  // stateTime restarts on a change of state, so it holds no more than about one frame here.
  EXPECT_LT(a->stateTime(), 0.03f);

  a->setBool("Crashed", true);
  world.frame(0.02);
  world.frame(0.02);  // Any -> Crashed does not fire again from Crashed itself
  EXPECT_EQ(a->currentState(), "Crashed");
  EXPECT_EQ(log, (std::vector<std::string>{"Flying>Stalled", "Stalled>Flying", "Flying>Landed", "Landed>Flying",
                                           "Flying>Crashed"}));
}

TEST_F(AnimWorld, BadEntriesAreReportedAndLeftOut) {
  struct Case {
    const char* transition;
    const char* expect;
  };
  const Case cases[] = {
      {"Flying Landed", "expected \"From -> To: condition\""},
      {"Flying -> Nowhere: OnGround", "no state 'Nowhere'"},
      {"Flying -> Landed: OnGrund", "names 'OnGrund', which is no bool parameter"},
      {"Flying -> Landed: Speed", "names 'Speed', which is no bool parameter"},
      {"Flying -> Landed: OnGround > 1", "names 'OnGround', which is no float parameter"},
      {"Flying -> Landed: Speed > fast", "which is not a number"},
      {"Flying -> Landed: Speed > 1 && ", "empty condition around '&&'"},
  };
  for (const Case& c : cases) {
    World w;
    std::string scene = std::string(R"({"objects": [{"name": "Pilot", "components": [{"type": "Animator",
      "floatParameters": ["Speed"], "boolParameters": ["OnGround"], "states": ["Flying", "Landed"],
      "transitions": ["Flying -> Landed: Speed > 20", ")") +
                        c.transition + R"("]}]}]})";
    w.loader().buildFromJson(nlohmann::json::parse(scene));
    // The good transition is entry 0 and the bad one entry 1, so the number in the message counts
    // from zero.
    std::string err = Log::lastError();
    EXPECT_NE(err.find("Animator on 'Pilot': field 'transitions' entry 1"), std::string::npos) << err;
    EXPECT_NE(err.find(c.expect), std::string::npos) << c.transition << " -> " << err;
    auto* a = w.find("Pilot")->getComponent<Animator>();
    // 25 passes the good entry's "Speed > 20", so Landed is reached even though its neighbour was
    // dropped.
    a->setFloat("Speed", 25);
    a->setBool("OnGround", true);
    w.frame(0.02);
    EXPECT_EQ(a->currentState(), "Landed");  // the good entry still works
  }
}

TEST(AnimatorCode, StatesAndTransitionsFromCode) {
  World w;
  auto* a = w.createObject("Rig")->addComponent<Animator>();
  // Declares Speed before the conditions below name it.
  a->setFloat("Speed", 0);
  a->addState("Idle");
  a->addState("Run");
  a->addTransition("Idle", "Run", "Speed > 1.5");
  a->addTransition("Run -> Idle: Speed <= 1.5");
  EXPECT_THROW(a->addTransition("Idle", "Run", "Speed > 1,5"), std::invalid_argument);
  // "Any" stands for every source state in a transition, so no state may take that name.
  EXPECT_THROW(a->addState("Any"), std::invalid_argument);
  a->setFloat("Speed", 2);
  a->evaluate(0.1f);
  EXPECT_EQ(a->currentState(), "Run");
  // Exactly 1.5 meets "<= 1.5" but not "> 1.5", so the two conditions never hold together.
  a->setFloat("Speed", 1.5f);
  a->evaluate(0.1f);
  EXPECT_EQ(a->currentState(), "Idle");
}
