#include "engine/physics/PhysicsWorld.hpp"

#include <algorithm>
#include <cmath>

#include "engine/loop/Log.hpp"
#include "engine/math/HeightField.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/HingeJoint.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/private/PhysicsWorldImpl.hpp"

// The world's step and what it shares: Bullet's world, the layer matrix, the broadphase filter and the
// terrain short cut of the narrow phase. Bodies and colliders, joints, triggers and queries have files
// of their own (private/Physics*.cpp, PhysicsQueries.cpp).

namespace zl {

using namespace phys;

namespace {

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

}  // namespace

namespace phys {

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  if (p0->m_collisionFilterGroup & p1->m_collisionFilterGroup & kBodylessGroup) return false;  // the rule below
  auto* a = proxyOf(static_cast<btCollisionObject*>(p0->m_clientObject));
  auto* b = proxyOf(static_cast<btCollisionObject*>(p1->m_clientObject));
  if (!a || !b) return false;
  if (!a->body && !b->body) return false;  // static against static never reports
  // A body without solid colliders has nothing to touch (its triggers are objects of their own).
  if ((a->isBody && static_cast<BodyRec*>(a)->solids.empty()) ||
      (b->isBody && static_cast<BodyRec*>(b)->solids.empty()))
    return false;
  if (a->body && a->body == b->body) return false;  // parts of one body
  if (!layers->collide(a->layer, b->layer)) return false;
  if (!a->trigger && !b->trigger) {
    // Solid against solid only matters when one of them is simulated.
    bool dynA = a->body && !a->body->kinematic && a->isBody;
    bool dynB = b->body && !b->body->kinematic && b->isBody;
    if (!dynA && !dynB) return false;
  }
  return true;
}

void StepWorld::updateAabbs() {
  if (m_forceUpdateAllAabbs) {
    for (int i = 0; i < m_collisionObjects.size(); ++i)
      if (m_collisionObjects[i]->getBroadphaseHandle()) updateSingleAabb(m_collisionObjects[i]);
    return;
  }
  if (moversAt_ != edits_) {
    moversAt_ = edits_;
    movers_.clear();
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btCollisionObject* o = m_collisionObjects[i];
      if (!o->isStaticObject() || o->isActive()) movers_.push_back(o);
    }
  }
  for (btCollisionObject* o : movers_)
    if (o->getBroadphaseHandle() && o->isActive()) updateSingleAabb(o);
}

void DebugAdapter::drawLine(const btVector3& from, const btVector3& to, const btVector3& c) {
  if (target) target->drawLine(toGl(from), toGl(to), Color{c.x(), c.y(), c.z(), 1});
}
void DebugAdapter::drawContactPoint(const btVector3& p, const btVector3& n, btScalar, int, const btVector3& c) {
  drawLine(p, p + n * 0.2f, c);
}
void DebugAdapter::reportErrorWarning(const char* text) { Log::warning(std::string("physics: ") + text); }

}  // namespace phys

// ---------------------------------------------------------------------- the world and its step

PhysicsWorld::Impl::Impl() {
  filter.layers = &layers;
  dispatcher.setNearCallback(nearCallback);
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  // Many colliders moved by hand each step (wind parcels): one tree-against-tree pass per step finds
  // their overlaps far more cheaply than a query per moved collider.
  broadphase.m_deferedcollide = true;
  dyn.setGravity(toBt(bodies.gravity()));
  // Static colliders sleep; their bounds are refreshed by hand when they move.
  dyn.setForceUpdateAllAabbs(false);
  dyn.setDebugDrawer(&debug);
}

PhysicsWorld::Impl::~Impl() {
  joints.destroyConstraints();
  bodies.clear();
  joints.clear();
}

void PhysicsWorld::Impl::syncAll() {
  bodies.forgetFresh();
  bodies.syncBodies();
  bodies.syncColliders();
  joints.syncAll();
  if (layers.dirty) {
    layers.dirty = false;
    btCollisionObjectArray& objs = dyn.getCollisionObjectArray();
    for (int i = 0; i < objs.size(); ++i) dyn.refreshBroadphaseProxy(objs[i]);
    bodies.rayIndexAllBounds();
    bodies.layersChanged();
  }
  bodies.settleBroadphase(layers);
}

void PhysicsWorld::Impl::step(float dt) {
  syncAll();
  triggers.collectLoose(dyn, bodies.looseTriggers(), bodies.looseChanges(), bodies.bodies());
  dyn.stepSimulation(dt, 0, dt);
  bodies.applyDrag(dt);
  bodies.writeBack();
  triggers.update();
}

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

PhysicsWorld::PhysicsWorld(World& world) : world_(world), impl_(std::make_unique<Impl>()) {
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

Vec3 PhysicsWorld::gravity() const { return impl_->bodies.gravity(); }
void PhysicsWorld::setGravity(Vec3 g) {
  impl_->dyn.setGravity(toBt(g));
  impl_->bodies.setGravity(g);
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) { impl_->layers.set(a, b, collide); }
bool PhysicsWorld::layersCollide(int a, int b) const { return impl_->layers.collide(a, b); }

void PhysicsWorld::drawDebug() {
  if (!debugDraw_) return;
  impl_->debug.target = debugDraw_;
  impl_->dyn.debugDrawWorld();
  // Loose triggers are not in Bullet's world: drawn here, in Bullet's colour for resting objects.
  for (const ColliderRec* r : impl_->bodies.looseTriggers())
    impl_->dyn.debugDrawObject(r->own->getWorldTransform(), r->shape.get(), btVector3(0, 1, 0));
}

void PhysicsWorld::physicsStep(World&, double dt) {
  if (dt <= 0) return;
  impl_->step(static_cast<float>(dt));
}

void PhysicsWorld::sceneUnloaded(World&) {
  // The unloaded objects' colliders left with their on-disable calls; what remains belongs to kept
  // objects. Drop any pair whose side is gone, so nothing stale reaches the next scene.
  impl_->triggers.dropUnregistered();
  impl_->bodies.clearShelf();
}

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.bodyCount(); }
size_t PhysicsWorld::broadphaseCount() const { return impl_->bodies.broadphaseCount(); }
size_t PhysicsWorld::colliderCount() const { return impl_->bodies.colliderCount(); }
size_t PhysicsWorld::jointCount() const { return impl_->joints.builtCount(); }
size_t PhysicsWorld::triggerPairCount() const { return impl_->triggers.pairCount(); }

void PhysicsWorld::prepareMeshes(const std::vector<std::shared_ptr<MeshData>>& meshes, Vec3 scale) {
  impl_->bodies.prepareMeshes(meshes, scale);
}
void PhysicsWorld::add(Collider& c) { impl_->bodies.addCollider(c); }
void PhysicsWorld::remove(Collider& c) { impl_->bodies.removeCollider(c); }
void PhysicsWorld::refresh(Collider& c) { impl_->bodies.refresh(c); }
void PhysicsWorld::add(Rigidbody& rb) { impl_->bodies.addBody(rb); }
void PhysicsWorld::remove(Rigidbody& rb) {
  // The joints let go of the body before it leaves; they are rebuilt when it is back.
  if (auto* b = static_cast<BodyRec*>(rb.proxy_)) impl_->joints.releaseBody(*b);
  impl_->bodies.removeBody(rb);
}
void PhysicsWorld::sync(Rigidbody& rb) { impl_->bodies.sync(rb); }
void PhysicsWorld::add(HingeJoint& j) { impl_->joints.add(j); }
void PhysicsWorld::remove(HingeJoint& j) { impl_->joints.remove(j); }
void PhysicsWorld::sync(HingeJoint& j) { impl_->joints.sync(j); }

}  // namespace zl
