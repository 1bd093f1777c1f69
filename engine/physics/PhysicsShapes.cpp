// Bullet shapes for the collider components.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CapsuleCollider.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "engine/physics/SphereCollider.hpp"
#include "engine/physics/TerrainCollider.hpp"
#include "engine/physics/private/PhysicsInternal.hpp"
#include "engine/physics/private/PhysicsTerrainRay.hpp"
#include "engine/scene/TerrainData.hpp"

namespace zl::phys {

namespace {

// Lower bound for the half extents and radii handed to Bullet, so a collider sized or scaled to
// zero still gets a shape with some thickness. It is applied in buildShape only; signatures keep
// the unclamped sizes.
constexpr float kMinDim = 1e-4f;

float maxAbs(Vec3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// The two scale factors across a capsule's axis, and the one along it.
void capsuleScales(int dir, Vec3 s, float& across, float& along) {
  // Mirroring does not change a capsule's size, so signs are dropped first. Scale (2, -3, 1) with
  // direction 1 gives along 3 and across 2.
  Vec3 a = glm::abs(s);
  if (dir == 0) {
    along = a.x;
    across = std::max(a.y, a.z);
  } else if (dir == 2) {
    along = a.z;
    across = std::max(a.x, a.y);
  } else {
    along = a.y;
    across = std::max(a.x, a.z);
  }
}

// The first live TerrainData on the collider's object. The one found stays the first while it lives
// (components are only ever added after it), so it is looked up again only once it is gone.
const HeightField* terrainField(ColliderRec& r) {
  TerrainData* data = r.terrainData.get();
  if (!data || data->isDestroyed()) {
    data = r.c->object().getComponent<TerrainData>();
    r.terrainData = data ? data->ref<TerrainData>() : Ref<TerrainData>();
  }
  // Two samples a side make the smallest field with a cell in it. Anything less counts as no
  // field, which leaves the signature without data and makes buildShape return false.
  return data && data->field && data->field->samplesX() >= 2 && data->field->samplesZ() >= 2 ? data->field.get()
                                                                                             : nullptr;
}

// A procedural mesh for MeshCollider::primitive, or null.
std::shared_ptr<MeshData> primitiveMesh(const MeshCollider& m) {
  Vec3 h = m.primitiveSize() * 0.5f;
  auto mesh = std::make_shared<MeshData>();
  if (m.primitive() == "box") {
    // The bits of i pick the corner's signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
    // (h.x, -h.y, h.z).
    for (int i = 0; i < 8; ++i)
      mesh->positions.push_back(Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
    // Each face is wound so that its normal points out of the box. The quad a, b, c, d becomes the
    // triangles a, b, c and a, c, d.
    const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (auto& f : faces) mesh->indices.insert(mesh->indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
  } else if (m.primitive() == "plane") {
    mesh->positions = {Vec3(-h.x, 0, -h.z), Vec3(h.x, 0, -h.z), Vec3(h.x, 0, h.z), Vec3(-h.x, 0, h.z)};
    // Both triangles are wound to face +y. The y of the primitive's size plays no part in a plane.
    mesh->indices = {0, 2, 1, 0, 3, 2};
  } else {
    return nullptr;
  }
  return mesh;
}

// An assigned mesh wins over the primitive name. A generated mesh is owned by holder alone, so the
// returned pointer is good only while the caller keeps holder; it is null when there is neither a
// mesh nor a known primitive.
const MeshData* meshOf(const MeshCollider& m, std::shared_ptr<MeshData>& holder) {
  if (m.mesh()) return m.mesh().get();
  holder = primitiveMesh(m);
  return holder.get();
}

}  // namespace

ShapeKind shapeKindOf(const Collider& c) {
  if (dynamic_cast<const BoxCollider*>(&c)) return ShapeKind::Box;
  if (dynamic_cast<const SphereCollider*>(&c)) return ShapeKind::Sphere;
  if (dynamic_cast<const CapsuleCollider*>(&c)) return ShapeKind::Capsule;
  if (dynamic_cast<const TerrainCollider*>(&c)) return ShapeKind::Terrain;
  if (dynamic_cast<const MeshCollider*>(&c)) return ShapeKind::Mesh;
  return ShapeKind::None;
}

// Gathers the inputs that decide the shape, so comparing two signatures tells whether a rebuild is
// due. The scaled centre goes in p[0] to p[2] and the kind's own sizes from p[3] on. r.kind must
// be set before the call, as buildShape does.
ShapeSig shapeSignature(ColliderRec& r, bool dynamicBody, Vec3 scale) {
  const Collider& c = *r.c;
  const ShapeKind kind = r.kind;
  ShapeSig s;
  s.kind = kind;
  Vec3 ctr = c.center() * scale;
  s.p[0] = ctr.x;
  s.p[1] = ctr.y;
  s.p[2] = ctr.z;
  switch (kind) {
    case ShapeKind::Box: {
      Vec3 d = glm::abs(static_cast<const BoxCollider&>(c).size() * scale);
      s.p[3] = d.x, s.p[4] = d.y, s.p[5] = d.z;
      break;
    }
    case ShapeKind::Sphere:
      // A sphere cannot stretch, so the largest axis scale wins: radius 0.5 under scale (1, 2, 3)
      // becomes 1.5.
      s.p[3] = std::fabs(static_cast<const SphereCollider&>(c).radius()) * maxAbs(scale);
      break;
    case ShapeKind::Capsule: {
      auto& cap = static_cast<const CapsuleCollider&>(c);
      float across, along;
      // Out-of-range directions are pulled to the nearest axis, so 7 acts as 2, and buildShape
      // reads the clamped value back from p[5].
      int dir = std::clamp(cap.direction(), 0, 2);
      capsuleScales(dir, scale, across, along);
      s.p[3] = std::fabs(cap.radius()) * across;
      s.p[4] = std::fabs(cap.height()) * along;
      s.p[5] = float(dir);
      break;
    }
    case ShapeKind::Terrain:
      s.p[3] = scale.x, s.p[4] = scale.y, s.p[5] = scale.z;
      if (auto* f = terrainField(r)) {
        s.data = f->heights().data();  // Bullet reads the heights in place: a new buffer needs a new shape
        s.dataSize = f->heights().size();
        s.p[6] = f->sizeX(), s.p[7] = f->sizeZ();
      }
      break;
    case ShapeKind::Mesh: {
      auto& m = static_cast<const MeshCollider&>(c);
      s.p[3] = scale.x, s.p[4] = scale.y, s.p[5] = scale.z;
      // Bullet's triangle mesh shape is for objects that are not simulated, so a mesh on a dynamic
      // body becomes a convex hull whatever the collider's own flag says.
      s.convex = m.convex() || dynamicBody;
      if (const auto& mesh = m.mesh()) {
        s.data = mesh.get();
        // Folds both counts into one number, so a mesh resized at the same address normally shows
        // as changed: 36 indices and 8 positions give 1124. Edits that keep both counts do not
        // show here.
        s.dataSize = mesh->indices.size() * 31 + mesh->positions.size();
      } else if (m.primitive() == "box" || m.primitive() == "plane") {
        // The pointers 1 and 2 are mere tags that tell the two primitives apart and must not be
        // dereferenced. The primitive's size follows in p[6] to p[8].
        s.data = m.primitive() == "box" ? reinterpret_cast<const void*>(1) : reinterpret_cast<const void*>(2);
        const Vec3 ps = m.primitiveSize();
        s.p[6] = ps.x, s.p[7] = ps.y, s.p[8] = ps.z;
      }
      break;
    }
    case ShapeKind::None:
      break;
  }
  return s;
}

// True while r's current shape still fits its collider, without building a whole signature for the
// common primitives. The arithmetic must stay the same as shapeSignature's, since the floats are
// compared exactly; a difference in rounding would read as a change on each check.
bool shapeSignatureHolds(ColliderRec& r, bool dynamicBody, Vec3 scale) {
  const ShapeSig& s = r.sig;
  if (r.kind != ShapeKind::Box && r.kind != ShapeKind::Sphere && r.kind != ShapeKind::Capsule)
    return shapeSignature(r, dynamicBody, scale) == s;
  // What shapeSignature would work out for a primitive, compared as it goes: no height field or mesh, not
  // convex, the centre and up to three dimensions, the rest zero.
  if (s.kind != r.kind || s.data || s.dataSize || s.convex) return false;
  const Collider& c = *r.c;
  const Vec3 ctr = c.center() * scale;
  float q[6] = {ctr.x, ctr.y, ctr.z, 0, 0, 0};
  switch (r.kind) {
    case ShapeKind::Box: {
      Vec3 d = glm::abs(static_cast<const BoxCollider&>(c).size() * scale);
      q[3] = d.x, q[4] = d.y, q[5] = d.z;
      break;
    }
    case ShapeKind::Sphere:
      q[3] = std::fabs(static_cast<const SphereCollider&>(c).radius()) * maxAbs(scale);
      break;
    // Only capsules are left here, as the test at the top sent the other kinds to shapeSignature.
    default: {
      auto& cap = static_cast<const CapsuleCollider&>(c);
      float across, along;
      int dir = std::clamp(cap.direction(), 0, 2);
      capsuleScales(dir, scale, across, along);
      q[3] = std::fabs(cap.radius()) * across;
      q[4] = std::fabs(cap.height()) * along;
      q[5] = float(dir);
      break;
    }
  }
  bool same = s.p[6] == 0.0f && s.p[7] == 0.0f && s.p[8] == 0.0f;
  for (int i = 0; i < 6; ++i) same &= q[i] == s.p[i];
  return same;
}

// Compares just the height field part of the signature, the buffer and the field's extents; the
// centre and scale are not looked at. With no usable field it holds only if the signature was also
// made without one.
bool terrainDataHolds(ColliderRec& r) {
  const ShapeSig& s = r.sig;
  const HeightField* f = terrainField(r);
  if (!f) return !s.data && !s.dataSize && s.p[6] == 0.0f && s.p[7] == 0.0f;
  return s.data == f->heights().data() && s.dataSize == f->heights().size() && s.p[6] == f->sizeX() &&
         s.p[7] == f->sizeZ();
}

// Does the costly part of a triangle mesh collider ahead of time, for buildShape to take over.
// Vertices and indices are appended, so out must come in empty. On false it may be partly filled,
// but it has no shape.
bool prepareMesh(const MeshData& mesh, Vec3 scale, PreparedMesh& out) {
  if (mesh.triangleCount() == 0 || mesh.positions.empty()) return false;
  out.mesh = &mesh;
  // The counts and scale are kept next to the pointer so buildShape can refuse this entry if the
  // mesh was resized or the collider is scaled differently.
  out.positions = mesh.positions.size();
  out.indices = mesh.indices.size();
  out.scale = scale;
  for (const Vec3& p : mesh.positions) {
    Vec3 s = p * scale;
    out.verts.insert(out.verts.end(), {s.x, s.y, s.z});
  }
  size_t tris = mesh.triangleCount();
  for (size_t i = 0; i < tris * 3; ++i) {
    uint32_t ix = mesh.indices[i];
    if (ix >= mesh.positions.size()) return false;
    out.indexList.push_back(int(ix));
  }
  // Bullet's array only points into out.verts and out.indexList, so both must be complete before
  // this and must not be resized while the shape lives.
  auto arr = std::make_unique<btTriangleIndexVertexArray>(int(tris), out.indexList.data(), int(3 * sizeof(int)),
                                                          int(mesh.positions.size()), out.verts.data(),
                                                          int(3 * sizeof(float)));
  out.shape = std::make_unique<btBvhTriangleMeshShape>(arr.get(), true);
  out.meshInterface = std::move(arr);
  return true;
}

namespace {
// FNV-1a over 32-bit words: cheap next to building a triangle tree, and enough to tell an edited mesh.
struct ContentHash {
  uint64_t h = 1469598103934665603ull;
  void word(uint32_t w) { h = (h ^ w) * 1099511628211ull; }
  // Hashes the float's bits, not its value, so 0.0 and -0.0 count as different content.
  void value(float f) {
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    word(w);
  }
};
}  // namespace

// Hashes the scaled positions, then the indices, the same sequence as the overload below reads
// from built arrays. A valid mesh therefore gives the same hash either way, and a change to one
// overload needs the same change in the other.
uint64_t meshContentHash(const MeshData& mesh, Vec3 scale) {
  ContentHash h;
  for (const Vec3& p : mesh.positions) {
    Vec3 s = p * scale;
    h.value(s.x), h.value(s.y), h.value(s.z);
  }
  h.word(0xffffffffu);  // between the lists, so a vertex cannot pass for an index
  const size_t n = mesh.triangleCount() * 3;
  // The second bound keeps the read inside the list if it is shorter than the triangle count
  // implies.
  for (size_t i = 0; i < n && i < mesh.indices.size(); ++i) h.word(mesh.indices[i]);
  return h.h;
}

uint64_t meshContentHash(const std::vector<float>& verts, const std::vector<int>& indices) {
  ContentHash h;
  for (float f : verts) h.value(f);
  h.word(0xffffffffu);
  for (int i : indices) h.word(static_cast<uint32_t>(i));
  return h.h;
}

// Rebuilds r's shape from scratch, along with its signature and its offset from the collider's
// origin. Returns false with no shape when there is nothing to collide with; the signature is
// stored even then. prepared may be null, and an entry that is used is removed from it.
bool buildShape(ColliderRec& r, bool dynamicBody, Vec3 scale, std::vector<PreparedMesh>* prepared) {
  const Collider& c = *r.c;
  // The old shape goes first because it points into the mesh interface, which in turn points into
  // the vertex and index arrays.
  r.shape.reset();
  r.parts.clear();
  r.meshInterface.reset();
  r.meshVerts.clear();
  r.meshIndices.clear();
  r.concave = false;
  r.field = nullptr;
  if (r.kind == ShapeKind::None) r.kind = shapeKindOf(c);
  // The primitive sizes below are read from this signature, not from the component again, so shape
  // and signature cannot disagree.
  r.sig = shapeSignature(r, dynamicBody, scale);
  Vec3 ctr(r.sig.p[0], r.sig.p[1], r.sig.p[2]);
  r.offset = btTransform(btQuaternion::getIdentity(), toBt(ctr));
  r.offsetIdentity = ctr == Vec3(0, 0, 0);

  switch (r.sig.kind) {
    case ShapeKind::Box: {
      btVector3 half(std::max(r.sig.p[3] * 0.5f, kMinDim), std::max(r.sig.p[4] * 0.5f, kMinDim),
                     std::max(r.sig.p[5] * 0.5f, kMinDim));
      // The margin reaches its 0.04 ceiling at a smallest half extent of 0.2; a half extent of
      // 0.05 gets 0.01.
      auto box = std::make_unique<btBoxShape>(half);
      // Bullet keeps the box's outer size and rounds its edges by the margin; keep that small on small boxes.
      box->setMargin(std::min(0.04f, 0.2f * half.minAxis() * 1.0f));
      r.shape = std::move(box);
      return true;
    }
    case ShapeKind::Sphere:
      r.shape = std::make_unique<btSphereShape>(std::max(r.sig.p[3], kMinDim));
      return true;
    case ShapeKind::Capsule: {
      float radius = std::max(r.sig.p[3], kMinDim);
      // The collider's height includes both round caps, while Bullet wants only the straight part.
      // Height 2 with radius 0.5 leaves 1; height 0.8 leaves nothing, and the capsule becomes a
      // sphere.
      float cyl = std::max(0.0f, r.sig.p[4] - 2 * radius);
      int dir = int(r.sig.p[5]);
      if (cyl <= 0)
        r.shape = std::make_unique<btSphereShape>(radius);
      else if (dir == 0)
        r.shape = std::make_unique<btCapsuleShapeX>(radius, cyl);
      else if (dir == 2)
        r.shape = std::make_unique<btCapsuleShapeZ>(radius, cyl);
      else
        r.shape = std::make_unique<btCapsuleShape>(radius, cyl);
      return true;
    }
    case ShapeKind::Terrain: {
      const HeightField* f = terrainField(r);
      if (!f) return false;
      float lo = f->minHeight(), hi = f->maxHeight();
      if (hi - lo < 1e-3f) hi = lo + 1e-3f;  // a flat field still needs a thickness for its bounds
      // Quad edges flipped: each cell splits along the diagonal the terrain mesher draws (HeightField::heightAt),
      // so the ground a glider touches is the ground it sees.
      auto hf = std::make_unique<TerrainShape>(f->samplesX(), f->samplesZ(), f->heights().data(), lo, hi, 1, true);
      // Bullet's grid has one unit between samples, so the spacing goes into the scaling. Heights
      // are stored in their own units and take only scale.y.
      hf->setLocalScaling(btVector3(f->spacingX() * scale.x, scale.y, f->spacingZ() * scale.z));
      hf->buildAccelerator();  // height bounds per chunk: long slanted rays skip the air above the ground
      // Bullet centres the field on its bounds; our field's origin is its corner at height 0.
      Vec3 corner(0.5f * f->sizeX() * scale.x, 0.5f * (lo + hi) * scale.y, 0.5f * f->sizeZ() * scale.z);
      // With sizeX 200, heights 0 to 30 and scale 1, the shape moves by 100 in x and 15 in y.
      // mayTouchTerrain subtracts this offset to find the corner again, so the two must agree.
      r.offset.setOrigin(toBt(ctr + corner));
      r.offsetIdentity = false;
      r.shape = std::move(hf);
      r.concave = true;
      // A non-null field is what marks this collider as terrain for nearCallback. The pointer does
      // not own the field.
      r.field = f;
      return true;
    }
    case ShapeKind::Mesh: {
      auto& m = static_cast<const MeshCollider&>(c);
      std::shared_ptr<MeshData> holder;
      const MeshData* mesh = meshOf(m, holder);
      if (!mesh || mesh->triangleCount() == 0 || mesh->positions.empty()) return false;
      // Prepared entries are triangle meshes keyed by the mesh's address, so hulls and the
      // temporary primitive meshes cannot use them.
      if (prepared && !r.sig.convex && m.mesh())
        for (auto it = prepared->begin(); it != prepared->end(); ++it)
          if (it->mesh == mesh && it->positions == mesh->positions.size() && it->indices == mesh->indices.size() &&
              it->scale == scale) {
            // Moving a vector hands over its buffer unchanged, so the addresses held by the mesh
            // interface stay valid. Copying the arrays here would leave it pointing at the old
            // ones.
            r.meshVerts = std::move(it->verts);
            r.meshIndices = std::move(it->indexList);
            r.meshInterface = std::move(it->meshInterface);
            r.shape = std::move(it->shape);
            r.concave = true;
            prepared->erase(it);
            return true;
          }
      for (const Vec3& p : mesh->positions) {
        Vec3 s = p * scale;
        r.meshVerts.insert(r.meshVerts.end(), {s.x, s.y, s.z});
      }
      if (r.sig.convex) {
        auto hull = std::make_unique<btConvexHullShape>(r.meshVerts.data(), int(mesh->positions.size()),
                                                        int(3 * sizeof(float)));
        hull->optimizeConvexHull();
        r.shape = std::move(hull);
        // The hull shape holds its own copy of the points, so the array is no longer needed.
        r.meshVerts.clear();
        return true;
      }
      size_t tris = mesh->triangleCount();
      for (size_t i = 0; i < tris * 3; ++i) {
        uint32_t ix = mesh->indices[i];
        if (ix >= mesh->positions.size()) return false;  // a broken mesh collides with nothing
        r.meshIndices.push_back(int(ix));
      }
      // The index list is filled completely before its address is taken, since growing it later
      // could move the buffer under Bullet.
      auto arr = std::make_unique<btTriangleIndexVertexArray>(int(tris), r.meshIndices.data(), int(3 * sizeof(int)),
                                                              int(mesh->positions.size()), r.meshVerts.data(),
                                                              int(3 * sizeof(float)));
      r.shape = std::make_unique<btBvhTriangleMeshShape>(arr.get(), true);
      r.meshInterface = std::move(arr);
      r.concave = true;
      return true;
    }
    case ShapeKind::None:
      break;
  }
  return false;
}

// Tells whether the world point p lies strictly inside the shape; a point on the surface counts as
// outside. shapeWorld must be the shape's own placement, including its child transform within a
// compound.
bool pointInsidePrimitive(const ColliderRec& r, const btTransform& shapeWorld, const btVector3& p) {
  if (!r.shape) return false;
  btVector3 l = shapeWorld.invXform(p);
  // Goes by the Bullet shape actually built, so a capsule that collapsed to a sphere is tested as
  // one.
  switch (r.shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape&>(*r.shape).getHalfExtentsWithMargin();
      return std::fabs(l.x()) < h.x() && std::fabs(l.y()) < h.y() && std::fabs(l.z()) < h.z();
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      float rad = static_cast<const btSphereShape&>(*r.shape).getRadius();
      return l.length2() < rad * rad;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto& cap = static_cast<const btCapsuleShape&>(*r.shape);
      int up = cap.getUpAxis();
      float hh = cap.getHalfHeight(), rad = cap.getRadius();
      btVector3 q(0, 0, 0);  // nearest point of the axis segment
      // With half height 0.5, a point 0.9 along the axis is measured from the cap centre at 0.5,
      // leaving 0.4 to compare with the radius.
      q[up] = std::clamp(float(l[up]), -hh, hh);
      return (l - q).length2() < rad * rad;
    }
    // Hulls, triangle meshes and terrain have no inside test here, so a ray's start point is not
    // ruled out for them.
    default:
      return false;
  }
}

}  // namespace zl::phys
