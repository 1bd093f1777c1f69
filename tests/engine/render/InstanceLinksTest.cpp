// Linked instances follow their objects: every change to the object, the chain above it or the owner
// asked about gives the factor a link made afresh would give, though the factor is kept between asks.
#include <gtest/gtest.h>

#include <functional>

#include "engine/render/InstanceLinks.hpp"
#include "engine/scene/World.hpp"

namespace zl {
namespace {

TEST(InstanceLinks, KeptFactorsFollowEveryChangeBelowTheOwner) {
  World world;
  Object* forest = world.createObject("Forest");
  forest->transform().setLocalScale(Vec3(4));  // the owner's own scale is not part of the factor
  Object* other = world.createObject("Other");
  other->transform().setLocalScale(Vec3(0.5f));
  Object* tree = world.createObject("Tree", forest);
  Object* visual = world.createObject("Visual", tree);
  Object* second = world.createObject("Visual2", tree);
  const Transform* owner = &forest->transform();

  InstanceLinks links;
  links.link(1, visual);
  links.link(2, second);
  auto expectFresh = [&](const char* when) {
    for (size_t i : {0, 1, 2}) {
      InstanceLinks fresh;
      if (links.linked(i)) fresh.link(i, i == 1 ? visual : second);
      EXPECT_EQ(links.factor(i, *owner), fresh.factor(i, *owner)) << when << ", instance " << i;
    }
  };
  EXPECT_EQ(links.factor(0, *owner), 1.0f);  // unlinked
  EXPECT_EQ(links.factor(1, *owner), 1.0f);
  struct Change {
    const char* what;
    std::function<void()> make;
    float want = -1;  // the factor of instance 1 after it, where it is plain
  };
  const Change changes[] = {
      {"the object scaled", [&] { visual->transform().setLocalScale(Vec3(0.25f, 2, -3)); }, 3},
      {"the tree above it scaled", [&] { tree->transform().setLocalScale(Vec3(0.5f)); }, 1.5f},
      {"the owner scaled (not counted)", [&] { forest->transform().setLocalScale(Vec3(7)); }},
      {"the tree moved and turned",
       [&] {
         tree->transform().setLocalPosition(Vec3(3, 0, 1));
         tree->transform().setLocalEulerAngles(Vec3(0, 30, 0));
       }},
      {"the object moved under another parent", [&] { visual->setParent(other, false); }},
      {"the other parent scaled", [&] { other->transform().setLocalScale(Vec3(3)); }},
      {"and back under the tree", [&] { visual->setParent(tree, false); }},
      {"asked about another owner", [&] { owner = &tree->transform(); }},
      {"and the forest again", [&] { owner = &forest->transform(); }},
      {"the object switched off", [&] { visual->setActive(false); }, 0},
      {"the tree switched off", [&] { visual->setActive(true), tree->setActive(false); }, 0},
      {"the tree switched on", [&] { tree->setActive(true); }},
      {"relinked to the second object, whose chain stamp is the same",
       [&] {
         tree->transform().setLocalScale(Vec3(0.8f));  // the newest stamp over both objects
         links.factor(1, *owner);
         links.link(1, second);
         visual = second;
       }},
      {"the second object scaled", [&] { second->transform().setLocalScale(Vec3(1.5f)); }},
      {"unlinked", [&] { links.link(2, nullptr); }},
      {"the object destroyed", [&] { world.destroy(second), world.frame(0.02); }},
  };
  for (const Change& c : changes) {
    c.make();
    expectFresh(c.what);
    expectFresh(c.what);  // asked again with nothing changed
    if (c.want >= 0) EXPECT_EQ(links.factor(1, *owner), c.want) << c.what;
  }
  EXPECT_EQ(links.factor(1, *owner), 0.0f);  // gone
}

}  // namespace
}  // namespace zl
