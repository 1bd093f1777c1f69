#pragma once
// Builds the generated valley under its object when created: one child per terrain tile (its ground
// with height field, collider and renderer) and, per tile, one batch of trees with a single static
// collider. Ground and trees are tagged "Terrain"; they sit on different layers so the ground ray can
// leave trees out (see groundLayer / treeLayer).
#include <memory>
#include <vector>

#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"
#include "scenery/WorldParams.hpp"

namespace zl {
struct MeshData;
}  // namespace zl

namespace zephlan {

struct ValleyLandmarks;
class TerrainShape;

class WorldGenerator : public Component {
 public:
  // Tuning (scene data); see WorldParams for their meaning.
  int seed = 1;
  float size = 10000;
  int tilesPerSide = 8;
  int samplesPerTile = 41;
  float floorHeight = 0;
  float summitHeight = 1050;
  Vec3 launchPosition{600, 0, 2150};
  float launchHeading = 180;
  float launchSlope = 17;
  float launchRadius = 60;
  Vec3 landingFieldPosition{600, 0, -1200};
  Vec2 landingFieldSize{400, 300};
  float forestDensity = 0.45f;
  float forestMinHeight = 25;
  float forestMaxHeight = 620;
  float forestMaxSlope = 40;
  float treeSpacing = 22;
  float treeHeightMin = 12;
  float treeHeightMax = 24;
  float groundDetail = 0.35f;     // strength of the fine pattern in the ground's shading
  float treeDrawDistance = 3000;  // metres; the forests' colour on the terrain carries them farther out
  int groundLayer = 8;            // the ground ray's mask must contain this layer...
  int treeLayer = 9;              // ...and not this one, or a tree top would read as the ground
  bool buildTrees = true;
  bool buildRenderers = true;  // false for headless runs that never draw
  // False where nothing flies (the home screen's backdrop): the trees' colliders and their search trees
  // are a fifth of building the valley.
  bool treeColliders = true;
  // Each tile switched by distance from an object of its own (TerrainActivate, reading the hub's
  // TerrainSettings), and each drawn tree grown by a TreeGrower of its own between these distances.
  bool tileSwitches = false;
  bool treeGrowers = false;
  float treeDistanceToRender = 2800;
  float treeDistanceToStopGrowing = 1800;

  // State, written when the valley is built (world coordinates).
  Vec3 launchSitePosition{0, 0, 0};  // on the ground
  Vec3 landingFieldCenter{0, 0, 0};
  int treeCount = 0;

  WorldParams params() const;
  bool built() const { return built_; }
  const std::vector<ObjectRef>& tiles() const { return tiles_; }
  // River, roads, town and the named points (town, summit, launch, ...) where markers of points of
  // interest can stand; null until built. Terrain coordinates (the generator's object's space).
  const ValleyLandmarks* landmarks() const { return landmarks_.get(); }  // the tile objects, row by row from -z
  Object* switches() const { return switches_.get(); }                   // parent of the tiles' switches, if any

  void onCreate() override;
  void build();  // (re)builds the valley from the fields; on-creation calls it
  static void reflect(TypeBuilder<WorldGenerator>& t);

  // The static collision proxy of a tree: a four-sided spindle around trunk and crown, sunk 2 m into
  // the ground so slopes leave no gap. Appended to `into` at `foot` (the trees object's space).
  static void appendTreeProxy(MeshData& into, Vec3 foot, float height, float radius, float yawDegrees);

 private:
  void clear();
  void buildLandmarks(const TerrainShape& shape, bool drawn);
  std::shared_ptr<ValleyLandmarks> landmarks_;
  ObjectRef landmarksObject_;
  std::vector<ObjectRef> tiles_;
  ObjectRef switches_;
  bool built_ = false;
};

}  // namespace zephlan
