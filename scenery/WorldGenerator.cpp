#include "scenery/WorldGenerator.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/Zephlan.hpp"
#include "engine/loop/Log.hpp"
#include "engine/math/MeshData.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/TerrainCollider.hpp"
#include "engine/render/InstancedMeshRenderer.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/render/TerrainRenderer.hpp"
#include "engine/scene/TerrainData.hpp"
#include "engine/scene/World.hpp"
#include "scenery/GroundCover.hpp"
#include "scenery/Landmarks.hpp"
#include "scenery/TerrainActivate.hpp"
#include "scenery/TreeGrower.hpp"
#include "scenery/TreeGrowerGroup.hpp"
#include "scenery/WorldGen.hpp"

namespace zephlan {

namespace {
// How much of each height sample's ground is under trees, for the terrain's colour far away where the
// trees themselves are not drawn: each tree darkens the samples around it.
std::shared_ptr<const std::vector<float>> forestCover(const std::vector<const TreeInstance*>& trees,
                                                      const HeightField& f, Vec3 corner) {
  auto cover = std::make_shared<std::vector<float>>(static_cast<size_t>(f.samplesX()) * f.samplesZ(), 0.0f);
  float sx = f.spacingX(), sz = f.spacingZ();
  if (sx <= 0 || sz <= 0) return cover;
  for (const TreeInstance* t : trees) {
    float fx = (t->position.x - corner.x) / sx, fz = (t->position.z - corner.z) / sz;
    int ix = static_cast<int>(std::floor(fx)), iz = static_cast<int>(std::floor(fz));
    for (int dz = 0; dz <= 1; ++dz)
      for (int dx = 0; dx <= 1; ++dx) {
        int x = ix + dx, z = iz + dz;
        if (x < 0 || z < 0 || x >= f.samplesX() || z >= f.samplesZ()) continue;
        float w = (dx ? fx - ix : 1 - (fx - ix)) * (dz ? fz - iz : 1 - (fz - iz));
        (*cover)[static_cast<size_t>(z) * f.samplesX() + x] += 0.9f * w;
      }
  }
  for (float& v : *cover) v = std::min(v, 1.0f);
  return cover;
}
}  // namespace

WorldParams WorldGenerator::params() const {
  WorldParams p;
  p.seed = seed;
  p.size = size;
  p.tilesPerSide = tilesPerSide < 1 ? 1 : tilesPerSide;
  p.samplesPerTile = samplesPerTile < 2 ? 2 : samplesPerTile;
  p.floorHeight = floorHeight;
  p.summitHeight = summitHeight;
  p.launchPosition = launchPosition;
  p.launchHeading = launchHeading;
  p.launchSlope = launchSlope;
  p.launchRadius = launchRadius;
  p.landingFieldPosition = landingFieldPosition;
  p.landingFieldSize = landingFieldSize;
  p.forestDensity = forestDensity;
  p.forestMinHeight = forestMinHeight;
  p.forestMaxHeight = forestMaxHeight;
  p.forestMaxSlope = forestMaxSlope;
  p.treeSpacing = treeSpacing;
  p.treeHeightMin = treeHeightMin;
  p.treeHeightMax = treeHeightMax;
  return p;
}

void WorldGenerator::onCreate() { build(); }

void WorldGenerator::clear() {
  for (ObjectRef& t : tiles_)
    if (Object* o = t.get()) world().destroy(o);
  tiles_.clear();
  if (Object* o = landmarksObject_.get()) world().destroy(o);
  landmarksObject_ = {};
  if (Object* o = switches_.get()) world().destroy(o);
  switches_.reset();
  built_ = false;
}

void WorldGenerator::appendTreeProxy(MeshData& into, Vec3 foot, float height, float radius, float yawDegrees) {
  auto base = static_cast<uint32_t>(into.positions.size());
  float c = std::cos(yawDegrees * kDeg2Rad), s = std::sin(yawDegrees * kDeg2Rad);
  auto ring = [&](float y, float halfWidth) {
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (auto& k : corners) {
      float x = k[0] * halfWidth, z = k[1] * halfWidth;
      into.positions.push_back(foot + Vec3(c * x + s * z, y, -s * x + c * z));
    }
  };
  ring(-2.0f, 0.15f * radius);                          // trunk, below the foot
  ring(0.2f * height, 0.8f * radius);                   // the crown's widest
  into.positions.push_back(foot + Vec3(0, height, 0));  // the tip
  auto tri = [&](uint32_t a, uint32_t b, uint32_t d) {
    into.indices.insert(into.indices.end(), {base + a, base + b, base + d});
  };
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t j = (i + 1) % 4;
    tri(i, 4 + j, j);  // trunk to crown
    tri(i, 4 + i, 4 + j);
    tri(4 + i, 8, 4 + j);  // crown to tip
  }
  tri(0, 1, 2);  // bottom
  tri(0, 2, 3);
}

void WorldGenerator::buildLandmarks(const TerrainShape& shape, bool drawn) {
  Object* marks = world().createObject("Landmarks");
  marks->setParent(&object(), false);
  landmarksObject_ = marks->ref();
  if (drawn) {
    // Roads and the river lie on the ground: drawn pulled toward the viewer so they never sink into it.
    Object* lines = world().createObject("RiverAndRoads");
    lines->setParent(marks, false);
    auto* r = lines->addComponent<MeshRenderer>();
    r->meshData = std::make_shared<MeshData>(ribbonMesh(*landmarks_, shape, 0.4f));
    r->castShadows = false;
    r->doubleSided = true;
    r->depthOffset = 4;
  }
  if (landmarks_->buildings.empty()) return;
  // The town's houses are solid: a glider meets their walls and may land on their roofs.
  Object* town = world().createObject("Town");
  town->setParent(marks, false);
  town->setTag("Terrain");
  town->layer = groundLayer;
  auto mesh = std::make_shared<MeshData>(buildingsMesh(landmarks_->buildings));
  town->addComponent<MeshCollider>()->setMesh(mesh);
  if (drawn) town->addComponent<MeshRenderer>()->meshData = mesh;
}

void WorldGenerator::build() {
  clear();
  const WorldParams p = params();
  TerrainShape shape(p);
  auto all = generateHeights(shape);
  std::vector<TreeInstance> trees;
  if (buildTrees) trees = generateTrees(shape, all);

  // Trees grouped by tile, so each tile's batch switches with it.
  const int tileCount = p.tilesPerSide * p.tilesPerSide;
  std::vector<std::vector<const TreeInstance*>> perTile(static_cast<size_t>(tileCount));
  for (const TreeInstance& t : trees)
    perTile[static_cast<size_t>(tileIndexOf(p, t.position.x, t.position.z))].push_back(&t);

  const float half = p.tileSize() / 2;
  // A run that never draws needs neither renderers nor the growers that only change what is drawn.
  const QualitySettings* quality = world().service<QualitySettings>();
  const bool drawn = buildRenderers && (!quality || quality->framesDrawn);
  landmarks_ = std::make_shared<ValleyLandmarks>(generateLandmarks(shape, all));
  std::vector<Color> colours;
  if (drawn) colours = groundColors(shape, all, *landmarks_);
  Object* switches = nullptr;
  if (tileSwitches) {
    // Beside the tiles, not in them: a switch must keep running while its tile is off.
    switches = world().createObject("TileSwitches");
    switches->setParent(&object(), false);
    switches_ = switches->ref();
  }
  // The forests' collision meshes first, so that their triangle trees are built together on every thread.
  std::vector<std::shared_ptr<MeshData>> forestMeshes(static_cast<size_t>(tileCount));
  for (int tz = 0; tz < p.tilesPerSide; ++tz)
    for (int tx = 0; tx < p.tilesPerSide; ++tx) {
      const auto& mine = perTile[static_cast<size_t>(tz * p.tilesPerSide + tx)];
      if (mine.empty() || !treeColliders) continue;
      Vec3 origin = tileCenter(p, tx, tz);
      auto proxies = std::make_shared<MeshData>();
      proxies->positions.reserve(mine.size() * 9);
      proxies->indices.reserve(mine.size() * 42);
      for (const TreeInstance* t : mine) appendTreeProxy(*proxies, t->position - origin, t->height, t->radius, t->yaw);
      forestMeshes[static_cast<size_t>(tz * p.tilesPerSide + tx)] = proxies;
    }
  if (auto* physics = PhysicsWorld::of(world())) physics->prepareMeshes(forestMeshes, transform().lossyScale());
  std::vector<TerrainActivate*> tileSwitchesMade;
  for (int tz = 0; tz < p.tilesPerSide; ++tz)
    for (int tx = 0; tx < p.tilesPerSide; ++tx) {
      // The tile object stands at the tile's centre, so a distance switch measures to the middle of
      // the tile; the ground's height field starts at its corner, half a tile back.
      Object* tile = world().createObject("Tile_" + std::to_string(tx) + "_" + std::to_string(tz));
      tile->setParent(&object(), false);
      tile->transform().setLocalPosition(tileCenter(p, tx, tz));
      tiles_.push_back(tile->ref());
      if (switches) {
        Object* sw = world().createObject("Switch_" + std::to_string(tx) + "_" + std::to_string(tz));
        sw->setParent(switches, false);
        sw->transform().setLocalPosition(tileCenter(p, tx, tz));
        auto* a = sw->addComponent<TerrainActivate>();
        a->terrain = tile->ref();
        tileSwitchesMade.push_back(a);
      }

      Object* ground = world().createObject("Ground");
      ground->setParent(tile, false);
      ground->transform().setLocalPosition(Vec3(-half, 0, -half));
      ground->setTag("Terrain");
      ground->layer = groundLayer;
      auto* data = ground->addComponent<TerrainData>();
      data->field = std::make_shared<HeightField>(tileHeights(all, p, tx, tz));
      ground->addComponent<TerrainCollider>();
      if (drawn) {
        auto* r = ground->addComponent<TerrainRenderer>();
        // One colour range for the whole valley, so colours and the snow line meet at tile seams.
        r->colorHeightMin = p.floorHeight;
        r->colorHeightMax = p.floorHeight + p.summitHeight;
        r->snowHeight = 0.8f;
        r->coverMask =
            forestCover(perTile[static_cast<size_t>(tz * p.tilesPerSide + tx)], *data->field, tileCorner(p, tx, tz));
        r->colorMap = std::make_shared<std::vector<Color>>(tileColors(colours, p, tx, tz));
        r->detailStrength = groundDetail;
      }

      const auto& mine = perTile[static_cast<size_t>(tz * p.tilesPerSide + tx)];
      if (mine.empty()) continue;
      Object* forest = world().createObject("Trees");
      forest->setParent(tile, false);
      forest->setTag("Terrain");
      forest->layer = treeLayer;
      Vec3 origin = tileCenter(p, tx, tz);
      if (treeColliders) {
        auto* collider = forest->addComponent<MeshCollider>();
        collider->setMesh(forestMeshes[static_cast<size_t>(tz * p.tilesPerSide + tx)]);
        // The triangles' search tree is taken now (built above), while the scene loads, not on the first ray cast.
        collider->refresh();
      }
      if (drawn) {
        auto* r = forest->addComponent<InstancedMeshRenderer>();
        r->mesh = "tree";
        r->size = Vec3(5, 10, 5);  // the instance scale is height / 10, crown radius a quarter of the height
        r->drawDistance = treeDrawDistance;
        for (const TreeInstance* t : mine) r->addInstance(t->position - origin, t->yaw, t->height / 10);
        if (treeGrowers) {
          // One grower per tree, on an object of its own at the tree's foot; the visual below it is what
          // the grower switches, and the forest's instance follows it, so the forest stays one draw. The
          // forest's group, made first, calls the growers in their place in the frame.
          forest->addComponent<TreeGrowerGroup>();
          // The trees, then their visuals, then the growers, each made in a row: the frame's reads of
          // the visuals (a change to their chain, what the forest draws) then go along packed memory.
          std::vector<Object*> made(mine.size());
          for (size_t i = 0; i < mine.size(); ++i) {
            made[i] = world().createObject("Tree");
            made[i]->setParent(forest, false);
            made[i]->transform().setLocalPosition(mine[i]->position - origin);
          }
          std::vector<Object*> visuals(mine.size());
          for (size_t i = 0; i < mine.size(); ++i) {
            visuals[i] = world().createObject("Visual");
            visuals[i]->setParent(made[i], false);
          }
          for (size_t i = 0; i < mine.size(); ++i) {
            auto* g = made[i]->addComponent<TreeGrower>();
            g->distanceToRenderTree = treeDistanceToRender;
            g->distanceToStopGrowing = treeDistanceToStopGrowing;
            g->tree = visuals[i]->ref();
            r->links.link(i, visuals[i]);
          }
        }
      }
    }
  // Nothing else with a physics-step call is made among them, so the first can step them all in turn.
  if (!tileSwitchesMade.empty()) tileSwitchesMade.front()->lead(tileSwitchesMade);

  buildLandmarks(shape, drawn);

  treeCount = static_cast<int>(trees.size());
  LaunchSite launch = launchPoint(shape);
  launchSitePosition = transform().transformPoint(launch.position);
  landingFieldCenter = transform().transformPoint(landingField(p).center);
  built_ = true;
  Log::info("world generator: seed " + std::to_string(seed) + ", " + std::to_string(tileCount) + " tiles, " +
            std::to_string(treeCount) + " trees");
}

void WorldGenerator::reflect(TypeBuilder<WorldGenerator>& t) {
  t.field("seed", &WorldGenerator::seed)
      .field("size", &WorldGenerator::size)
      .field("tilesPerSide", &WorldGenerator::tilesPerSide)
      .field("samplesPerTile", &WorldGenerator::samplesPerTile)
      .field("floorHeight", &WorldGenerator::floorHeight)
      .field("summitHeight", &WorldGenerator::summitHeight)
      .field("launchPosition", &WorldGenerator::launchPosition)
      .field("launchHeading", &WorldGenerator::launchHeading)
      .field("launchSlope", &WorldGenerator::launchSlope)
      .field("launchRadius", &WorldGenerator::launchRadius)
      .field("landingFieldPosition", &WorldGenerator::landingFieldPosition)
      .field("landingFieldSize", &WorldGenerator::landingFieldSize)
      .field("forestDensity", &WorldGenerator::forestDensity)
      .field("forestMinHeight", &WorldGenerator::forestMinHeight)
      .field("forestMaxHeight", &WorldGenerator::forestMaxHeight)
      .field("forestMaxSlope", &WorldGenerator::forestMaxSlope)
      .field("treeSpacing", &WorldGenerator::treeSpacing)
      .field("treeHeightMin", &WorldGenerator::treeHeightMin)
      .field("treeHeightMax", &WorldGenerator::treeHeightMax)
      .field("treeDrawDistance", &WorldGenerator::treeDrawDistance)
      .field("groundDetail", &WorldGenerator::groundDetail)
      .field("groundLayer", &WorldGenerator::groundLayer)
      .field("treeLayer", &WorldGenerator::treeLayer)
      .field("buildTrees", &WorldGenerator::buildTrees)
      .field("buildRenderers", &WorldGenerator::buildRenderers)
      .field("tileSwitches", &WorldGenerator::tileSwitches)
      .field("treeGrowers", &WorldGenerator::treeGrowers)
      .field("treeColliders", &WorldGenerator::treeColliders)
      .field("treeDistanceToRender", &WorldGenerator::treeDistanceToRender)
      .field("treeDistanceToStopGrowing", &WorldGenerator::treeDistanceToStopGrowing)
      .field("launchSitePosition", &WorldGenerator::launchSitePosition)
      .field("landingFieldCenter", &WorldGenerator::landingFieldCenter)
      .field("treeCount", &WorldGenerator::treeCount);
}

}  // namespace zephlan
