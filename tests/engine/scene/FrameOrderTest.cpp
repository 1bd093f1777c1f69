#include <gtest/gtest.h>

#include "TestComponents.hpp"
#include "engine/scene/World.hpp"

using namespace zl;
using namespace zltest;

namespace {
struct StepProbe : WorldSystem {
  int steps = 0;
  void physicsStep(World&, double) override {
    ++steps;
    journal().push_back("world.physics");
  }
  void render(World&) override { journal().push_back("world.render"); }
};

}  // namespace

class FrameOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    registerTestTypes();
    journal().clear();
  }
  World world;
};

TEST_F(FrameOrder, PhysicsStepsThenFrameCallsThenAfterFrameThenRender) {
  StepProbe probe;
  world.addSystem(&probe);
  Object* o = world.createObject("a");
  o->addComponent<Recorder>("a");
  EXPECT_EQ(journal(), (std::vector<std::string>{"a.create", "a.enable"}));
  journal().clear();

  world.frame(0.05);  // two physics steps, 0.01 s carried
  EXPECT_EQ(probe.steps, 2);
  EXPECT_NEAR(world.clock.accumulator(), 0.01, 1e-9);
  EXPECT_EQ(journal(), (std::vector<std::string>{"a.start", "a.fixed", "world.physics", "a.fixed", "world.physics",
                                                 "a.update", "a.late", "world.render"}));
  journal().clear();
  world.frame(0.01);  // the carried 0.01 s completes a step
  EXPECT_EQ(probe.steps, 3);
  world.frame(1.0);  // capped at 1/3 s: 16 steps and a remainder
  EXPECT_EQ(probe.steps, 3 + 16);
  EXPECT_NEAR(world.time.deltaTime, 1.0 / 3.0, 1e-9);
  world.removeSystem(&probe);
}

TEST_F(FrameOrder, ObjectsCreatedInAFrameStartBeforeTheirFirstFrameCall) {
  struct Spawner : Component {
    void onUpdate() override {
      if (world().time.frameCount == 1) world().createObject("late")->addComponent<Recorder>("late");
    }
  };
  world.createObject("s")->addComponent<Spawner>();
  world.frame(0.02);
  // Created during the frame pass: created and enabled at once, no frame call yet.
  EXPECT_EQ(journal(), (std::vector<std::string>{"late.create", "late.enable"}));
  journal().clear();
  world.frame(0.02);
  EXPECT_EQ(journal(), (std::vector<std::string>{"late.start", "late.fixed", "late.update", "late.late"}));
}

TEST_F(FrameOrder, DestructionAtEndOfFrameAndReferencesBecomeNone) {
  Object* a = world.createObject("a");
  auto* ra = a->addComponent<Recorder>();
  ra->label = "a";
  Object* child = world.createObject("child", a);
  child->addComponent<Recorder>("c");
  struct Killer : Component {
    ObjectRef victim;
    bool ranAfter = false;
    void onUpdate() override {
      if (victim) world().destroy(victim.get());
    }
    void onLateUpdate() override { ranAfter = victim.get() != nullptr; }  // still there in this frame
  };
  world.frame(0.02);
  auto* k = world.createObject("k")->addComponent<Killer>();
  k->victim = a->ref();
  ObjectRef childRef = child->ref();
  Ref<Recorder> compRef = ra->ref<Recorder>();
  journal().clear();
  world.frame(0.02);
  EXPECT_TRUE(k->ranAfter);
  EXPECT_TRUE(k->victim == nullptr);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(compRef);
  EXPECT_EQ(countOf("a.late"), 1u);  // the rest of the frame still ran
  EXPECT_EQ(countOf("a.disable"), 1u);
  EXPECT_EQ(countOf("c.destroy"), 1u);
  EXPECT_EQ(world.objectCount(), 1u);
}

TEST_F(FrameOrder, AComponentDestroyedTwiceInAFrameGoesOnce) {
  Object* o = world.createObject("o");
  auto* r = o->addComponent<Recorder>("r");
  world.frame(0.02);
  journal().clear();
  world.destroy(r);
  world.destroy(r);
  world.frame(0.02);
  EXPECT_EQ(countOf("r.destroy"), 1u);
  EXPECT_EQ(o->getComponent<Recorder>(), nullptr);
  EXPECT_EQ(world.objectCount(), 1u);  // the object itself stays
}

TEST_F(FrameOrder, InactiveObjectsGetNoCallsAndAreNotFoundByTag) {
  Object* parent = world.createObject("p");
  Object* o = world.createObject("o", parent);
  o->setTag("thing");
  o->addComponent<Recorder>("o");
  world.frame(0.02);
  EXPECT_EQ(world.findWithTag("thing"), o);
  parent->setActive(false);
  EXPECT_FALSE(o->activeInHierarchy());
  EXPECT_EQ(world.findWithTag("thing"), nullptr);
  EXPECT_TRUE(world.findAllWithTag("thing").empty());
  journal().clear();
  world.frame(0.04);
  EXPECT_TRUE(journal().empty());
  parent->setActive(true);
  EXPECT_EQ(journal(), (std::vector<std::string>{"o.enable"}));
  EXPECT_EQ(world.findAllWithTag("thing").size(), 1u);
}

// The frame pass skips what has not started, without looking at it each frame. A component switched on
// by an earlier one in the same pass is still called in that pass if it had started before; one that
// never started gets its on-enable then, and its start and first call in the next frame.
TEST_F(FrameOrder, SwitchedOnDuringThePassIsCalledThenOnlyIfItHadStarted) {
  struct Switcher : Component {
    std::vector<Object*> targets;
    void onUpdate() override {
      for (Object* t : targets) t->setActive(true);
      targets.clear();
    }
  };
  Object* s = world.createObject("s");
  auto* switcher = s->addComponent<Switcher>();
  Object* started = world.createObject("started");
  started->addComponent<Recorder>("started");
  Object* fresh = world.createObject("fresh");
  fresh->setActive(false);
  fresh->addComponent<Recorder>("fresh");
  world.frame(0.015);
  started->setActive(false);
  world.createObject("more")->addComponent<Switcher>();  // the lists are made again while it is off
  world.frame(0.015);
  journal().clear();
  switcher->targets = {started, fresh};
  world.frame(0.015);
  EXPECT_EQ(journal(), (std::vector<std::string>{"started.enable", "fresh.create", "fresh.enable", "started.update",
                                                 "started.late"}));
  journal().clear();
  world.frame(0.015);
  EXPECT_EQ(journal(), (std::vector<std::string>{"fresh.start", "started.fixed", "fresh.fixed", "started.update",
                                                 "fresh.update", "started.late", "fresh.late"}));
}

// A component that starts late is called in its place by creation, not after those that started before
// it; destroyed ones, alone or with their objects, are called no more.
TEST_F(FrameOrder, LateStartersTakeTheirPlaceAndTheDestroyedLeave) {
  Object* a = world.createObject("a");
  a->setActive(false);
  a->addComponent<Recorder>("a");
  world.createObject("b")->addComponent<Recorder>("b");
  Object* c = world.createObject("c");
  auto* c1 = c->addComponent<Recorder>("c1");
  c->addComponent<Recorder>("c2");
  Object* d = world.createObject("d");
  d->addComponent<Recorder>("d");
  world.frame(0.015);
  a->setActive(true);
  world.frame(0.015);
  journal().clear();
  world.frame(0.02);  // one physics step
  EXPECT_EQ(journal(), (std::vector<std::string>{"a.fixed", "b.fixed", "c1.fixed", "c2.fixed", "d.fixed", "a.update",
                                                 "b.update", "c1.update", "c2.update", "d.update", "a.late", "b.late",
                                                 "c1.late", "c2.late", "d.late"}));
  world.destroy(c1);
  world.destroy(d);
  world.frame(0.015);
  journal().clear();
  world.frame(0.02);
  EXPECT_EQ(journal(), (std::vector<std::string>{"a.fixed", "b.fixed", "c2.fixed", "a.update", "b.update", "c2.update",
                                                 "a.late", "b.late", "c2.late"}));
}
