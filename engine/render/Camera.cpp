/*
 * Ranks the live cameras and computes their matrices. The main camera is the front of that
 * ranking. Projecting a point chains view and projection, and nothing is cached between calls.
 */
#include "engine/render/Camera.hpp"

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>

#include "engine/render/RenderList.hpp"
#include "engine/scene/World.hpp"

namespace zl {

namespace {
// Counts cameras across all worlds, so a later one has the higher index.
uint64_t nextCameraIndex = 0;
}

Camera::Camera() : creationIndex_(nextCameraIndex++) {}

std::vector<Camera*> Camera::allLive(const World& world) {
  auto v = RenderList<Camera>::in(world);
  std::stable_sort(v.begin(), v.end(), [](const Camera* a, const Camera* b) {
    if (a->depth != b->depth) return a->depth > b->depth;
    return a->creationIndex_ < b->creationIndex_;
  });
  return v;
}

Camera* Camera::main(const World& world) {
  auto v = allLive(world);
  return v.empty() ? nullptr : v.front();
}

Mat4 Camera::viewMatrix() const {
  // The inverse of the camera's unscaled world transform: view space keeps the world's handedness.
  Mat4 m = glm::mat4_cast(transform().rotation());
  m[3] = Vec4(transform().position(), 1);
  return glm::inverse(m);
}

Mat4 Camera::projectionMatrix(float aspect, float farOverride) const {
  // An override only shortens the range: with a far plane of 20000, 5000 gives 5000 and 30000
  // gives 20000.
  float f = farOverride > 0 ? std::min(farOverride, farClipPlane) : farClipPlane;
  float n = std::max(nearClipPlane, 0.01f);
  // Keeps far beyond near: near 10 with far 5 gives 10 to 20.
  f = std::max(f, n * 2);
  return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)), std::max(aspect, 1e-3f), n, f);
}

Vec3 Camera::worldToViewportPoint(Vec3 world, float aspect) const {
  Vec4 v = viewMatrix() * Vec4(world, 1);
  Vec4 c = projectionMatrix(aspect) * v;
  // In the camera's own plane w is about 0, so the division is skipped and the centre returned.
  if (std::abs(c.w) < 1e-6f) return Vec3(0.5f, 0.5f, v.z);
  return Vec3(c.x / c.w * 0.5f + 0.5f, c.y / c.w * 0.5f + 0.5f, v.z);
}

void Camera::reflect(TypeBuilder<Camera>& t) {
  t.field("fieldOfView", &Camera::fieldOfView)
      .field("nearClipPlane", &Camera::nearClipPlane)
      .field("farClipPlane", &Camera::farClipPlane)
      .field("depth", &Camera::depth)
      .field("clearWithSky", &Camera::clearWithSky)
      .field("backgroundColor", &Camera::backgroundColor);
}

}  // namespace zl
