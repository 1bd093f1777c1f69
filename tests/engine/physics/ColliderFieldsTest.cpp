// Collider fields set after the physics world has stepped with them: the shape follows from the next step,
// whichever way the field was written (a setter, the inspector, a registered field's address).
#include "PhysicsTestUtil.hpp"
#include "engine/scene/Inspector.hpp"

using namespace zl;
using namespace zltest;

namespace {

// Two slanted quads meeting in a valley along z at y = 0, their rims at y = 2: a ray down the middle meets
// the triangles at 0, and their convex hull at 2.
std::shared_ptr<MeshData> valley() {
  auto m = std::make_shared<MeshData>();
  m->positions = {{-2, 2, -2}, {0, 0, -2}, {2, 2, -2}, {-2, 2, 2}, {0, 0, 2}, {2, 2, 2}};
  m->indices = {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4};
  return m;
}

std::shared_ptr<MeshData> quadAt(float y) {
  auto m = std::make_shared<MeshData>();
  m->positions = {{-2, y, -2}, {2, y, -2}, {2, y, 2}, {-2, y, 2}};
  m->indices = {0, 2, 1, 0, 3, 2};
  return m;
}

void writeField(Collider& c, const char* name, const nlohmann::json& v) {
  const TypeInfo* info = TypeRegistry::instance().typeOf(c);
  ASSERT_NE(info, nullptr);
  const FieldInfo* f = info->field(name);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(Inspector::write(c.world(), c, *f, v), "");
}

}  // namespace

class ColliderFields : public PhysicsScene {};

TEST_F(ColliderFields, ChangesAfterStartCountFromTheNextStep) {
  struct Case {
    const char* name;
    std::function<Collider*(Object&)> make;
    std::function<void(Collider&)> change;
    float before, after;  // the height a ray down meets, or NAN for none (solids only: triggers are not seen)
  };
  const Case cases[] = {
      {"SphereRadius", [](Object& o) { return o.addComponent<SphereCollider>(); },
       [](Collider& c) { static_cast<SphereCollider&>(c).setRadius(2); }, 0.5f, 2},
      {"BoxSize", [](Object& o) { return o.addComponent<BoxCollider>(); },
       [](Collider& c) {
         static_cast<BoxCollider&>(c).setSize({1, 6, 1});
       },
       0.5f, 3},
      {"Centre", [](Object& o) { return o.addComponent<BoxCollider>(); },
       [](Collider& c) {
         c.setCenter({0, 3, 0});
       },
       0.5f, 3.5f},
      {"CapsuleHeight", [](Object& o) { return o.addComponent<CapsuleCollider>(); },
       [](Collider& c) { static_cast<CapsuleCollider&>(c).setHeight(5); }, 1, 2.5f},
      {"CapsuleRadius", [](Object& o) { return o.addComponent<CapsuleCollider>(); },
       [](Collider& c) { static_cast<CapsuleCollider&>(c).setRadius(1.5f); }, 1, 1.5f},
      {"CapsuleDirection", [](Object& o) { return o.addComponent<CapsuleCollider>(); },
       [](Collider& c) { static_cast<CapsuleCollider&>(c).setDirection(0); }, 1, 0.5f},
      {"TriggerOn", [](Object& o) { return o.addComponent<BoxCollider>(); }, [](Collider& c) { c.setTrigger(true); },
       0.5f, NAN},
      {"TriggerOff",
       [](Object& o) {
         auto* b = o.addComponent<BoxCollider>();
         b->setTrigger(true);
         return b;
       },
       [](Collider& c) { c.setTrigger(false); }, NAN, 0.5f},
      {"Mesh",
       [](Object& o) {
         auto* m = o.addComponent<MeshCollider>();
         m->setMesh(quadAt(1));
         return m;
       },
       [](Collider& c) { static_cast<MeshCollider&>(c).setMesh(quadAt(4)); }, 1, 4},
      {"Convex",
       [](Object& o) {
         auto* m = o.addComponent<MeshCollider>();
         m->setMesh(valley());
         return m;
       },
       [](Collider& c) { static_cast<MeshCollider&>(c).setConvex(true); }, 0, 2.04f},  // the hull with its margin
      {"Primitive",
       [](Object& o) {
         auto* m = o.addComponent<MeshCollider>();
         m->setPrimitive("plane");
         return m;
       },
       [](Collider& c) { static_cast<MeshCollider&>(c).setPrimitive("box"); }, 0, 0.5f},
      {"PrimitiveSize",
       [](Object& o) {
         auto* m = o.addComponent<MeshCollider>();
         m->setPrimitive("box");
         return m;
       },
       [](Collider& c) {
         static_cast<MeshCollider&>(c).setPrimitiveSize({1, 3, 1});
       },
       0.5f, 1.5f},
      // Written as scene data: through the inspector, and through a registered field's address.
      {"InspectorRadius", [](Object& o) { return o.addComponent<SphereCollider>(); },
       [](Collider& c) { writeField(c, "radius", 3.0f); }, 0.5f, 3},
      {"InspectorTrigger", [](Object& o) { return o.addComponent<SphereCollider>(); },
       [](Collider& c) { writeField(c, "isTrigger", true); }, 0.5f, NAN},
      {"FieldAddress", [](Object& o) { return o.addComponent<BoxCollider>(); },
       [](Collider& c) {
         const FieldInfo* f = TypeRegistry::instance().typeOf(c)->field("size");
         *static_cast<Vec3*>(f->address(c)) = {1, 4, 1};
       },
       0.5f, 2},
      // Not a field: the object's scale, on a parent that does not move the collider otherwise.
      {"ParentScale", [](Object& o) { return o.addComponent<SphereCollider>(); },
       [](Collider& c) {
         c.object().parent()->transform().setLocalScale({3, 3, 3});
       },
       0.5f, 1.5f},
  };
  struct Made {
    const Case* c;
    Collider* collider;
    float x;
  };
  std::vector<Made> made;
  float x = 0;
  for (const Case& c : cases) {
    Object* holder = make(std::string(c.name) + "Holder", {x, 0, 0});
    Object* o = make(c.name, {0, 0, 0}, holder);
    made.push_back({&c, c.make(*o), x});
    x += 20;
  }
  auto top = [&](const Made& m) {
    RaycastHit hit;
    return physics.raycast({m.x, 20, 0}, {0, -1, 0}, 40, hit, kAllLayers, false) ? hit.point.y : NAN;
  };
  auto expectTop = [&](const Made& m, float want) {
    const float got = top(m);
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(got)) << got;
    else
      EXPECT_NEAR(got, want, 2e-3f);
  };
  frames(3);
  for (const Made& m : made) {
    SCOPED_TRACE(m.c->name);
    expectTop(m, m.c->before);
    m.c->change(*m.collider);
  }
  // Rays between the change and the next step still see the shape the step had.
  for (const Made& m : made) {
    SCOPED_TRACE(std::string(m.c->name) + " before the step");
    expectTop(m, m.c->before);
  }
  frames(1);
  for (const Made& m : made) {
    SCOPED_TRACE(std::string(m.c->name) + " after the step");
    expectTop(m, m.c->after);
  }
  // Nothing else changes: the shapes stay as they are.
  frames(3);
  for (const Made& m : made) {
    SCOPED_TRACE(std::string(m.c->name) + " later");
    expectTop(m, m.c->after);
  }
}

// A bodiless trigger volume grown after start around a body that stands still is entered at the next step,
// and left once shrunk again.
TEST_F(ColliderFields, ATriggerVolumeGrownAroundAStillBodyIsEntered) {
  Object* gate = make("Gate");
  auto* volume = box(gate, {1, 1, 1}, true);
  auto* log = gate->addComponent<TriggerLog>();
  Object* mover = make("Mover", {0, 3, 0});
  body(mover, true);
  sphere(mover, 0.5f);
  frames(2);
  EXPECT_EQ(log->enters, 0);
  volume->setSize({8, 8, 8});
  frames(1);
  EXPECT_EQ(log->enters, 1);
  volume->setCenter({0, -5, 0});
  frames(1);
  EXPECT_EQ(log->exits, 1);
}

// Set just after the collider was added, before any step: rays see it at once.
TEST_F(ColliderFields, SetJustAfterAddCountsForRaysAtOnce) {
  Object* a = make("Radius", {0, 0, 0});
  sphere(a, 2);
  Object* b = make("Scaled", {10, 0, 0});
  b->addComponent<SphereCollider>();  // its radius of 0.5 as built
  b->transform().setLocalScale({4, 4, 4});
  Object* c = make("Centre", {20, 0, 0});
  box(c, {1, 1, 1})->setCenter({0, 2, 0});
  const std::pair<float, float> cases[] = {{0, 2}, {10, 2}, {20, 2.5f}};
  for (auto [x, y] : cases) {
    SCOPED_TRACE(x);
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({x, 20, 0}, {0, -1, 0}, 40, hit));
    EXPECT_NEAR(hit.point.y, y, 2e-3f);
  }
}

TEST_F(ColliderFields, AMeshTriggerWithoutTrianglesTakesThemUpAtTheNextStep) {
  // A mesh trigger whose mesh has no triangles yet has no shape; the triangles written into the mesh later
  // (no field set, no refresh) give it one at the next step, and a body crossing it is heard.
  Object* gate = make("Gate");
  auto* mesh = gate->addComponent<MeshCollider>();
  auto data = std::make_shared<MeshData>();
  mesh->setMesh(data);
  mesh->setTrigger(true);
  auto* log = gate->addComponent<TriggerLog>();
  Object* ball = make("Ball", {0, 0.5f, 0});
  sphere(ball, 1);
  body(ball, true);
  frames(3);
  EXPECT_EQ(log->enters, 0);
  const auto quad = quadAt(0);
  data->positions = quad->positions;
  data->indices = quad->indices;
  frames(1);
  EXPECT_EQ(log->enters, 1);
}
