/*
 * The sun is whichever live light was switched on first, so a light that is disabled and enabled
 * again goes behind the others.
 */
#include "engine/render/Light.hpp"

#include "engine/render/RenderList.hpp"

namespace zl {

Vec3 Light::direction() const { return glm::normalize(transform().forward()); }

Light* Light::sun(const World& world) {
  auto v = RenderList<Light>::in(world);
  return v.empty() ? nullptr : v.front();
}

void Light::reflect(TypeBuilder<Light>& t) {
  t.field("color", &Light::color).field("intensity", &Light::intensity).field("shadows", &Light::shadows);
}

}  // namespace zl
