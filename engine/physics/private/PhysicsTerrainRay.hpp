#pragma once
// Rays against a terrain's height field without Bullet's generic walk: a ray that stays within one cell
// of the field (every vertical ground ray) tests that cell's two triangles here, with Bullet's own
// arithmetic in Bullet's order, so the hits, fractions and normals are the ones rayTestSingle reports.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include "engine/physics/private/PhysicsInternal.hpp"

namespace zl::phys {

// Bullet's height field as the terrain collider builds it, with the members a ray reads open to it.
class TerrainShape : public btHeightfieldTerrainShape {
 public:
  using btHeightfieldTerrainShape::btHeightfieldTerrainShape;

  // Whether a ray may take the one-cell path: float heights, y up, each cell split from its (x, z)
  // corner to its (x + 1, z + 1) corner (Bullet's flipped quad edges) and no other subdivision.
  bool oneCellRays() const {
    return m_heightDataType == PHY_FLOAT && m_upAxis == 1 && m_flipQuadEdges && !m_useDiamondSubdivision &&
           !m_useZigzagSubdivision;
  }
  const btVector3& localOrigin() const { return m_localOrigin; }
  int samplesX() const { return m_heightStickWidth; }
  int samplesZ() const { return m_heightStickLength; }
  // getVertex, inline.
  btVector3 vertex(int x, int z) const {
    const btScalar height = m_heightfieldDataFloat[(z * m_heightStickWidth) + x];
    btVector3 v((-m_width / btScalar(2.0)) + x, height - m_localOrigin.getY(), (-m_length / btScalar(2.0)) + z);
    v *= m_localScaling;
    return v;
  }
};

// What btCollisionWorld::rayTestSingle does for a ray from `rayFrom` to `rayTo` against `object` (whose
// shape is `shape`, placed at `objectWorld`), reporting to `cb` in the same calls, when the ray stays
// within one cell of the field. False, with nothing reported, when it does not: Bullet's walk is needed.
bool rayTestTerrain(const btTransform& rayFrom, const btTransform& rayTo, const btCollisionObject& object,
                    const TerrainShape& shape, const btTransform& objectWorld, btCollisionWorld::RayResultCallback& cb);

}  // namespace zl::phys
