#pragma once
// Bullet's side of the physics world: the records behind colliders, bodies and joints, and what every
// part of the world reads of them. Included only by the physics library's own sources; nothing outside
// engine/physics sees Bullet.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/MathTypes.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/scene/Ref.hpp"

namespace zl {

class Collider;
class Rigidbody;
class HingeJoint;
class HeightField;
class TerrainData;
struct MeshData;

namespace phys {

inline btVector3 toBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 toGl(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion toBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat toGl(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform toBt(Vec3 p, Quat q) { return btTransform(toBt(q), toBt(p)); }

enum class ShapeKind { None, Box, Sphere, Capsule, Terrain, Mesh };

// What a shape was built from; a difference means the shape is rebuilt before the next step.
struct ShapeSig {
  ShapeKind kind = ShapeKind::None;
  float p[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};  // scaled dimensions and centre, per kind
  const void* data = nullptr;                // height field or mesh the shape reads
  size_t dataSize = 0;
  bool convex = false;
  bool operator==(const ShapeSig& o) const {
    if (kind != o.kind || data != o.data || dataSize != o.dataSize || convex != o.convex) return false;
    bool same = true;
    for (int i = 0; i < 9; ++i) same &= p[i] == o.p[i];
    return same;
  }
};

struct BodyRec;

// What Bullet's user pointer of every collision object points at.
struct Proxy {
  bool isBody = false;
  int layer = 0;
  bool trigger = false;
  BodyRec* body = nullptr;  // the body this object belongs to (a body's own record points at itself)
  int rayLayer = -1;        // where the ray index holds it (its object's layer then), or -1
  int raySlot = -1;
};

// A registered collider. Static colliders and every trigger have a collision object of their own;
// a body's solid colliders are children of the body's compound shape. A trigger box, sphere or capsule
// without a body is "loose": its collision object stays out of Bullet's world (it can only ever pair with
// colliders on a body, which the trigger part tests it against itself), so the many such volumes moved
// each step cost Bullet's broadphase nothing.
struct ColliderRec : Proxy {
  Collider* c = nullptr;
  // What a step reads of every collider first, kept together so an unchanged one costs a few compares on
  // two cache lines: its class (never changes), its transform chain's stamp (pose and scale as placed), its
  // chain's hierarchy stamp and the bodies' epoch (which body it belongs to) when it was last checked, its
  // shape and collision object, a terrain's heights, and whether its fields were set since.
  ShapeKind kind = ShapeKind::None;
  bool placedTrigger = false;  // isTrigger as placed
  bool concave = false;
  bool loose = false;   // a loose trigger (see above): `own` is not in Bullet's world
  int childIndex = -1;  // solid on a body: index in its compound
  uint64_t chainStamp = 0;
  uint64_t hierarchyStamp = 0;  // its transform's hierarchy stamp when its body was last looked up
  uint64_t bodyEpoch = 0;
  std::unique_ptr<btCollisionShape> shape;  // null: nothing to collide with yet (terrain without data)
  std::unique_ptr<btCollisionObject> own;   // static or trigger
  const HeightField* field = nullptr;       // terrain: the heights behind the shape
  Ref<TerrainData> terrainData;  // terrain: its object's TerrainData as last looked up (not looked up each step)
  bool fieldsChanged = true;     // set since the shape was last checked against the fields
  Vec3 lastScale{1, 1, 1};       // the collider object's world scale when chainStamp was taken
  Vec3 checkedScale{1, 1, 1};    // the scale the shape was last built or checked at
  uint64_t builtStamp = 0;       // its transform chain's stamp when the shape was last built
  ShapeSig sig;
  uint64_t seq = 0;                                      // registration order: the stable order of trigger calls
  std::vector<std::unique_ptr<btCollisionShape>> parts;  // shapes the main one refers to
  std::unique_ptr<btStridingMeshInterface> meshInterface;
  std::vector<float> meshVerts;  // scaled copy the triangle shape reads
  std::vector<int> meshIndices;
  btTransform offset = btTransform::getIdentity();  // shape frame in the collider object's frame (unscaled)
  bool offsetIdentity = true;                       // `offset` is the identity (no centre, not a terrain)
  int looseSlot = -1;                               // its place in the bodies' list of loose triggers
  // Loose, or a body's trigger kept out of the broadphase: its shape's bounds where placed.
  btVector3 bounds[2] = {btVector3(0, 0, 0), btVector3(0, 0, 0)};
  Vec3 lastPos{0, 0, 0};
  Quat lastRot{1, 0, 0, 0};
  // For the collider sync's watch on transforms: its place in the bodies' list, the next collider on the
  // same object (the object's transform tags the first), and the count of field marks it adds to.
  uint32_t slot = 0;
  ColliderRec* nextOnObject = nullptr;
  uint64_t* marks = nullptr;
};

struct JointRec;

struct BodyRec : Proxy {
  Rigidbody* rb = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> rigid;
  std::vector<ColliderRec*> solids;         // in compound child order
  std::vector<ColliderRec*> triggers;       // attached triggers (own collision objects)
  bool kinematic = false;                   // as applied to Bullet
  float mass = 1;                           // as applied
  btVector3 unitInertia{0.1f, 0.1f, 0.1f};  // inertia per kg about the object's origin
  bool freezeRotation = false;
  bool gravityOn = true;
  Vec3 lastPos{0, 0, 0};  // the pose last given to or read from the object
  Quat lastRot{1, 0, 0, 0};
  int depth = 0;            // hierarchy depth, so parents are written back before children
  uint64_t depthAt = 0;     // its object's hierarchy stamp when the depth was taken
  bool warnedMass = false;  // told the log once that the mass was below the minimum
};

struct JointRec {
  HingeJoint* j = nullptr;
  std::unique_ptr<btHingeConstraint> c;  // this body is A, the connected one (or the world) B
  BodyRec* self = nullptr;               // as built
  BodyRec* connected = nullptr;          // as built (null: the world)
  Rigidbody* connectedRb = nullptr;
  Vec3 anchor{0, 0, 0};
  Vec3 axis{1, 0, 0};
  bool rebuild = false;  // setAxis asked for new frames
  // The stops as last given to the constraint (giving the same again changes nothing, and costs a turn
  // of angle normalising), and the joint object's first live Rigidbody as last looked up.
  bool limitsSet = false;
  bool setUseLimits = false;
  float setLimitMin = 0, setLimitMax = 0;
  Ref<Rigidbody> selfRb;
};

// A bit of the broadphase filter group on the collision objects of colliders without a body: two of them
// never make a pair, which the pair filter can tell from the broadphase proxies alone (Bullet's own use of
// the groups is replaced by that filter and our ray callback).
inline constexpr int kBodylessGroup = 1 << 20;

// What Bullet's user pointer on a collision object points at.
inline Proxy* proxyOf(const btCollisionObject* o) { return o ? static_cast<Proxy*>(o->getUserPointer()) : nullptr; }

// The collider a contact or ray hit on `p` belongs to; `index` is the compound child Bullet reports.
inline ColliderRec* colliderOf(Proxy* p, int index) {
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

// Which layers collide (0-31, symmetric, all true at first).
struct LayerMatrix {
  uint32_t rows[32];
  bool dirty = false;  // changed since the broadphase last saw it

  LayerMatrix() {
    for (auto& m : rows) m = 0xffffffffu;
  }
  bool collide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return true;
    return (rows[a] >> b) & 1u;
  }
  void set(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    bool was = (rows[a] >> b) & 1u;
    if (was == collide) return;
    if (collide) {
      rows[a] |= 1u << b;
      rows[b] |= 1u << a;
    } else {
      rows[a] &= ~(1u << b);
      rows[b] &= ~(1u << a);
    }
    dirty = true;
  }
};

// A triangle mesh's Bullet shape built ahead (several on worker threads), waiting for the collider that
// reads that mesh at that scale: the same shape its own build would make, taken instead of building it.
struct PreparedMesh {
  std::shared_ptr<const MeshData> keep;  // so no other mesh takes its address while this waits
  const MeshData* mesh = nullptr;
  size_t positions = 0, indices = 0;  // the mesh's sizes when it was built
  Vec3 scale{1, 1, 1};
  std::vector<float> verts;
  std::vector<int> indexList;
  std::unique_ptr<btStridingMeshInterface> meshInterface;
  std::unique_ptr<btCollisionShape> shape;
  // Shelved (kept from a collider that was switched off): the mesh it was built from, while that mesh
  // lives, and a hash of the scaled triangles it holds, so a mesh edited in between is built anew.
  std::weak_ptr<const MeshData> watch;
  uint64_t content = 0;
};
// Builds the shape of `mesh` at `scale` as buildShape does for a triangle mesh; false for a mesh it would refuse.
bool prepareMesh(const MeshData& mesh, Vec3 scale, PreparedMesh& out);
// A hash of the scaled vertices and triangle indices a triangle shape of `mesh` at `scale` reads, and the
// same of the copies a built shape holds: equal when the shape would be built from the same triangles.
uint64_t meshContentHash(const MeshData& mesh, Vec3 scale);
uint64_t meshContentHash(const std::vector<float>& verts, const std::vector<int>& indices);

// Builds `r.shape` (and its parts) for the collider's present fields; false when there is nothing to build.
// A triangle mesh takes its shape from `prepared` when one was built ahead for it (and removes it there).
bool buildShape(ColliderRec& r, bool dynamicBody, Vec3 scale, std::vector<PreparedMesh>* prepared = nullptr);
// The collider's shape kind by its class (a cast per kind: done once, when it registers).
ShapeKind shapeKindOf(const Collider& c);
// What the shape of `r`'s collider would be built from now.
ShapeSig shapeSignature(ColliderRec& r, bool dynamicBody, Vec3 scale);
// shapeSignature(r, dynamicBody, scale) == r.sig, for primitives without making the whole signature.
bool shapeSignatureHolds(ColliderRec& r, bool dynamicBody, Vec3 scale);
// For a terrain collider: the part of its signature its TerrainData gives (the field, its heights' buffer and
// its sizes) holds.
bool terrainDataHolds(ColliderRec& r);
bool pointInsidePrimitive(const ColliderRec& r, const btTransform& shapeWorld, const btVector3& p);
// Whether two shapes overlap as Bullet's narrow phase finds them (a contact at distance 0 or less): spheres,
// boxes and capsules against spheres and capsules, and spheres against boxes, by the same sums Bullet does;
// any other pair by Bullet's own contact algorithm in `world`.
bool shapesOverlap(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b, const btTransform& tb,
                   btCollisionWorld& world);

}  // namespace phys

}  // namespace zl
