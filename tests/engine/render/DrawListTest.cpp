// What a frame draws is gathered without OpenGL: these run headless.
#include <gtest/gtest.h>

#include <algorithm>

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

}  // namespace
}  // namespace zl
