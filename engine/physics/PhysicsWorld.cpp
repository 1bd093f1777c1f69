#include "engine/physics/PhysicsWorld.hpp"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "engine/loop/Log.hpp"
#include "engine/math/HeightField.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/HingeJoint.hpp"
#include "engine/physics/PhysicsInternal.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace zl {

using namespace phys;

namespace {

constexpr float kMinMass = 1e-7f;
constexpr float kUnlimitedRay = 1e7f;  // metres
// Contact points Bullet keeps a little beyond touching; a trigger counts only real overlap.
constexpr float kTouch = 0.0f;

enum class TriggerCall { Enter, Stay, Exit };

float massOf(const Rigidbody& rb) { return rb.mass >= kMinMass ? rb.mass : kMinMass; }  // NaN too

Proxy* proxyOf(const btCollisionObject* o) { return o ? static_cast<Proxy*>(o->getUserPointer()) : nullptr; }

// The collider a contact or ray hit on `p` belongs to; `index` is the compound child Bullet reports.
ColliderRec* colliderOf(Proxy* p, int index) {
  if (!p) return nullptr;
  if (!p->isBody) return static_cast<ColliderRec*>(p);
  auto* b = static_cast<BodyRec*>(p);
  if (b->solids.empty()) return nullptr;
  if (b->solids.size() == 1) return b->solids[0];
  if (index >= 0 && size_t(index) < b->solids.size() && !b->solids[size_t(index)]->concave)
    return b->solids[size_t(index)];
  // A concave child reports its triangle, not its place in the compound.
  for (ColliderRec* r : b->solids)
    if (r->concave) return r;
  return b->solids[0];
}

btMatrix3x3 basisWithZ(btVector3 z) {
  btVector3 x, y;
  btPlaneSpace1(z, x, y);  // x cross y = z
  return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

int depthOf(const Object& o) {
  int d = 0;
  for (const Object* p = o.parent(); p; p = p->parent()) ++d;
  return d;
}

// False when `other`'s bounds lie wholly above or below the terrain's heights under them. Bullet would
// test every triangle under the bounds to find the same; most shapes over a terrain are in the air.
bool mayTouchTerrain(const ColliderRec& terrain, const btCollisionObject& terrainObject,
                     const btCollisionObject& other) {
  const HeightField* f = terrain.field;
  const btTransform& t = terrainObject.getWorldTransform();
  if (!f || !(t.getBasis() == btMatrix3x3::getIdentity())) return true;  // turned terrain: leave it to Bullet
  btVector3 lo, hi;
  other.getCollisionShape()->getAabb(other.getWorldTransform(), lo, hi);
  // The shape's frame sits at the field's centre (see the terrain's offset); the field's corner is below.
  const btVector3 scale = terrain.shape->getLocalScaling();
  btVector3 centre(terrain.sig.p[0], terrain.sig.p[1], terrain.sig.p[2]);
  btVector3 corner = t.getOrigin() - terrain.offset.getOrigin() + centre;
  float sx = scale.x(), sz = scale.z(), sy = scale.y();
  if (sx <= 0 || sz <= 0 || sy <= 0) return true;
  int x0 = std::max(0, int(std::floor((lo.x() - corner.x()) / sx)));
  int x1 = std::min(f->samplesX() - 1, int(std::ceil((hi.x() - corner.x()) / sx)));
  int z0 = std::max(0, int(std::floor((lo.z() - corner.z()) / sz)));
  int z1 = std::min(f->samplesZ() - 1, int(std::ceil((hi.z() - corner.z()) / sz)));
  if (x0 > x1 || z0 > z1) return false;                   // beside the field
  if ((x1 - x0 + 1) * (z1 - z0 + 1) > 4096) return true;  // a large shape: not worth the scan
  float minH = 1e30f, maxH = -1e30f;
  for (int iz = z0; iz <= z1; ++iz)
    for (int ix = x0; ix <= x1; ++ix) {
      float h = f->at(ix, iz);
      minH = std::min(minH, h);
      maxH = std::max(maxH, h);
    }
  const float margin = 0.1f;  // Bullet's contact margins
  float bottom = corner.y() + minH * sy - margin, top = corner.y() + maxH * sy + margin;
  return hi.y() >= bottom && lo.y() <= top;
}

// Skips the narrow phase for shapes clearly clear of a terrain, emptying the pair's contacts so no
// stale point reads as an overlap.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  Proxy* p0 = proxyOf(o0);
  Proxy* p1 = proxyOf(o1);
  auto terrainOf = [](Proxy* p) -> ColliderRec* {
    if (!p || p->isBody) return nullptr;
    auto* r = static_cast<ColliderRec*>(p);
    return r->field ? r : nullptr;
  };
  ColliderRec* t0 = terrainOf(p0);
  ColliderRec* t1 = terrainOf(p1);
  bool clear = (t0 && !t1 && !mayTouchTerrain(*t0, *o0, *o1)) || (t1 && !t0 && !mayTouchTerrain(*t1, *o1, *o0));
  if (clear) {
    if (pair.m_algorithm) {
      btManifoldArray manifolds;
      pair.m_algorithm->getAllContactManifolds(manifolds);
      for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
    }
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

class DebugAdapter : public btIDebugDraw {
 public:
  PhysicsDebugDraw* target = nullptr;
  int mode = DBG_DrawWireframe | DBG_DrawConstraints | DBG_DrawConstraintLimits | DBG_DrawContactPoints;
  void drawLine(const btVector3& from, const btVector3& to, const btVector3& c) override {
    if (target) target->drawLine(toGl(from), toGl(to), Color{c.x(), c.y(), c.z(), 1});
  }
  void drawContactPoint(const btVector3& p, const btVector3& n, btScalar, int, const btVector3& c) override {
    drawLine(p, p + n * 0.2f, c);
  }
  void reportErrorWarning(const char* text) override { Log::warning(std::string("physics: ") + text); }
  void draw3dText(const btVector3&, const char*) override {}
  void setDebugMode(int m) override { mode = m; }
  int getDebugMode() const override { return mode; }
};

}  // namespace

struct PhysicsWorld::Impl {
  struct Filter : btOverlapFilterCallback {
    Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      auto* a = proxyOf(static_cast<btCollisionObject*>(p0->m_clientObject));
      auto* b = proxyOf(static_cast<btCollisionObject*>(p1->m_clientObject));
      if (!a || !b) return false;
      if (!a->body && !b->body) return false;  // static against static never reports
      // A body without solid colliders has nothing to touch (its triggers are objects of their own).
      if ((a->isBody && static_cast<BodyRec*>(a)->solids.empty()) ||
          (b->isBody && static_cast<BodyRec*>(b)->solids.empty()))
        return false;
      if (a->body && a->body == b->body) return false;  // parts of one body
      if (!impl->layersCollide(a->layer, b->layer)) return false;
      if (!a->trigger && !b->trigger) {
        // Solid against solid only matters when one of them is simulated.
        bool dynA = a->body && !a->body->kinematic && a->isBody;
        bool dynB = b->body && !b->body->kinematic && b->isBody;
        if (!dynA && !dynB) return false;
      }
      return true;
    }
  };

  struct Pair {
    uint64_t sa = 0, sb = 0;  // sa < sb
    Collider* a = nullptr;
    Collider* b = nullptr;
    uint8_t told = 0;  // sides that heard the entry (1: a's, 2: b's); only they hear while-in and exit
    bool operator<(const Pair& o) const { return sa != o.sa ? sa < o.sa : sb < o.sb; }
    bool operator==(const Pair& o) const { return sa == o.sa && sb == o.sb; }
  };
  struct Event {
    TriggerCall call;
    Pair pair;
    Ref<Collider> a, b;
    Object* bodyObjA = nullptr;
    Object* bodyObjB = nullptr;
  };

  PhysicsWorld& pw;
  World& world;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dyn{&dispatcher, &broadphase, &solver, &config};
  Filter filter;
  DebugAdapter debug;

  std::vector<std::unique_ptr<ColliderRec>> colliders;  // registration order
  std::vector<std::unique_ptr<BodyRec>> bodies;
  std::vector<std::unique_ptr<JointRec>> joints;
  uint32_t matrix[32];
  bool matrixDirty = false;
  Vec3 gravity{0, -9.81f, 0};
  uint64_t nextSeq = 1;
  size_t unbuilt = 0;            // colliders waiting for shape data
  std::vector<Collider*> fresh;  // registered since the last step: their fields may still be set
  std::vector<Pair> pairs;       // inside each other after the last step, sorted
  std::vector<Pair> scratch;
  std::vector<BodyRec*> order;

  Impl(PhysicsWorld& p, World& w) : pw(p), world(w) {
    for (auto& m : matrix) m = 0xffffffffu;
    filter.impl = this;
    dispatcher.setNearCallback(nearCallback);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    // Many colliders moved by hand each step (wind parcels): one tree-against-tree pass per step finds
    // their overlaps far more cheaply than a query per moved collider.
    broadphase.m_deferedcollide = true;
    dyn.setGravity(toBt(gravity));
    // Static colliders sleep; their bounds are refreshed by hand when they move.
    dyn.setForceUpdateAllAabbs(false);
    dyn.setDebugDrawer(&debug);
  }

  ~Impl() {
    for (auto& j : joints) destroyConstraint(*j);
    for (auto& r : colliders) {
      if (r->own) dyn.removeCollisionObject(r->own.get());
      r->c->proxy_ = nullptr;
    }
    for (auto& b : bodies) {
      dyn.removeRigidBody(b->rigid.get());
      b->rb->proxy_ = nullptr;
    }
    for (auto& j : joints) j->j->proxy_ = nullptr;
    joints.clear();
    colliders.clear();
    bodies.clear();
  }

  bool layersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return true;
    return (matrix[a] >> b) & 1u;
  }

  static ColliderRec* rec(const Collider& c) { return static_cast<ColliderRec*>(c.proxy_); }
  static BodyRec* rec(const Rigidbody& rb) { return static_cast<BodyRec*>(rb.proxy_); }
  static JointRec* rec(const HingeJoint& j) { return static_cast<JointRec*>(j.proxy_); }

  // ------------------------------------------------------------------ bodies

  BodyRec* bodyFor(const Collider& c) const {
    for (const Object* o = &c.object(); o; o = o->parent())
      for (auto& comp : o->components())
        if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->proxy_) return rec(*rb);
    return nullptr;
  }

  btTransform objectPose(const Object& o) const { return toBt(o.transform().position(), o.transform().rotation()); }

  void applyMass(BodyRec& b) {
    btRigidBody& body = *b.rigid;
    if (b.kinematic) {
      body.setMassProps(0, btVector3(0, 0, 0));
      body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                             btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
      body.setCollisionFlags(body.getCollisionFlags() &
                             ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
      body.setMassProps(b.mass, b.unitInertia * b.mass);
    }
    body.updateInertiaTensor();
  }

  void applyGravity(BodyRec& b) {
    b.rigid->setGravity(b.gravityOn && !b.kinematic ? toBt(gravity) : btVector3(0, 0, 0));
  }

  // Inertia about the object's origin from the solid colliders, the mass split by their bounds' volume.
  void computeInertia(BodyRec& b) {
    if (b.solids.empty()) {
      b.unitInertia = btVector3(0.1f, 0.1f, 0.1f);
      return;
    }
    std::vector<float> vol(b.solids.size());
    float total = 0;
    for (size_t i = 0; i < b.solids.size(); ++i) {
      btVector3 lo, hi;
      b.solids[i]->shape->getAabb(btTransform::getIdentity(), lo, hi);
      btVector3 d = hi - lo;
      vol[i] = std::max(1e-9f, float(d.x() * d.y() * d.z()));
      total += vol[i];
    }
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (size_t i = 0; i < b.solids.size(); ++i) {
      float m = vol[i] / total;
      btVector3 li(0, 0, 0);
      b.solids[i]->shape->calculateLocalInertia(m, li);
      const btTransform& t = b.compound->getChildTransform(int(i));
      btMatrix3x3 r = t.getBasis();
      btMatrix3x3 local = r.scaled(li) * r.transpose();
      btVector3 d = t.getOrigin();
      btMatrix3x3 shift(d.dot(d) - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(),
                        d.dot(d) - d.y() * d.y(), -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(),
                        d.dot(d) - d.z() * d.z());
      for (int row = 0; row < 3; ++row) tensor[row] += local[row] + shift[row] * m;
    }
    b.unitInertia =
        btVector3(std::max(tensor[0][0], 1e-9f), std::max(tensor[1][1], 1e-9f), std::max(tensor[2][2], 1e-9f));
  }

  void addBodyToWorld(BodyRec& b) {
    applyMass(b);
    b.rigid->setAngularFactor(b.freezeRotation ? 0.0f : 1.0f);
    dyn.addRigidBody(b.rigid.get());
    b.rigid->forceActivationState(DISABLE_DEACTIVATION);
    applyGravity(b);
  }

  // Remove, change, re-add: Bullet wants a body out of the world while its kind or shape changes.
  template <class Fn>
  void withBodyOut(BodyRec& b, Fn fn) {
    dyn.removeRigidBody(b.rigid.get());
    fn();
    b.compound->recalculateLocalAabb();
    computeInertia(b);
    addBodyToWorld(b);
  }

  void setBodyPose(BodyRec& b, Vec3 p, Quat q) {
    btTransform t = toBt(p, q);
    b.rigid->setCenterOfMassTransform(t);
    b.rigid->setInterpolationWorldTransform(t);
    b.lastPos = p;
    b.lastRot = q;
  }

  void addBody(Rigidbody& rb) {
    if (rb.proxy_) return;
    auto owned = std::make_unique<BodyRec>();
    BodyRec& b = *owned;
    b.isBody = true;
    b.body = &b;
    b.rb = &rb;
    b.layer = rb.object().layer;
    b.kinematic = rb.isKinematic;
    b.mass = massOf(rb);
    b.freezeRotation = rb.freezeRotation;
    b.gravityOn = rb.useGravity;
    b.compound = std::make_unique<btCompoundShape>(true, 0);
    btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, b.compound.get(), b.unitInertia * b.mass);
    info.m_friction = 0.6f;
    b.rigid = std::make_unique<btRigidBody>(info);
    b.rigid->setUserPointer(static_cast<Proxy*>(&b));
    b.rigid->setFlags(b.rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.rigid->setSleepingThresholds(0, 0);
    setBodyPose(b, rb.transform().position(), rb.transform().rotation());
    if (!b.kinematic) {
      b.rigid->setLinearVelocity(toBt(rb.velocity_));
      b.rigid->setAngularVelocity(toBt(rb.angularVelocity_));
    }
    rb.proxy_ = &b;
    bodies.push_back(std::move(owned));
    addBodyToWorld(b);
    adoptColliders(b);
  }

  // Colliders in the body's subtree whose nearest body is now this one move onto it.
  void adoptColliders(BodyRec& b) {
    std::vector<Object*> stack{&b.rb->object()};
    while (!stack.empty()) {
      Object* o = stack.back();
      stack.pop_back();
      bool ownBody = false;
      for (auto& comp : o->components())
        if (auto* other = dynamic_cast<Rigidbody*>(comp.get()); other && other != b.rb && other->proxy_) ownBody = true;
      if (ownBody && o != &b.rb->object()) continue;
      for (auto& comp : o->components())
        if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->proxy_ && rec(*c)->body != bodyFor(*c))
          reattach(*rec(*c));
      for (Transform* t : o->transform().children()) stack.push_back(&t->object());
    }
  }

  void removeBody(Rigidbody& rb) {
    BodyRec* b = rec(rb);
    if (!b) return;
    // Stored so a later re-enable or switch keeps moving the same way.
    if (!b->kinematic) {
      rb.velocity_ = toGl(b->rigid->getLinearVelocity());
      rb.angularVelocity_ = toGl(b->rigid->getAngularVelocity());
    }
    for (auto& j : joints)
      if (j->self == b || j->connected == b) destroyConstraint(*j);
    std::vector<ColliderRec*> attached = b->solids;
    attached.insert(attached.end(), b->triggers.begin(), b->triggers.end());
    dyn.removeRigidBody(b->rigid.get());
    rb.proxy_ = nullptr;
    for (ColliderRec* r : attached) {
      unplace(*r, /*bodyGoing=*/true);
      r->body = bodyFor(*r->c);
      build(*r);
      place(*r);
    }
    auto it = std::find_if(bodies.begin(), bodies.end(), [b](auto& p) { return p.get() == b; });
    bodies.erase(it);
  }

  void switchKinematic(BodyRec& b, bool kinematic) {
    Rigidbody& rb = *b.rb;
    if (kinematic == b.kinematic) return;
    if (kinematic) {
      rb.velocity_ = toGl(b.rigid->getLinearVelocity());
      rb.angularVelocity_ = toGl(b.rigid->getAngularVelocity());
    }
    withBodyOut(b, [&] {
      b.kinematic = kinematic;
      setBodyPose(b, rb.transform().position(), rb.transform().rotation());
      b.rigid->setLinearVelocity(kinematic ? btVector3(0, 0, 0) : toBt(rb.velocity_));
      b.rigid->setAngularVelocity(kinematic ? btVector3(0, 0, 0) : toBt(rb.angularVelocity_));
      b.rigid->clearForces();
    });
    // Mesh colliders change between triangles and hull with the body's kind.
    std::vector<ColliderRec*> solids = b.solids;
    for (ColliderRec* r : solids)
      if (r->sig.kind == ShapeKind::Mesh) rebuild(*r);
  }

  // ------------------------------------------------------------------ colliders

  Vec3 scaleOf(const Collider& c) const { return c.transform().lossyScale(); }

  void build(ColliderRec& r) {
    bool hadShape = r.shape != nullptr;
    bool dynamicBody = r.body && !r.body->kinematic && !r.c->isTrigger;
    bool ok = buildShape(r, dynamicBody, scaleOf(*r.c));
    if (!ok) r.shape.reset();
    if (hadShape && !r.shape) ++unbuilt;
    if (!hadShape && r.shape) --unbuilt;
  }

  void place(ColliderRec& r) {
    r.placedTrigger = r.c->isTrigger;
    r.trigger = r.placedTrigger;
    r.childIndex = -1;
    if (!r.shape) return;
    Object& o = r.c->object();
    if (r.body && !r.placedTrigger) {
      BodyRec& b = *r.body;
      r.layer = b.layer;
      btTransform local = childLocalPose(r);
      withBodyOut(b, [&] {
        b.compound->addChildShape(local * r.offset, r.shape.get());
        r.childIndex = int(b.solids.size());
        b.solids.push_back(&r);
      });
      return;
    }
    r.layer = o.layer;
    r.own = std::make_unique<btCollisionObject>();
    btCollisionObject& co = *r.own;
    co.setCollisionShape(r.shape.get());
    co.setUserPointer(static_cast<Proxy*>(&r));
    int flags = 0;
    if (r.placedTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |= r.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    co.setCollisionFlags(flags);
    co.setFriction(0.6f);
    r.lastPos = o.transform().position();
    r.lastRot = o.transform().rotation();
    co.setWorldTransform(toBt(r.lastPos, r.lastRot) * r.offset);
    co.setInterpolationWorldTransform(co.getWorldTransform());
    dyn.addCollisionObject(&co, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    if (r.body) {
      co.forceActivationState(DISABLE_DEACTIVATION);
      r.body->triggers.push_back(&r);
    } else {
      co.forceActivationState(ISLAND_SLEEPING);
      dyn.updateSingleAabb(&co);
    }
  }

  void unplace(ColliderRec& r, bool bodyGoing = false) {
    if (r.own) {
      dyn.removeCollisionObject(r.own.get());
      r.own.reset();
      if (r.body) {
        auto& v = r.body->triggers;
        v.erase(std::remove(v.begin(), v.end(), &r), v.end());
      }
    } else if (r.childIndex >= 0 && r.body) {
      BodyRec& b = *r.body;
      auto drop = [&] {
        int i = r.childIndex;
        b.compound->removeChildShapeByIndex(i);
        // Bullet moves the last child into the hole; keep our list in the same order.
        b.solids[size_t(i)] = b.solids.back();
        b.solids.pop_back();
        if (size_t(i) < b.solids.size()) b.solids[size_t(i)]->childIndex = i;
      };
      if (bodyGoing)
        drop();
      else
        withBodyOut(b, drop);
    }
    r.childIndex = -1;
  }

  void reattach(ColliderRec& r) {
    unplace(r);
    r.body = bodyFor(*r.c);
    build(r);
    place(r);
  }

  void rebuild(ColliderRec& r) {
    unplace(r);
    build(r);
    place(r);
  }

  btTransform childLocalPose(const ColliderRec& r) const {
    const Object& o = r.c->object();
    const Object& bo = r.body->rb->object();
    if (&o == &bo) return btTransform::getIdentity();
    btTransform bodyT = toBt(bo.transform().position(), bo.transform().rotation());
    return bodyT.inverse() * objectPose(o);
  }

  void addCollider(Collider& c) {
    if (c.proxy_) return;
    auto owned = std::make_unique<ColliderRec>();
    ColliderRec& r = *owned;
    r.c = &c;
    r.seq = nextSeq++;
    r.body = bodyFor(c);
    c.proxy_ = &r;
    colliders.push_back(std::move(owned));
    fresh.push_back(&c);
    ++unbuilt;  // build() counts it down once it has a shape
    build(r);
    place(r);
  }

  void removeCollider(Collider& c) {
    ColliderRec* r = rec(c);
    if (!r) return;
    Object* bodyObj = r->body ? &r->body->rb->object() : nullptr;
    // Its pairs end now: one exit each, after the collider is gone from the world.
    std::vector<Event> exits;
    for (auto it = pairs.begin(); it != pairs.end();) {
      if (it->a == &c || it->b == &c) {
        Event e{TriggerCall::Exit, *it, it->a->ref<Collider>(), it->b->ref<Collider>(), nullptr, nullptr};
        Collider* other = it->a == &c ? it->b : it->a;
        Object* otherBody = rec(*other) && rec(*other)->body ? &rec(*other)->body->rb->object() : nullptr;
        e.bodyObjA = it->a == &c ? bodyObj : otherBody;
        e.bodyObjB = it->b == &c ? bodyObj : otherBody;
        exits.push_back(std::move(e));
        it = pairs.erase(it);
      } else {
        ++it;
      }
    }
    unplace(*r);
    if (!r->shape) --unbuilt;
    c.proxy_ = nullptr;
    fresh.erase(std::remove(fresh.begin(), fresh.end(), &c), fresh.end());
    auto it = std::find_if(colliders.begin(), colliders.end(), [r](auto& p) { return p.get() == r; });
    colliders.erase(it);
    for (Event& e : exits) dispatch(e);
  }

  // ------------------------------------------------------------------ joints

  void destroyConstraint(JointRec& j) {
    if (!j.c) return;
    dyn.removeConstraint(j.c.get());
    j.c.reset();
    j.self = j.connected = nullptr;
    j.connectedRb = nullptr;
  }

  void buildConstraint(JointRec& j, BodyRec& self, BodyRec* connected, Rigidbody* connectedRb) {
    HingeJoint& h = *j.j;
    btTransform ours = self.rigid->getCenterOfMassTransform();
    btVector3 pivot = ours.invXform(toBt(h.transform().transformPoint(h.anchor)));
    Vec3 ax = glm::length(h.axis) > 1e-6f ? glm::normalize(h.axis) : Vec3(1, 0, 0);
    btTransform frameA(basisWithZ(toBt(ax)), pivot);
    // The other side's frame is this one as it stands now, so the present pose is angle 0.
    btRigidBody& other = connected ? *connected->rigid : btTypedConstraint::getFixedBody();
    btTransform frameB = other.getCenterOfMassTransform().inverse() * ours * frameA;
    j.c = std::make_unique<btHingeConstraint>(*self.rigid, other, frameA, frameB, false);
    j.self = &self;
    j.connected = connected;
    j.connectedRb = connectedRb;
    j.anchor = h.anchor;
    j.axis = h.axis;
    j.rebuild = false;
    applyJointParams(j);
    dyn.addConstraint(j.c.get(), true);
  }

  void applyJointParams(JointRec& j) {
    HingeJoint& h = *j.j;
    if (h.useLimits) {
      float lo = std::clamp(h.limitMin, -180.0f, 180.0f) * kDeg2Rad;
      float hi = std::clamp(h.limitMax, -180.0f, 180.0f) * kDeg2Rad;
      if (lo > hi) std::swap(lo, hi);
      j.c->setLimit(lo, hi);
    } else {
      j.c->setLimit(1, -1);  // low above high: no limit
    }
  }

  // The spring and damper push as a torque pair about the hinge axis, toward the target the short way.
  void springTorque(JointRec& j) {
    HingeJoint& h = *j.j;
    if (!h.useSpring || !j.c) return;
    btRigidBody& a = j.c->getRigidBodyA();
    btRigidBody& b = j.c->getRigidBodyB();
    btVector3 axis = a.getCenterOfMassTransform().getBasis() * j.c->getAFrame().getBasis().getColumn(2);
    float error = btNormalizeAngle(h.targetPosition * kDeg2Rad - j.c->getHingeAngle());
    float speed = (a.getAngularVelocity() - b.getAngularVelocity()).dot(axis);
    float tau = std::max(0.0f, h.spring) * error - std::max(0.0f, h.damper) * speed;
    a.applyTorque(axis * tau);
    b.applyTorque(-axis * tau);  // nothing on the world or a kinematic holder
  }

  void syncJoint(JointRec& j) {
    HingeJoint& h = *j.j;
    Rigidbody* selfRb = h.object().getComponent<Rigidbody>();
    BodyRec* self = selfRb ? rec(*selfRb) : nullptr;
    Rigidbody* connRb = h.connectedBody.get();
    BodyRec* conn = connRb ? rec(*connRb) : nullptr;
    bool ready = self && (!connRb || conn) && conn != self;
    if (j.c && (!ready || self != j.self || conn != j.connected || connRb != j.connectedRb || h.anchor != j.anchor ||
                h.axis != j.axis || j.rebuild))
      destroyConstraint(j);
    if (!j.c && ready) buildConstraint(j, *self, conn, connRb);
    if (j.c) {
      applyJointParams(j);
      springTorque(j);
    }
  }

  // ------------------------------------------------------------------ the step

  void syncBodies() {
    for (auto& bp : bodies) {
      BodyRec& b = *bp;
      Rigidbody& rb = *b.rb;
      if (rb.isKinematic != b.kinematic) switchKinematic(b, rb.isKinematic);
      Object& o = rb.object();
      if (o.layer != b.layer) {
        b.layer = o.layer;
        for (ColliderRec* r : b.solids) r->layer = b.layer;
        dyn.refreshBroadphaseProxy(b.rigid.get());
      }
      if (!(rb.mass >= kMinMass) && !b.warnedMass) {
        // A mass at or below zero would turn Bullet's inverse mass over and throw the body away.
        b.warnedMass = true;
        Log::warning("physics: '" + o.path() + "' has mass " + std::to_string(rb.mass) + "; using 1e-7 kg");
      }
      float m = massOf(rb);
      if (m != b.mass) {
        b.mass = m;
        if (!b.kinematic) applyMass(b);
      }
      if (rb.freezeRotation != b.freezeRotation) {
        b.freezeRotation = rb.freezeRotation;
        b.rigid->setAngularFactor(b.freezeRotation ? 0.0f : 1.0f);
        if (b.freezeRotation) b.rigid->setAngularVelocity(btVector3(0, 0, 0));
      }
      b.gravityOn = rb.useGravity;
      applyGravity(b);
      Vec3 p = o.transform().position();
      Quat q = o.transform().rotation();
      if (p != b.lastPos || q != b.lastRot) setBodyPose(b, p, q);  // kinematic follow, or a teleport
    }
  }

  void syncColliders() {
    // Rebuilding a collider keeps its record, so the index walk stays valid.
    for (size_t i = 0; i < colliders.size(); ++i) {
      ColliderRec& r = *colliders[i];
      Collider& c = *r.c;
      Object& o = c.object();
      if (r.body != bodyFor(c)) {
        reattach(r);
        continue;
      }
      if (stale(r)) {
        rebuild(r);
        continue;
      }
      if (!r.shape) continue;
      if (r.own) {
        if (o.layer != r.layer) {
          r.layer = o.layer;
          dyn.refreshBroadphaseProxy(r.own.get());
        }
        Vec3 p = o.transform().position();
        Quat q = o.transform().rotation();
        if (p != r.lastPos || q != r.lastRot) {
          r.lastPos = p;
          r.lastRot = q;
          r.own->setWorldTransform(toBt(p, q) * r.offset);
          r.own->setInterpolationWorldTransform(r.own->getWorldTransform());
          if (!r.body) dyn.updateSingleAabb(r.own.get());
        }
      } else if (r.childIndex >= 0 && &o != &r.body->rb->object()) {
        btTransform local = childLocalPose(r) * r.offset;
        const btTransform& now = r.body->compound->getChildTransform(r.childIndex);
        if (!(local == now)) r.body->compound->updateChildTransform(r.childIndex, local, true);
      }
    }
  }

  void syncAll() {
    fresh.clear();
    syncBodies();
    syncColliders();
    for (auto& j : joints) syncJoint(*j);
    if (matrixDirty) {
      matrixDirty = false;
      btCollisionObjectArray& objs = dyn.getCollisionObjectArray();
      for (int i = 0; i < objs.size(); ++i) dyn.refreshBroadphaseProxy(objs[i]);
    }
  }

  // Drag after the step's forces, so a fall under drag k settles at g / k.
  void applyDrag(float dt) {
    for (auto& b : bodies) {
      if (b->kinematic) continue;
      float lin = 1.0f / (1.0f + std::max(0.0f, b->rb->drag) * dt);
      float ang = 1.0f / (1.0f + std::max(0.0f, b->rb->angularDrag) * dt);
      b->rigid->setLinearVelocity(b->rigid->getLinearVelocity() * lin);
      b->rigid->setAngularVelocity(b->rigid->getAngularVelocity() * ang);
    }
  }

  void writeBack() {
    order.clear();
    for (auto& b : bodies)
      if (!b->kinematic) {
        b->depth = depthOf(b->rb->object());
        order.push_back(b.get());
      }
    std::stable_sort(order.begin(), order.end(), [](BodyRec* a, BodyRec* b) { return a->depth < b->depth; });
    for (BodyRec* b : order) {
      const btTransform& t = b->rigid->getWorldTransform();
      Transform& tr = b->rb->transform();
      tr.setPositionAndRotation(toGl(t.getOrigin()), toGl(t.getRotation()));
      // Read back: under a parent the stored local values round, and the next step compares exactly.
      b->lastPos = tr.position();
      b->lastRot = tr.rotation();
    }
  }

  bool live(const Collider& c) const { return !c.isDestroyed() && !c.object().isDestroyed(); }

  void collectPairs() {
    scratch.clear();
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      int contacts = m->getNumContacts();
      if (!contacts) continue;
      Proxy* p0 = proxyOf(m->getBody0());
      Proxy* p1 = proxyOf(m->getBody1());
      if (!p0 || !p1) continue;
      bool t0 = !p0->isBody && p0->trigger, t1 = !p1->isBody && p1->trigger;
      if (!t0 && !t1) continue;
      for (int k = 0; k < contacts; ++k) {
        const btManifoldPoint& pt = m->getContactPoint(k);
        if (pt.getDistance() > kTouch) continue;
        ColliderRec* a = colliderOf(p0, pt.m_index0);
        ColliderRec* b = colliderOf(p1, pt.m_index1);
        if (!a || !b || a == b || (!a->trigger && !b->trigger) || (!a->body && !b->body)) continue;
        if (!layersCollide(a->layer, b->layer) || !live(*a->c) || !live(*b->c)) continue;
        Pair pr;
        if (a->seq < b->seq)
          pr = {a->seq, b->seq, a->c, b->c};
        else
          pr = {b->seq, a->seq, b->c, a->c};
        scratch.push_back(pr);
        if (!p0->isBody && !p1->isBody) break;  // one pair per manifold unless a compound is involved
      }
    }
    std::sort(scratch.begin(), scratch.end());
    scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());
  }

  Object* bodyObjectOf(const Collider& c) const {
    ColliderRec* r = rec(c);
    return r && r->body ? &r->body->rb->object() : nullptr;
  }

  void triggerEvents() {
    collectPairs();
    std::vector<Event> events;
    size_t i = 0, k = 0;
    auto make = [&](TriggerCall call, const Pair& p) {
      events.push_back({call, p, p.a->ref<Collider>(), p.b->ref<Collider>(), bodyObjectOf(*p.a), bodyObjectOf(*p.b)});
    };
    while (i < pairs.size() || k < scratch.size()) {
      if (k == scratch.size() || (i < pairs.size() && pairs[i] < scratch[k]))
        make(TriggerCall::Exit, pairs[i++]);
      else if (i == pairs.size() || scratch[k] < pairs[i])
        make(TriggerCall::Enter, scratch[k++]);
      else {
        scratch[k].told = pairs[i].told;
        make(TriggerCall::Stay, scratch[k]);
        ++i, ++k;
      }
    }
    pairs.swap(scratch);
    for (Event& e : events) {
      if (e.call != TriggerCall::Exit && !std::binary_search(pairs.begin(), pairs.end(), e.pair)) continue;
      dispatch(e);
    }
  }

  // The calls go to every component of the collider's object and of its body's object; destroyed
  // objects are left out.
  static void callObject(Object* o, TriggerCall call, Collider& other) {
    if (!o || o->isDestroyed()) return;
    std::vector<Component*> comps;
    comps.reserve(o->components().size());
    for (auto& c : o->components()) comps.push_back(c.get());
    for (Component* c : comps) {
      if (c->isDestroyed()) continue;
      switch (call) {
        case TriggerCall::Enter:
          c->onTriggerEnter(other);
          break;
        case TriggerCall::Stay:
          c->onTriggerStay(other);
          break;
        case TriggerCall::Exit:
          c->onTriggerExit(other);
          break;
      }
    }
  }

  Pair* livePair(const Pair& p) {
    auto it = std::lower_bound(pairs.begin(), pairs.end(), p);
    return it != pairs.end() && *it == p ? &*it : nullptr;
  }

  void dispatch(Event& e) {
    Collider* a = e.a.get();
    Collider* b = e.b.get();
    if (!a || !b) return;
    bool enter = e.call == TriggerCall::Enter;
    if (enter || (e.pair.told & 1)) {
      if (enter)
        if (Pair* p = livePair(e.pair)) p->told |= 1;
      callObject(&a->object(), e.call, *b);
      if (e.bodyObjA && e.bodyObjA != &a->object()) callObject(e.bodyObjA, e.call, *b);
    }
    // A call may have ended the pair (the other collider was switched off); then its side, never told
    // of the entry, hears nothing.
    if (e.call != TriggerCall::Exit && !livePair(e.pair)) return;
    if (!e.b.get() || !e.a.get()) return;
    if (enter || (e.pair.told & 2)) {
      if (enter)
        if (Pair* p = livePair(e.pair)) p->told |= 2;
      callObject(&b->object(), e.call, *a);
      if (e.bodyObjB && e.bodyObjB != &b->object()) callObject(e.bodyObjB, e.call, *a);
    }
  }

  // Fields written just after a collider was added (size, trigger flag, a terrain's field) count for
  // rays at once, not only from the next step.
  bool stale(ColliderRec& r) const {
    Collider& c = *r.c;
    bool dynamicBody = r.body && !r.body->kinematic && !c.isTrigger;
    return c.isTrigger != r.placedTrigger || !(shapeSignature(c, dynamicBody, scaleOf(c)) == r.sig);
  }

  void refreshFresh() {
    for (size_t i = 0; i < fresh.size(); ++i)
      if (ColliderRec* r = rec(*fresh[i]); r && stale(*r)) rebuild(*r);
    if (unbuilt == 0) return;
    for (size_t i = 0; i < colliders.size(); ++i)
      if (!colliders[i]->shape && stale(*colliders[i])) rebuild(*colliders[i]);
  }

  void step(float dt) {
    syncAll();
    dyn.stepSimulation(dt, 0, dt);
    applyDrag(dt);
    writeBack();
    triggerEvents();
  }
};

// ---------------------------------------------------------------------- PhysicsWorld

PhysicsWorld& PhysicsWorld::install(World& world) {
  if (auto* p = world.service<PhysicsWorld>()) return *p;
  std::shared_ptr<PhysicsWorld> owner(new PhysicsWorld(world));
  PhysicsWorld& pw = *owner;
  // The World clears its scheduler when it is torn down, after every component's last calls; a timer
  // that never fires makes the scheduler the owner, so this lives exactly as long as the World.
  world.scheduler.addTimer([] { return true; }, [owner] {}, 1e300, 0);
  return pw;
}

PhysicsWorld::PhysicsWorld(World& world) : world_(world), impl_(std::make_unique<Impl>(*this, world)) {
  world_.addSystem(this);
  world_.setService<PhysicsWorld>(this);
  // Components enabled before the physics world existed register now: bodies first, so colliders
  // land on them directly.
  for (auto& o : world_.objects())
    for (auto& c : o->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->isActiveAndEnabled()) add(*rb);
  for (auto& o : world_.objects())
    for (auto& c : o->components()) {
      if (!c->isActiveAndEnabled()) continue;
      if (auto* col = dynamic_cast<Collider*>(c.get()))
        add(*col);
      else if (auto* j = dynamic_cast<HingeJoint*>(c.get()))
        add(*j);
    }
}

PhysicsWorld::~PhysicsWorld() {
  impl_.reset();
  world_.removeSystem(this);
  world_.setService<PhysicsWorld>(nullptr);
}

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }
void PhysicsWorld::setGravity(Vec3 g) {
  impl_->gravity = g;
  impl_->dyn.setGravity(toBt(g));
  for (auto& b : impl_->bodies) impl_->applyGravity(*b);
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  uint32_t* m = impl_->matrix;
  bool was = (m[a] >> b) & 1u;
  if (was == collide) return;
  if (collide) {
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  } else {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  }
  impl_->matrixDirty = true;
}

bool PhysicsWorld::layersCollide(int a, int b) const { return impl_->layersCollide(a, b); }

namespace {

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  LayerMask mask;
  bool hitTriggers = true;
  ColliderRec* hitRec = nullptr;
  RayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    Proxy* p = proxyOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    if (!p) return false;
    // The layer as it is now: a layer set since the last step already counts for rays.
    const Object& o = p->isBody ? static_cast<BodyRec*>(p)->rb->object() : static_cast<ColliderRec*>(p)->c->object();
    if (!mask.contains(o.layer)) return false;
    if (!p->isBody && p->trigger && !hitTriggers) return false;
    if (p->isBody && static_cast<BodyRec*>(p)->solids.empty()) return false;
    return true;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    Proxy* p = proxyOf(r.m_collisionObject);
    int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRec* rec = colliderOf(p, index);
    if (!rec) return m_closestHitFraction;
    if (!rec->concave) {
      btTransform shapeWorld = r.m_collisionObject->getWorldTransform();
      if (p->isBody && rec->childIndex >= 0)
        shapeWorld = shapeWorld * static_cast<BodyRec*>(p)->compound->getChildTransform(rec->childIndex);
      // A ray that starts inside a primitive does not see it.
      if (pointInsidePrimitive(*rec, shapeWorld, m_rayFromWorld)) return m_closestHitFraction;
    }
    hitRec = rec;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

}  // namespace

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& out, LayerMask mask,
                           bool hitTriggers) {
  out = RaycastHit{};
  float len = glm::length(direction);
  if (!(len > 1e-12f) || !std::isfinite(len) || !(maxDistance > 0)) return false;  // NaN fails too
  maxDistance = std::min(maxDistance, kUnlimitedRay);  // an infinite length means "as far as there is anything"
  impl_->refreshFresh();
  Vec3 dir = direction / len;
  btVector3 from = toBt(origin), to = toBt(origin + dir * maxDistance);
  RayCallback cb(from, to);
  cb.mask = mask;
  cb.hitTriggers = hitTriggers;
  // GJK casting stays exact on long rays; Bullet's default subsimplex cast drifts by metres at 1 km.
  cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  impl_->dyn.rayTest(from, to, cb);
  if (!cb.hasHit() || !cb.hitRec) return false;
  out.hit = true;
  out.distance = cb.m_closestHitFraction * maxDistance;
  out.point = toGl(cb.m_hitPointWorld);
  btVector3 n = cb.m_hitNormalWorld;
  out.normal = n.length2() > 0 ? toGl(n.normalized()) : Vec3(0, 0, 0);
  out.collider = cb.hitRec->c;
  out.object = &cb.hitRec->c->object();
  out.rigidbody = cb.hitRec->body ? cb.hitRec->body->rb : nullptr;
  return true;
}

void PhysicsWorld::drawDebug() {
  if (!debugDraw_) return;
  impl_->debug.target = debugDraw_;
  impl_->dyn.debugDrawWorld();
}

void PhysicsWorld::physicsStep(World&, double dt) {
  if (dt <= 0) return;
  impl_->step(static_cast<float>(dt));
}

void PhysicsWorld::sceneUnloaded(World&) {
  // The unloaded objects' colliders left with their on-disable calls; what remains belongs to kept
  // objects. Drop any pair whose side is gone, so nothing stale reaches the next scene.
  auto& pairs = impl_->pairs;
  pairs.erase(
      std::remove_if(pairs.begin(), pairs.end(), [](const Impl::Pair& p) { return !p.a->proxy_ || !p.b->proxy_; }),
      pairs.end());
}

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }
size_t PhysicsWorld::jointCount() const {
  size_t n = 0;
  for (auto& j : impl_->joints) n += j->c ? 1 : 0;
  return n;
}
size_t PhysicsWorld::triggerPairCount() const { return impl_->pairs.size(); }

void PhysicsWorld::add(Collider& c) { impl_->addCollider(c); }
void PhysicsWorld::remove(Collider& c) { impl_->removeCollider(c); }
void PhysicsWorld::refresh(Collider& c) {
  if (auto* r = Impl::rec(c)) impl_->rebuild(*r);
}
void PhysicsWorld::add(Rigidbody& rb) { impl_->addBody(rb); }
void PhysicsWorld::remove(Rigidbody& rb) { impl_->removeBody(rb); }

void PhysicsWorld::sync(Rigidbody& rb) {
  if (auto* b = Impl::rec(rb)) impl_->switchKinematic(*b, rb.isKinematic);
}

void PhysicsWorld::sync(HingeJoint& j) {
  if (auto* r = Impl::rec(j)) {
    r->rebuild = true;
    impl_->syncJoint(*r);
  }
}

void PhysicsWorld::add(HingeJoint& j) {
  if (j.proxy_) return;
  auto rec = std::make_unique<JointRec>();
  rec->j = &j;
  j.proxy_ = rec.get();
  impl_->joints.push_back(std::move(rec));
}

void PhysicsWorld::remove(HingeJoint& j) {
  auto* r = Impl::rec(j);
  if (!r) return;
  impl_->destroyConstraint(*r);
  j.proxy_ = nullptr;
  auto& v = impl_->joints;
  v.erase(std::find_if(v.begin(), v.end(), [r](auto& p) { return p.get() == r; }));
}

bool Physics::raycast(World& world, Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& out, LayerMask mask,
                      bool hitTriggers) {
  out = RaycastHit{};
  auto* pw = PhysicsWorld::of(world);
  return pw && pw->raycast(origin, direction, maxDistance, out, mask, hitTriggers);
}

}  // namespace zl
