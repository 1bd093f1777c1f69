#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Camera.hpp"
#include "engine/scene/World.hpp"

namespace zl {
namespace {

Camera* addCamera(World& w, const char* name, float depth = 0) {
  Camera* c = w.createObject(name)->addComponent<Camera>();
  c->depth = depth;
  return c;
}

TEST(Camera, MainIsHighestDepthThenFirstCreated) {
  World w;
  EXPECT_EQ(Camera::main(w), nullptr);
  Camera* a = addCamera(w, "A");
  Camera* b = addCamera(w, "B");
  Camera* c = addCamera(w, "C");
  EXPECT_EQ(Camera::main(w), a);  // equal depths: creation order
  b->depth = 5;
  EXPECT_EQ(Camera::main(w), b);
  EXPECT_EQ(Camera::allLive(w), (std::vector<Camera*>{b, a, c}));
  b->setEnabled(false);
  EXPECT_EQ(Camera::main(w), a);
  a->object().setActive(false);  // a switched-off object's camera does not render either
  EXPECT_EQ(Camera::main(w), c);
  a->object().setActive(true);
  EXPECT_EQ(Camera::main(w), a);  // re-enabling does not move it behind later cameras
  w.destroy(&a->object());
  w.frame(0.02);
  EXPECT_EQ(Camera::main(w), c);
}

TEST(Camera, CamerasOfAnotherWorldAreNotSeen) {
  World w1, w2;
  Camera* a = addCamera(w1, "A");
  EXPECT_EQ(Camera::main(w1), a);
  EXPECT_EQ(Camera::main(w2), nullptr);
}

// The view keeps the world's left-handed axes: right of the camera is +x on screen, above is +y,
// ahead is inside the depth range.
TEST(Camera, ProjectsRightUpAndAheadOnScreen) {
  World w;
  Camera* cam = addCamera(w, "Cam");
  cam->transform().setPosition(Vec3(10, 20, 30));
  cam->transform().setEulerAngles(Vec3(20, 70, 0));
  Mat4 vp = cam->projectionMatrix(16.0f / 9.0f) * cam->viewMatrix();
  auto ndc = [&](Vec3 p) {
    Vec4 c = vp * Vec4(p, 1);
    return Vec3(c) / c.w;
  };
  Transform& t = cam->transform();
  Vec3 ahead = t.position() + t.forward() * 50.0f;
  Vec3 centre = ndc(ahead);
  EXPECT_NEAR(centre.x, 0, 1e-4f);
  EXPECT_NEAR(centre.y, 0, 1e-4f);
  EXPECT_GT(centre.z, -1);
  EXPECT_LT(centre.z, 1);
  EXPECT_GT(ndc(ahead + t.right() * 5.0f).x, 0.05f);
  EXPECT_GT(ndc(ahead + t.up() * 5.0f).y, 0.05f);
  EXPECT_GT(ndc(ahead + t.forward() * 100.0f).z, centre.z);  // farther is deeper
  Vec4 behind = vp * Vec4(t.position() - t.forward() * 10.0f, 1);
  EXPECT_LT(behind.w, 0);  // behind the camera is clipped
}

TEST(Camera, ViewportPointsRunFromTheBottomLeft) {
  World w;
  Camera* cam = addCamera(w, "Cam");
  cam->transform().setPosition(Vec3(0, 100, 0));
  cam->transform().setEulerAngles(Vec3(0, 90, 0));  // looking along +x
  Vec3 ahead = cam->worldToViewportPoint(Vec3(50, 100, 0), 2);
  EXPECT_NEAR(ahead.x, 0.5f, 1e-5f);
  EXPECT_NEAR(ahead.y, 0.5f, 1e-5f);
  EXPECT_NEAR(ahead.z, 50, 1e-3f);
  // 60 degrees of vertical view: a point tan(30) x distance above the axis is at the top edge.
  EXPECT_NEAR(cam->worldToViewportPoint(Vec3(50, 100 + 50 * std::tan(30 * kDeg2Rad), 0), 2).y, 1, 1e-4f);
  EXPECT_LT(cam->worldToViewportPoint(Vec3(50, 100, 10), 2).x, 0.5f);  // +z is to the left when facing +x
  EXPECT_LT(cam->worldToViewportPoint(Vec3(-10, 100, 0), 2).z, 0);     // behind
}

TEST(Camera, FarOverrideOnlyShortens) {
  World w;
  Camera* cam = addCamera(w, "Cam");
  cam->farClipPlane = 1000;
  auto depthAt = [&](float farOverride, float dist) {
    Vec4 c = cam->projectionMatrix(1, farOverride) * Vec4(0, 0, dist, 1);
    return c.z / c.w;
  };
  EXPECT_GT(depthAt(500, 700), 1);   // beyond the override: clipped
  EXPECT_LT(depthAt(5000, 900), 1);  // an override beyond the far plane does not extend it
  EXPECT_GT(depthAt(5000, 1100), 1);
}

}  // namespace
}  // namespace zl
