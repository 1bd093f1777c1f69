#pragma once
// The knobs of the generated mountain valley, and what the generator reports back about it.
#include <cstdint>

#include "core/Zephlan.hpp"
#include "engine/math/MathTypes.hpp"

namespace zephlan {

// Terrain coordinates are local to the generator's object: the square [-size/2, size/2] in x and z,
// y up, the valley floor at `floorHeight`. Heading 0 faces +z, 90 faces +x.
struct WorldParams {
  int seed = 1;
  float size = 10000;                        // metres along each side
  int tilesPerSide = 8;                      // tiles along each side
  int samplesPerTile = 41;                   // height samples along a tile edge, both edges included (shared)
  float floorHeight = 0;                     // y of the valley floor
  float summitHeight = 1050;                 // the main summit above the floor
  Vec3 launchPosition{600, 0, 2150};         // x and z; y comes from the terrain
  float launchHeading = 180;                 // facing -z, into the usual wind (which blows toward +z)
  float launchSlope = 17;                    // degrees of the take-off ramp
  float launchRadius = 60;                   // the ramp is a plane within this radius
  Vec3 landingFieldPosition{600, 0, -1200};  // centre, x and z; y is the floor
  Vec2 landingFieldSize{400, 300};           // x by z, metres
  float forestDensity = 0.45f;               // chance that a spot inside a forest patch carries a tree
  float forestMinHeight = 25;                // band above the floor where forests grow
  float forestMaxHeight = 620;
  float forestMaxSlope = 40;  // degrees; steeper ground stays bare
  float treeSpacing = 22;     // metres between candidate spots
  float treeHeightMin = 12;
  float treeHeightMax = 24;

  float tileSize() const { return size / tilesPerSide; }
  int samplesPerSide() const { return tilesPerSide * (samplesPerTile - 1) + 1; }
  float spacing() const { return size / (samplesPerSide() - 1); }
};

struct LaunchSite {
  Vec3 position;      // on the ground
  float heading = 0;  // degrees about y
  Vec3 direction;     // unit, horizontal: where a pilot runs off
};

struct LandingField {
  Vec3 center;  // on the ground
  Vec2 size;    // x by z
  bool contains(float x, float z, float margin = 0) const {
    return x >= center.x - size.x / 2 - margin && x <= center.x + size.x / 2 + margin &&
           z >= center.z - size.y / 2 - margin && z <= center.z + size.y / 2 + margin;
  }
};

struct TreeInstance {
  Vec3 position;     // foot of the trunk on the ground
  float height = 0;  // metres to the top
  float radius = 0;  // crown radius at its widest
  float yaw = 0;     // degrees
};

}  // namespace zephlan
