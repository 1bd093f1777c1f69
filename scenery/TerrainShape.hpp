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

  // Where the layout puts things, in metres of a 10 km valley (scaled with `size`).
  static constexpr float kSummitX = -2400, kSummitZ = -700;  // the massif's top, west of the floor
  static constexpr float kSideValleyZ[2] = {250, -2900};     // where the side valleys meet the east wall
  static constexpr float kRiverTopZ = 1300;                  // the river leaves the north ridge's foot here
  static constexpr float kRiverHalfWidth = 18;               // metres of the channel's bed

  // The river runs south from kRiverTopZ to the valley's south edge, one point per z.
  float riverX(float z) const;                  // its centre line
  float riverSurface(float z) const;            // the water's height, falling steadily downstream (y)
  float riverDistance(float x, float z) const;  // horizontal metres to the centre line

 private:
  float natural(float x, float z) const;   // before the launch and field are shaped, above the floor
  float designed(float x, float z) const;  // ridges and peaks without noise
  float noise(float x, float z, float base) const;
  float carveRiver(float x, float z, float h) const;  // h above the floor, with the channel cut in
  float riverBed(float z) const;                      // above the floor

  WorldParams p_;
  float scale_ = 1;         // brings the highest natural point to `summitHeight`
  float launchGround_ = 0;  // natural height at the launch, above the floor
  Vec3 seedOffset_{0};      // moves the noise domain per seed
};

}  // namespace zephlan
