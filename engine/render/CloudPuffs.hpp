#pragma once
// A cloud drawn as a few soft camera-facing puffs spread in an ellipsoid around its object. The puffs
// scale with the object, so a growing cloud only changes its scale.
#include <vector>

#include "engine/math/MathTypes.hpp"
#include "engine/render/RenderList.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

class Random;

class CloudPuffs : public RenderListed<CloudPuffs> {
 public:
  int puffCount = 7;
  Vec3 extent{60, 18, 60};                       // metres: half-sizes of the ellipsoid holding the puff centres
  float puffSize = 70;                           // metres across a puff
  Color color{1, 1, 1, 0.85f};                   // sunlit top
  Color shadeColor{0.72f, 0.76f, 0.84f, 0.85f};  // underside
  int seed = 1;                                  // the same seed gives the same shape
  bool flatBase = false;  // a cumulus: a level base at the object's origin under a dome up to extent.y

  struct Puff {
    Vec3 offset;  // local, before the object's scale
    float size;   // metres across, before scale
    float shade;  // 0 top colour .. 1 shade colour
  };
  const std::vector<Puff>& puffs();  // rebuilt when the fields change

  static void reflect(TypeBuilder<CloudPuffs>& t);

 private:
  void buildCumulus(Random& r, int n);
  std::vector<Puff> puffs_;
  int builtCount_ = -1, builtSeed_ = 0;
  Vec3 builtExtent_{0};
  float builtSize_ = 0;
  bool builtFlat_ = false;
};

}  // namespace zl
