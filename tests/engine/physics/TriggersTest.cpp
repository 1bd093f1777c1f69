// Trigger volumes: entry, while-in and exit counts, layers, switching off and destroying inside.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "PhysicsTestUtil.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/math/Rotation.hpp"

using namespace zl;
using namespace zltest;

namespace {
// A small fixed random stream in [0, 1): the same points on every machine.
struct Lcg {
  uint32_t seed;
  float operator()() {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / float(1 << 24);
  }
};
}  // namespace

class Triggers : public PhysicsScene {
 protected:
  // A kinematic body moved by code along x in each physics step: x = x0 + dx * step.
  Object* mover(const std::string& name, float x0, float dx, bool triggerSphere, int stopAfter = 1 << 30) {
    Object* o = make(name, {x0, 0, 0});
    sphere(o, 0.5f, triggerSphere);
    body(o, true);
    o->addComponent<StepHook>()->fn = [o, x0, dx, stopAfter](int step) {
      if (step <= stopAfter) o->transform().setPosition({x0 + dx * step, 0, 0});
    };
    return o;
  }
};

TEST_F(Triggers, PairsEndingInOneStepEachTellTheirOwnSides) {
  // Two static trigger boxes at one place, and a body passing both: both pairs begin in one step and end in
  // one step, and each gate hears its own entry and exit, naming the mover, as the mover hears each gate's.
  Object* gateA = make("GateA");
  box(gateA, {2, 2, 2}, true);
  auto* logA = gateA->addComponent<TriggerLog>();
  Object* gateB = make("GateB");
  box(gateB, {2, 2, 2}, true);
  auto* logB = gateB->addComponent<TriggerLog>();
  Object* m = mover("Mover", -3.05f, 0.1f, false);
  auto* moverLog = m->addComponent<TriggerLog>();
  frames(70);
  EXPECT_EQ(logA->calls, (std::vector<std::string>{"enter Mover", "exit Mover"}));
  EXPECT_EQ(logB->calls, (std::vector<std::string>{"enter Mover", "exit Mover"}));
  EXPECT_EQ(moverLog->calls, (std::vector<std::string>{"enter GateA", "enter GateB", "exit GateA", "exit GateB"}));
}

TEST_F(Triggers, KinematicBodyPassingThroughAStaticTrigger) {
  // Static trigger box 2 m wide at the origin; the sphere (r 0.5) overlaps it while |x| < 1.5:
  // steps 16 (x -1.45) to 45 (x 1.45).
  Object* gate = make("Gate");
  box(gate, {2, 2, 2}, true);
  auto* gateLog = gate->addComponent<TriggerLog>();
  Object* m = mover("Mover", -3.05f, 0.1f, false);
  auto* moverLog = m->addComponent<TriggerLog>();
  int enteredAt = -1, exitedAt = -1;
  gateLog->onEnter = [&](Collider&) { enteredAt = m->getComponent<StepHook>()->step; };
  frames(70);
  for (auto* log : {gateLog, moverLog}) {
    EXPECT_EQ(log->enters, 1);
    EXPECT_EQ(log->stays, 29);
    EXPECT_EQ(log->exits, 1);
  }
  EXPECT_EQ(enteredAt, 16);
  EXPECT_EQ(gateLog->calls, (std::vector<std::string>{"enter Mover", "exit Mover"}));
  EXPECT_EQ(moverLog->calls, (std::vector<std::string>{"enter Gate", "exit Gate"}));
  (void)exitedAt;
}

TEST_F(Triggers, KinematicTriggerCarriedByItsBodyMeetsAStaticCollider) {
  // The trigger sits on a child 2 m ahead of the body object; the body is moved, the trigger follows.
  struct Case {
    const char* name;
    bool onChild;
  };
  for (Case c : {Case{"on the body", false}, Case{"on a child", true}}) {
    SCOPED_TRACE(c.name);
    World w;
    auto& pw = PhysicsWorld::install(w);
    Object* carrier = w.createObject("Carrier");
    auto* rb = carrier->addComponent<Rigidbody>();
    rb->setKinematic(true);
    Object* vol = carrier;
    if (c.onChild) {
      vol = w.createObject("Volume", carrier);
      vol->transform().setLocalPosition({0, 0, 2});
    }
    auto* trig = vol->addComponent<SphereCollider>();
    trig->setTrigger(true);
    EXPECT_EQ(trig->attachedRigidbody(), rb);
    Object* wall = w.createObject("Wall");
    wall->transform().setPosition({10.05f, 0, c.onChild ? 2.0f : 0.0f});
    wall->addComponent<BoxCollider>();  // solid, 1 m: overlapped once the sphere's centre passes 9.05
    auto* wallLog = wall->addComponent<TriggerLog>();
    auto* carrierLog = carrier->addComponent<TriggerLog>();
    int frame = 0, enteredAt = -1;
    wallLog->onEnter = [&](Collider& other) {
      enteredAt = frame;
      EXPECT_EQ(&other, trig);
    };
    while (frame < 40) {
      ++frame;
      carrier->transform().setPosition({0.3f * frame, 0, 0});
      w.frame(kDt);
      if (frame == 10) {  // a ray sees the trigger where the body took it
        RaycastHit hit;
        ASSERT_TRUE(pw.raycast(vol->transform().position() + Vec3(0, 10, 0), {0, -1, 0}, 20, hit));
        EXPECT_EQ(hit.collider, trig);
        EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
      }
    }
    EXPECT_EQ(enteredAt, 31);
    EXPECT_EQ(carrierLog->enters, 1);  // the body's object hears its child's trigger too
    if (c.onChild) {
      EXPECT_EQ(vol->getComponents<TriggerLog>().size(), 0u);
    }
  }
}

TEST_F(Triggers, KinematicTriggerTouchingAStaticHeightField) {
  // Flat terrain at height 2.1 (a height field is a surface: a shape wholly below it is not in it).
  terrain({-50, 0, -50}, 101, 100, [](float, float) { return 2.1f; });
  auto* groundLog = world.findWithTag("Terrain")->addComponent<TriggerLog>();
  Object* probe = make("Probe", {0, 10, 0});
  sphere(probe, 1.0f, true);
  body(probe, true);
  auto* probeLog = probe->addComponent<TriggerLog>();
  // Down 0.25 m a step for 34 steps (to y 1.5), then up again: in the surface while 1.1 < y < 3.1.
  probe->addComponent<StepHook>()->fn = [probe](int step) {
    float y = step <= 34 ? 10 - 0.25f * step : 1.5f + 0.25f * (step - 34);
    probe->transform().setPosition({0.3f, y, 0.7f});
  };
  frames(60);
  // In: steps 28 (y 3) .. 34 (y 1.5) and 35 (1.75) .. 40 (3): 13 steps.
  for (auto* log : {groundLog, probeLog}) {
    EXPECT_EQ(log->enters, 1);
    EXPECT_EQ(log->stays, 12);
    EXPECT_EQ(log->exits, 1);
  }
  EXPECT_EQ(probeLog->calls.front(), "enter Terrain");
}

TEST_F(Triggers, TerrainMovedByItsCentreAndScaleIsMetWhereItIs) {
  // A 20 m field at height 1, scaled twice in x and z and shifted 5 m up by its centre: its surface
  // is at y 6 over x, z in [0, 40].
  Object* t = terrain({0, 0, 0}, 21, 20, [](float, float) { return 1.0f; });
  t->transform().setLocalScale({2, 1, 2});
  t->getComponent<TerrainCollider>()->setCenter({0, 5, 0});
  auto* log = t->addComponent<TriggerLog>();
  Object* probe = make("Probe", {30, 20, 30});
  sphere(probe, 0.5f, true);
  body(probe, true);
  const float heights[] = {20, 6.7f, 6.2f, 5.5f, 4.0f, 20};
  const int inside[] = {0, 0, 1, 1, 0, 0};
  for (int i = 0; i < 6; ++i) {
    probe->transform().setPosition({30, heights[i], 30});
    frames(1);
    EXPECT_EQ(physics.triggerPairCount(), size_t(inside[i])) << heights[i];
  }
  EXPECT_EQ(log->enters, 1);
  EXPECT_EQ(log->exits, 1);
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast({39, 50, 1}, {0, -1, 0}, 100, hit));
  EXPECT_NEAR(hit.point.y, 6, 1e-3f);
  EXPECT_FALSE(physics.raycast({41, 50, 1}, {0, -1, 0}, 100, hit));
}

TEST_F(Triggers, WhoCarriesABodyAndLayersDecideWhetherCallsCome) {
  enum Body { None, Kinematic, Simulated };
  struct Case {
    const char* name;
    int moverLayer, gateLayer;
    Body mover, gate;  // the mover's sphere is solid, the gate's box a trigger
    int offA, offB;    // layer pair switched off in the matrix (-1: none)
    int expectedEnters;
  };
  const Case cases[] = {
      {"kinematic through static", 8, 3, Kinematic, None, -1, -1, 1},
      {"kinematic through kinematic", 8, 3, Kinematic, Kinematic, -1, -1, 1},
      {"static through kinematic", 8, 3, None, Kinematic, -1, -1, 1},
      {"simulated through static", 8, 3, Simulated, None, -1, -1, 1},
      {"static against static", 8, 3, None, None, -1, -1, 0},
      {"matrix off", 8, 3, Kinematic, None, 3, 8, 0},
      {"matrix off, kinematic pair", 8, 3, Kinematic, Kinematic, 8, 3, 0},
      {"matrix off, same layer", 8, 8, Kinematic, None, 8, 8, 0},
      {"another pair off", 8, 3, Kinematic, None, 3, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    auto& pw = PhysicsWorld::install(w);
    if (c.offA >= 0) {
      pw.setLayerCollision(c.offA, c.offB, false);
      EXPECT_FALSE(pw.layersCollide(c.offB, c.offA));  // symmetric
    }
    auto addBody = [](Object* o, Body b) {
      if (b == None) return;
      auto* rb = o->addComponent<Rigidbody>();
      rb->useGravity = false;
      rb->setKinematic(b == Kinematic);
    };
    Object* gate = w.createObject("Gate");
    gate->layer = c.gateLayer;
    gate->addComponent<BoxCollider>()->setTrigger(true);
    addBody(gate, c.gate);
    auto* gateLog = gate->addComponent<TriggerLog>();
    Object* m = w.createObject("Mover");
    m->layer = c.moverLayer;
    m->addComponent<SphereCollider>();
    addBody(m, c.mover);
    auto* moverLog = m->addComponent<TriggerLog>();
    for (int i = 0; i < 5; ++i) w.frame(kDt);
    EXPECT_EQ(gateLog->enters, c.expectedEnters);
    EXPECT_EQ(gateLog->stays, c.expectedEnters * 4);
    EXPECT_EQ(moverLog->total(), gateLog->total());
  }
}

TEST_F(Triggers, SwitchingTheMatrixWhileInsideGivesExitAndLaterEntry) {
  Object* gate = make("Gate");
  gate->layer = 3;
  box(gate, {2, 2, 2}, true);
  auto* log = gate->addComponent<TriggerLog>();
  Object* m = make("Mover");
  sphere(m, 0.5f);
  body(m, true);
  frames(3);
  physics.setLayerCollision(3, 0, false);
  frames(3);
  EXPECT_EQ(log->enters, 1);
  EXPECT_EQ(log->exits, 1);
  EXPECT_EQ(log->stays, 2);
  physics.setLayerCollision(3, 0, true);
  frames(3);
  EXPECT_EQ(log->enters, 2);
}

TEST_F(Triggers, LeavingByDestroyOrSwitchOffGivesOneExit) {
  enum Way { DestroyMover, DeactivateMover, DisableCollider, DestroyGate, DestroyInsideStay, DeactivateParent };
  struct Case {
    const char* name;
    Way way;
    bool comesBack;  // switched on again afterwards: a new entry
  };
  const Case cases[] = {
      {"destroy the mover", DestroyMover, false},          {"switch the mover off", DeactivateMover, true},
      {"disable its collider", DisableCollider, true},     {"destroy the trigger", DestroyGate, false},
      {"destroy from while-in", DestroyInsideStay, false}, {"switch off the parent", DeactivateParent, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    PhysicsWorld::install(w);
    Object* gate = w.createObject("Gate");
    gate->addComponent<BoxCollider>()->setTrigger(true);
    auto* gateLog = gate->addComponent<TriggerLog>();
    Object* parent = w.createObject("Parent");
    Object* m = w.createObject("Mover", parent);
    auto* col = m->addComponent<SphereCollider>();
    m->addComponent<Rigidbody>()->setKinematic(true);
    auto* moverLog = m->addComponent<TriggerLog>();
    if (c.way == DestroyInsideStay)
      moverLog->onStay = [&](Collider&) {
        if (moverLog->stays == 2) w.destroy(m);
      };
    for (int i = 0; i < 4; ++i) w.frame(kDt);
    ASSERT_EQ(gateLog->enters, 1);
    switch (c.way) {
      case DestroyMover:
        w.destroy(m);
        break;
      case DeactivateMover:
        m->setActive(false);
        break;
      case DisableCollider:
        col->setEnabled(false);
        break;
      case DestroyGate:
        w.destroy(gate);
        break;
      case DestroyInsideStay:
        break;
      case DeactivateParent:
        parent->setActive(false);
        break;
    }
    for (int i = 0; i < 4; ++i) w.frame(kDt);
    if (c.way == DestroyGate) {
      EXPECT_EQ(moverLog->exits, 1);
      EXPECT_EQ(moverLog->calls.back(), "exit Gate");
    } else {
      EXPECT_EQ(gateLog->exits, 1);
      EXPECT_EQ(gateLog->calls.back(), "exit Mover");
      int staysAfter = gateLog->stays;
      for (int i = 0; i < 3; ++i) w.frame(kDt);
      EXPECT_EQ(gateLog->stays, staysAfter);
    }
    if (c.comesBack) {
      if (c.way == DeactivateMover) m->setActive(true);
      if (c.way == DisableCollider) col->setEnabled(true);
      if (c.way == DeactivateParent) parent->setActive(true);
      w.frame(kDt);
      EXPECT_EQ(gateLog->enters, 2);
      EXPECT_EQ(gateLog->exits, 1);
    }
  }
}

TEST_F(Triggers, CallsGoOutInAStableOrder) {
  // Three volumes and one mover entering all of them in the same step: the calls come in the
  // volumes' registration order, every run.
  std::vector<std::string> order;
  for (const char* name : {"A", "B", "C"}) {
    Object* v = make(name, {0, 0, 0});
    box(v, {2, 2, 2}, true);
  }
  Object* m = make("Mover", {10, 0, 0});
  sphere(m, 0.5f);
  body(m, true);
  auto* log = m->addComponent<TriggerLog>();
  frames(1);
  m->transform().setPosition({0, 0, 0});
  frames(1);
  EXPECT_EQ(log->calls, (std::vector<std::string>{"enter A", "enter B", "enter C"}));
  EXPECT_EQ(physics.triggerPairCount(), 3u);
}

TEST_F(Triggers, ObjectsLeaveCleanlyWhenTheSceneIsUnloaded) {
  auto dir = std::filesystem::temp_directory_path() / ("zl_phys_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes" / "Field.json") << R"({"objects": [
    {"name": "Gate", "layer": 3, "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}]},
    {"name": "Mover", "position": [0.5, 0, 0], "components": [
      {"type": "Rigidbody", "isKinematic": true, "mass": 2.5},
      {"type": "SphereCollider", "radius": 0.25, "center": [0, 0.1, 0]}]}]})";
  std::ofstream(dir / "scenes" / "Empty.json") << R"({"objects": []})";
  Paths::setAssetsPath(dir.string());
  // A kept object sits in the gate too; its pair ends with the gate, and nothing lingers.
  Object* kept = make("Kept");
  sphere(kept, 0.5f);
  body(kept, true);
  world.keepAcrossLoads(kept);
  auto* keptLog = kept->addComponent<TriggerLog>();
  world.loadSceneNow("Field");
  Object* mover = world.find("Mover");
  ASSERT_NE(mover, nullptr);
  auto* rb = mover->getComponent<Rigidbody>();
  EXPECT_TRUE(rb->isKinematic);
  EXPECT_EQ(rb->mass, 2.5f);
  EXPECT_EQ(mover->getComponent<SphereCollider>()->center(), Vec3(0, 0.1f, 0));
  EXPECT_EQ(world.find("Gate")->layer, 3);
  frames(3);
  EXPECT_EQ(physics.triggerPairCount(), 2u);
  EXPECT_EQ(keptLog->enters, 1);
  world.loadSceneNow("Empty");
  EXPECT_EQ(physics.triggerPairCount(), 0u);
  EXPECT_EQ(physics.colliderCount(), 1u);
  EXPECT_EQ(physics.bodyCount(), 1u);
  EXPECT_EQ(keptLog->exits, 1);
  frames(3);
  EXPECT_EQ(keptLog->total(), 1 + 2 + 1);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST_F(Triggers, SwitchedOffDuringTheEntryCallTheOtherSideHearsNothing) {
  Object* gate = make("Gate");
  box(gate, {2, 2, 2}, true);
  auto* gateLog = gate->addComponent<TriggerLog>();
  Object* m = make("Mover", {5, 0, 0});
  auto* col = sphere(m, 0.5f);
  body(m, true);
  auto* moverLog = m->addComponent<TriggerLog>();
  // The gate's component answers the entry by switching the mover's collider off.
  gateLog->onEnter = [&](Collider&) { col->setEnabled(false); };
  frames(1);
  m->transform().setPosition({0, 0, 0});
  frames(3);
  EXPECT_EQ(gateLog->calls, (std::vector<std::string>{"enter Mover", "exit Mover"}));
  EXPECT_EQ(moverLog->total(), 0);
  EXPECT_EQ(physics.triggerPairCount(), 0u);
}

TEST_F(Triggers, APairEndedByAnEarlierCallOfTheStepHearsNoWhileIn) {
  // Two movers inside one gate: the gate's while-in call for the first switches the second's collider off,
  // so the second's pair ends there (one exit) and its while-in of that step is not told.
  Object* gate = make("Gate");
  box(gate, {4, 4, 4}, true);
  auto* gateLog = gate->addComponent<TriggerLog>();
  Object* first = make("First", {0, 0, 0});
  sphere(first, 0.5f);
  body(first, true);
  Object* second = make("Second", {0.5f, 0, 0});
  auto* secondCol = sphere(second, 0.5f);
  body(second, true);
  auto* secondLog = second->addComponent<TriggerLog>();
  frames(2);
  ASSERT_EQ(gateLog->enters, 2);
  const int stays = gateLog->stays, secondStays = secondLog->stays;
  gateLog->onStay = [&](Collider& other) {
    if (&other.object() == first) secondCol->setEnabled(false);
  };
  frames(1);
  EXPECT_EQ(gateLog->stays, stays + 1);
  EXPECT_EQ(secondLog->stays, secondStays);
  EXPECT_EQ(gateLog->calls.back(), "exit Second");
  EXPECT_EQ(physics.triggerPairCount(), 1u);
}

TEST_F(Triggers, WhileInCallsReachObjectsThatGainAHandlerOrABodyInside) {
  // Objects a pair's while-in calls found no handler on are passed over in later steps: not once one of
  // them gains a handler, nor when the collider is carried by another body (a parent with a handler).
  Object* gate = make("Gate");
  box(gate, {4, 4, 4}, true);
  Object* plain = make("Plain", {-0.5f, 0, 0});
  sphere(plain, 0.5f);
  body(plain, true);
  Object* quietCarrier = make("QuietCarrier");
  body(quietCarrier, true);
  Object* heardCarrier = make("HeardCarrier", {0.5f, 0, 0});
  body(heardCarrier, true);
  auto* carrierLog = heardCarrier->addComponent<TriggerLog>();
  Object* ball = make("Ball", {0.5f, 0, 0}, quietCarrier);
  sphere(ball, 0.5f);
  frames(3);
  ASSERT_EQ(physics.triggerPairCount(), 2u);
  auto* plainLog = plain->addComponent<TriggerLog>();
  frames(2);
  EXPECT_EQ(plainLog->stays, 2);
  EXPECT_EQ(carrierLog->stays, 0);
  ball->setParent(heardCarrier);  // no component changes anywhere
  frames(2);
  EXPECT_EQ(carrierLog->stays, 2);
  EXPECT_EQ(plainLog->stays, 4);
  EXPECT_EQ(physics.triggerPairCount(), 2u);
}

TEST_F(Triggers, AWhileInCallEndingAnEarlierPairLeavesTheLaterOnesTheirCalls) {
  // Three movers inside one gate, in a step that begins and ends no pair: the gate's while-in call for the
  // second switches the first's collider off, so the pairs after the second still hear theirs.
  Object* gate = make("Gate");
  box(gate, {4, 4, 4}, true);
  auto* gateLog = gate->addComponent<TriggerLog>();
  std::vector<Object*> movers;
  std::vector<TriggerLog*> logs;
  for (const char* name : {"First", "Second", "Third"}) {
    Object* m = make(name, {0.5f * float(movers.size()), 0, 0});
    sphere(m, 0.5f);
    body(m, true);
    movers.push_back(m);
    logs.push_back(m->addComponent<TriggerLog>());
  }
  frames(2);
  ASSERT_EQ(gateLog->enters, 3);
  const int gateStays = gateLog->stays, thirdStays = logs[2]->stays;
  gateLog->onStay = [&](Collider& other) {
    if (&other.object() == movers[1]) movers[0]->getComponent<SphereCollider>()->setEnabled(false);
  };
  frames(1);
  EXPECT_EQ(gateLog->stays, gateStays + 3);  // the first's came before it was switched off
  EXPECT_EQ(logs[2]->stays, thirdStays + 1);
  EXPECT_EQ(gateLog->calls.back(), "exit First");
}

TEST_F(Triggers, AnExitGoesToTheBodyTheColliderIsOnWhenItLeaves) {
  // A ball on its parent's body sits in a gate; in one frame it gets a body of its own and leaves. The exit
  // goes to the ball (now its own body), not to the parent it was on when the pair was last found.
  Object* gate = make("Gate");
  box(gate, {2, 2, 2}, true);
  Object* carrier = make("Carrier", {0, 0, 0});
  body(carrier, true);
  auto* carrierLog = carrier->addComponent<TriggerLog>();
  Object* ball = make("Ball", {0, 0, 0}, carrier);
  sphere(ball, 0.5f);
  auto* ballLog = ball->addComponent<TriggerLog>();
  frames(2);
  ASSERT_EQ(carrierLog->enters, 1);
  ASSERT_EQ(ballLog->enters, 1);
  body(ball, true);
  ball->transform().setPosition({10, 0, 0});
  frames(1);
  EXPECT_EQ(ballLog->exits, 1);
  EXPECT_EQ(carrierLog->exits, 0);
}

TEST_F(Triggers, WhileInCallsFindTheirHandlersAsComponentsComeAndGo) {
  // An object keeps where its first while-in handler may be: components leaving before it, handlers added
  // after it and the handler itself leaving must all still give every live handler one call a step.
  Object* gate = make("Gate");
  box(gate, {4, 4, 4}, true);
  auto* quiet = gate->addComponent<StepHook>();
  gate->addComponent<StepHook>();
  auto* first = gate->addComponent<TriggerLog>();
  Object* m = make("Mover");
  sphere(m, 0.5f);
  body(m, true);
  auto* moverLog = m->addComponent<TriggerLog>();
  frames(3);
  ASSERT_EQ(first->enters, 1);
  TriggerLog* second = nullptr;
  for (int round = 0; round < 8; ++round) {
    if (round == 2) world.destroy(quiet);  // the handler moves down one place at the end of this frame
    if (round == 4) second = gate->addComponent<TriggerLog>();
    if (round == 6) world.destroy(first);
    std::vector<TriggerLog*> live = {moverLog};
    if (round <= 6) live.push_back(first);  // destroyed at the end of its round's frame
    if (second) live.push_back(second);
    std::vector<int> before;
    for (TriggerLog* log : live) before.push_back(log->stays);
    frames(1);
    for (size_t k = 0; k < live.size(); ++k)
      EXPECT_EQ(live[k]->stays - before[k], 1) << "round " << round << " log " << k;
  }
}

// A trigger without a body is paired by the physics world itself, outside Bullet's world: it must meet a
// body's colliders exactly where Bullet's narrow phase would. Each case is flown twice with the same
// geometry: the bodiless trigger moving past a part of a kinematic body, and a body's trigger of the
// same shape (which Bullet pairs) moving past a static copy of that part. The steps inside must agree.
TEST(BodilessTriggers, MeetABodysCollidersWhereBulletWould) {
  enum Shape { Sphere, Box, Capsule };
  const char* names[] = {"sphere", "box", "capsule"};
  auto addShape = [](Object* o, Shape s, bool trigger) -> Collider* {
    Collider* c = nullptr;
    if (s == Sphere) {
      c = o->addComponent<SphereCollider>();
    } else if (s == Box) {
      auto* b = o->addComponent<BoxCollider>();
      b->setSize({1.2f, 0.6f, 0.9f});
      c = b;
    } else {
      auto* cap = o->addComponent<CapsuleCollider>();
      cap->setRadius(0.3f);
      cap->setHeight(1.6f);
      cap->setDirection(2);
      c = cap;
    }
    c->setTrigger(trigger);
    return c;
  };
  const Quat moverTurn = quatFromEuler({0, 10, 25});
  const Vec3 offsets[] = {{0, 0, 0}, {0, 0.45f, 0.3f}, {0, 0.8f, 0.75f}};
  // Flies the mover past the part and returns, step by step, whether the pair was inside.
  auto fly = [&](Shape moving, Shape part, bool partTrigger, Vec3 offset, bool bodilessMoves) {
    World w;
    auto& pw = PhysicsWorld::install(w);
    Object* holder = w.createObject("Holder");
    holder->transform().setRotation(quatFromEuler({0, 30, 0}));
    Object* p = w.createObject("Part", holder);
    p->transform().setLocalPosition({0.2f, -0.1f, 0.3f});
    p->transform().setLocalRotation(quatFromEuler({20, 0, 0}));
    Object* mover = w.createObject("Mover");
    mover->transform().setRotation(moverTurn);
    addShape(mover, moving, true);
    if (bodilessMoves) {
      addShape(p, part, partTrigger);
      holder->addComponent<Rigidbody>()->setKinematic(true);
    } else {
      Object* copy = w.createObject("Copy");  // the part, static, where the body holds it
      copy->transform().setPositionAndRotation(p->transform().position(), p->transform().rotation());
      addShape(copy, part, false);
      mover->addComponent<Rigidbody>()->setKinematic(true);
    }
    std::string inside;
    for (int step = 0; step < 61; ++step) {
      mover->transform().setPosition(Vec3(-3.03f + 0.1f * step, 0, 0) + offset);
      w.frame(kDt);
      inside += pw.triggerPairCount() ? '1' : '0';
    }
    return inside;
  };
  for (Shape moving : {Sphere, Box, Capsule})
    for (Shape part : {Sphere, Box, Capsule})
      for (bool partTrigger : {false, true})
        for (Vec3 offset : offsets) {
          SCOPED_TRACE(testing::Message() << names[moving] << " past " << names[part] << (partTrigger ? " trigger" : "")
                                          << " at " << offset.y << ", " << offset.z);
          const std::string bodiless = fly(moving, part, partTrigger, offset, true);
          EXPECT_EQ(bodiless, fly(moving, part, false, offset, false));
          if (offset == offsets[0]) {
            EXPECT_NE(bodiless.find('1'), std::string::npos);
          }
        }
}

TEST_F(Triggers, BodilessTriggerWhileABodyIsInside) {
  // A bodiless trigger sphere (r 1) at the origin; a kinematic body's sphere (r 0.5) moves through it
  // along x, 0.1 m a step from -3.05: inside at steps 16 to 45. At step 30 something happens to the volume.
  enum Change { Nothing, SwitchOff, LayerOff, GetsABody, Destroyed, MovedAway };
  struct Case {
    const char* name;
    Change change;
    int volumeEnters, volumeExits, moverStays;  // what each side hears over 60 steps
  };
  const Case cases[] = {
      {"passes through", Nothing, 1, 1, 29},
      {"switched off at 30, on at 35", SwitchOff, 2, 2, 13 + 10},  // in 16-29 and 35-45
      {"layer off at 30, on at 35", LayerOff, 2, 2, 13 + 10},
      {"gets a body at 30, loses it at 35", GetsABody, 1, 1, 29},  // the pair goes on
      {"destroyed at 30", Destroyed, 1, 0, 13},
      {"moved away at 30", MovedAway, 1, 1, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    auto& pw = PhysicsWorld::install(w);
    pw.setLayerCollision(7, 0, false);
    Object* volume = w.createObject("Volume");
    auto* trigger = volume->addComponent<SphereCollider>();
    trigger->setRadius(1);
    trigger->setTrigger(true);
    auto* volumeLog = volume->addComponent<TriggerLog>();
    Object* mover = w.createObject("Mover");
    mover->addComponent<SphereCollider>()->setRadius(0.5f);
    mover->addComponent<Rigidbody>()->setKinematic(true);
    auto* moverLog = mover->addComponent<TriggerLog>();
    Rigidbody* gained = nullptr;
    for (int step = 1; step <= 60; ++step) {
      mover->transform().setPosition({-3.05f + 0.1f * step, 0, 0});
      if (step == 30) {
        switch (c.change) {
          case Nothing:
            break;
          case SwitchOff:
            trigger->setEnabled(false);
            break;
          case LayerOff:
            volume->layer = 7;
            break;
          case GetsABody:
            gained = volume->addComponent<Rigidbody>();
            gained->setKinematic(true);
            break;
          case Destroyed:
            w.destroy(volume);
            break;
          case MovedAway:
            volume->transform().setPosition({0, 50, 0});
            break;
        }
      }
      if (step == 35) {
        if (c.change == SwitchOff) trigger->setEnabled(true);
        if (c.change == LayerOff) volume->layer = 0;
        if (c.change == GetsABody) gained->setEnabled(false);
      }
      w.frame(kDt);
    }
    if (c.change != Destroyed) {
      EXPECT_EQ(volumeLog->enters, c.volumeEnters);
      EXPECT_EQ(volumeLog->exits, c.volumeExits);
      EXPECT_EQ(volumeLog->stays, c.moverStays);
    }
    EXPECT_EQ(moverLog->enters, c.volumeEnters);
    EXPECT_EQ(moverLog->exits, c.change == Destroyed ? 1 : c.volumeExits);
    EXPECT_EQ(moverLog->stays, c.moverStays);
    EXPECT_EQ(pw.triggerPairCount(), 0u);
  }
}

TEST_F(Triggers, BodilessTriggersFindEveryBodyColliderOfEveryLayerTheyMeet) {
  // A kinematic body on layer 2 carries trigger spheres (r 2) on layers 1, 2 and 3, spread along x and
  // out of x order, and two solid ones (which take the body's layer). Bodiless trigger spheres (r 1.5) on
  // layers 1, 2 and 4 lie around them; layer 4 meets only layer 2, and layer 3 meets no layer of theirs.
  // Each bodiless sphere must hear exactly the body's spheres within 3.5 m of it on a layer its own meets.
  physics.setLayerCollision(4, 1, false);
  for (int l : {1, 2, 4}) physics.setLayerCollision(3, l, false);
  Object* carrier = make("Carrier");
  carrier->layer = 2;
  body(carrier, true, false);
  struct Part {
    float x, y;
    int layer;
    bool trigger;
  };
  const Part parts[] = {{12, 0, 1, true}, {-9, 1, 2, true}, {3, -1, 1, true}, {-20, 0, 1, true}, {25, 2, 2, true},
                        {0, 0, 2, true},  {18, 0, 3, true}, {7, 0, 2, false}, {-14, 0, 2, false}};
  std::vector<Object*> partObjects;
  for (size_t i = 0; i < std::size(parts); ++i) {
    Object* o = make("Part" + std::to_string(i), {parts[i].x, parts[i].y, 0}, carrier);
    o->layer = parts[i].layer;
    sphere(o, 2, parts[i].trigger);
    partObjects.push_back(o);
  }
  Lcg rnd{99};
  struct Probe {
    Object* o;
    TriggerLog* log;
  };
  std::vector<Probe> probes;
  const int probeLayers[] = {1, 2, 4};
  for (int i = 0; i < 90; ++i) {
    Vec3 p(-26 + 58 * rnd(), -4 + 8 * rnd(), -4 + 8 * rnd());
    // Not within a centimetre of touching any part: the answer must not hang on rounding.
    bool edge = false;
    for (const Part& part : parts) edge |= std::fabs(glm::length(p - Vec3(part.x, part.y, 0)) - 3.5f) < 0.01f;
    if (edge) continue;
    Object* o = make("Probe" + std::to_string(i), p);
    o->layer = probeLayers[i % 3];
    sphere(o, 1.5f, true);
    probes.push_back({o, o->addComponent<TriggerLog>()});
  }
  // Several steps: each moves the probes (most a little, some across the field, so their order along x
  // changes), every other one also switches a few off or on again; each probe must be inside exactly the
  // parts it meets then.
  auto inside = [](const TriggerLog& log) {
    std::vector<std::string> in;
    for (const std::string& call : log.calls) {
      if (call.rfind("enter ", 0) == 0) in.push_back(call.substr(6));
      if (call.rfind("exit ", 0) == 0) in.erase(std::find(in.begin(), in.end(), call.substr(5)));
    }
    std::sort(in.begin(), in.end());
    return in;
  };
  int met = 0;
  for (int round = 0; round < 6; ++round) {
    frames(1);
    for (const Probe& pr : probes) {
      std::vector<std::string> expected;
      const bool on = pr.o->getComponent<SphereCollider>()->enabled();
      for (size_t i = 0; i < std::size(parts) && on; ++i) {
        const Part& part = parts[i];
        if (glm::length(pr.o->transform().position() - Vec3(part.x, part.y, 0)) < 3.5f &&
            physics.layersCollide(pr.o->layer, part.layer))
          expected.push_back(partObjects[i]->name);
      }
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(inside(*pr.log), expected) << pr.o->name << " on layer " << pr.o->layer << " in round " << round;
      met += !expected.empty();
    }
    for (size_t i = 0; i < probes.size(); ++i) {
      Object* o = probes[i].o;
      Vec3 p = o->transform().position();
      for (int tries = 0; tries < 20; ++tries) {
        Vec3 q = (i + round) % 5 == 0 ? Vec3(-26 + 58 * rnd(), -4 + 8 * rnd(), -4 + 8 * rnd())
                                      : p + Vec3(3 * rnd() - 1.5f, rnd() - 0.5f, rnd() - 0.5f);
        bool edge = false;
        for (const Part& part : parts) edge |= std::fabs(glm::length(q - Vec3(part.x, part.y, 0)) - 3.5f) < 0.01f;
        if (edge) continue;
        o->transform().setPosition(q);
        break;
      }
      if (round % 2 == 1 && (i + round) % 11 == 0) {
        auto* c = o->getComponent<SphereCollider>();
        c->setEnabled(!c->enabled());
      }
    }
  }
  EXPECT_GT(met, 60);  // the table means something: many probes meet a part
}

TEST_F(Triggers, BodilessTriggersFindTheirPartsHoweverThePartsLie) {
  // Bodiless trigger spheres (r 1) must hear exactly the parts of a kinematic body they meet, whatever the
  // parts' spread: more parts than one word of the sets holds, all at one point, one far away, a wide box.
  // The probes lie around and beyond the parts on every axis, and the body moves between rounds. With 250
  // of them the slab sets are made; with fewer, each part tests the bounds of the probes four at a time
  // (with seventy, in more than one word of probes).
  struct Layout {
    const char* name;
    int spheres;    // trigger spheres (r 1.5-3) in a 40 m cube about the body
    bool onePoint;  // all of them at the body's origin
    bool farPart;   // one more sphere 1,000 km away
    bool wideBox;   // a 200 x 0.5 x 200 m trigger box through the middle
    int probes = 250;
    bool quietLayers = false;  // probes on layers 3-5 meet no part: some fours hold one that can
  };
  const Layout layouts[] = {{"seventy parts", 70, false, false, false},
                            {"five parts at one point", 5, true, false, false},
                            {"a part far away", 12, false, true, false},
                            {"a wide box", 12, false, false, true},
                            {"seventy parts, few probes", 70, false, false, false, 10},
                            {"a wide box, seventy probes", 12, false, true, true, 70, true}};
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    World w;
    auto& pw = PhysicsWorld::install(w);
    pw.setLayerCollision(5, 1, false);
    if (layout.quietLayers)
      for (int probe = 3; probe <= 5; ++probe)
        for (int part = 1; part <= 2; ++part) pw.setLayerCollision(probe, part, false);
    Lcg rnd{7};
    // Half the probes are registered before the parts, half after: pairs are named either way round.
    struct Probe {
      Object* o;
      TriggerLog* log;
      std::vector<std::string> inside;  // as worked out at the last round
    };
    std::vector<Probe> probes;
    auto addProbes = [&](int n) {
      for (int i = 0; i < n; ++i) {
        Object* o = w.createObject("Probe" + std::to_string(probes.size()));
        o->layer = 1 + int(probes.size() % 5);
        auto* c = o->addComponent<SphereCollider>();
        c->setRadius(1);
        c->setTrigger(true);
        probes.push_back({o, o->addComponent<TriggerLog>(), {}});
      }
    };
    addProbes(layout.probes / 2);
    Object* carrier = w.createObject("Carrier");
    carrier->addComponent<Rigidbody>()->setKinematic(true);
    struct Part {
      Object* o;
      float radius;  // 0: the box
    };
    std::vector<Part> parts;
    auto addSphere = [&](Vec3 at, float r) {
      Object* o = w.createObject("Part" + std::to_string(parts.size()), carrier);
      o->transform().setLocalPosition(at);
      o->layer = 1 + int(parts.size() % 2);
      auto* c = o->addComponent<SphereCollider>();
      c->setRadius(r);
      c->setTrigger(true);
      parts.push_back({o, r});
    };
    for (int i = 0; i < layout.spheres; ++i) {
      const Vec3 at = layout.onePoint ? Vec3(0) : Vec3(40 * rnd() - 20, 40 * rnd() - 20, 40 * rnd() - 20);
      addSphere(at, 1.5f + 1.5f * rnd());
    }
    if (layout.farPart) addSphere({1e6f, 0, 0}, 2);
    if (layout.wideBox) {
      Object* o = w.createObject("Part" + std::to_string(parts.size()), carrier);
      auto* c = o->addComponent<BoxCollider>();
      c->setSize({200, 0.5f, 200});
      c->setTrigger(true);
      parts.push_back({o, 0});
    }
    // Whether a probe at p meets a part, and whether that is too close to call.
    auto gap = [&](const Part& part, Vec3 p) {
      const Vec3 c = part.o->transform().position();
      if (part.radius > 0) return glm::length(p - c) - (part.radius + 1);
      const Vec3 half(100, 0.25f, 100), d = glm::max(glm::abs(p - c) - half, Vec3(0));
      return glm::length(d) - 1;
    };
    auto place = [&](Object* o) {
      for (;;) {
        // Most near a part, the rest anywhere in a 70 m cube about the body.
        const Part& near = parts[size_t(rnd() * float(layout.spheres)) % size_t(layout.spheres)];
        const Vec3 q = rnd() < 0.6f
                           ? near.o->transform().position() + Vec3(10 * rnd() - 5, 8 * rnd() - 4, 10 * rnd() - 5)
                           : carrier->transform().position() + Vec3(70 * rnd() - 35, 70 * rnd() - 35, 70 * rnd() - 35);
        bool edge = false;
        for (const Part& part : parts) edge |= std::fabs(gap(part, q)) < 0.01f;
        if (edge) continue;
        o->transform().setPosition(q);
        return;
      }
    };
    addProbes(layout.probes / 2);
    for (const Probe& pr : probes) place(pr.o);
    int met = 0;
    for (int round = 0; round < 4; ++round) {
      std::vector<int> enters, exits, stays;
      for (const Probe& pr : probes) {
        enters.push_back(pr.log->enters);
        exits.push_back(pr.log->exits);
        stays.push_back(pr.log->stays);
      }
      // From the second round the first part is grown over many others: its shape is built anew, so the body
      // holds it after the others though it was registered before them.
      if (round == 1) {
        parts[0].radius = 12;
        parts[0].o->getComponent<SphereCollider>()->setRadius(parts[0].radius);
      }
      // One probe switched off and the last one switched on again: as many loose triggers, not the same.
      if (round > 0) {
        probes[size_t(round) * 7 % probes.size()].o->getComponent<SphereCollider>()->setEnabled(false);
        if (round > 1)
          probes[size_t(round - 1) * 7 % probes.size()].o->getComponent<SphereCollider>()->setEnabled(true);
      }
      w.frame(kDt);
      for (size_t i = 0; i < probes.size(); ++i) {
        Probe& pr = probes[i];
        std::vector<std::string> expected, in;
        const bool on = pr.o->getComponent<SphereCollider>()->enabled();
        for (const Part& part : parts)
          if (on && gap(part, pr.o->transform().position()) < 0 && pw.layersCollide(pr.o->layer, part.o->layer))
            expected.push_back(part.o->name);
        for (const std::string& call : pr.log->calls) {
          if (call.rfind("enter ", 0) == 0) in.push_back(call.substr(6));
          if (call.rfind("exit ", 0) == 0) in.erase(std::find(in.begin(), in.end(), call.substr(5)));
        }
        std::sort(expected.begin(), expected.end());
        std::sort(in.begin(), in.end());
        EXPECT_EQ(in, expected) << pr.o->name << " in round " << round;
        // One call for each pair that began, went on or ended: a pair that goes on is not ended and begun.
        std::vector<std::string> kept;
        std::set_intersection(expected.begin(), expected.end(), pr.inside.begin(), pr.inside.end(),
                              std::back_inserter(kept));
        EXPECT_EQ(pr.log->enters - enters[i], int(expected.size() - kept.size())) << pr.o->name;
        EXPECT_EQ(pr.log->exits - exits[i], int(pr.inside.size() - kept.size())) << pr.o->name;
        EXPECT_EQ(pr.log->stays - stays[i], int(kept.size())) << pr.o->name;
        pr.inside = expected;
        met += !expected.empty();
      }
      carrier->transform().setPosition({3.7f * float(round + 1), -1.3f * float(round + 1), 2.1f * float(round + 1)});
      for (size_t i = 0; i < probes.size(); ++i)
        if ((i + size_t(round)) % 3 == 0) place(probes[i].o);
    }
    EXPECT_GT(met, layout.probes / 5);  // the layout means something: many probes meet a part
  }
}
