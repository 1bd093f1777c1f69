// What a frame draws is gathered without OpenGL: these run headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/render/Billboard.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/DrawListBuilder.hpp"
#include "engine/render/InstancedMeshRenderer.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/render/TerrainRenderer.hpp"
#include "engine/scene/TerrainData.hpp"
#include "engine/scene/World.hpp"

namespace zl {
namespace {

// A camera at `at` looking along +z, and the sun high in the south.
struct View {
  World world;
  Camera* camera = nullptr;
  RenderPipelineAsset asset;  // medium: 7 km, shadows over 150 m
  DrawListBuilder builder;
  DrawList list;

  explicit View(Vec3 at = Vec3(0, 0, 0)) {
    Object* c = world.createObject("Camera");
    c->transform().setPosition(at);
    camera = c->addComponent<Camera>();
    world.createObject("Sun")->addComponent<Light>()->transform().setLocalEulerAngles(Vec3(50, 0, 0));
  }
  const DrawList& gather() {
    builder.gather(world, asset, 16.0f / 9.0f, list);
    return list;
  }
  MeshRenderer* box(const char* name, Vec3 at, float alpha = 1) {
    Object* o = world.createObject(name);
    o->transform().setPosition(at);
    auto* r = o->addComponent<MeshRenderer>();
    r->color.a = alpha;
    return r;
  }
};

std::vector<std::string> names(const std::vector<DrawList::Mesh>& v) {
  std::vector<std::string> out;
  for (auto& m : v) out.push_back(m.renderer->object().name);
  return out;
}

TEST(DrawList, MeshesAreCulledAndSeeThroughOnesComeFarToNear) {
  View v;
  v.box("Ahead", {0, 0, 10});
  v.box("Behind", {0, 0, -10});
  v.box("PastTheDrawDistance", {0, 0, 8000});
  v.box("GlassNear", {0, 0, 20}, 0.5f);
  v.box("GlassFar", {0, 0, 50}, 0.5f);
  const DrawList& l = v.gather();
  ASSERT_TRUE(l.hasCamera);
  EXPECT_EQ(names(l.opaqueMeshes), std::vector<std::string>{"Ahead"});
  EXPECT_EQ(names(l.blendedMeshes), (std::vector<std::string>{"GlassFar", "GlassNear"}));
  // The shadow map reaches behind the camera; what is past the draw distance casts nothing.
  EXPECT_TRUE(l.shadows);
  EXPECT_EQ(l.shadowSize, 1024);
  auto casters = names(l.shadowMeshes);
  EXPECT_NE(std::find(casters.begin(), casters.end(), "Behind"), casters.end());
  EXPECT_EQ(std::find(casters.begin(), casters.end(), "PastTheDrawDistance"), casters.end());

  v.asset.shadows = false;
  EXPECT_TRUE(v.gather().shadowMeshes.empty());
  v.camera->setEnabled(false);
  const DrawList& none = v.gather();
  EXPECT_FALSE(none.hasCamera);
  EXPECT_TRUE(none.opaqueMeshes.empty());
}

TEST(DrawList, TerrainChunksAreFinerNearTheViewerAndMeshWithoutAGpu) {
  View v({640, 20, -10});
  Object* ground = v.world.createObject("Ground");
  auto* data = ground->addComponent<TerrainData>();
  data->field = std::make_shared<HeightField>(129, 129, 1280, 1280);  // flat, 10 m a cell
  auto* terrain = ground->addComponent<TerrainRenderer>();
  terrain->chunkCells = 32;  // 4 x 4 chunks of 320 m
  terrain->lodDistance = 300;

  const DrawList& l = v.gather();
  ASSERT_EQ(l.terrains.size(), 1u);
  const DrawList::Terrain& t = l.terrains[0];
  ASSERT_FALSE(t.chunks.empty());
  int nearLod = 99, farLod = -1;
  for (const TerrainChunk& c : t.chunks) {
    if (c.cz == 0) nearLod = std::min(nearLod, c.lod);
    if (c.cz == 3) farLod = std::max(farLod, c.lod);
    MeshData m = t.meshChunk(c);
    EXPECT_EQ(m.triangleCount(), t.mesher->triangles(c.lod)) << c.cx << "," << c.cz;
  }
  EXPECT_EQ(nearLod, 0);
  EXPECT_GE(farLod, 2);
  // The mesher is kept while nothing changes, and rebuilt once the heights are marked changed.
  const uint64_t generation = t.generation;
  EXPECT_EQ(v.gather().terrains[0].generation, generation);
  terrain->markChanged();
  EXPECT_NE(v.gather().terrains[0].generation, generation);
  // Near to far, so the depth test hides what lies behind the first chunks drawn.
  for (size_t i = 1; i < v.list.terrains[0].chunks.size(); ++i)
    EXPECT_LE(v.list.terrains[0].chunks[i - 1].cz, v.list.terrains[0].chunks[i].cz);
  // Terrains too: a second one farther ahead comes after the first, whatever order they were made in.
  Object* far = v.world.createObject("FarGround");
  far->transform().setPosition(Vec3(0, 0, 3000));
  far->addComponent<TerrainData>()->field = std::make_shared<HeightField>(129, 129, 1280, 1280);
  far->addComponent<TerrainRenderer>();
  Object* nearer = v.world.createObject("NearGround");
  nearer->transform().setPosition(Vec3(0, 0, 1400));
  nearer->addComponent<TerrainData>()->field = std::make_shared<HeightField>(129, 129, 1280, 1280);
  nearer->addComponent<TerrainRenderer>();
  const DrawList& three = v.gather();
  ASSERT_EQ(three.terrains.size(), 3u);
  EXPECT_EQ(three.terrains[0].renderer, terrain);
  EXPECT_EQ(three.terrains[1].renderer->object().name, "NearGround");
  EXPECT_EQ(three.terrains[2].renderer->object().name, "FarGround");
}

TEST(DrawList, TerrainChunksPayOnlyForTheShadingTheirDistanceShows) {
  View v({5120, 20, 10});
  Object* ground = v.world.createObject("Ground");
  ground->addComponent<TerrainData>()->field = std::make_shared<HeightField>(257, 257, 10240, 10240);  // 40 m a cell
  auto* terrain = ground->addComponent<TerrainRenderer>();
  terrain->chunkCells = 16;  // chunks of 640 m
  terrain->detailStrength = 1;
  using T = DrawList::Terrain;
  // The bits of the chunk under the camera and of the first chunks ahead past 900 m and past 5 km.
  auto shading = [&](float ahead) {
    const T& t = v.gather().terrains.at(0);
    for (size_t k = 0; k < t.chunks.size(); ++k)
      if (t.chunks[k].cx == 8 && t.chunks[k].min.z >= ahead) return static_cast<int>(t.shading.at(k));
    ADD_FAILURE() << "no chunk " << ahead << " m ahead";
    return -1;
  };
  // The chunk under the camera reaches past the shadow's reach: it is drawn in two parts.
  const int shadowed = T::kShadowed | T::kShadowSplit, everything = shadowed | T::kDetailFar | T::kDetailNear;
  struct Case {
    int groundDetail;
    bool shadows;
    int underCamera, pastFineReach, pastBroadReach;
  } cases[] = {
      {2, true, everything, T::kDetailFar, 0},
      {1, true, shadowed | T::kDetailFar, T::kDetailFar, 0},
      {0, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    v.asset.groundDetail = c.groundDetail;
    v.asset.shadows = c.shadows;
    EXPECT_EQ(shading(0), c.underCamera) << c.groundDetail;
    EXPECT_EQ(shading(1000), c.pastFineReach) << c.groundDetail;
    EXPECT_EQ(shading(5200), c.pastBroadReach) << c.groundDetail;
  }
  // A picture drawn at half resolution has no pattern at all (it would only shimmer).
  v.asset.groundDetail = 2;
  v.asset.shadows = true;
  v.asset.resolutionScale = 0.5f;
  EXPECT_EQ(shading(0), shadowed);
  // The reach: past the shadow map's far side ahead of the camera, and well short of a chunk's length.
  EXPECT_GT(v.list.shadowReach, v.asset.shadowDistance);
  EXPECT_LT(v.list.shadowReach, 640);
}

TEST(DrawList, TreesAreMeshesNearImpostorsFarAndCastBehindTheCamera) {
  View v;
  auto* forest = v.world.createObject("Forest")->addComponent<InstancedMeshRenderer>();
  forest->lodDistance = 150;
  forest->addInstance({0, 0, 50});
  forest->addInstance({0, 0, 400});
  forest->addInstance({0, 0, -50});  // out of view, inside the shadow map
  const DrawList& l = v.gather();
  ASSERT_EQ(l.trees.size(), 1u);
  EXPECT_EQ(l.trees[0].near.size(), 1u);
  EXPECT_EQ(l.trees[0].far.size(), 1u);
  EXPECT_EQ(l.trees[0].far[0].z, 400);
  EXPECT_EQ(l.trees[0].casters.size(), 2u);  // the far tree lies outside the 150 m shadow map

  v.asset.treeLodBias = 3;  // a higher quality level keeps meshes out to 450 m
  EXPECT_EQ(v.gather().trees[0].near.size(), 2u);
  v.asset.treeLodBias = 1;
  forest->impostors = false;
  EXPECT_EQ(v.gather().trees[0].near.size(), 2u);
}

TEST(DrawList, ForestTilesOutOfViewAndShadowAreSkippedWhole) {
  View v;
  auto forest = [&](const char* name, Vec3 at) {
    Object* o = v.world.createObject(name);
    o->transform().setPosition(at);
    auto* r = o->addComponent<InstancedMeshRenderer>();
    for (int i = 0; i < 10; ++i) r->addInstance(Vec3(float(i) * 10 - 45, 0, 0));
    return r;
  };
  auto* ahead = forest("Ahead", {0, 0, 300});
  forest("FarBehind", {0, 0, -2000});                   // behind, past the shadow map
  auto* castsOnly = forest("JustBehind", {0, 0, -80});  // behind, inside the shadow map
  auto* grown = forest("GrownBeside", {-500, 0, 200});  // only reaches the view when its trees grow large
  auto drawn = [](const DrawList& l, InstancedMeshRenderer* r) {
    for (const auto& b : l.trees)
      if (b.renderer == r) return &b;
    return static_cast<const DrawList::Trees*>(nullptr);
  };
  const DrawList& l = v.gather();
  EXPECT_EQ(l.trees.size(), 2u);
  ASSERT_TRUE(drawn(l, ahead));
  EXPECT_EQ(drawn(l, ahead)->near.size() + drawn(l, ahead)->far.size(), 10u);
  ASSERT_TRUE(drawn(l, castsOnly));
  EXPECT_TRUE(drawn(l, castsOnly)->near.empty());
  EXPECT_FALSE(drawn(l, castsOnly)->casters.empty());
  EXPECT_FALSE(drawn(l, grown));
  // The tile's bounds follow its list: instances scaled up, or added later, count at once.
  for (size_t i = 0; i < grown->scales.size(); ++i) grown->scales[i] = 60;
  EXPECT_TRUE(drawn(v.gather(), grown));
  v.asset.shadows = false;
  const DrawList& noShadows = v.gather();
  EXPECT_FALSE(drawn(noShadows, castsOnly));
  ahead->addInstance(Vec3(0, 0, -400));
  EXPECT_EQ(drawn(v.gather(), ahead)->near.size() + drawn(v.gather(), ahead)->far.size(), 10u);
}

TEST(DrawList, BillboardsComeFarToNear) {
  View v;
  for (float z : {30.0f, 100.0f, 60.0f}) {
    Object* o = v.world.createObject("Puff");
    o->transform().setPosition({0, 0, z});
    o->addComponent<Billboard>()->size = 2;
  }
  const DrawList& l = v.gather();
  ASSERT_EQ(l.billboards.size(), 3u);
  EXPECT_EQ(l.billboards[0].z, 100);
  EXPECT_EQ(l.billboards[2].z, 30);
}

Billboard* puff(View& v, Vec3 at, float size, Color c, float softness = 1) {
  Object* o = v.world.createObject("Puff");
  o->transform().setPosition(at);
  auto* b = o->addComponent<Billboard>();
  b->size = size;
  b->color = c;
  b->softness = softness;
  return b;
}

// What blending the list's quads one by one (billboard.frag, no fog this near) leaves at a point of the
// screen: the reference the veil's grid must match. Each quad's plane is found along the view ray.
Vec4 blendedAt(const DrawList& l, const std::vector<Billboard*>& farToNear, Vec2 ndc) {
  const Mat4 inv = glm::inverse(l.viewProj);
  Vec4 n = inv * Vec4(ndc, -1, 1), f = inv * Vec4(ndc, 1, 1);
  const Vec3 from = Vec3(n) / n.w, dir = glm::normalize(Vec3(f) / f.w - from);
  Vec4 acc(0);
  for (Billboard* b : farToNear) {
    const Vec3 c = b->transform().position();
    const float depth = glm::dot(c - l.cameraPosition, l.cameraForward);
    const Vec3 p = from + dir * (glm::dot(c - from, l.cameraForward) / glm::dot(dir, l.cameraForward));
    EXPECT_NEAR(glm::dot(p - l.cameraPosition, l.cameraForward), depth, 1e-3f);
    const Vec2 k = Vec2(glm::dot(p - c, l.cameraRight), glm::dot(p - c, l.cameraUp)) / (0.5f * b->size);
    const float soft = b->softness, t = std::clamp((glm::length(k) - (1 - soft)) / soft, 0.0f, 1.0f);
    const float a = b->color.a * (1 - t * t * (3 - 2 * t));
    acc = Vec4(Vec3(b->color.r, b->color.g, b->color.b) * a, a) + acc * (1 - a);
  }
  return acc;
}

TEST(DrawList, QuadsCoveringTheScreenAreBlendedOnTheVeilGridInTheirPlace) {
  View v;
  puff(v, {0, 0, 400}, 3, {1, 1, 1, 0.9f});  // far and small: drawn as itself, before the veil
  std::vector<Billboard*> near = {puff(v, {4, 1, 40}, 70, {0.9f, 0.95f, 1, 0.3f}),
                                  puff(v, {-6, -2, 30}, 60, {1, 0.8f, 0.6f, 0.4f}, 0.6f),
                                  puff(v, {2, 3, 20}, 50, {0.5f, 0.6f, 0.9f, 0.25f})};
  puff(v, {0, 0, 10}, 0.3f, {1, 1, 0, 0.8f});  // small and nearer: drawn as itself, after the veil
  puff(v, {0, 0, 15}, 40, {1, 1, 1, 0});       // changes no pixel: not drawn at all
  const DrawList& l = v.gather();
  ASSERT_EQ(l.billboards.size(), 2u);
  EXPECT_EQ(l.billboards[0].z, 400);
  EXPECT_EQ(l.billboards[1].z, 10);
  ASSERT_EQ(l.veils.size(), 1u);
  const DrawList::Veil& veil = l.veils[0];
  EXPECT_EQ(veil.at, 1u);
  // At the depth of the nearest of its quads.
  const Vec4 q = l.viewProj * Vec4(2, 3, 20, 1);
  EXPECT_NEAR(veil.depth, q.z / q.w, 1e-5f);
  constexpr int cols = DrawList::kVeilColumns, rows = DrawList::kVeilRows;
  ASSERT_EQ(veil.corners.size(), size_t(cols + 1) * (rows + 1));
  for (auto [x, y] : {std::pair(cols / 2, rows / 2), std::pair(0, 0), std::pair(cols, rows / 3), std::pair(5, rows)}) {
    const Vec4 want = blendedAt(l, near, Vec2(2.0f * x / cols - 1, 2.0f * y / rows - 1));
    const Vec4 got = veil.corners[size_t(y) * (cols + 1) + size_t(x)];
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << "corner " << x << "," << y << " channel " << i;
  }
}

TEST(DrawList, AVeilOnlyWhereItPaysAndNoneReachingPastTheNearestMesh) {
  {
    View v;  // one large quad: blending it as itself costs less than a veil
    puff(v, {0, 0, 60}, 60, {1, 1, 1, 0.3f});
    EXPECT_TRUE(v.gather().veils.empty());
    EXPECT_EQ(v.list.billboards.size(), 1u);
  }
  View v;  // haze on both sides of the glider: the quads behind it must stay behind it
  v.box("Glider", {0, 0, 25});
  std::vector<Billboard*> all;
  for (float z : {15.0f, 20.0f, 35.0f, 45.0f}) all.push_back(puff(v, {0, 0, z}, 60, {1, 1, 1, 0.2f}));
  const DrawList& l = v.gather();
  EXPECT_TRUE(l.billboards.empty());
  ASSERT_EQ(l.veils.size(), 2u);
  auto depthOf = [&](float z) {
    const Vec4 q = l.viewProj * Vec4(0, 0, z, 1);
    return q.z / q.w;
  };
  EXPECT_NEAR(l.veils[0].depth, depthOf(35), 1e-5f);  // behind the glider: the mesh hides it
  EXPECT_NEAR(l.veils[1].depth, depthOf(15), 1e-5f);
  const size_t centre = size_t(DrawList::kVeilRows / 2) * (DrawList::kVeilColumns + 1) + DrawList::kVeilColumns / 2;
  EXPECT_NEAR(l.veils[0].corners[centre].a, 1 - 0.8f * 0.8f, 1e-4f);
  EXPECT_NEAR(l.veils[1].corners[centre].a, 1 - 0.8f * 0.8f, 1e-4f);
}

}  // namespace
}  // namespace zl
