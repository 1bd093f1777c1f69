#include "engine/physics/private/PhysicsBodies.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "engine/loop/Log.hpp"
#include "engine/math/HeightField.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/private/PhysicsTriggers.hpp"
#include "engine/scene/TerrainData.hpp"

namespace zl::phys {

namespace {

constexpr float kMinMass = 1e-7f;

float massOf(const Rigidbody& rb) { return rb.mass >= kMinMass ? rb.mass : kMinMass; }  // NaN too

int depthOf(const Object& o) {
  int d = 0;
  for (const Object* p = o.parent(); p; p = p->parent()) ++d;
  return d;
}

}  // namespace

ColliderRec* Bodies::rec(const Collider& c) { return static_cast<ColliderRec*>(c.proxy_); }
BodyRec* Bodies::rec(const Rigidbody& rb) { return static_cast<BodyRec*>(rb.proxy_); }

void Bodies::setGravity(Vec3 g) {
  gravity_ = g;
  for (auto& b : bodies_) applyGravity(*b);
}

void Bodies::clear() {
  for (auto& v : rayIndex_) v.clear();
  for (auto& view : rayViews_) view = LayerView{};
  loose_.clear();
  ++looseChanges_;
  for (auto& r : colliders_) {
    if (r->own && !r->loose) dyn_.removeCollisionObject(r->own.get());
    r->c->proxy_ = nullptr;
    r->c->transform().watch(nullptr, nullptr);
  }
  changed_ = nullptr;
  listChanged_ = true;
  for (auto& b : bodies_) {
    dyn_.removeRigidBody(b->rigid.get());
    b->rb->proxy_ = nullptr;
  }
  colliders_.clear();
  objects_.clear();
  bodies_.clear();
}

void Bodies::refresh(Collider& c) {
  if (auto* r = rec(c)) rebuild(*r);
}

void Bodies::sync(Rigidbody& rb) {
  if (auto* b = rec(rb)) switchKinematic(*b, rb.isKinematic);
}

// ---------------------------------------------------------------------- bodies

BodyRec* Bodies::bodyFor(const Collider& c) const {
  for (const Object* o = &c.object(); o; o = o->parent())
    for (auto& comp : o->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->proxy_) return rec(*rb);
  return nullptr;
}

btTransform Bodies::objectPose(const Object& o) const {
  return toBt(o.transform().position(), o.transform().rotation());
}

void Bodies::applyMass(BodyRec& b) {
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

void Bodies::applyGravity(BodyRec& b) {
  b.rigid->setGravity(b.gravityOn && !b.kinematic ? toBt(gravity_) : btVector3(0, 0, 0));
}

// Inertia about the object's origin from the solid colliders, the mass split by their bounds' volume.
void Bodies::computeInertia(BodyRec& b) {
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

void Bodies::addBodyToWorld(BodyRec& b) {
  applyMass(b);
  b.rigid->setAngularFactor(b.freezeRotation ? 0.0f : 1.0f);
  dyn_.addRigidBody(b.rigid.get());
  b.rigid->forceActivationState(DISABLE_DEACTIVATION);
  applyGravity(b);
  // A body without solids never pairs (the pair filter refuses it, and rays pass it by): its bounds
  // would be made anew and its tree node moved every step for nothing. Its solids come and go inside
  // withBodyOut, which brings it back here.
  if (b.solids.empty()) dropProxy(*b.rigid);
}

// Remove, change, re-add: Bullet wants a body out of the world while its kind or shape changes.
template <class Fn>
void Bodies::withBodyOut(BodyRec& b, Fn fn) {
  dyn_.removeRigidBody(b.rigid.get());
  fn();
  b.compound->recalculateLocalAabb();
  computeInertia(b);
  addBodyToWorld(b);
}

void Bodies::setBodyPose(BodyRec& b, Vec3 p, Quat q) {
  btTransform t = toBt(p, q);
  b.rigid->setCenterOfMassTransform(t);
  b.rigid->setInterpolationWorldTransform(t);
  b.lastPos = p;
  b.lastRot = q;
}

void Bodies::addBody(Rigidbody& rb) {
  if (rb.proxy_) return;
  // No new epoch: the colliders whose body this becomes are in its subtree, and adoptColliders moves them.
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
  bodies_.push_back(std::move(owned));
  addBodyToWorld(b);
  rayIndexAdd(*b.rigid, b);
  adoptColliders(b);
}

// Colliders in the body's subtree whose nearest body is now this one move onto it.
void Bodies::adoptColliders(BodyRec& b) {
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

void Bodies::removeBody(Rigidbody& rb) {
  BodyRec* b = rec(rb);
  if (!b) return;
  // No new epoch: only the colliders attached to it change body, and they are moved below.
  // Stored so a later re-enable or switch keeps moving the same way.
  if (!b->kinematic) {
    rb.velocity_ = toGl(b->rigid->getLinearVelocity());
    rb.angularVelocity_ = toGl(b->rigid->getAngularVelocity());
  }
  std::vector<ColliderRec*> attached = b->solids;
  attached.insert(attached.end(), b->triggers.begin(), b->triggers.end());
  dyn_.removeRigidBody(b->rigid.get());
  rayIndexRemove(*b);
  rb.proxy_ = nullptr;
  for (ColliderRec* r : attached) {
    unplace(*r, /*bodyGoing=*/true);
    r->body = bodyFor(*r->c);
    build(*r);
    place(*r);
  }
  auto it = std::find_if(bodies_.begin(), bodies_.end(), [b](auto& p) { return p.get() == b; });
  bodies_.erase(it);
}

void Bodies::switchKinematic(BodyRec& b, bool kinematic) {
  Rigidbody& rb = *b.rb;
  if (kinematic == b.kinematic) return;
  ++bodyEpoch_;  // the shapes of its solids may change (a mesh's triangles or hull)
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

Vec3 Bodies::scaleOf(const Collider& c) const { return c.transform().lossyScale(); }

// ---------------------------------------------------------------------- shapes built ahead

void Bodies::prepareMeshes(const std::vector<std::shared_ptr<MeshData>>& meshes, Vec3 scale) {
  std::vector<PreparedMesh> built(meshes.size());
  std::vector<char> ok(meshes.size(), 0);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < meshes.size(); i = next++)
      if (meshes[i]) ok[i] = prepareMesh(*meshes[i], scale, built[i]);
  };
  const size_t threads = std::min<size_t>(meshes.size(), std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  for (size_t i = 0; i < meshes.size(); ++i)
    if (ok[i]) {
      built[i].keep = meshes[i];
      prepared_.push_back(std::move(built[i]));
    }
}

// ---------------------------------------------------------------------- shapes kept while switched off

namespace {
constexpr size_t kShelfSize = 256;  // beyond it the longest kept go first
}

void Bodies::shelve(ColliderRec& r) {
  if (r.kind != ShapeKind::Mesh || !r.concave || !r.shape || !r.meshInterface || r.sig.convex) return;
  auto& m = static_cast<const MeshCollider&>(*r.c);
  // Only a mesh given from code: a primitive's mesh is made anew for each shape, and cheap.
  if (!m.mesh() || r.sig.data != m.mesh().get()) return;
  PreparedMesh e;
  e.mesh = m.mesh().get();
  e.watch = m.mesh();
  e.positions = r.meshVerts.size() / 3;
  e.indices = r.meshIndices.size();
  e.scale = Vec3(r.sig.p[3], r.sig.p[4], r.sig.p[5]);
  e.content = meshContentHash(r.meshVerts, r.meshIndices);
  e.verts = std::move(r.meshVerts);
  e.indexList = std::move(r.meshIndices);
  e.meshInterface = std::move(r.meshInterface);
  e.shape = std::move(r.shape);
  std::erase_if(shelf_, [](const PreparedMesh& k) { return k.watch.expired(); });
  if (shelf_.size() >= kShelfSize) shelf_.erase(shelf_.begin());
  shelf_.push_back(std::move(e));
}

// Shapes built ahead that no collider took before the step (a forest tile that starts switched off) are
// kept like those of colliders switched off, for as long as their meshes live.
void Bodies::shelvePrepared() {
  if (prepared_.empty()) return;
  std::erase_if(shelf_, [](const PreparedMesh& k) { return k.watch.expired(); });
  for (PreparedMesh& e : prepared_) {
    if (!e.keep || !e.shape) continue;
    e.watch = e.keep;
    e.keep.reset();
    e.positions = e.verts.size() / 3;
    e.indices = e.indexList.size();
    e.content = meshContentHash(e.verts, e.indexList);
    if (shelf_.size() >= kShelfSize) shelf_.erase(shelf_.begin());
    shelf_.push_back(std::move(e));
  }
  prepared_.clear();
}

// Hands a kept shape of the collider's mesh, at its scale and with the same triangles, to buildShape
// (through the shapes built ahead, which it takes from first).
void Bodies::unshelve(const ColliderRec& r, bool dynamicBody, Vec3 scale) {
  auto& m = static_cast<const MeshCollider&>(*r.c);
  const std::shared_ptr<MeshData>& mesh = m.mesh();
  if (!mesh || m.convex() || dynamicBody) return;
  std::erase_if(shelf_, [](const PreparedMesh& k) { return k.watch.expired(); });
  for (auto it = shelf_.begin(); it != shelf_.end(); ++it) {
    if (it->mesh != mesh.get() || it->scale != scale || it->positions != mesh->positions.size() ||
        it->indices != mesh->triangleCount() * 3)
      continue;
    if (it->content != meshContentHash(*mesh, scale)) {
      shelf_.erase(it);  // edited since: built anew below
      return;
    }
    PreparedMesh e = std::move(*it);
    shelf_.erase(it);
    e.keep = mesh;
    e.indices = mesh->indices.size();  // the sizes buildShape compares
    prepared_.push_back(std::move(e));
    return;
  }
}

// ---------------------------------------------------------------------- the ray index

namespace {
int bucketOf(int layer) { return layer >= 0 && layer < 32 ? layer : 32; }
}  // namespace

int Bodies::currentLayer(const Proxy& p) {
  const Object& o =
      p.isBody ? static_cast<const BodyRec&>(p).rb->object() : static_cast<const ColliderRec&>(p).c->object();
  return bucketOf(o.layer);
}

void Bodies::rayIndexAdd(btCollisionObject& co, Proxy& p) {
  if (p.rayLayer >= 0) rayIndexRemove(p);
  p.rayLayer = currentLayer(p);
  auto& v = rayIndex_[p.rayLayer];
  p.raySlot = int(v.size());
  RayEntry e;
  e.co = &co;
  e.p = &p;
  // A body's objects move in Bullet's step; a static collider's bounds change only where it is placed or moved here.
  e.live = p.isBody || static_cast<ColliderRec&>(p).body != nullptr;
  e.moving = e.live || static_cast<ColliderRec&>(p).loose;
  if (!p.isBody && (static_cast<ColliderRec&>(p).loose || static_cast<ColliderRec&>(p).body))
    e.own = static_cast<ColliderRec&>(p).bounds;
  v.push_back(e);
  rayViews_[p.rayLayer].dirty = true;
  rayIndexBounds(p);
}

void Bodies::rayIndexBounds(Proxy& p) {
  if (p.rayLayer < 0) return;
  RayEntry& e = rayIndex_[p.rayLayer][size_t(p.raySlot)];
  if (!e.moving) rayViews_[p.rayLayer].dirty = true;
  if (const btBroadphaseProxy* bp = e.co->getBroadphaseHandle()) {
    e.bounds[0] = bp->m_aabbMin;
    e.bounds[1] = bp->m_aabbMax;
  } else if (!p.isBody && static_cast<ColliderRec&>(p).loose) {
    e.bounds[0] = static_cast<ColliderRec&>(p).bounds[0];
    e.bounds[1] = static_cast<ColliderRec&>(p).bounds[1];
  }
}

// The bounds Bullet's broadphase would give it: the shape's, widened by the contact threshold.
[[gnu::always_inline]] inline void Bodies::looseBounds(ColliderRec& r) {
  if (r.shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    // btSphereShape::getAabb, inline: the centre give or take the radius (its margin).
    const btScalar radius = static_cast<const btSphereShape&>(*r.shape).getRadius();
    const btVector3 extent(radius, radius, radius);
    const btVector3& centre = r.own->getWorldTransform().getOrigin();
    r.bounds[0] = centre - extent;
    r.bounds[1] = centre + extent;
  } else {
    r.shape->getAabb(r.own->getWorldTransform(), r.bounds[0], r.bounds[1]);
  }
  const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  r.bounds[0] -= threshold;
  r.bounds[1] += threshold;
}

void Bodies::rayIndexAllBounds() {
  for (auto& v : rayIndex_)
    for (RayEntry& e : v) rayIndexBounds(*e.p);
}

void Bodies::rayIndexRemove(Proxy& p) {
  if (p.rayLayer < 0) return;
  auto& v = rayIndex_[p.rayLayer];
  rayViews_[p.rayLayer].dirty = true;
  const size_t i = size_t(p.raySlot);
  v[i] = v.back();
  v[i].p->raySlot = int(i);
  v.pop_back();
  p.rayLayer = p.raySlot = -1;
}

void Bodies::rebuildView(int layer) {
  LayerView& view = rayViews_[layer];
  const std::vector<RayEntry>& v = rayIndex_[layer];
  view.dirty = false;
  view.byLowX.clear();
  view.moving.clear();
  view.widest = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i].moving) {
      view.moving.push_back(int(i));
      continue;
    }
    const btVector3* b = v[i].bounds;
    view.byLowX.push_back({b[0].x(), b[1].x(), b[0].y(), b[1].y(), b[0].z(), b[1].z(), int(i)});
    view.widest = std::max(view.widest, v[i].bounds[1].x() - v[i].bounds[0].x());
  }
  // By low x (bounds gone to NaN first, so the order is a strict one), then slot.
  std::sort(view.byLowX.begin(), view.byLowX.end(), [](const StillEntry& a, const StillEntry& b) {
    const btScalar ka = sortKey(a), kb = sortKey(b);
    return ka != kb ? ka < kb : a.slot < b.slot;
  });
  // Over by a little, so the rounding of a difference never leaves out an entry that reaches the ray.
  view.widest = view.widest * btScalar(1.0001) + btScalar(0.01);
}

void Bodies::rayIndexRelayer() {
  rayLayerChanges_ = ObjectLayer::changes();
  for (int l = 0; l < 33; ++l) {
    auto& v = rayIndex_[l];
    for (size_t i = 0; i < v.size();) {
      const RayEntry e = v[i];
      if (currentLayer(*e.p) == l) {
        ++i;
        continue;
      }
      rayIndexAdd(*e.co, *e.p);  // moves it out of this bucket: slot i now holds another entry
    }
  }
}

// ---------------------------------------------------------------------- objects kept out of the broadphase

// As btCollisionWorld::removeCollisionObject takes the proxy away, leaving the object in the world.
void Bodies::dropProxy(btCollisionObject& co) {
  btBroadphaseProxy* bp = co.getBroadphaseHandle();
  if (!bp) return;
  dyn_.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(bp, dyn_.getDispatcher());
  dyn_.getBroadphase()->destroyProxy(bp, dyn_.getDispatcher());
  co.setBroadphaseHandle(nullptr);
}

// As btCollisionWorld::addCollisionObject makes it, for a body's trigger (its filter as place() gives it);
// Bullet's step gives it its contact-widened bounds before it looks for pairs.
void Bodies::makeProxy(btCollisionObject& co) {
  if (co.getBroadphaseHandle()) return;
  btVector3 lo, hi;
  co.getCollisionShape()->getAabb(co.getWorldTransform(), lo, hi);
  co.setBroadphaseHandle(dyn_.getBroadphase()->createProxy(lo, hi, co.getCollisionShape()->getShapeType(), &co,
                                                           btBroadphaseProxy::DefaultFilter,
                                                           btBroadphaseProxy::AllFilter, dyn_.getDispatcher()));
}

// A trigger on a body pairs in Bullet's world (past the pair filter) only with an object of another body
// or with a static collider, on a layer that collides with its own: a static collider, a body with
// solids, or another body's trigger (counted with or without its proxy, so two triggers that could
// meet both keep theirs). One that has none of these keeps no proxy: it moves with its body every step
// (a wind area's volumes, which only loose triggers meet, and those the trigger part pairs itself).
void Bodies::settleBroadphase(const LayerMatrix& layers) {
  if (meetEpoch_ == settledEpoch_) return;
  settledEpoch_ = meetEpoch_;
  int present[33] = {};  // by layer: objects a body's trigger may pair with, its own body's included
  for (const auto& rp : colliders_)
    if (rp->own && !rp->loose) ++present[bucketOf(rp->layer)];  // static colliders and bodies' triggers
  for (const auto& bp : bodies_)
    if (!bp->solids.empty()) ++present[bucketOf(bp->layer)];
  for (const auto& bp : bodies_) {
    const BodyRec& b = *bp;
    if (b.triggers.empty()) continue;
    int others[33];
    std::copy(std::begin(present), std::end(present), std::begin(others));
    if (!b.solids.empty()) --others[bucketOf(b.layer)];
    for (const ColliderRec* t : b.triggers) --others[bucketOf(t->layer)];
    for (ColliderRec* r : b.triggers) {
      bool meets = false;
      for (int l = 0; l < 33 && !meets; ++l) meets = others[l] > 0 && layers.collide(r->layer, l);
      if (meets) {
        makeProxy(*r->own);
      } else if (r->own->getBroadphaseHandle()) {
        dropProxy(*r->own);
        looseBounds(*r);
      }
    }
  }
}

size_t Bodies::broadphaseCount() const {
  size_t n = 0;
  const btCollisionObjectArray& objs = dyn_.getCollisionObjectArray();
  for (int i = 0; i < objs.size(); ++i) n += objs[i]->getBroadphaseHandle() != nullptr;
  return n;
}

// ---------------------------------------------------------------------- colliders

void Bodies::build(ColliderRec& r) {
  bool hadShape = r.shape != nullptr;
  bool dynamicBody = r.body && !r.body->kinematic && !r.c->isTrigger();
  const Vec3 scale = scaleOf(*r.c);
  r.fieldsChanged = false;
  r.checkedScale = scale;
  r.builtStamp = r.c->transform().chainStamp();
  if (r.kind == ShapeKind::Mesh && !shelf_.empty()) unshelve(r, dynamicBody, scale);
  bool ok = buildShape(r, dynamicBody, scale, &prepared_);
  if (!ok) r.shape.reset();
  if (hadShape && !r.shape) ++unbuilt_;
  if (!hadShape && r.shape) --unbuilt_;
}

void Bodies::place(ColliderRec& r) {
  r.placedTrigger = r.c->isTrigger();
  r.trigger = r.placedTrigger;
  r.childIndex = -1;
  if (!r.shape) return;
  Object& o = r.c->object();
  if (r.body && !r.placedTrigger) {
    ++meetEpoch_;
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
  if (!r.body && r.placedTrigger &&
      (r.kind == ShapeKind::Sphere || r.kind == ShapeKind::Box || r.kind == ShapeKind::Capsule)) {
    r.loose = true;
    r.looseSlot = int(loose_.size());
    loose_.push_back(&r);
    ++looseChanges_;
    looseBounds(r);
    rayIndexAdd(co, r);
    return;
  }
  dyn_.addCollisionObject(&co, btBroadphaseProxy::DefaultFilter | (r.body ? 0 : kBodylessGroup),
                          btBroadphaseProxy::AllFilter);
  ++meetEpoch_;
  if (r.body) {
    co.forceActivationState(DISABLE_DEACTIVATION);
    r.body->triggers.push_back(&r);
  } else {
    co.forceActivationState(ISLAND_SLEEPING);
    dyn_.updateSingleAabb(&co);
  }
  rayIndexAdd(co, r);
}

void Bodies::unplace(ColliderRec& r, bool bodyGoing) {
  if (r.own && r.loose) {
    loose_[size_t(r.looseSlot)] = loose_.back();
    loose_[size_t(r.looseSlot)]->looseSlot = r.looseSlot;
    loose_.pop_back();
    ++looseChanges_;
    r.loose = false;
    r.looseSlot = -1;
    rayIndexRemove(r);
    r.own.reset();
  } else if (r.own) {
    ++meetEpoch_;
    dyn_.removeCollisionObject(r.own.get());
    rayIndexRemove(r);
    r.own.reset();
    if (r.body) {
      auto& v = r.body->triggers;
      v.erase(std::remove(v.begin(), v.end(), &r), v.end());
    }
  } else if (r.childIndex >= 0 && r.body) {
    ++meetEpoch_;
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

void Bodies::reattach(ColliderRec& r) {
  unplace(r);
  r.body = bodyFor(*r.c);
  build(r);
  place(r);
}

void Bodies::rebuild(ColliderRec& r) {
  unplace(r);
  build(r);
  place(r);
}

btTransform Bodies::childLocalPose(const ColliderRec& r) const {
  const Object& o = r.c->object();
  const Object& bo = r.body->rb->object();
  if (&o == &bo) return btTransform::getIdentity();
  btTransform bodyT = toBt(bo.transform().position(), bo.transform().rotation());
  return bodyT.inverse() * objectPose(o);
}

void Bodies::addCollider(Collider& c) {
  if (c.proxy_) return;
  auto owned = std::make_unique<ColliderRec>();
  ColliderRec& r = *owned;
  r.c = &c;
  r.kind = shapeKindOf(c);
  r.seq = nextSeq_++;
  r.body = bodyFor(c);
  r.marks = &fieldMarks_;
  c.proxy_ = &r;
  r.slot = uint32_t(colliders_.size());
  colliders_.push_back(std::move(owned));
  objects_.push_back(&c.object());
  watch(r);
  listChanged_ = true;
  fresh_.push_back(&c);
  ++unbuilt_;  // build() counts it down once it has a shape
  build(r);
  place(r);
}

void Bodies::removeCollider(Collider& c) {
  ColliderRec* r = rec(c);
  if (!r) return;
  Object* bodyObj = r->body ? &r->body->rb->object() : nullptr;
  // Its pairs end now: one exit each, told after the collider is gone from the world.
  std::vector<Triggers::Event> exits = triggers_.endPairsOf(c, bodyObj);
  unplace(*r);
  if (!r->shape) --unbuilt_;
  shelve(*r);
  c.proxy_ = nullptr;
  unwatch(*r);
  listChanged_ = true;
  fresh_.erase(std::remove(fresh_.begin(), fresh_.end(), &c), fresh_.end());
  auto it = std::find_if(colliders_.begin(), colliders_.end(), [r](auto& p) { return p.get() == r; });
  objects_.erase(objects_.begin() + (it - colliders_.begin()));
  colliders_.erase(it);
  triggers_.tell(exits);
}

// ---------------------------------------------------------------------- before and after a step

void Bodies::syncBodies() {
  for (auto& bp : bodies_) {
    BodyRec& b = *bp;
    Rigidbody& rb = *b.rb;
    if (rb.isKinematic != b.kinematic) switchKinematic(b, rb.isKinematic);
    Object& o = rb.object();
    if (o.layer != b.layer) {
      b.layer = o.layer;
      for (ColliderRec* r : b.solids) r->layer = b.layer;
      dyn_.refreshBroadphaseProxy(b.rigid.get());
      ++meetEpoch_;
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

// The transform of a collider's object tags its first collider; the others follow from there.
void Bodies::watch(ColliderRec& r) {
  Transform& t = r.c->transform();
  r.nextOnObject = static_cast<ColliderRec*>(t.watchTag());
  if (r.nextOnObject)
    t.setWatchTag(&r);
  else
    t.watch(&changed_, &r);
}

void Bodies::unwatch(ColliderRec& r) {
  Transform& t = r.c->transform();
  auto* first = static_cast<ColliderRec*>(t.watchTag());
  if (first == &r) {
    t.setWatchTag(r.nextOnObject);
  } else {
    for (ColliderRec* p = first; p; p = p->nextOnObject)
      if (p->nextOnObject == &r) {
        p->nextOnObject = r.nextOnObject;
        break;
      }
  }
  r.nextOnObject = nullptr;
  if (t.watchTag()) return;
  if (t.queued()) {  // out of the list of changed transforms
    if (changed_ == &t) {
      changed_ = t.nextQueued();
    } else {
      Transform* p = changed_;
      while (p->nextQueued() != &t) p = p->nextQueued();
      p->setNextQueued(t.nextQueued());
    }
  }
  t.watch(nullptr, nullptr);
}

// What terrainDataHolds finds, when it finds the TerrainData and heights the shape was built from
// unchanged: without its look-up, for the terrains checked every step.
[[gnu::always_inline]] inline bool Bodies::terrainStill(const ColliderRec& r) {
  const TerrainData* d = r.terrainData.rawUnchecked();
  if (!d || r.terrainData.token().expired() || d->isDestroyed()) return false;
  const HeightField* f = d->field.get();
  if (!f || f != r.field) return false;
  const std::vector<float>& h = f->heights();
  return h.data() == r.sig.data && h.size() == r.sig.dataSize && f->sizeX() == r.sig.p[6] && f->sizeZ() == r.sig.p[7] &&
         f->samplesX() >= 2 && f->samplesZ() >= 2;
}

void Bodies::syncColliders() {
  if (listChanged_ || unbuilt_ != 0 || bodyEpoch_ != seenEpoch_ || fieldMarks_ != seenFieldMarks_ ||
      ObjectLayer::changes() != seenLayerChanges_) {
    syncEveryCollider();
    return;
  }
  // Every other collider would leave at the first look (unmoved, nothing else changed): those told of a
  // change and the terrains, in registration order, as the look at all of them meets them.
  std::fill(due_.begin(), due_.end(), 0);
  for (ColliderRec* r : terrains_)  // a terrain's heights have no watch: a look at its TerrainData
    if (!terrainStill(*r) && !terrainDataHolds(*r)) due_[r->slot >> 6] |= uint64_t(1) << (r->slot & 63);
  for (Transform* t = changed_; t; t = t->nextQueued()) {
    t->unqueue();
    for (auto* r = static_cast<const ColliderRec*>(t->watchTag()); r; r = r->nextOnObject)
      due_[r->slot >> 6] |= uint64_t(1) << (r->slot & 63);
  }
  changed_ = nullptr;
  for (size_t w = 0; w < due_.size(); ++w)
    for (uint64_t set = due_[w]; set; set &= set - 1) syncCollider(w * 64 + size_t(__builtin_ctzll(set)));
}

void Bodies::syncEveryCollider() {
  // What the colliders may depend on, as it is before this look (a change during it is seen at the next).
  seenEpoch_ = bodyEpoch_;
  seenFieldMarks_ = fieldMarks_;
  seenLayerChanges_ = ObjectLayer::changes();
  // Every chain is read below: nothing needs to stay queued.
  for (Transform* t = changed_; t; t = t->nextQueued()) t->unqueue();
  changed_ = nullptr;
  const size_t n = colliders_.size();
  if (listChanged_) {
    listChanged_ = false;
    terrains_.clear();
    due_.resize((n + 63) / 64);
    for (size_t i = 0; i < n; ++i) {
      colliders_[i]->slot = uint32_t(i);
      if (colliders_[i]->kind == ShapeKind::Terrain) terrains_.push_back(colliders_[i].get());
    }
  }
  for (size_t i = 0; i < n; ++i) {
    // The records and their objects lie all over the heap, and most colliders need no more than a look: ask
    // for those a few places ahead early (the record's first two lines, the transform's first).
    if (i + 3 < n) {
      const char* ahead = reinterpret_cast<const char*>(colliders_[i + 3].get());
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
      __builtin_prefetch(&objects_[i + 3]->transform());
    }
    if (i + 1 < n && colliders_[i + 1]->field) {  // a terrain's check reads its TerrainData and height field
      __builtin_prefetch(colliders_[i + 1]->terrainData.rawUnchecked());
      __builtin_prefetch(colliders_[i + 1]->field);
    }
    syncCollider(i);
  }
}

void Bodies::syncCollider(size_t i) {
  // Rebuilding a collider keeps its record, so the index walk stays valid. What a collider is checked
  // for depends on what changed: its body only when the bodies or its transform chain changed, its pose
  // and scale only when its chain did, its shape only when its fields were set or its scale changed.
  ColliderRec& r = *colliders_[i];
  Object& o = *objects_[i];
  const uint64_t stamp = o.transform().chainStamp();
  const bool moved = stamp != r.chainStamp;
  // Unmoved, its fields not set, its shape there and its body's kind as it was, on the layer placed (and a
  // terrain's TerrainData with the same heights): nothing to do.
  if (!moved && !r.fieldsChanged && r.shape && r.bodyEpoch == bodyEpoch_ && (!r.own || o.layer == r.layer) &&
      (r.kind != ShapeKind::Terrain || terrainDataHolds(r)))
    return;
  Collider& c = *r.c;
  // Its body changes with its chain of parents or a body's kind; bodies coming and going move their
  // colliders themselves.
  const uint64_t hierarchy = moved ? o.transform().hierarchyStamp() : r.hierarchyStamp;
  // The shape needs a look only when its fields were set, its scale or its body's kind changed, or it
  // has none yet (a terrain waiting for heights, a mesh without triangles).
  bool check = r.fieldsChanged || !r.shape;
  if (hierarchy != r.hierarchyStamp || r.bodyEpoch != bodyEpoch_) {
    check = true;
    r.bodyEpoch = bodyEpoch_;
    r.hierarchyStamp = hierarchy;
    if (r.body != bodyFor(c)) {
      reattach(r);
      r.chainStamp = stamp;
      r.lastScale = scaleOf(c);
      return;
    }
  }
  if (moved) {
    r.lastScale = scaleOf(c);
    check |= r.lastScale != r.checkedScale;
  }
  if (check) {
    r.fieldsChanged = false;
    r.checkedScale = r.lastScale;
    if (stale(r, r.lastScale)) {
      rebuild(r);
      r.chainStamp = stamp;
      return;
    }
  } else if (r.kind == ShapeKind::Terrain && !terrainDataHolds(r)) {
    // Its TerrainData got another field (or its heights another buffer, which Bullet reads in place).
    rebuild(r);
    r.chainStamp = stamp;
    return;
  }
  if (!r.shape) {
    r.chainStamp = stamp;
    return;
  }
  if (r.own) {
    if (o.layer != r.layer) {
      r.layer = o.layer;
      if (!r.loose) {
        dyn_.refreshBroadphaseProxy(r.own.get());
        ++meetEpoch_;
      }
      rayIndexBounds(r);
    }
    if (moved) {
      Vec3 p = o.transform().position();
      Quat q = o.transform().rotation();
      if (p != r.lastPos || q != r.lastRot) {
        r.lastPos = p;
        r.lastRot = q;
        if (r.loose && r.offsetIdentity) {
          // Out of Bullet's world, at its object's origin (most wind parcels): the pose written in place,
          // the same values as through a whole transform, without its copy.
          btTransform& pose = r.own->getWorldTransform();
          pose.setRotation(toBt(q));
          pose.setOrigin(toBt(p));
        } else {
          // Most shapes sit at their object's origin: no frame to compose then.
          const btTransform pose = toBt(p, q);
          r.own->setWorldTransform(r.offsetIdentity ? pose : pose * r.offset);
        }
        if (r.loose) {  // out of Bullet's world: only the pose counts (its ray entry reads the bounds in place)
          looseBounds(r);
        } else {
          r.own->setInterpolationWorldTransform(r.own->getWorldTransform());
          if (!r.body) {
            dyn_.updateSingleAabb(r.own.get());
            rayIndexBounds(r);
          } else if (!r.own->getBroadphaseHandle()) {
            looseBounds(r);  // kept out of the broadphase: rays read these
          }
        }
      }
    }
  } else if (moved && r.childIndex >= 0 && &o != &r.body->rb->object()) {
    btTransform local = childLocalPose(r) * r.offset;
    const btTransform& now = r.body->compound->getChildTransform(r.childIndex);
    if (!(local == now)) r.body->compound->updateChildTransform(r.childIndex, local, true);
  }
  r.chainStamp = stamp;
}

// Drag after the step's forces, so a fall under drag k settles at g / k.
void Bodies::applyDrag(float dt) {
  for (auto& b : bodies_) {
    if (b->kinematic) continue;
    float lin = 1.0f / (1.0f + std::max(0.0f, b->rb->drag) * dt);
    float ang = 1.0f / (1.0f + std::max(0.0f, b->rb->angularDrag) * dt);
    b->rigid->setLinearVelocity(b->rigid->getLinearVelocity() * lin);
    b->rigid->setAngularVelocity(b->rigid->getAngularVelocity() * ang);
  }
}

void Bodies::writeBack() {
  order_.clear();
  for (auto& b : bodies_)
    if (!b->kinematic) {
      // The depth changes only with the chain of parents.
      if (const uint64_t h = b->rb->transform().hierarchyStamp(); h != b->depthAt) {
        b->depth = depthOf(b->rb->object());
        b->depthAt = h;
      }
      order_.push_back(b.get());
    }
  // By depth, keeping the bodies' order within one (a stable sort, of a few).
  for (size_t i = 1; i < order_.size(); ++i) {
    BodyRec* b = order_[i];
    size_t k = i;
    for (; k > 0 && order_[k - 1]->depth > b->depth; --k) order_[k] = order_[k - 1];
    order_[k] = b;
  }
  for (BodyRec* b : order_) {
    const btTransform& t = b->rigid->getWorldTransform();
    Transform& tr = b->rb->transform();
    tr.setPositionAndRotation(toGl(t.getOrigin()), toGl(t.getRotation()));
    // Read back: under a parent the stored local values round, and the next step compares exactly.
    b->lastPos = tr.position();
    b->lastRot = tr.rotation();
  }
}

// Fields written just after a collider was added (size, trigger flag, a terrain's field) count for
// rays at once, not only from the next step.
bool Bodies::stale(ColliderRec& r, Vec3 scale) const {
  Collider& c = *r.c;
  bool dynamicBody = r.body && !r.body->kinematic && !c.isTrigger();
  return c.isTrigger() != r.placedTrigger || !shapeSignatureHolds(r, dynamicBody, scale);
}

void Bodies::refreshFresh() {
  // Only those whose fields were set, or whose transform chain changed (its scale), since their shape was
  // built; a terrain's TerrainData may have been given its field since, and one without a shape waits for data.
  auto mayBeStale = [](ColliderRec& r) {
    return r.fieldsChanged || !r.shape || r.kind == ShapeKind::Terrain || r.c->transform().chainStamp() != r.builtStamp;
  };
  for (size_t i = 0; i < fresh_.size(); ++i)
    if (ColliderRec* r = rec(*fresh_[i]); r && mayBeStale(*r) && stale(*r, scaleOf(*r->c))) rebuild(*r);
  if (unbuilt_ == 0) return;
  for (size_t i = 0; i < colliders_.size(); ++i)
    if (!colliders_[i]->shape && stale(*colliders_[i], scaleOf(*colliders_[i]->c))) rebuild(*colliders_[i]);
}

}  // namespace zl::phys
