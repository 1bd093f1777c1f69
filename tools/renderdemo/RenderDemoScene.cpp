#include "tools/renderdemo/RenderDemoScene.hpp"

#include <stb/stb_perlin.h>

#include <algorithm>
#include <cmath>

#include "engine/math/Random.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/CloudPuffs.hpp"
#include "engine/render/InstancedMeshRenderer.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/RenderSettings.hpp"
#include "engine/render/TerrainRenderer.hpp"
#include "engine/scene/TerrainData.hpp"
#include "engine/scene/World.hpp"

namespace zl {

namespace {
float smoothstep(float a, float b, float x) {
  float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}
// The valley's centre line wanders across x as it runs along z.
float valleyCentre(float z, float size) { return size * 0.5f + size * 0.08f * std::sin(z / size * 5.0f); }
}  // namespace

std::shared_ptr<HeightField> generateDemoTerrain(int samples, float size, uint64_t seed) {
  samples = std::max(samples, 2);
  auto f = std::make_shared<HeightField>(samples, samples, size, size);
  float zs = static_cast<float>(seed % 1000) * 3.17f;
  for (int iz = 0; iz < samples; ++iz)
    for (int ix = 0; ix < samples; ++ix) {
      float x = ix * f->spacingX(), z = iz * f->spacingZ();
      float nx = x / 2200.0f, nz = z / 2200.0f;
      float ridges = stb_perlin_ridge_noise3(nx, zs, nz, 2.0f, 0.5f, 1.0f, 5);              // ~0..1, sharp crests
      float rolling = stb_perlin_fbm_noise3(nx * 0.5f, zs + 11, nz * 0.5f, 2.0f, 0.5f, 4);  // ~-1..1
      float detail = stb_perlin_fbm_noise3(x / 300.0f, zs + 23, z / 300.0f, 2.0f, 0.5f, 3);
      float fromValley = std::abs(x - valleyCentre(z, size));
      float mask = smoothstep(size * 0.02f, size * 0.22f, fromValley);
      // A massif beside the valley, high enough to carry snow.
      Vec2 m(size * 0.72f - x, size * 0.42f - z);
      float massif = 1300 * std::exp(-glm::dot(m, m) / (size * size * 0.012f));
      float h = 40 + mask * (300 + 1000 * ridges * ridges + 200 * rolling) + massif * (0.6f + 0.4f * ridges) +
                15 * detail + 20 * rolling;
      f->set(ix, iz, std::max(h, 0.0f));
    }
  return f;
}

RenderDemoScene buildRenderDemoScene(World& world, const RenderDemoOptions& o) {
  RenderDemoScene s;
  Random rng(o.seed);

  Object* settings = world.createObject("RenderSettings");
  settings->addComponent<RenderSettings>()->fogStart = 1500;

  s.sun = world.createObject("Sun");
  s.sun->transform().setEulerAngles(Vec3(45, 30, 0));  // behind the camera and to its left, shining down the view
  s.sun->addComponent<Light>();

  s.field = generateDemoTerrain(o.terrainSamples, o.terrainSize, o.seed);
  s.terrain = world.createObject("Terrain");
  s.terrain->setTag("Terrain");
  auto* td = s.terrain->addComponent<TerrainData>();
  td->field = s.field;
  s.terrain->addComponent<TerrainRenderer>();

  // The camera hangs over the valley floor near its south end, looking north up the valley.
  float cz = o.terrainSize * 0.12f;
  float cx = valleyCentre(cz, o.terrainSize);
  float floor = s.field->heightAt(cx, cz);
  Object* camObj = world.createObject("Main Camera");
  camObj->transform().setPosition(Vec3(cx, floor + 45, cz));
  camObj->transform().setEulerAngles(Vec3(8, 0, 0));  // pitched down a little
  s.camera = camObj->addComponent<Camera>();
  Vec3 camPos = camObj->transform().position();
  Vec3 fwd = camObj->transform().forward();

  // Forests: on gentle slopes in the lower half of the heights, thinning out above.
  if (o.treeCount > 0) {
    Object* forest = world.createObject("Trees");
    s.trees = forest->addComponent<InstancedMeshRenderer>();
    s.trees->size = Vec3(6, 14, 6);
    float top = s.field->maxHeight();
    int placed = 0;
    // A grove beside the meshes, close enough to be drawn as meshes and to cast shadows.
    Vec3 flat = glm::normalize(Vec3(fwd.x, 0, fwd.z)), side = camObj->transform().right();
    for (int i = 0; i < 40 && placed < o.treeCount; ++i, ++placed) {
      Vec3 p = camPos + flat * rng.range(80.0f, 260.0f) +
               side * (rng.value() < 0.5f ? -1.0f : 1.0f) * rng.range(50.0f, 140.0f);
      s.trees->addInstance(Vec3(p.x, s.field->heightAt(p.x, p.z) - 0.3f, p.z), rng.range(0.0f, 360.0f),
                           rng.range(0.8f, 1.5f));
    }
    for (int attempt = 0; placed < o.treeCount && attempt < o.treeCount * 40; ++attempt) {
      float x = rng.range(0.0f, o.terrainSize), z = rng.range(0.0f, o.terrainSize);
      float h = s.field->heightAt(x, z);
      Vec3 n = s.field->normalAt(x, z);
      // Patches of forest where a low-frequency noise is high, thinning with height.
      float patch = stb_perlin_fbm_noise3(x / 900.0f, 5.5f, z / 900.0f, 2.0f, 0.5f, 3);
      if (n.y < 0.8f || h > top * 0.55f || patch < 0.15f || rng.value() < h / (top * 0.55f) * 0.6f) continue;
      s.trees->addInstance(Vec3(x, h - 0.3f, z), rng.range(0.0f, 360.0f), rng.range(0.7f, 1.4f));
      ++placed;
    }
  }

  if (o.meshes) {
    // A row of every generated mesh kind floating in front of the camera, below the view's centre.
    struct Item {
      const char* kind;
      Vec3 size;
      Color color;
    };
    const Item items[] = {{"box", Vec3(6, 6, 6), Color{0.8f, 0.3f, 0.25f, 1}},
                          {"sphere", Vec3(7, 7, 7), Color{0.9f, 0.85f, 0.3f, 1}},
                          {"cylinder", Vec3(5, 8, 5), Color{0.3f, 0.5f, 0.85f, 1}},
                          {"cone", Vec3(6, 8, 6), Color{0.55f, 0.35f, 0.75f, 1}},
                          {"canopy", Vec3(22, 0.6f, 5), Color{0.95f, 0.45f, 0.1f, 1}}};
    Vec3 right = camObj->transform().right();
    Vec3 flat = glm::normalize(Vec3(fwd.x, 0, fwd.z));
    for (int i = 0; i < 5; ++i) {
      Object* m = world.createObject(std::string("Mesh ") + items[i].kind);
      Vec3 p = camPos + flat * 110.0f + right * ((i - 2) * 16.0f);
      p.y = s.field->heightAt(p.x, p.z) + items[i].size.y * 0.5f + (i == 4 ? 6.0f : 0.0f);
      m->transform().setPosition(p);
      m->transform().setEulerAngles(Vec3(0, i == 4 ? 0.0f : 25.0f * i, 0));
      auto* r = m->addComponent<MeshRenderer>();
      r->mesh = items[i].kind;
      r->size = items[i].size;
      r->color = items[i].color;
      if (std::string(items[i].kind) == "canopy") r->segments = 20;
    }
  }

  if (o.particles) {
    Object* plume = world.createObject("Plume");
    Vec3 at = camPos + glm::normalize(Vec3(fwd.x, 0, fwd.z)) * 140.0f + camObj->transform().right() * 45.0f;
    plume->transform().setPosition(Vec3(at.x, s.field->heightAt(at.x, at.z) + 2, at.z));
    plume->transform().setEulerAngles(Vec3(-90, 0, 0));  // forward points up
    s.plume = plume->addComponent<ParticleSystem>();
    s.plume->startColor = Color{0.3f, 0.9f, 0.35f, 0.8f};
    s.plume->startSpeed = 6;
    s.plume->startSize = 2.5f;
    s.plume->startLifetime = 4;
    s.plume->emissionRate = 40;
  }

  // Clouds ahead at about the camera's height and above, far enough to sit near the horizon.
  for (int i = 0; i < o.cloudCount; ++i) {
    Object* c = world.createObject("Cloud " + std::to_string(i));
    float x = rng.range(0.1f, 0.9f) * o.terrainSize;
    float z = rng.range(0.45f, 1.0f) * o.terrainSize;
    c->transform().setPosition(Vec3(x, camPos.y + rng.range(300.0f, 700.0f), z));
    float s2 = rng.range(0.7f, 1.3f);
    c->transform().setLocalScale(Vec3(s2));
    auto* puffs = c->addComponent<CloudPuffs>();
    puffs->seed = i + 1;
    puffs->puffCount = 8;
    puffs->extent = Vec3(260, 70, 260);
    puffs->puffSize = 320;
  }
  return s;
}

}  // namespace zl
