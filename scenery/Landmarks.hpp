#pragma once
// What a pilot navigates by in the generated valley: the river, the roads, the town's blocks and the
// named points (town, summit, launch, landing field, side valleys) that markers can stand on. Plain
// data, deterministic from the terrain and its seed.
#include <string>
#include <vector>

#include "core/Zephlan.hpp"
#include "engine/math/HeightField.hpp"
#include "engine/math/MeshData.hpp"
#include "scenery/TerrainShape.hpp"

namespace zephlan {

struct Road {
  std::vector<Vec3> points;  // on the ground, terrain coordinates, about 10 m apart
  float width = 7;
};

struct Building {
  Vec3 foot;  // centre of the footprint on the ground (its lowest corner)
  Vec3 size;  // x by height by z before the yaw
  float yaw = 0;
  Color wall, roof;
};

struct Landmark {
  std::string name;  // "Town", "Summit", "Launch", "LandingField", "SideValleyNorth", "SideValleySouth"
  Vec3 position;     // on the ground
};

struct ValleyLandmarks {
  std::vector<Vec3> river;  // the water's centre line at its surface, upstream (north) first
  std::vector<Road> roads;
  std::vector<Vec3> fieldOutline;  // the landing field's edge, closed
  std::vector<Building> buildings;
  std::vector<Landmark> points;
  Vec3 townCenter;
  Vec2 townHalfSize;  // x, z
  bool inTown(float x, float z, float margin = 0) const {
    return std::abs(x - townCenter.x) <= townHalfSize.x + margin &&
           std::abs(z - townCenter.z) <= townHalfSize.y + margin;
  }
  const Landmark* find(const std::string& name) const;
};

// `ground` is the whole grid from generateHeights(shape): roads and houses stand on the drawn surface.
ValleyLandmarks generateLandmarks(const TerrainShape& shape, const HeightField& ground);

// Flat strips along the river and the roads, `lift` metres over their points, coloured per strip.
MeshData ribbonMesh(const ValleyLandmarks& l, const TerrainShape& shape, float lift);
// The town's blocks as boxes: walls and a roof of their own colours; usable as a collider too.
MeshData buildingsMesh(const std::vector<Building>& buildings);

}  // namespace zephlan
