#include <gtest/gtest.h>

#include "TestComponents.hpp"
#include "engine/math/Rotation.hpp"
#include "engine/scene/SceneLoader.hpp"

using namespace zl;
using namespace zltest;

TEST(Objects, TransformsConvertThroughParents) {
  World world;
  Object* p = world.createObject("p");
  p->transform().setPosition({10, 0, 0});
  p->transform().setEulerAngles({0, 90, 0});
  p->transform().setLocalScale({2, 2, 2});
  Object* c = world.createObject("c", p);
  c->transform().setLocalPosition({0, 0, 1});  // parent's forward is +x, scaled by 2
  Vec3 w = c->transform().position();
  EXPECT_NEAR(w.x, 12, 1e-4);
  EXPECT_NEAR(w.z, 0, 1e-4);
  c->transform().setPosition({10, 5, 0});
  EXPECT_NEAR(c->transform().localPosition().y, 2.5f, 1e-4);
  c->transform().setEulerAngles({0, 90, 0});
  EXPECT_NEAR(glm::length(c->transform().localEulerAngles()), 0, 1e-3);
  // Local Euler (-10, 0, 0) reads back x = 350.
  c->transform().setLocalEulerAngles({-10, 0, 0});
  EXPECT_NEAR(c->transform().localEulerAngles().x, 350, 1e-3);
  // The pitch read alone follows every turn, whether the full angles were read before it, after it or
  // not at all.
  const float pitches[] = {-10, 30, 30, 95, -89.5f};
  for (int i = 0; i < 5; ++i) {
    c->transform().setLocalEulerAngles({pitches[i], 20, 5});
    if (i % 2) c->transform().localEulerAngles();
    const float alone = c->transform().localEulerX();
    EXPECT_EQ(alone, c->transform().localEulerAngles().x) << i;
    c->transform().rotate(Vec3(3, 0, 0));
    EXPECT_EQ(c->transform().localEulerX(), eulerFromQuat(c->transform().localRotation()).x) << i;
  }
}

TEST(Objects, WorldValuesFollowEveryChangeUpTheChain) {
  // World position and rotation are kept between reads, and a repeated world rotation is skipped: each
  // must still see a change anywhere above it (grandparent moved, turned or scaled, a new parent, a
  // parent destroyed), and a value set again must leave the object exactly as it was.
  World world;
  Object* g = world.createObject("g");
  Object* p = world.createObject("p", g);
  Object* c = world.createObject("c", p);
  p->transform().setLocalPosition({0, 0, 5});
  c->transform().setLocalPosition({1, 0, 0});
  auto near = [](Vec3 a, Vec3 b) { return glm::length(a - b) < 1e-4f; };
  EXPECT_TRUE(near(c->transform().position(), {1, 0, 5}));
  g->transform().setPosition({10, 0, 0});
  EXPECT_TRUE(near(c->transform().position(), {11, 0, 5}));
  g->transform().setEulerAngles({0, 90, 0});  // +z turns to +x
  EXPECT_TRUE(near(c->transform().position(), {15, 0, -1}));
  EXPECT_TRUE(near(c->transform().forward(), {1, 0, 0}));
  g->transform().setLocalScale({2, 2, 2});
  EXPECT_TRUE(near(c->transform().position(), {20, 0, -2}));
  // The same world heading under a turned parent, twice: no drift, and a changed parent still counts.
  c->transform().setEulerAngles({0, 30, 0});
  const Quat once = c->transform().localRotation();
  const uint64_t stamp = c->transform().stamp();
  c->transform().setEulerAngles({0, 30, 0});
  EXPECT_EQ(c->transform().localRotation(), once);
  EXPECT_EQ(c->transform().stamp(), stamp);       // nothing changed, so no new stamp
  c->transform().setLocalEulerAngles({0, 5, 0});  // turned by something else: the same angles turn it back
  c->transform().setEulerAngles({0, 30, 0});
  EXPECT_EQ(c->transform().localRotation(), once);
  g->transform().setEulerAngles({0, 0, 0});
  c->transform().setEulerAngles({0, 30, 0});
  EXPECT_NEAR(c->transform().eulerAngles().y, 30, 1e-3);
  EXPECT_NEAR(c->transform().localEulerAngles().y, 30, 1e-3);
  Object* other = world.createObject("other");
  other->transform().setPosition({0, 100, 0});
  c->transform().setParent(&other->transform(), false);
  EXPECT_TRUE(near(c->transform().position(), {1, 100, 0}));  // local (1, 0, 0), no more scaled by 2
  world.destroy(other);
  world.frame(1.0 / 60);  // removed at the end of the frame; the child is left at the top
  EXPECT_TRUE(near(c->transform().position(), c->transform().localPosition()));
}

TEST(Objects, ChainAndHierarchyStampsReachEveryDescendant) {
  // Both stamps are handed down when taken, not found by walking up: a change at the top must reach
  // the bottom of a deep chain, and a change below must leave the levels above alone.
  World world;
  Object* g = world.createObject("g");
  Object* p = world.createObject("p", g);
  Object* c = world.createObject("c", p);
  Object* leaf = world.createObject("leaf", c);
  Transform &gt = g->transform(), &pt = p->transform(), &ct = c->transform(), &lt = leaf->transform();
  gt.setLocalPosition({1, 2, 3});
  EXPECT_EQ(lt.chainStamp(), gt.stamp());
  EXPECT_EQ(ct.chainStamp(), gt.stamp());
  ct.setLocalScale({2, 2, 2});
  EXPECT_EQ(lt.chainStamp(), ct.stamp());
  EXPECT_EQ(pt.chainStamp(), gt.stamp());  // the parent did not change
  // Moves and scales leave the rotation stamp alone; a turn anywhere above reaches the leaf.
  const uint64_t turned = lt.rotationStamp();
  const Quat before = lt.rotation();
  gt.setLocalPosition({5, 5, 5});
  EXPECT_EQ(lt.rotationStamp(), turned);
  gt.setLocalEulerAngles({0, 90, 0});
  EXPECT_GT(lt.rotationStamp(), turned);
  EXPECT_EQ(pt.rotationStamp(), gt.rotationStamp());
  EXPECT_FALSE(lt.rotation() == before);
  gt.setLocalEulerAngles({0, 0, 0});
  gt.setLocalPosition({1, 2, 3});
  const uint64_t hierarchy = lt.hierarchyStamp();
  lt.setLocalPosition({0, 1, 0});
  EXPECT_EQ(lt.hierarchyStamp(), hierarchy);  // a move is no parent change
  Object* other = world.createObject("other");
  pt.setParent(&other->transform());
  EXPECT_GT(lt.hierarchyStamp(), hierarchy);
  EXPECT_EQ(lt.hierarchyStamp(), pt.hierarchyStamp());
  EXPECT_EQ(lt.chainStamp(), pt.stamp());
  EXPECT_EQ(lt.rotationStamp(), pt.stamp());  // a new parent is a new world rotation, whatever it is
  EXPECT_TRUE(glm::length(lt.position() - Vec3(1, 4, 3)) < 1e-4f);  // the world pose kept: (1,2,3) + 2 * (0,1,0)
  const uint64_t top = gt.hierarchyStamp();
  ct.setParent(nullptr);
  EXPECT_EQ(gt.hierarchyStamp(), top);
  EXPECT_EQ(lt.hierarchyStamp(), ct.hierarchyStamp());
  EXPECT_EQ(lt.chainStamp(), ct.stamp());
  // Each World counts its own stamps, so another World's changes in between mean nothing here, and a
  // parent from another World is refused (its stamps do not compare with these).
  World second;
  Object* elsewhere = second.createObject("elsewhere");
  for (int i = 0; i < 50; ++i) elsewhere->transform().setLocalPosition({float(i), 0, 0});
  ct.setLocalPosition({0, 7, 0});
  EXPECT_EQ(lt.chainStamp(), ct.stamp());
  EXPECT_TRUE(glm::length(lt.position() - Vec3(0, 9, 0)) < 1e-4f) << lt.position().y;
  lt.setParent(&elsewhere->transform());
  EXPECT_EQ(lt.parent(), &ct);
}

TEST(Objects, AWorldPositionFollowsAMoveToASiblingParentButNotItsOwnTurnOrScale) {
  // The world position is kept by its own place and the parent's chain: moving to the other child of
  // the same parent (whose chain ends at the same newest stamp) must still read the new place.
  World world;
  Object* root = world.createObject("root");
  Object* a = world.createObject("a", root);
  Object* b = world.createObject("b", root);
  a->transform().setLocalPosition({1, 0, 0});
  b->transform().setLocalPosition({0, 0, 7});
  Object* x = world.createObject("x", a);
  x->transform().setLocalPosition({0, 2, 0});
  root->transform().setLocalPosition({0, 0, 0.5f});
  auto near = [](Vec3 p, Vec3 q) { return glm::length(p - q) < 1e-4f; };
  EXPECT_TRUE(near(x->transform().position(), {1, 2, 0.5f}));
  ASSERT_EQ(a->transform().chainStamp(), b->transform().chainStamp());
  x->transform().setParent(&b->transform(), false);
  EXPECT_TRUE(near(x->transform().position(), {0, 2, 7.5f}));
  x->transform().setLocalScale({3, 3, 3});
  x->transform().setLocalEulerAngles({0, 45, 0});
  EXPECT_TRUE(near(x->transform().position(), {0, 2, 7.5f}));
  b->transform().setLocalEulerAngles({0, 90, 0});  // +y stays; the parent's turn does move it
  EXPECT_TRUE(near(x->transform().position(), {0, 2, 7.5f}));
  b->transform().setLocalScale({2, 2, 2});
  EXPECT_TRUE(near(x->transform().position(), {0, 4, 7.5f}));
  EXPECT_TRUE(near(root->transform().inverseTransformPoint({0, 4, 7.5f}), {0, 4, 7}));
  root->transform().setLocalEulerAngles({0, 90, 0});  // the kept inverse follows a new turn: +z turns to +x
  EXPECT_TRUE(near(root->transform().inverseTransformPoint({1, 0, 0.5f}), {0, 0, 1}));
}

TEST(Objects, RotateInOwnAndWorldSpaceAndLookAt) {
  World world;
  Object* o = world.createObject("o");
  o->transform().setEulerAngles({0, 90, 0});
  o->transform().rotate({30, 0, 0}, Space::Self);  // pitch about its own right axis (world -z)
  EXPECT_NEAR(o->transform().forward().y, -0.5f, 1e-4);
  EXPECT_NEAR(o->transform().forward().x, 0.866f, 1e-3);
  Object* q = world.createObject("q");
  q->transform().setEulerAngles({0, 90, 0});
  q->transform().rotate({30, 0, 0}, Space::World);  // about world x: forward (+x) does not tilt
  EXPECT_NEAR(q->transform().forward().y, 0, 1e-4);
  o->transform().setPosition({1, 2, 3});
  o->transform().lookAt({1, 2, 13});
  EXPECT_NEAR(o->transform().forward().z, 1, 1e-5);
  EXPECT_NEAR(o->transform().up().y, 1, 1e-5);
}

TEST(Objects, FindByTagUsesAnIndexAndKeepsCreationOrder) {
  World world;
  std::vector<Object*> tagged;
  for (int i = 0; i < 50; ++i) {
    Object* o = world.createObject("o" + std::to_string(i));
    if (i % 10 == 3) {
      o->setTag("bubble");
      tagged.push_back(o);
    }
  }
  EXPECT_EQ(world.findAllWithTag("bubble"), tagged);
  tagged[0]->setTag("other");
  EXPECT_EQ(world.findWithTag("bubble"), tagged[1]);
  EXPECT_EQ(world.findWithTag("Bubble"), nullptr);  // tags compare with letter case
  world.destroy(tagged[1]);
  world.frame(0.02);
  EXPECT_EQ(world.findWithTag("bubble"), tagged[2]);
}

TEST(Objects, TemplatesCreateCopiesAtAPositionAndRotation) {
  registerTestTypes();
  journal().clear();
  World world;
  auto t = world.loader().templateFromJson("puff", {{"name", "Puff"},
                                                    {"components", {{{"type", "Recorder"}, {"label", "puff"}}}},
                                                    {"children", {{{"name", "Visual"}}}}});
  Object* a = world.instantiate(t, {1, 2, 3}, quatFromEuler({0, 90, 0}));
  Object* b = world.instantiate(t, {4, 5, 6}, identityQuat());
  EXPECT_NE(a, b);
  EXPECT_EQ(a->transform().position(), Vec3(1, 2, 3));
  EXPECT_NEAR(a->transform().forward().x, 1, 1e-5);
  ASSERT_NE(a->findChild("Visual"), nullptr);
  EXPECT_EQ(countOf("puff.create"), 2u);  // on creation and on enable at once
  EXPECT_EQ(countOf("puff.enable"), 2u);
  EXPECT_EQ(countOf("puff.start"), 0u);
  world.frame(0.02);
  EXPECT_EQ(countOf("puff.start"), 2u);
}

// A move and a turn (or a scale) in one change must leave exactly what the two calls leave, under a turned and scaled
// parent or none, for a move alone, a turn alone and neither; and what hangs below must follow.
TEST(Objects, AMoveAndATurnInOneChangeAreTheTwoCalls) {
  struct Case {
    Vec3 to, turn;
  };
  const Case cases[] = {
      {{3, -2, 7.5f}, {1.2f, 0, 0}}, {{3, -2, 7.5f}, {0, 0, 0}}, {{0, 0, 0}, {-0.8f, 4, 0}}, {{0, 0, 0}, {0, 0, 0}}};
  auto bits = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (bool underParent : {false, true})
    for (const Case& c : cases) {
      World world;
      Object* top = world.createObject("top");
      top->transform().setEulerAngles({10, 35, 0});
      top->transform().setLocalScale({2, 2, 2});
      Object* one = world.createObject("one", underParent ? top : nullptr);
      Object* two = world.createObject("two", underParent ? top : nullptr);
      Object* leafOne = world.createObject("leaf", one);
      Object* leafTwo = world.createObject("leaf", two);
      for (Object* o : {leafOne, leafTwo}) o->transform().setLocalPosition({0, 0, 4});
      for (int step = 0; step < 3; ++step) {
        const Vec3 to = c.to * float(step);  // the last case: the same place again, so a turn alone
        const Vec3 readOne = leafOne->transform().position(), readTwo = leafTwo->transform().position();
        ASSERT_TRUE(bits(readOne, readTwo));
        const uint64_t chainOne = leafOne->transform().chainStamp(), chainTwo = leafTwo->transform().chainStamp();
        const uint64_t turnOne = leafOne->transform().rotationStamp(), turnTwo = leafTwo->transform().rotationStamp();
        one->transform().setPosition(to);
        one->transform().rotate(c.turn, Space::Self);
        two->transform().setPositionAndTurn(to, c.turn);
        const std::string what = std::to_string(underParent) + " step " + std::to_string(step);
        EXPECT_TRUE(bits(one->transform().localPosition(), two->transform().localPosition())) << what;
        EXPECT_TRUE(bits(one->transform().localRotation(), two->transform().localRotation())) << what;
        EXPECT_TRUE(bits(leafOne->transform().position(), leafTwo->transform().position())) << what;
        EXPECT_TRUE(bits(leafOne->transform().rotation(), leafTwo->transform().rotation())) << what;
        EXPECT_TRUE(bits(two->transform().position(), one->transform().position())) << what;
        // Below, a change is seen exactly when the two calls make one, and a turn only when they turn.
        EXPECT_EQ(leafOne->transform().chainStamp() != chainOne, leafTwo->transform().chainStamp() != chainTwo) << what;
        EXPECT_EQ(leafOne->transform().rotationStamp() != turnOne, leafTwo->transform().rotationStamp() != turnTwo)
            << what;
        // A new scale (or the same one again) and a move in one change are the two calls the same way.
        const Vec3 scale(step == 2 ? 0.7f : 1.5f);
        const uint64_t scaledOne = leafOne->transform().chainStamp(), scaledTwo = leafTwo->transform().chainStamp();
        one->transform().setLocalScale(scale);
        one->transform().setPosition(to + c.turn);
        two->transform().setLocalScaleAndPosition(scale, to + c.turn);
        EXPECT_TRUE(bits(one->transform().localPosition(), two->transform().localPosition())) << what;
        EXPECT_TRUE(bits(leafOne->transform().position(), leafTwo->transform().position())) << what;
        EXPECT_TRUE(bits(two->transform().position(), one->transform().position())) << what;
        EXPECT_EQ(leafOne->transform().chainStamp() != scaledOne, leafTwo->transform().chainStamp() != scaledTwo)
            << what;
      }
    }
}
