// Tree growers called by their forest's group: in every frame each tree looks as it would if its grower
// had measured in its own frame call, whatever changes in the scene between frames (the glider's flight,
// the chain above the trees, a tree's own transform, a tree moved to another forest, growers and groups
// switched off and on or destroyed, a new glider), and the trees see the glider where their place in the
// frame's order comes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/loop/Log.hpp"
#include "engine/scene/World.hpp"
#include "scenery/SceneryTypes.hpp"
#include "scenery/TreeGrower.hpp"
#include "scenery/TreeGrowerGroup.hpp"

using namespace zephlan;

namespace {

constexpr float kNear = 100, kFar = 200;

// Moves the glider to and fro in the frame calls, from its place in the order: trees must see the glider
// as it is at their own place, before a later mover.
struct Mover : Component {
  Vec3 step{0, 0, 0};
  void onUpdate() override {
    if (Object* g = world().findWithTag("mainPlayer")) g->transform().setPosition(g->transform().position() + step);
    step = -step;
  }
};

struct Forest {
  Object* tile = nullptr;
  Object* trees = nullptr;
  std::vector<Object*> tree;
};

struct TreeGroups : ::testing::Test {
  static void SetUpTestSuite() {
    Log::setQuiet(true);
    registerSceneryTypes();
  }
  World world;
  Object* glider = nullptr;
  Mover* late = nullptr;
  std::vector<Vec3> seen;  // where the trees should see the glider this frame
  Forest a, b;
  // A group on an object that has a grower of its own, with growers below: its own scale is part of the
  // chain of those below it.
  Object* parentTree = nullptr;
  std::vector<Object*> saplings;

  TreeGroups() {
    glider = world.createObject("Glider");
    glider->setTag("mainPlayer");
    a = forest("A", Vec3(0, 0, 0), 40);
    b = forest("B", Vec3(600, 0, 0), 10);
    parentTree = world.createObject("ParentTree");
    parentTree->transform().setPosition(Vec3(-80, 0, -90));
    parentTree->addComponent<TreeGrowerGroup>();
    grower(parentTree);
    for (int i = 0; i < 3; ++i) {
      Object* t = world.createObject("Sapling", parentTree);
      t->transform().setLocalPosition(Vec3(60.0f * static_cast<float>(i) - 50, 0, 40));
      grower(t);
      saplings.push_back(t);
    }
    late = world.createObject("Late")->addComponent<Mover>();
    late->step = Vec3(0, 0, 1.5f);
  }

  Forest forest(const std::string& name, Vec3 at, int n) {
    Forest f;
    f.tile = world.createObject(name);
    f.tile->transform().setPosition(at);
    f.trees = world.createObject("Trees", f.tile);
    f.trees->addComponent<TreeGrowerGroup>();
    for (int i = 0; i < n; ++i) {
      Object* t = world.createObject("Tree", f.trees);
      // A spiral out to 400 m, so trees sit at every distance the glider's path gives.
      const float r = 10.0f * static_cast<float>(i), turn = 0.7f * static_cast<float>(i);
      t->transform().setLocalPosition(Vec3(r * std::cos(turn), 0, r * std::sin(turn)));
      grower(t);
      f.tree.push_back(t);
    }
    return f;
  }

  void grower(Object* t) {
    Object* visual = world.createObject("Visual", t);
    auto* g = t->addComponent<TreeGrower>();
    g->distanceToRenderTree = kFar;
    g->distanceToStopGrowing = kNear;
    g->tree = visual->ref();
  }

  std::vector<Object*> allTrees() const {
    std::vector<Object*> all = a.tree;
    all.insert(all.end(), b.tree.begin(), b.tree.end());
    all.push_back(parentTree);
    all.insert(all.end(), saplings.begin(), saplings.end());
    return all;
  }

  void frame() {
    seen.push_back(glider->transform().position());
    world.frame(1.0 / 60);
  }

  // Every tree of both forests as its own measuring would leave it, for the glider where the trees saw it.
  void expectExact(const std::string& when) {
    const Vec3 at = seen.back();
    for (Object* t : allTrees()) {
      auto* g = t->getComponent<TreeGrower>();
      if (!g || !g->isActiveAndEnabled()) continue;
      const float d = glm::length(at - t->transform().position());
      const float scale = t->transform().localScale().x;
      const std::string which = when + ", " + t->path() + " at " + std::to_string(d) + " m";
      ASSERT_EQ(g->tree->activeSelf(), d < kFar) << which;
      if (d >= kFar) continue;
      const float want = d > kNear ? 1 - (d - kNear) / (kFar - kNear) : 1;
      ASSERT_NEAR(scale, want, TreeGrower::kSizeStep + 1e-5f) << which;
      if (d <= kNear) ASSERT_EQ(scale, 1.0f) << which;
      ASSERT_EQ(scale, g->treeSize) << which;
    }
  }

  // Flies the glider a stretch (`steps` frames of `v` metres, and the late mover's to and fro), checking
  // every frame.
  void fly(const std::string& when, Vec3 v, int steps) {
    for (int i = 0; i < steps; ++i) {
      glider->transform().setPosition(glider->transform().position() + v);
      frame();
      expectExact(when + ", frame " + std::to_string(i));
      if (HasFatalFailure()) return;
    }
  }
};

TEST_F(TreeGroups, EveryTreeLooksAsItsOwnCallWouldLeaveIt) {
  glider->transform().setPosition(Vec3(-450, 20, 10));
  frame();  // the growers look the glider up: nothing is switched or scaled yet
  for (Object* t : a.tree) {
    EXPECT_EQ(t->transform().localScale(), Vec3(1));
    EXPECT_TRUE(t->getComponent<TreeGrower>()->tree->activeSelf());
  }
  EXPECT_EQ(a.trees->getComponent<TreeGrowerGroup>()->members(), 40u);
  fly("first pass", Vec3(6.1f, 0, 0), 150);

  // Each change between two frames, then a flight round a triangle over the forest: every tree looks
  // right in every frame.
  glider->transform().setPosition(Vec3(-40, 10, 30));
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"nothing", [] {}},
      {"the tile above the forest moved", [&] { a.tile->transform().setPosition(Vec3(-45, 0, 35)); }},
      {"the forest turned and scaled",
       [&] {
         a.trees->transform().setLocalEulerAngles(Vec3(0, 40, 0));
         a.trees->transform().setLocalScale(Vec3(1.3f));
       }},
      {"a far tree moved next to the glider",
       [&] { a.tree[39]->transform().setPosition(glider->transform().position() + Vec3(30, 0, 0)); }},
      {"a near tree moved far away", [&] { a.tree[2]->transform().setPosition(Vec3(5000, 0, 0)); }},
      {"a tree's scale set from outside", [&] { a.tree[5]->transform().setLocalScale(Vec3(3)); }},
      {"a tree turned", [&] { a.tree[6]->transform().setLocalEulerAngles(Vec3(0, 90, 0)); }},
      {"a tree moved to the other forest",
       [&] {
         a.tree[7]->setParent(b.trees, false);
         a.tree[7]->transform().setPosition(glider->transform().position() + Vec3(0, 0, 150));
       }},
      {"a tree moved under an object with no group", [&] { a.tree[8]->setParent(b.tile, true); }},
      {"a visual moved out from under its tree, then the tree moved",
       [&] {
         a.tree[11]->getComponent<TreeGrower>()->tree->setParent(a.tile, true);
         a.tree[11]->transform().setPosition(Vec3(-4000, 0, 0));
         frame();  // it looks, and sleeps for kilometres
         a.tree[11]->transform().setPosition(glider->transform().position() + Vec3(0, 0, 150));
       }},
      {"a far tree's grower switched off, its tree moved near, switched on, and another switched off",
       [&] {
         auto* g = a.tree[9]->getComponent<TreeGrower>();
         a.tree[9]->transform().setPosition(Vec3(4000, 0, 0));
         frame();  // it looks, and sleeps for kilometres
         g->setEnabled(false);
         frame();
         a.tree[9]->transform().setPosition(glider->transform().position() + Vec3(-120, 0, 0));
         g->setEnabled(true);                                        // it queues last...
         a.tree[10]->getComponent<TreeGrower>()->setEnabled(false);  // ...and takes this one's place
       }},
      {"that other grower switched on again", [&] { a.tree[10]->getComponent<TreeGrower>()->setEnabled(true); }},
      {"the forest switched off and on again",
       [&] {
         a.tile->setActive(false);
         glider->transform().setPosition(glider->transform().position() + Vec3(0, 0, 90));
         frame();
         frame();
         a.tile->setActive(true);
       }},
      {"another world's trees measured in between",
       [&] {
         World other;
         Object* g = other.createObject("Glider");
         g->setTag("mainPlayer");
         Object* t = other.createObject("Tree");
         t->addComponent<TreeGrower>()->distanceToRenderTree = 10;
         other.frame(1.0 / 60);
         other.frame(1.0 / 60);
       }},
      {"the group destroyed (just after a tree joined it again)",
       [&] {
         a.tree[12]->getComponent<TreeGrower>()->setEnabled(false);
         a.tree[12]->getComponent<TreeGrower>()->setEnabled(true);
         world.destroy(a.trees->getComponent<TreeGrowerGroup>());
       }},
      {"a new glider",
       [&] {
         world.destroy(glider);
         glider = world.createObject("Glider2");
         glider->transform().setPosition(Vec3(-20, 0, -60));
         frame();  // the old one goes at the end of this frame; the trees look the new one up in the next
         glider->setTag("mainPlayer");
         frame();
       }},
  };
  for (const Change& c : changes) {
    c.make();
    frame();
    expectExact(std::string(c.what) + ", the next frame");
    if (HasFatalFailure()) return;
    for (Vec3 leg : {Vec3(-4, 0, 1), Vec3(2, 0, -3), Vec3(2, 0, 2)}) {
      fly(c.what, leg, 20);
      if (HasFatalFailure()) return;
    }
  }
  // Where the moved trees are called from now.
  EXPECT_EQ(a.tree[7]->getComponent<TreeGrower>()->group(), b.trees->getComponent<TreeGrowerGroup>());
  EXPECT_EQ(a.tree[8]->getComponent<TreeGrower>()->group(), a.tree[8]->getComponent<TreeGrowerGroup>());
  // With the group gone, each tree has one of its own.
  EXPECT_EQ(a.tree[0]->getComponent<TreeGrower>()->group(), a.tree[0]->getComponent<TreeGrowerGroup>());
}

}  // namespace
