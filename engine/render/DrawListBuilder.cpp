#include "engine/render/DrawListBuilder.hpp"

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "engine/math/HeightField.hpp"
#include "engine/math/ProceduralMesh.hpp"
#include "engine/render/Billboard.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/CloudPuffs.hpp"
#include "engine/render/InstancedMeshRenderer.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/render/RenderList.hpp"
#include "engine/render/RenderSettings.hpp"
#include "engine/render/TerrainRenderer.hpp"
#include "engine/scene/TerrainData.hpp"
#include "engine/scene/World.hpp"

namespace zl {

namespace {

Vec3 rgb(Color c) { return {c.r, c.g, c.b}; }

float maxScale(const Mat4& m) {
  return std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
}

constexpr uint64_t kKeepFrames = 600;
// A forest tile is culled whole with its trees' list scales times this: linked objects (growing trees)
// scale their instances, and up to twice the list scale they are never culled by mistake.
constexpr float kLinkedScaleAllowance = 2;
// Where the ground's shading pattern (lit.frag) has faded out: its fine layer, its broad one.
constexpr float kDetailNearReach = 900;
constexpr float kDetailFarReach = 5000;
// Blended quads fainter than this change no pixel of an 8-bit target (billboard.vert trims their rims
// by the same measure).
constexpr float kInvisibleAlpha = 0.5f / 255.0f;

// Quads at least this many of the veil's grid cells wide and high go to the veil (DrawList), if those
// together cover at least kVeilWorth screens: a veil costs about one screen of blending.
constexpr float kVeilQuadCells = 4;
constexpr float kVeilWorth = 1;

// A quad as the veil sees it (billboard.vert draws the same): its corner coordinate at a point of the
// screen is (map.x * ndc.x + map.y, map.z * ndc.y + map.w); its colour with the fog and its alpha; its
// fade to the rim t = r * fade.x - fade.y; its vertical shading; the depth of its plane.
struct VeilQuad {
  Vec4 map, color;
  Vec2 fade;
  float shade = 0, depth = 0, screenArea = 0;
};

// False for a quad whose plane lies nearer than the near plane: it is clipped whole.
bool veilQuadOf(const BillboardInstance& b, const DrawList& list, VeilQuad& v) {
  const Vec3 c(b.x, b.y, b.z);
  const Vec4 cc = list.viewProj * Vec4(c, 1);
  if (!(cc.w > 0 && cc.z > -cc.w)) return false;
  auto ndc = [&](Vec3 p) {
    Vec4 q = list.viewProj * Vec4(p, 1);
    return Vec3(q) / q.w;
  };
  const Vec3 centre = Vec3(cc) / cc.w;
  const float half = 0.5f * b.size;
  // The plane faces the camera, so its corners map to the screen by a scale and an offset each way.
  const float sx = ndc(c + list.cameraRight * half).x - centre.x;
  const float sy = ndc(c + list.cameraUp * half).y - centre.y;
  if (!(std::fabs(sx) > 1e-6f && std::fabs(sy) > 1e-6f)) return false;
  v.map = Vec4(1 / sx, -centre.x / sx, 1 / sy, -centre.y / sy);
  Vec3 rgb(b.r, b.g, b.b);
  if (list.fog.y > list.fog.x) {
    float f = std::clamp((glm::length(c - list.cameraPosition) - list.fog.x) / (list.fog.y - list.fog.x), 0.0f, 1.0f);
    f += (f * f * f - f) * list.fogCurve;
    rgb = glm::mix(rgb, Vec3(list.fogColor.r, list.fogColor.g, list.fogColor.b), f);
  }
  v.color = Vec4(rgb, b.a);
  const float soft = std::clamp(b.softness, 0.02f, 1.0f);
  v.fade = Vec2(1 / soft, (1 - soft) / soft);
  v.shade = b.shade;
  v.depth = centre.z;
  const float x0 = std::max(centre.x - std::fabs(sx), -1.0f), x1 = std::min(centre.x + std::fabs(sx), 1.0f);
  const float y0 = std::max(centre.y - std::fabs(sy), -1.0f), y1 = std::min(centre.y + std::fabs(sy), 1.0f);
  v.screenArea = std::max(x1 - x0, 0.0f) * std::max(y1 - y0, 0.0f) * 0.25f;
  return true;
}

// The quads' blend, far to near, at every corner of the veil's grid: premultiplied colour and coverage,
// exactly what blending them in turn over the screen leaves there.
void blendVeil(const std::vector<VeilQuad>& quads, std::vector<Vec4>& corners) {
  constexpr int cols = DrawList::kVeilColumns, rows = DrawList::kVeilRows;
  corners.assign(size_t(cols + 1) * size_t(rows + 1), Vec4(0));
  for (int y = 0; y <= rows; ++y)
    for (int x = 0; x <= cols; ++x) {
      const Vec2 ndc(2.0f * float(x) / cols - 1, 2.0f * float(y) / rows - 1);
      Vec4 acc(0);
      for (const VeilQuad& q : quads) {
        const Vec2 k(q.map.x * ndc.x + q.map.y, q.map.z * ndc.y + q.map.w);
        const float t = std::clamp(glm::length(k) * q.fade.x - q.fade.y, 0.0f, 1.0f);
        const float a = q.color.a * (1 - t * t * (3 - 2 * t));
        const Vec3 c = Vec3(q.color) * (1 + q.shade * (k.y * 0.12f - 0.04f));
        acc = Vec4(c * a, a) + acc * (1 - a);
      }
      corners[size_t(y) * (cols + 1) + size_t(x)] = acc;
    }
}

// Where a terrain hides the sky (DrawList::Terrain::hidesSky): its lowest sample and its extent, and
// whether the viewer (`local`, the terrain's own space) stands above every sample around it (the drawn
// triangles there lie between those samples) by more than the near plane could cut off.
void groundUnderSky(const HeightField& f, const TerrainMesher& m, Vec3 local, float nearClip, DrawList::Terrain& d) {
  const float sx = f.spacingX(), sz = f.spacingZ();
  const float sizeX = sx * float(f.samplesX() - 1), sizeZ = sz * float(f.samplesZ() - 1);
  d.hidesSky = false;
  if (!(sx > 0 && sz > 0) || m.chunksX() < 1 || m.chunksZ() < 1) return;
  if (!(local.x >= 0 && local.x <= sizeX && local.z >= 0 && local.z <= sizeZ)) return;
  const int ix = int(local.x / sx), iz = int(local.z / sz);
  // Two cells round, and at least twice the near plane's distance: ground farther than that is farther
  // from the viewer than the near plane anyway.
  const int r = std::min(2 + int(2 * nearClip / std::min(sx, sz)), 64);
  float top = -1e30f;
  for (int z = std::max(iz - r, 0); z <= std::min(iz + r + 1, f.samplesZ() - 1); ++z)
    for (int x = std::max(ix - r, 0); x <= std::min(ix + r + 1, f.samplesX() - 1); ++x) top = std::max(top, f.at(x, z));
  if (!(local.y > top + std::max(1.5f * nearClip, 1.0f))) return;
  float lowest = 1e30f;
  for (int cz = 0; cz < m.chunksZ(); ++cz)
    for (int cx = 0; cx < m.chunksX(); ++cx) lowest = std::min(lowest, m.chunkMin(cx, cz).y);
  d.hidesSky = true;
  d.lowest = lowest + d.origin.y;
  d.extentMin = Vec2(d.origin.x, d.origin.z);
  d.extentMax = d.extentMin + Vec2(sizeX, sizeZ);
}

// Whether a box may cast into or receive from the shadow map: its corners' extent in the map's own
// space overlaps the map.
bool underShadowMap(const Mat4& shadowMatrix, Vec3 lo, Vec3 hi) {
  Vec2 mn(1e30f), mx(-1e30f);
  for (int i = 0; i < 8; ++i) {
    Vec3 p((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    Vec4 q = shadowMatrix * Vec4(p, 1);
    Vec2 xy = Vec2(q) / q.w;
    mn = glm::min(mn, xy);
    mx = glm::max(mx, xy);
  }
  return mx.x > -1 && mn.x < 1 && mx.y > -1 && mn.y < 1;
}

}  // namespace

const DrawListBuilder::Bounds& DrawListBuilder::boundsOf(const std::shared_ptr<const MeshData>& m, uint64_t version) {
  Bounds& b = bounds_[m.get()];
  if (b.source.lock() != m || b.version != version || b.lastUsed == 0) {
    Vec3 lo(0), hi(0);
    ProceduralMesh::bounds(*m, lo, hi);
    b.source = m;
    b.version = version;
    b.centre = (lo + hi) * 0.5f;
    b.radius = glm::length(hi - lo) * 0.5f;
  }
  b.lastUsed = frame_;
  return b;
}

namespace {

// The box around an instanced renderer's positions (its own space) and their largest list scale: a pass
// over plain numbers, far cheaper than placing and testing every instance.
struct InstanceBox {
  Vec3 lo{1e30f}, hi{-1e30f};
  float maxScale = 0;
  size_t count = 0;
};

InstanceBox instanceBoxOf(const InstancedMeshRenderer& r) {
  InstanceBox b;
  b.count = r.positions.size();
  for (const Vec3& p : r.positions) {
    b.lo = glm::min(b.lo, p);
    b.hi = glm::max(b.hi, p);
  }
  for (size_t i = 0; i < b.count; ++i) b.maxScale = std::max(b.maxScale, std::fabs(r.scaleOf(i)));
  return b;
}

}  // namespace

void DrawListBuilder::gather(World& world, const RenderPipelineAsset& asset, float aspect, DrawList& out) {
  ++frame_;
  out = DrawList{};
  Camera* cam = Camera::main(world);
  if (!cam) return;
  out.hasCamera = true;

  // ---- view
  const float drawDistance = std::min(asset.drawDistance, cam->farClipPlane);
  out.drawDistance = drawDistance;
  out.view = cam->viewMatrix();
  out.proj = cam->projectionMatrix(aspect, drawDistance);
  out.viewProj = out.proj * out.view;
  out.frustum = Frustum::from(out.viewProj);
  const Frustum& frustum = out.frustum;
  const Vec3 camPos = cam->transform().position();
  const Vec3 camFwd = cam->transform().forward();
  out.cameraPosition = camPos;
  out.cameraRight = cam->transform().right();
  out.cameraUp = cam->transform().up();
  out.cameraForward = camFwd;
  out.background = cam->backgroundColor;
  out.sky = cam->clearWithSky;

  // ---- lights and fog
  const RenderSettings& rs = RenderSettings::active(world);
  Light* sun = Light::sun(world);
  out.hasSun = sun != nullptr;
  out.toSun = sun ? -sun->direction() : glm::normalize(Vec3(0.3f, 0.8f, 0.4f));
  out.sunColor = sun ? rgb(sun->color) * sun->intensity : Vec3(0.9f);
  out.ambient = rgb(rs.ambientColor) * rs.ambientIntensity;
  if (rs.fog) {
    float end = std::min(rs.fogEnd, drawDistance);
    out.fog = Vec2(std::min(rs.fogStart, end * 0.8f), end);
  }
  out.fogColor = rs.fogColor;
  out.fogCurve = std::clamp(rs.fogCurve, 0.0f, 1.0f);
  out.horizon = Vec4(rs.horizonNearHeight, std::max(rs.horizonNearDistance, 1.0f), rs.horizonFarHeight,
                     std::max(rs.horizonFarDistance, 1.0f));
  out.horizonColor = rs.horizonColor;
  out.horizonSeed = static_cast<float>(rs.horizonSeed % 997);
  out.skyTop = rs.skyColorTop;
  out.skyHorizon = rs.skyColorHorizon;
  out.skyBelow = rs.skyColorBelow;
  out.sunSize = rs.sunSize;

  // ---- the shadow map's reach: a disc ahead of the camera
  out.shadows = asset.shadows && sun && sun->shadows && asset.shadowDistance > 0 && asset.shadowResolution > 0;
  const float shadowRadius = asset.shadowDistance;
  Vec3 shadowCentre = camPos + camFwd * (shadowRadius * 0.4f);

  // ---- meshes
  struct Seen {
    DrawList::Mesh draw;
    Vec3 centre;
    float radius;
    bool visible, castShadows;
  };
  std::vector<Seen> seen;
  for (MeshRenderer* r : RenderList<MeshRenderer>::in(world)) {
    std::shared_ptr<const MeshData> mesh = r->resolvedMesh();
    if (!mesh || mesh->indices.empty()) continue;
    const Bounds& b = boundsOf(mesh, r->meshVersion());
    Mat4 model = r->transform().localToWorld();
    Vec3 c = Vec3(model * Vec4(b.centre, 1));
    float rad = b.radius * maxScale(model);
    if (glm::length(c - camPos) - rad > drawDistance) continue;
    DrawList::Mesh d{r,
                     mesh,
                     r->meshVersion(),
                     model,
                     r->color,
                     r->useVertexColors && !mesh->colors.empty(),
                     r->doubleSided,
                     r->depthOffset};
    seen.push_back({std::move(d), c, rad, frustum.sphere(c, rad), r->castShadows});
  }

  // ---- trees
  for (InstancedMeshRenderer* r : RenderList<InstancedMeshRenderer>::in(world)) {
    std::shared_ptr<const MeshData> mesh = r->resolvedMesh();
    if (!mesh || mesh->indices.empty()) continue;
    const Bounds& bounds = boundsOf(mesh, 0);
    DrawList::Trees b;
    b.renderer = r;
    b.mesh = mesh;
    b.color = r->color;
    b.vertexColor = !mesh->colors.empty();
    Mat4 model = r->transform().localToWorld();
    float objScale = maxScale(model);
    float objYaw = r->transform().eulerAngles().y * kDeg2Rad;
    float nearDist = r->lodDistance * asset.treeLodBias;
    float maxDist = std::min(r->drawDistance, drawDistance);
    {
      // The whole tile first: a sphere around its trees, each at the most it may be scaled.
      const InstanceBox box = instanceBoxOf(*r);
      if (box.count == 0) continue;
      float reach = (bounds.radius + std::fabs(bounds.centre.y)) * box.maxScale * kLinkedScaleAllowance * objScale;
      Vec3 c = Vec3(model * Vec4((box.lo + box.hi) * 0.5f, 1));
      float rad = glm::length(box.hi - box.lo) * 0.5f * objScale + reach;
      bool seen = glm::length(c - camPos) - rad <= maxDist && frustum.sphere(c, rad);
      bool casts = out.shadows && r->castShadows && glm::length(c - shadowCentre) < shadowRadius + rad;
      if (!seen && !casts) continue;
    }
    for (size_t i = 0; i < r->positions.size(); ++i) {
      Vec3 p = Vec3(model * Vec4(r->positions[i], 1));
      float sc = r->instanceScale(i) * objScale;
      if (!(sc > 0)) continue;  // switched off or grown to nothing
      TreeInstance in{p.x, p.y, p.z, objYaw + r->yawOf(i) * kDeg2Rad, sc};
      float rad = bounds.radius * sc;
      Vec3 c = p + Vec3(0, bounds.centre.y * sc, 0);
      float d = glm::length(c - camPos);
      if (out.shadows && r->castShadows && glm::length(c - shadowCentre) < shadowRadius + rad) b.casters.push_back(in);
      if (d - rad > maxDist || !frustum.sphere(c, rad)) continue;
      if (!r->impostors || d < nearDist)
        b.near.push_back(in);
      else
        b.far.push_back(in);
    }
    out.trees.push_back(std::move(b));
  }

  // ---- the shadow map from the sun around the camera
  if (out.shadows) {
    int size = std::clamp(asset.shadowResolution, 256, 4096);
    out.shadowSize = size;
    out.softShadows = asset.softShadows;
    const Vec3 toSun = out.toSun;
    Vec3 up = std::abs(toSun.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    Mat4 lightView = glm::lookAtLH(shadowCentre + toSun * (shadowRadius * 3), shadowCentre, up);
    // Move the map in whole texels only, so shadow edges do not shimmer as the camera flies.
    float texel = 2 * shadowRadius / static_cast<float>(size);
    Vec4 c = lightView * Vec4(shadowCentre, 1);
    Vec2 snap = glm::floor(Vec2(c) / texel) * texel - Vec2(c);
    shadowCentre += Vec3(glm::inverse(lightView) * Vec4(snap, 0, 0));
    lightView = glm::lookAtLH(shadowCentre + toSun * (shadowRadius * 3), shadowCentre, up);
    Mat4 lightProj = glm::orthoLH_NO(-shadowRadius, shadowRadius, -shadowRadius, shadowRadius, 0.1f, shadowRadius * 6);
    out.shadowMatrix = lightProj * lightView;
    // The map is a box: the farthest of its corners ahead of the camera bounds where it can be read.
    Mat4 inv = glm::inverse(out.shadowMatrix);
    out.shadowReach = 0;
    for (int i = 0; i < 8; ++i) {
      Vec4 q = inv * Vec4((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1, 1);
      out.shadowReach = std::max(out.shadowReach, glm::dot(camFwd, Vec3(q) / q.w - camPos));
    }
    for (const Seen& m : seen) {
      if (!m.castShadows) continue;
      if (glm::length(m.centre - shadowCentre) > shadowRadius + m.radius) continue;
      out.shadowMeshes.push_back(m.draw);
    }
  }

  // ---- opaque and see-through meshes; see-through ones are drawn blended, far to near
  std::vector<std::pair<float, const DrawList::Mesh*>> seeThrough;
  float nearestMesh = 1e30f;  // how far ahead the nearest opaque mesh begins
  for (const Seen& m : seen) {
    if (!m.visible) continue;
    if (m.draw.color.a >= 1) nearestMesh = std::min(nearestMesh, glm::dot(m.centre - camPos, camFwd) - m.radius);
    if (m.draw.color.a < 1)
      seeThrough.push_back({glm::length(Vec3(m.draw.model[3]) - camPos), &m.draw});
    else
      out.opaqueMeshes.push_back(m.draw);
  }
  std::sort(seeThrough.begin(), seeThrough.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& [d, m] : seeThrough) out.blendedMeshes.push_back(*m);

  // ---- terrain: each renderer's mesher, rebuilt when its source changes; chunks by distance
  for (TerrainRenderer* tr : RenderList<TerrainRenderer>::in(world)) {
    auto* td = tr->object().getComponent<TerrainData>();
    if (!td || !td->field || td->field->samplesX() < 2 || td->field->samplesZ() < 2) continue;
    TerrainState& t = terrains_[tr];
    t.lastUsed = frame_;
    TerrainStyle style = TerrainStyle::from(*tr);
    if (!t.mesher || t.field != td->field || t.version != tr->version() || t.chunkCells != tr->chunkCells ||
        !(style == t.style)) {
      t.field = td->field;
      t.version = tr->version();
      t.chunkCells = tr->chunkCells;
      t.style = style;
      t.mesher = std::make_unique<TerrainMesher>(*t.field, tr->chunkCells);
      t.generation = ++generations_;
    }
    DrawList::Terrain d;
    d.renderer = tr;
    d.generation = t.generation;
    d.origin = tr->transform().position();
    d.mesher = t.mesher.get();
    d.style = t.style;
    // The pattern is finer than a pixel of a scene drawn at reduced resolution, where it would only
    // shimmer: it fades out toward half resolution.
    d.detail = tr->detailStrength * std::clamp((asset.resolutionScale - 0.5f) / 0.5f, 0.0f, 1.0f);
    for (const TerrainChunk& c :
         t.mesher->select(camPos - d.origin, drawDistance, tr->lodDistance * asset.lodBias, tr->maxLod))
      if (frustum.box(c.min + d.origin, c.max + d.origin)) d.chunks.push_back(c);
    groundUnderSky(*td->field, *t.mesher, camPos - d.origin, cam->nearClipPlane, d);
    out.terrains.push_back(std::move(d));
  }
  // Near to far, chunks within a terrain and terrains by their nearest chunk: what is drawn first hides
  // what lies behind it from the depth test, so a software rasteriser shades each pixel about once.
  auto chunkDistance = [&](const DrawList::Terrain& t, const TerrainChunk& c) {
    Vec3 lo = c.min + t.origin, hi = c.max + t.origin;
    Vec3 nearest = glm::clamp(camPos, lo, hi);
    return glm::length(nearest - camPos);
  };
  std::vector<float> nearestOf(out.terrains.size(), 1e30f);
  for (size_t i = 0; i < out.terrains.size(); ++i) {
    DrawList::Terrain& t = out.terrains[i];
    std::vector<std::pair<float, TerrainChunk>> byDistance;
    byDistance.reserve(t.chunks.size());
    for (const TerrainChunk& c : t.chunks) byDistance.push_back({chunkDistance(t, c), c});
    std::stable_sort(byDistance.begin(), byDistance.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t k = 0; k < byDistance.size(); ++k) t.chunks[k] = byDistance[k].second;
    if (!byDistance.empty()) nearestOf[i] = byDistance.front().first;
    // Only chunks under the shadow map sample it, and the ground's pattern is shaded only within the
    // reach of each of its layers (they fade out by 900 m and 5 km).
    t.shading.resize(t.chunks.size());
    for (size_t k = 0; k < t.chunks.size(); ++k) {
      uint8_t bits = 0;
      const Vec3 lo = t.chunks[k].min + t.origin, hi = t.chunks[k].max + t.origin;
      if (out.shadows && underShadowMap(out.shadowMatrix, lo, hi)) {
        float nearest = 1e30f, farthest = -1e30f;
        for (int i = 0; i < 8; ++i) {
          float ahead =
              glm::dot(camFwd, Vec3((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z) - camPos);
          nearest = std::min(nearest, ahead);
          farthest = std::max(farthest, ahead);
        }
        if (nearest < out.shadowReach) bits |= DrawList::Terrain::kShadowed;
        if (nearest < out.shadowReach && farthest > out.shadowReach) bits |= DrawList::Terrain::kShadowSplit;
      }
      if (t.detail > 0 && asset.groundDetail >= 1 && byDistance[k].first < kDetailFarReach)
        bits |= DrawList::Terrain::kDetailFar;
      if (t.detail > 0 && asset.groundDetail >= 2 && byDistance[k].first < kDetailNearReach)
        bits |= DrawList::Terrain::kDetailNear;
      t.shading[k] = bits;
    }
  }
  {
    std::vector<size_t> order(out.terrains.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return nearestOf[a] < nearestOf[b]; });
    std::vector<DrawList::Terrain> sorted;
    sorted.reserve(order.size());
    for (size_t i : order) sorted.push_back(std::move(out.terrains[i]));
    out.terrains = std::move(sorted);
  }

  // ---- blended quads: clouds, billboards, particles, far to near
  std::vector<std::pair<float, BillboardInstance>> quads;
  auto addQuad = [&](Vec3 p, float size, Color c, float softness, float shade) {
    float d = glm::length(p - camPos);
    // A quad too faint to change a pixel of an 8-bit target (a particle fading in or out) is not drawn.
    if (c.a < kInvisibleAlpha || d - size > drawDistance || !frustum.sphere(p, size * 0.71f)) return;
    quads.push_back({d, BillboardInstance{p.x, p.y, p.z, size, c.r, c.g, c.b, c.a, softness, shade}});
  };
  for (CloudPuffs* cp : RenderList<CloudPuffs>::in(world)) {
    Mat4 model = cp->transform().localToWorld();
    float sc = maxScale(model);
    if (sc <= 0) continue;
    for (const CloudPuffs::Puff& p : cp->puffs()) {
      Color c{cp->color.r + (cp->shadeColor.r - cp->color.r) * p.shade,
              cp->color.g + (cp->shadeColor.g - cp->color.g) * p.shade,
              cp->color.b + (cp->shadeColor.b - cp->color.b) * p.shade,
              cp->color.a + (cp->shadeColor.a - cp->color.a) * p.shade};
      addQuad(Vec3(model * Vec4(p.offset, 1)), p.size * sc, c, 0.9f, 1.0f);
    }
  }
  for (Billboard* b : RenderList<Billboard>::in(world)) {
    Mat4 model = b->transform().localToWorld();
    addQuad(b->transform().position(), b->size * maxScale(model), b->color, b->softness, 0);
  }
  int particleBudget = std::max(asset.particleBudget, 0);
  for (ParticleSystem* ps : RenderList<ParticleSystem>::in(world)) {
    bool local = !ps->simulationSpaceWorld;
    Mat4 model = ps->transform().localToWorld();
    for (const ParticleSystem::Particle& p : ps->particles()) {
      if (particleBudget-- <= 0) break;
      Vec3 w = local ? Vec3(model * Vec4(p.position, 1)) : p.position;
      Color c = p.color;
      // Fade in quickly, out over the last half of the life.
      float t = p.age / p.lifetime;
      c.a *= std::clamp(t * 10, 0.0f, 1.0f) * std::clamp((1 - t) * 2, 0.0f, 1.0f);
      addQuad(w, p.size, c, ps->softness, 0);
    }
  }
  std::sort(quads.begin(), quads.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // The quads wide enough on the screen go to the veils, if together they cover more than those cost:
  // one behind the nearest opaque mesh, one in front of it.
  std::vector<int> veilOf(quads.size(), -1);
  std::vector<VeilQuad> veiled[2];
  float veilArea = 0;
  for (size_t i = 0; i < quads.size(); ++i) {
    VeilQuad v;
    if (!veilQuadOf(quads[i].second, out, v) || !(std::fabs(1 / v.map.x) >= kVeilQuadCells / DrawList::kVeilColumns &&
                                                  std::fabs(1 / v.map.z) >= kVeilQuadCells / DrawList::kVeilRows))
      continue;
    const BillboardInstance& b = quads[i].second;
    veilOf[i] = glm::dot(Vec3(b.x, b.y, b.z) - camPos, camFwd) < nearestMesh ? 1 : 0;
    veilArea += v.screenArea;
    veiled[veilOf[i]].push_back(v);
  }
  if (veilArea < kVeilWorth) veilOf.assign(quads.size(), -1);
  out.billboards.reserve(quads.size());
  DrawList::Veil veils[2];
  bool started[2] = {false, false};
  for (size_t i = 0; i < quads.size(); ++i) {
    if (veilOf[i] < 0) {
      out.billboards.push_back(quads[i].second);
    } else if (!started[veilOf[i]]) {
      started[veilOf[i]] = true;
      veils[veilOf[i]].at = out.billboards.size();
    }
  }
  for (int g = 0; g < 2; ++g) {
    if (!started[g]) continue;
    blendVeil(veiled[g], veils[g].corners);
    veils[g].depth = veiled[g].back().depth;
    veils[g].quads = veiled[g].size();
    out.veils.push_back(std::move(veils[g]));
  }
  std::stable_sort(out.veils.begin(), out.veils.end(),
                   [](const DrawList::Veil& a, const DrawList::Veil& b) { return a.at < b.at; });

  // ---- debug lines: the sources add theirs now, the list starts empty next frame
  if (DebugLines* dl = world.service<DebugLines>(); dl && dl->enabled) {
    dl->collect();
    out.lines = dl->lines();
    dl->clear();
  }
}

void DrawListBuilder::evictUnused() {
  for (auto it = terrains_.begin(); it != terrains_.end();)
    if (frame_ - it->second.lastUsed > kKeepFrames)
      it = terrains_.erase(it);
    else
      ++it;
  for (auto it = bounds_.begin(); it != bounds_.end();)
    if (frame_ - it->second.lastUsed > kKeepFrames || it->second.source.expired())
      it = bounds_.erase(it);
    else
      ++it;
}

void DrawListBuilder::clearTerrains() { terrains_.clear(); }

}  // namespace zl
