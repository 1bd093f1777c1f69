// The collider sync looks only at colliders whose objects' transforms told it of a change (and at the
// terrains), unless something every collider depends on changed. Whatever moves a collider, by its own
// transform, a parent's, a new parent or a scale, it must be where its object is at the next step.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "PhysicsTestUtil.hpp"

using namespace zl;
using namespace zltest;

class ColliderSync : public PhysicsScene {};

namespace {

// A small fixed random stream, so every run makes the same moves.
struct Lcg {
  uint32_t s;
  uint32_t next() { return s = s * 1664525u + 1013904223u; }
  float unit() { return float(next() >> 8) / float(1u << 24); }
  int below(int n) { return int(next() % uint32_t(n)); }
};

}  // namespace

TEST(TransformWatch, EveryChangeOfAWorldPoseQueuesItsTransformOnceUntilTakenOff) {
  World w;
  Object* a = w.createObject("A");
  Object* b = w.createObject("B", a);
  Object* c = w.createObject("C", b);
  Object* d = w.createObject("D");
  Transform* queue = nullptr;
  int tag = 0;
  for (Object* o : {c, d}) o->transform().watch(&queue, &tag);
  // What the watcher does at each step: takes each off and reads its chain.
  auto take = [&] {
    std::vector<std::string> names;
    for (Transform* t = queue; t; t = t->nextQueued()) {
      names.push_back(t->object().name);
      t->unqueue();
      t->chainStamp();
    }
    queue = nullptr;
    std::sort(names.begin(), names.end());
    return names;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(take(), (Names{"C", "D"}));  // a watch begins queued
  struct Change {
    const char* what;
    std::function<void()> make;
    Names queued;
  };
  const Change changes[] = {
      {"the root moves",
       [&] {
         a->transform().setPosition({1, 0, 0});
       },
       {"C"}},
      {"the root moves twice",
       [&] {
         a->transform().setPosition({2, 0, 0});
         a->transform().setPosition({3, 0, 0});
       },
       {"C"}},
      {"the middle turns",
       [&] {
         b->transform().setLocalEulerAngles({0, 30, 0});
       },
       {"C"}},
      {"the middle scales",
       [&] {
         b->transform().setLocalScale({2, 2, 2});
       },
       {"C"}},
      {"the leaf itself",
       [&] {
         c->transform().setLocalPosition({0, 1, 0});
       },
       {"C"}},
      {"the same place again",
       [&] {
         c->transform().setLocalPosition({0, 1, 0});
       },
       {}},
      {"an unwatched object",
       [&] {
         d->transform().setPosition({0, 0, 0});
       },
       {}},
      {"a new parent", [&] { d->setParent(b); }, {"D"}},
      {"both under the middle",
       [&] {
         b->transform().setPosition({0, 5, 0});
       },
       {"C", "D"}},
      {"the root and then the leaf",
       [&] {
         a->transform().setPosition({4, 0, 0});
         c->transform().setLocalScale({3, 3, 3});
       },
       {"C", "D"}},
      {"a change read by someone else first",
       [&] {
         a->transform().setPosition({5, 0, 0});
         (void)c->transform().position();
         (void)c->transform().chainStamp();
         a->transform().setPosition({6, 0, 0});
       },
       {"C", "D"}},
      {"no parent", [&] { c->setParent(nullptr); }, {"C"}},
      {"the old parent moves",
       [&] {
         b->transform().setPosition({0, 0, 0});
       },
       {"D"}},
  };
  for (const Change& ch : changes) {
    SCOPED_TRACE(ch.what);
    ch.make();
    EXPECT_EQ(take(), ch.queued);
  }
  d->transform().watch(nullptr, nullptr);  // no longer watched: never queued
  a->transform().setPosition({9, 9, 9});
  c->transform().setPosition({1, 1, 1});
  EXPECT_EQ(take(), Names{"C"});
}

TEST_F(ColliderSync, CollidersAreWhereTheirObjectsAreHoweverTheyWereMoved) {
  // A tree of objects with colliders of every kind the sync treats apart: bodiless trigger spheres (kept
  // out of Bullet's world), static boxes, a trigger on a kinematic body, and an object with two colliders.
  Object* root = make("Root", {0, 0, 0});
  Object* mid = make("Mid", {0, 0, 0}, root);
  Object* carrier = make("Carrier", {200, 0, 0});
  body(carrier, true, false);
  enum Kind { Sphere, Box, Both };  // a trigger sphere of 2 m, a box of 2 m, or the box in a sphere of 3 m
  struct Part {
    Object* o;
    Kind kind;
  };
  std::vector<Part> parts;
  Object* parents[] = {root, mid, nullptr, carrier};
  for (int i = 0; i < 16; ++i) {
    Object* p = parents[i % 4];
    Object* o = make("Part" + std::to_string(i), {float(i) * 40 - 300, 0, float(i % 3) * 40}, p);
    o->layer = 1 + i;  // a ray sees one part alone, and the carrier's solids (on its layer, 0)
    const Kind kind = Kind(i % 3);
    if (kind == Sphere) sphere(o, 2, /*trigger=*/true);
    if (kind != Sphere) box(o, {2, 2, 2});
    if (kind == Both) sphere(o, 3, true);
    parts.push_back({o, kind});
  }
  frames(1);
  Lcg rng{7};
  auto probe = [&](int round) {
    for (const Part& p : parts) {
      if (!p.o->activeInHierarchy()) continue;
      SCOPED_TRACE(p.o->name + " in round " + std::to_string(round));
      const Vec3 at = p.o->transform().position();
      // A sphere's top is straight above its centre; a turned box's face is further along the up line.
      const Vec3 up = glm::inverse(p.o->transform().rotation()) * Vec3(0, 1, 0);
      const float boxReach = std::min({1 / std::abs(up.x), 1 / std::abs(up.y), 1 / std::abs(up.z)});
      const float scale = p.o->transform().lossyScale().y;
      const LayerMask mask{(1u << p.o->layer) | 1u};
      RaycastHit hit;
      ASSERT_TRUE(physics.raycast(at + Vec3(0, 500, 0), {0, -1, 0}, 1000, hit, mask));
      EXPECT_EQ(hit.object, p.o);
      const float top = at.y + scale * (p.kind == Sphere ? 2 : p.kind == Box ? boxReach : 3);
      EXPECT_NEAR(hit.point.y, top, 2e-3f * std::max(1.0f, std::abs(top)));
      if (p.kind != Both) continue;
      // The box inside, past the trigger.
      ASSERT_TRUE(physics.raycast(at + Vec3(0, 500, 0), {0, -1, 0}, 1000, hit, mask, /*hitTriggers=*/false));
      EXPECT_EQ(hit.object, p.o);
      EXPECT_NEAR(hit.point.y, at.y + scale * boxReach, 2e-3f * std::max(1.0f, std::abs(at.y + scale * boxReach)));
    }
  };
  Object* movers[] = {root, mid, carrier, parts[3].o, parts[6].o, parts[9].o, parts[12].o};
  for (int round = 0; round < 60; ++round) {
    // One to three changes between steps, of any kind that moves a collider.
    for (int k = 1 + rng.below(3); k > 0; --k) {
      Object* m = movers[rng.below(7)];
      Transform& t = m->transform();
      switch (rng.below(6)) {
        case 0:
          t.setPosition(t.position() + Vec3(rng.unit() * 20 - 10, rng.unit() * 20 - 10, rng.unit() * 20 - 10));
          break;
        case 1:
          t.setLocalEulerAngles({rng.unit() * 40 - 20, rng.unit() * 360, 0});
          break;
        case 2:
          t.setLocalScale(Vec3(0.5f + rng.unit()));
          break;
        case 3:
          t.setPositionAndTurn(t.position() + Vec3(1, 0, 0), {0, rng.unit() * 10, 0});
          break;
        case 4:
          if (m != root && m != mid && m != carrier) m->setParent(rng.below(2) ? mid : nullptr);
          break;
        default:
          t.setLocalScaleAndPosition(Vec3(1), t.localPosition() + Vec3(0, rng.unit() * 4 - 2, 0));
      }
    }
    if (round % 10 == 5) parts[rng.below(16)].o->setActive(false);  // colliders leaving: a look at all
    if (round % 10 == 6)
      for (const Part& p : parts) p.o->setActive(true);
    frames(1);
    probe(round);
  }
}
