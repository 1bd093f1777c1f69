#pragma once
// The valley's height as a function of position: designed ridges and summit, noise detail, a take-off
// ramp and a flat landing field. Pure and deterministic from the parameters.
#include "core/Zephlan.hpp"
#include "scenery/WorldParams.hpp"

namespace zephlan {

class TerrainShape {
 public:
  explicit TerrainShape(const WorldParams& p);

  float height(float x, float z) const;        // y at terrain coordinates (x, z)
  Vec3 normal(float x, float z) const;         // unit, from central differences over `spacing`
  float slopeDegrees(float x, float z) const;  // 0 on level ground
  const WorldParams& params() const { return p_; }

 private:
  float natural(float x, float z) const;   // before the launch and field are shaped, above the floor
  float designed(float x, float z) const;  // ridges and peaks without noise
  float noise(float x, float z, float base) const;

  WorldParams p_;
  float scale_ = 1;         // brings the highest natural point to `summitHeight`
  float launchGround_ = 0;  // natural height at the launch, above the floor
  Vec3 seedOffset_{0};      // moves the noise domain per seed
};

}  // namespace zephlan
