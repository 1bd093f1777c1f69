#pragma once
// A view into the scene. It renders while its component is enabled and its object active.
//
// Which camera draws the window: the live camera with the highest `depth`; among equal depths, the one
// created first. Switching that camera off hands the view to the next in this order.
#include <vector>

#include "engine/math/MathTypes.hpp"
#include "engine/render/RenderList.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

class Camera : public RenderListed<Camera> {
 public:
  Camera();

  float fieldOfView = 60;      // vertical, degrees
  float nearClipPlane = 0.3f;  // metres
  float farClipPlane = 20000;  // metres (the quality level's draw distance may cut it shorter)
  float depth = 0;             // the highest live depth renders the window
  bool clearWithSky = true;    // draw the sky; otherwise clear to backgroundColor
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};

  static Camera* main(const World& world);                  // the camera that renders the window, or null
  static std::vector<Camera*> allLive(const World& world);  // in the order above, the main camera first

  Mat4 viewMatrix() const;                                           // world to view space (x right, y up, z forward)
  Mat4 projectionMatrix(float aspect, float farOverride = 0) const;  // view to clip space
  // Where a world point appears: x and y in [0, 1] from the bottom left of the view, z its distance in
  // metres along the camera's forward axis (negative behind the camera).
  Vec3 worldToViewportPoint(Vec3 world, float aspect) const;
  uint64_t creationIndex() const { return creationIndex_; }

  static void reflect(TypeBuilder<Camera>& t);

 private:
  uint64_t creationIndex_;
};

}  // namespace zl
