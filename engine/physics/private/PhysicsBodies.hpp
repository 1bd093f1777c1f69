#pragma once
// The bodies-and-colliders part of the physics world: the records behind Rigidbody and Collider
// components, their Bullet objects and shapes, and how they follow the components' fields and transforms
// before a step and write simulated poses back after it. Removing a collider asks the trigger part to
// end its pairs; nothing here knows of joints.
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "engine/physics/private/PhysicsInternal.hpp"
#include "engine/scene/Object.hpp"

namespace zl {

class Collider;
class Rigidbody;
class Object;

namespace phys {

class Triggers;

// The broadphase's ray-bounds test (btDbvt::rayTest's slab test) for one ray from `from` to `to`.
struct RayBounds {
  btVector3 from, inv;
  unsigned signs[3];
  btScalar length;
  RayBounds(const btVector3& from_, const btVector3& to) : from(from_) {
    const btVector3 dir = (to - from).normalized();
    length = dir.dot(to - from);
    for (int i = 0; i < 3; ++i) {
      inv[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
      signs[i] = inv[i] < 0;
    }
  }
  bool meets(const btVector3 bounds[2]) const {
    btScalar tmin;
    return btRayAabb2(from, inv, signs, bounds, tmin, 0, length);
  }
};

class Bodies {
 public:
  Bodies(btDiscreteDynamicsWorld& dyn, Triggers& triggers) : dyn_(dyn), triggers_(triggers) {}

  void addBody(Rigidbody& rb);
  void removeBody(Rigidbody& rb);  // its joints must have let go of it first
  void sync(Rigidbody& rb);        // applies the body's kind now (setKinematic)
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void refresh(Collider& c);  // rebuilds the shape from the fields now

  Vec3 gravity() const { return gravity_; }
  void setGravity(Vec3 g);

  // Before a step: the components' fields and transforms, in that order.
  void forgetFresh() {
    fresh_.clear();
    shelvePrepared();  // shapes built ahead are for colliders set up before the next step
  }
  void prepareMeshes(const std::vector<std::shared_ptr<MeshData>>& meshes, Vec3 scale);
  void clearShelf() { shelf_.clear(); }
  void syncBodies();
  void syncColliders();
  // After a step: drag, then simulated poses back to the objects (parents before children).
  void applyDrag(float dt);
  void writeBack();
  // Last before a step, once the layers are settled: a collision object that can make no pair in Bullet's
  // world is kept out of its broadphase, so Bullet neither updates its bounds nor walks its tree node each
  // step (see keepsProxy). It stays in the world's list of objects, in its place, for the islands and the
  // debug lines; the pairs the broadphase finds are the same.
  void settleBroadphase(const LayerMatrix& layers);
  void layersChanged() { ++meetEpoch_; }  // the layer matrix changed: which triggers may meet what
  // Before a ray cast: colliders registered since the last step, with fields set since.
  void refreshFresh();

  // Rays: calls fn(collision object) for every collision object whose object's layer (as it is now) is
  // in `mask` and whose bounds the ray from `from` to `to` meets, and returns
  // true, when the mask selects at most `limit` objects; false (and no call) when it selects more. A ray
  // over so few objects tests them one by one instead of walking the broadphase's tree.
  template <class Fn>
  bool forFewInLayers(LayerMask mask, size_t limit, const btVector3& from, const btVector3& to, Fn fn);
  void rayIndexAllBounds();  // after Bullet's proxies were made anew (a layer matrix change)

  // Loose triggers (see ColliderRec), in no particular order, and the bodies, for the trigger part's own pairs.
  const std::vector<ColliderRec*>& looseTriggers() const { return loose_; }
  uint64_t looseChanges() const { return looseChanges_; }  // counts loose triggers coming and going
  const std::vector<std::unique_ptr<BodyRec>>& bodies() const { return bodies_; }

  void clear();  // the world going away: every object out of Bullet, the components unlinked
  size_t bodyCount() const { return bodies_.size(); }
  size_t broadphaseCount() const;  // collision objects with a broadphase proxy
  size_t colliderCount() const { return colliders_.size(); }

 private:
  static ColliderRec* rec(const Collider& c);
  static BodyRec* rec(const Rigidbody& rb);

  BodyRec* bodyFor(const Collider& c) const;
  btTransform objectPose(const Object& o) const;
  void applyMass(BodyRec& b);
  void applyGravity(BodyRec& b);
  void computeInertia(BodyRec& b);
  void addBodyToWorld(BodyRec& b);
  template <class Fn>
  void withBodyOut(BodyRec& b, Fn fn);
  void setBodyPose(BodyRec& b, Vec3 p, Quat q);
  void adoptColliders(BodyRec& b);
  void switchKinematic(BodyRec& b, bool kinematic);

  Vec3 scaleOf(const Collider& c) const;
  void build(ColliderRec& r);
  void place(ColliderRec& r);
  void unplace(ColliderRec& r, bool bodyGoing = false);
  void reattach(ColliderRec& r);
  void rebuild(ColliderRec& r);
  btTransform childLocalPose(const ColliderRec& r) const;
  bool stale(ColliderRec& r, Vec3 scale) const;
  void syncCollider(size_t i);  // one collider's part of syncColliders
  static bool terrainStill(const ColliderRec& r);
  void syncEveryCollider();
  void watch(ColliderRec& r);
  void unwatch(ColliderRec& r);
  static void looseBounds(ColliderRec& r);
  void dropProxy(btCollisionObject& co);
  void makeProxy(btCollisionObject& co);

  // The ray index: collision objects in Bullet's world by their object's layer.
  struct RayEntry {
    btVector3 bounds[2];  // the broadphase's bounds as last seen (static colliders), read at once when live
    btCollisionObject* co = nullptr;
    Proxy* p = nullptr;
    // A loose trigger's own bounds, read in place: they move every step. A body's trigger has them too,
    // read while it is kept out of the broadphase.
    const btVector3* own = nullptr;
    bool live = false;    // moved in Bullet's step (bodies and their triggers): bounds read from the proxy
    bool moving = false;  // live, or a loose trigger: bounds that change every step
  };
  // Per layer, what a ray reads to find the few entries whose bounds may meet it: the still entries by the
  // low x of their bounds (made anew when one is added, removed or moved), and the moving ones. A ray
  // tests those whose x range meets its own, in slot order, as a test of all of them would.
  struct StillEntry {  // a still entry's bounds, copied here so a ray's scan reads one array
    btScalar lowX, highX, lowY, highY, lowZ, highZ;
    int slot;
  };
  static btScalar sortKey(const StillEntry& e) {
    return e.lowX == e.lowX ? e.lowX : -std::numeric_limits<btScalar>::infinity();
  }
  struct LayerView {
    bool dirty = true;
    std::vector<StillEntry> byLowX;  // still entries by their bounds' low x
    btScalar widest = 0;             // the widest still entry's x extent, a little over
    std::vector<int> moving;         // slots of moving entries
  };
  void rebuildView(int layer);
  static int currentLayer(const Proxy& p);
  void rayIndexAdd(btCollisionObject& co, Proxy& p);
  void rayIndexRemove(Proxy& p);
  void rayIndexBounds(Proxy& p);  // a static collider's bounds changed
  void rayIndexRelayer();         // objects whose layer changed since they were indexed move

  btDiscreteDynamicsWorld& dyn_;
  Triggers& triggers_;
  Vec3 gravity_{0, -9.81f, 0};
  std::vector<std::unique_ptr<ColliderRec>> colliders_;  // registration order
  std::vector<Object*> objects_;  // each collider's object, at the same place: read for every collider each step
  std::vector<std::unique_ptr<BodyRec>> bodies_;
  uint64_t nextSeq_ = 1;
  // Counts changes to the bodies' kind: a collider's body is looked up again only when this or its
  // transform chain changed. Bodies coming and going move their own colliders (adoptColliders, removeBody),
  // so bubbles spawned every second do not send every collider of the scene looking for its body.
  uint64_t bodyEpoch_ = 1;
  size_t unbuilt_ = 0;  // colliders waiting for shape data
  // The collider sync looks only at the colliders whose objects' transforms told of a change (see
  // Transform::watch) and at the terrains (whose TerrainData may take other heights), unless something
  // every collider may depend on changed since its last look at all of them: colliders came or went,
  // one waits for shape data, the bodies' kinds, a field mark or an object's layer.
  Transform* changed_ = nullptr;  // the first of them
  uint64_t fieldMarks_ = 0;       // counts Collider::markFieldsChanged on registered colliders
  bool listChanged_ = true;
  // What they stood at when the sync last looked at every collider.
  uint64_t seenEpoch_ = 0, seenFieldMarks_ = 0, seenLayerChanges_ = 0;
  std::vector<ColliderRec*> terrains_;  // the terrain colliders, in registration order
  std::vector<uint64_t> due_;           // the colliders to look at, a bit by place in colliders_
  std::vector<Collider*> fresh_;        // registered since the last step: their fields may still be set
  std::vector<BodyRec*> order_;
  std::vector<ColliderRec*> loose_;  // loose triggers: collision objects kept out of Bullet's world
  uint64_t looseChanges_ = 0;
  // Counts changes to what a trigger on a body may meet in Bullet's world (objects with proxies placed or
  // taken away, a layer, the layer matrix); settleBroadphase looks again only when it moved.
  uint64_t meetEpoch_ = 1;
  uint64_t settledEpoch_ = 0;
  std::vector<PreparedMesh> prepared_;  // built ahead by prepareMeshes, waiting for their colliders
  // Triangle shapes of mesh colliders that were switched off, kept for when they come back (a terrain
  // tile's forest switched off and on again as the glider passes), so that costs no new triangle tree.
  std::vector<PreparedMesh> shelf_;
  void shelve(ColliderRec& r);
  void shelvePrepared();
  void unshelve(const ColliderRec& r, bool dynamicBody, Vec3 scale);
  std::vector<RayEntry> rayIndex_[33];  // the last holds layers outside 0-31 (no mask selects them)
  LayerView rayViews_[33];
  std::vector<int> rayCandidates_;  // a ray's entries of one layer, by slot
  uint64_t rayLayerChanges_ = 0;    // ObjectLayer::changes() when the index last followed the layers
};

template <class Fn>
bool Bodies::forFewInLayers(LayerMask mask, size_t limit, const btVector3& from, const btVector3& to, Fn fn) {
  if (ObjectLayer::changes() != rayLayerChanges_) rayIndexRelayer();
  size_t n = 0;
  for (uint32_t m = mask.value; m; m &= m - 1) n += rayIndex_[__builtin_ctz(m)].size();
  if (n > limit) return false;
  // The broadphase's own ray-bounds test (btDbvt::rayTest), on the tight bounds rather than its fattened ones.
  const RayBounds ray(from, to);
  // Bounds beside the ray's own box cannot meet it: most ground rays are short in x and z.
  btVector3 lo = from, hi = from;
  lo.setMin(to);
  hi.setMax(to);
  auto meets = [&](const RayEntry& e) {
    const btVector3* b = e.own ? e.own : e.bounds;
    if (e.live) {
      // A body's object in the broadphase reads the bounds of Bullet's last step there; a trigger kept out
      // of it reads its own (a body kept out has no solids, which no ray sees).
      if (const btBroadphaseProxy* bp = e.co->getBroadphaseHandle()) {
        const btVector3 live[2] = {bp->m_aabbMin, bp->m_aabbMax};
        return ray.meets(live);
      }
      if (!e.own) return false;
    }
    if (b[0].x() > hi.x() || b[1].x() < lo.x() || b[0].z() > hi.z() || b[1].z() < lo.z() || b[0].y() > hi.y() ||
        b[1].y() < lo.y())
      return false;
    return ray.meets(b);
  };
  for (uint32_t m = mask.value; m; m &= m - 1) {
    const int l = __builtin_ctz(m);
    const std::vector<RayEntry>& v = rayIndex_[l];
    if (v.empty()) continue;
    LayerView& view = rayViews_[l];
    if (view.dirty) rebuildView(l);
    rayCandidates_.clear();
    // Still entries whose x range may meet the ray's: their low x at most the ray's high x, and not
    // wider than the widest below the ray's low x.
    auto it = std::upper_bound(view.byLowX.begin(), view.byLowX.end(), hi.x(),
                               [](btScalar x, const StillEntry& e) { return x < sortKey(e); });
    while (it != view.byLowX.begin()) {
      --it;
      if (it->lowX < lo.x() - view.widest) break;
      // The bounds test of meets(), on the copy; the slab test on the entry itself.
      if (it->highX < lo.x() || it->lowZ > hi.z() || it->highZ < lo.z() || it->lowY > hi.y() || it->highY < lo.y())
        continue;
      if (meets(v[size_t(it->slot)])) rayCandidates_.push_back(it->slot);
    }
    for (int slot : view.moving)
      if (meets(v[size_t(slot)])) rayCandidates_.push_back(slot);
    // In slot order, as a walk over the whole layer meets them (it decides between hits at the same distance).
    if (rayCandidates_.size() > 1) std::sort(rayCandidates_.begin(), rayCandidates_.end());
    for (int slot : rayCandidates_) fn(*v[size_t(slot)].co);
  }
  return true;
}

}  // namespace phys
}  // namespace zl
