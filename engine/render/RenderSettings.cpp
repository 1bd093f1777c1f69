/*
 * Finds the sky, fog and ambient values in force for a world, taking the settings component that
 * was enabled first. The fallback is one constant object shared by all worlds, so callers can read
 * the result without a null check.
 */
#include "engine/render/RenderSettings.hpp"

#include "engine/render/RenderList.hpp"

namespace zl {

const RenderSettings& RenderSettings::active(const World& world) {
  static const RenderSettings defaults;
  auto v = RenderList<RenderSettings>::in(world);
  // The reference may point into a live component, so fetch it again rather than keep it: the
  // component can be disabled or destroyed, or another may become first.
  return v.empty() ? defaults : *v.front();
}

void RenderSettings::reflect(TypeBuilder<RenderSettings>& t) {
  t.field("skyColorTop", &RenderSettings::skyColorTop)
      .field("skyColorHorizon", &RenderSettings::skyColorHorizon)
      .field("skyColorBelow", &RenderSettings::skyColorBelow)
      .field("sunSize", &RenderSettings::sunSize)
      .field("fog", &RenderSettings::fog)
      .field("fogColor", &RenderSettings::fogColor)
      .field("fogStart", &RenderSettings::fogStart)
      .field("fogEnd", &RenderSettings::fogEnd)
      .field("fogCurve", &RenderSettings::fogCurve)
      .field("horizonNearHeight", &RenderSettings::horizonNearHeight)
      .field("horizonNearDistance", &RenderSettings::horizonNearDistance)
      .field("horizonFarHeight", &RenderSettings::horizonFarHeight)
      .field("horizonFarDistance", &RenderSettings::horizonFarDistance)
      .field("horizonColor", &RenderSettings::horizonColor)
      .field("horizonSeed", &RenderSettings::horizonSeed)
      .field("ambientColor", &RenderSettings::ambientColor)
      .field("ambientIntensity", &RenderSettings::ambientIntensity);
}

}  // namespace zl
