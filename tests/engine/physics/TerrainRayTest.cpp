// The one-cell height-field ray against Bullet's own rayTestSingle: the same calls to the result callback,
// with the same fractions, normals and cells, bit for bit, over many rays through fields of several sizes,
// spacings and poses, with rays on cell edges and corners, from inside the height range, upward, and
// with an earlier hit already closer.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/physics/private/PhysicsTerrainRay.hpp"

using zl::phys::TerrainShape;

namespace {

struct Call {
  int part, triangle;
  btVector3 normal;
  btScalar fraction;
};

// A closest-hit callback that records every result it is handed.
struct Recorder : btCollisionWorld::ClosestRayResultCallback {
  std::vector<Call> calls;
  Recorder(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;  // as the world's rays
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    calls.push_back(
        {r.m_localShapeInfo->m_shapePart, r.m_localShapeInfo->m_triangleIndex, r.m_hitNormalLocal, r.m_hitFraction});
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(const btVector3& a, const btVector3& b) {
  return sameBits(a.x(), b.x()) && sameBits(a.y(), b.y()) && sameBits(a.z(), b.z());
}

struct FieldCase {
  const char* name;
  int samplesX, samplesZ;
  btVector3 scale;
  btQuaternion turn;
  bool terraces;  // heights on whole metres: many rays meet a vertex or an edge exactly
  bool flat;
};

}  // namespace

TEST(TerrainRays, OneCellRaysMatchBulletsWalkBitForBit) {
  const btQuaternion none = btQuaternion::getIdentity();
  const FieldCase cases[] = {
      {"small, 2 m cells", 9, 7, btVector3(2, 1, 2), none, false, false},
      {"scene-like, uneven spacing", 33, 29, btVector3(3.7f, 1, 2.3f), none, false, false},
      {"terraces, tall scale", 17, 17, btVector3(1.5f, 2.5f, 4), none, true, false},
      {"flat", 5, 12, btVector3(8, 1, 0.75f), none, false, true},
      {"one cell", 2, 2, btVector3(10, 1, 10), none, false, false},
      {"turned about y", 21, 13, btVector3(2, 1, 3), btQuaternion(btVector3(0, 1, 0), 0.7f), false, false},
      {"tilted", 15, 15, btVector3(2, 1, 2), btQuaternion(btVector3(1, 0.2f, 0).normalized(), 0.3f), false, false},
  };
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0, 1);
  for (const FieldCase& fc : cases) {
    SCOPED_TRACE(fc.name);
    std::vector<float> heights(size_t(fc.samplesX * fc.samplesZ));
    for (float& h : heights)
      h = fc.flat ? 50.0f : fc.terraces ? std::round(100 + 8 * unit(rng)) : 100 + 60 * (unit(rng) - 0.5f);
    float lo = *std::min_element(heights.begin(), heights.end());
    float hi = *std::max_element(heights.begin(), heights.end());
    if (hi - lo < 1e-3f) hi = lo + 1e-3f;  // as the terrain collider builds it
    TerrainShape shape(fc.samplesX, fc.samplesZ, heights.data(), lo, hi, 1, true);
    shape.setLocalScaling(fc.scale);
    shape.buildAccelerator();
    ASSERT_TRUE(shape.oneCellRays());
    btTransform pose(fc.turn, btVector3(-412.5f, 37.25f, 903.1f));
    btCollisionObject object;
    object.setCollisionShape(&shape);
    object.setWorldTransform(pose);
    btVector3 boundsLo, boundsHi;
    shape.getAabb(pose, boundsLo, boundsHi);
    const btVector3 corner = pose.getOrigin() - shape.localOrigin() * fc.scale;  // the field's (0, 0) corner, unturned
    const bool upright = fc.turn.getAngle() < 1e-6f || std::fabs(fc.turn.getAxis().y()) > 0.999f;
    int handled = 0, rays = 0, hits = 0;
    for (int k = 0; k < 6000; ++k) {
      // Grid coordinates a little beyond the field on every side; every fourth ray on a cell edge, a corner,
      // or the diagonal the cells are split along; some nudged by one float step off those lines.
      float gx = unit(rng) * float(fc.samplesX + 1) - 1, gz = unit(rng) * float(fc.samplesZ + 1) - 1;
      if (k % 4 == 1) gx = std::round(gx);
      if (k % 4 == 2) gx = std::round(gx), gz = std::round(gz);
      if (k % 4 == 3) gz = std::floor(gz) + (gx - std::floor(gx));
      float x = corner.x() + gx * fc.scale.x(), z = corner.z() + gz * fc.scale.z();
      if (k % 7 == 0) x = std::nextafter(x, 1e9f);
      if (k % 11 == 0) z = std::nextafter(z, -1e9f);
      float top = boundsHi.y() + 1 + unit(rng) * 500, bottom = boundsLo.y() - 1 - unit(rng) * 100;
      if (k % 13 == 0) top = boundsLo.y() + unit(rng) * (boundsHi.y() - boundsLo.y());  // starts among the heights
      btVector3 from(x, top, z), to(x, bottom, z);
      if (k % 17 == 0) std::swap(from, to);  // upward
      btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
      Recorder bullet(from, to), ours(from, to);
      if (k % 5 == 0) bullet.m_closestHitFraction = ours.m_closestHitFraction = unit(rng);  // a hit found before
      btCollisionWorld::rayTestSingle(fromT, toT, &object, &shape, pose, bullet);
      if (!zl::phys::rayTestTerrain(fromT, toT, object, shape, pose, ours)) {
        EXPECT_TRUE(ours.calls.empty());
        continue;
      }
      ++handled;
      ++rays;
      hits += bullet.hasHit();
      ASSERT_EQ(ours.calls.size(), bullet.calls.size()) << "ray " << k;
      for (size_t i = 0; i < bullet.calls.size(); ++i) {
        EXPECT_EQ(ours.calls[i].part, bullet.calls[i].part) << "ray " << k;
        EXPECT_EQ(ours.calls[i].triangle, bullet.calls[i].triangle) << "ray " << k;
        EXPECT_TRUE(sameBits(ours.calls[i].normal, bullet.calls[i].normal)) << "ray " << k;
        EXPECT_TRUE(sameBits(ours.calls[i].fraction, bullet.calls[i].fraction)) << "ray " << k;
      }
      EXPECT_TRUE(sameBits(ours.m_closestHitFraction, bullet.m_closestHitFraction)) << "ray " << k;
      if (bullet.hasHit()) {
        EXPECT_TRUE(sameBits(ours.m_hitPointWorld, bullet.m_hitPointWorld)) << "ray " << k;
        EXPECT_TRUE(sameBits(ours.m_hitNormalWorld, bullet.m_hitNormalWorld)) << "ray " << k;
      }
      if (::testing::Test::HasFailure()) return;
    }
    // Vertical rays stay within one cell of an upright field: all of them take the short path, and meet
    // the field, not only the air beside it. Through a tilted one they cross cells: Bullet's walk then.
    if (upright) {
      EXPECT_EQ(handled, 6000);
      EXPECT_GT(hits, rays / 20);
    }
  }
}

TEST(TerrainRays, RaysAcrossCellsAreLeftToBullet) {
  std::vector<float> heights(16 * 16, 10.0f);
  TerrainShape shape(16, 16, heights.data(), 10.0f, 11.0f, 1, true);
  shape.setLocalScaling(btVector3(2, 1, 2));
  btCollisionObject object;
  object.setCollisionShape(&shape);
  const btTransform pose = btTransform::getIdentity();
  btTransform fromT(btQuaternion::getIdentity(), btVector3(0.5f, 30, 0.5f));
  btTransform toT(btQuaternion::getIdentity(), btVector3(3.5f, -30, 0.5f));  // two cells over in x
  Recorder rec(fromT.getOrigin(), toT.getOrigin());
  EXPECT_FALSE(zl::phys::rayTestTerrain(fromT, toT, object, shape, pose, rec));
  EXPECT_TRUE(rec.calls.empty());
  // A field split another way is not for the short path either.
  TerrainShape diamond(16, 16, heights.data(), 10.0f, 11.0f, 1, true);
  diamond.setUseDiamondSubdivision(true);
  EXPECT_FALSE(diamond.oneCellRays());
}
