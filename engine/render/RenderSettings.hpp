#pragma once
// Sky, fog and ambient light of a scene. The first live one applies; without one the defaults do.
#include "engine/math/MathTypes.hpp"
#include "engine/render/RenderList.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

class RenderSettings : public RenderListed<RenderSettings> {
 public:
  Color skyColorTop{0.22f, 0.42f, 0.78f, 1};      // straight up
  Color skyColorHorizon{0.68f, 0.79f, 0.92f, 1};  // at the horizon
  Color skyColorBelow{0.45f, 0.5f, 0.55f, 1};     // below the horizon
  float sunSize = 1.2f;                           // degrees of the sun disc
  bool fog = true;
  Color fogColor{0.68f, 0.77f, 0.88f, 1};
  float fogStart = 800;  // metres
  float fogEnd = 9000;   // metres; the quality level's draw distance may bring it closer
  float fogCurve = 0;    // 0: fog grows linearly with distance; 1: cubically, a haze clear near, thick far
  // Distant ranges painted on the sky all round, beyond the drawn land: two layers, each a ridge line
  // whose height (metres above y = 0) wanders with the bearing, hazier toward its foot. Height 0: none.
  float horizonNearHeight = 0;
  float horizonNearDistance = 18000;  // metres
  float horizonFarHeight = 0;
  float horizonFarDistance = 40000;
  Color horizonColor{0.42f, 0.5f, 0.62f, 1};  // a range's crest; its foot fades into the fog colour
  int horizonSeed = 1;                        // picks the ridge lines
  Color ambientColor{0.42f, 0.47f, 0.56f, 1};
  float ambientIntensity = 1;

  static const RenderSettings& active(const World& world);  // the first live one, or the defaults

  static void reflect(TypeBuilder<RenderSettings>& t);
};

}  // namespace zl
