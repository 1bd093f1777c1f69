// The live inspector's model, headless: the object tree, and fields read and edited as scene data.
#include <gtest/gtest.h>

#include "engine/scene/Inspector.hpp"
#include "engine/scene/TypeRegistry.hpp"
#include "engine/scene/World.hpp"
#include "tests/engine/scene/TestComponents.hpp"

namespace zl {
namespace {

// A component whose one field is a list, so that an edit can fail part of the way through it. It
// starts with two values, which gives a refused edit something to keep.
class Samples : public Component {
 public:
  std::vector<float> heights{1, 2};
  static void reflect(TypeBuilder<Samples>& b) { b.field("heights", &Samples::heights); }
};

// The lookup goes through the component's registered type, so that type must be in the registry
// before this is called.
const FieldInfo& field(const Component& c, const std::string& name) {
  const FieldInfo* f = TypeRegistry::instance().typeOf(c)->field(name);
  EXPECT_NE(f, nullptr) << name;
  return *f;
}

TEST(Inspector, TreeListsRootsInCreationOrderWithTheirChildrenBelow) {
  World world;
  Object* hub = world.createObject("Hub");
  Object* sky = world.createObject("Sky");
  // Sky is made before Panel and Button, so creation order alone would give Hub, Sky, Panel,
  // Button. The tree goes down into each root before the next one, which puts Sky last, at depth 0
  // again.
  world.createObject("Panel", hub);
  world.createObject("Button", world.find("Hub/Panel"));
  std::vector<std::pair<std::string, int>> rows;
  for (const Inspector::Row& r : Inspector::objectTree(world)) rows.push_back({r.object->name, r.depth});
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, int>>{{"Hub", 0}, {"Panel", 1}, {"Button", 2}, {"Sky", 0}}));

  Inspector inspector;
  inspector.select(sky);
  EXPECT_EQ(inspector.selected(), sky);
  // Destroying only marks the object; it goes at the end of a frame, so one frame has to run
  // before the selection reads as null.
  world.destroy(sky);
  world.frame(1.0 / 60);
  EXPECT_EQ(inspector.selected(), nullptr);  // the selection went with its object
}

TEST(Inspector, EditsTakeTheLoadersChecksAndARefusedOneChangesNothing) {
  zltest::registerTestTypes();
  // The registry is one instance shared by the tests of the process, so the type is added only
  // when it is not there yet.
  if (!TypeRegistry::instance().has<Samples>()) TypeRegistry::instance().add<Samples>("Samples");
  World world;
  Object* o = world.createObject("Thing");
  auto* r = o->addComponent<zltest::Recorder>();
  auto* s = o->addComponent<Samples>();

  struct Case {
    const char* field;
    nlohmann::json value;
    bool takes;
  };
  // The cases run in order on one component, so a value that takes must differ from what the field
  // holds by then. The mask is a list of bit numbers: {0, 5} gives 1 + 32 = 33, and 40 is refused.
  const Case cases[] = {
      {"speed", 12.5, true},       {"speed", "fast", false},          {"count", 3, true},
      {"count", 2.5, false},       {"offset", {1, 2, 3}, true},       {"offset", {1, 2}, false},
      {"tint", "#FF000080", true}, {"label", "glider", true},         {"mask", {0, 5}, true},
      {"mask", {40}, false},       {"curve", {{0, 1}, {1, 3}}, true},
  };
  for (const Case& c : cases) {
    const FieldInfo& f = field(*r, c.field);
    nlohmann::json before = Inspector::read(*r, f);
    // An empty string means that the edit took; otherwise it is the message.
    std::string error = Inspector::write(world, *r, f, c.value);
    EXPECT_EQ(error.empty(), c.takes) << c.field << " = " << c.value.dump() << ": " << error;
    if (c.takes) {
      EXPECT_NE(Inspector::read(*r, f), before) << c.field;
    } else {
      EXPECT_NE(error.find(c.field), std::string::npos) << error;  // the message names the field
      EXPECT_EQ(Inspector::read(*r, f), before) << c.field;
    }
  }
  EXPECT_EQ(r->speed, 12.5f);
  EXPECT_EQ(r->offset, Vec3(1, 2, 3));
  EXPECT_EQ(r->mask.value, (1u << 0) | (1u << 5));
  // Halfway between the keys (0, 1) and (1, 3) the curve reads 2.
  EXPECT_FLOAT_EQ(r->curve.evaluate(0.5f), 2.0f);

  // An array refused half-way keeps all of its old values.
  EXPECT_FALSE(Inspector::write(world, *s, field(*s, "heights"), {7, "x"}).empty());
  EXPECT_EQ(s->heights, (std::vector<float>{1, 2}));
  // An accepted array replaces the whole list, so its length may change, here from two values to
  // three.
  EXPECT_TRUE(Inspector::write(world, *s, field(*s, "heights"), {7, 8, 9}).empty());
  EXPECT_EQ(s->heights, (std::vector<float>{7, 8, 9}));

  // References are made by the scene file; the inspector shows them only.
  const FieldInfo& target = field(*r, "target");
  EXPECT_FALSE(Inspector::editable(target));
  // "Thing" names an object that exists, so the refusal comes from the kind of field and not from
  // a path that leads nowhere.
  EXPECT_FALSE(Inspector::write(world, *r, target, "Thing").empty());
  EXPECT_TRUE(Inspector::editable(field(*r, "speed")));
}

}  // namespace
}  // namespace zl
