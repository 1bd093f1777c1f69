#include "glider/GroundColumns.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/Zephlan.hpp"
#include "engine/math/HeightField.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/TerrainCollider.hpp"
#include "engine/scene/TerrainData.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

namespace {

constexpr float kTilePad = 0.5f;        // a tile's listed bounds: its field, this much wider each way
constexpr float kBlockerPad = 1.0f;     // a blocker's bounds, this much wider each way
constexpr double kResurveyEvery = 1.0;  // seconds of fixed time between surveys at most
constexpr int kMaxBlockers = 16;        // more, and checking them every query costs what the ray does
constexpr int kMaxCellsPerSide = 256;

struct Box2 {
  float minX, maxX, minZ, maxZ;
};

// A mesh collider's world bounds in x and z, from its triangles' corners (or its primitive's), or false
// when it has no shape yet.
bool meshBounds(const MeshCollider& m, Box2& out) {
  Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  if (m.mesh() && !m.mesh()->positions.empty()) {
    for (const Vec3& p : m.mesh()->positions) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
  } else if (m.primitive() == "box" || m.primitive() == "plane") {
    hi = glm::abs(m.primitiveSize()) * 0.5f;
    lo = -hi;
  } else {
    return false;
  }
  lo += m.center();
  hi += m.center();
  const Mat4 toWorld = m.transform().localToWorld();
  out = {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
         -std::numeric_limits<float>::max()};
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    const Vec3 w = Vec3(toWorld * glm::vec4(corner, 1));
    out.minX = std::min(out.minX, w.x);
    out.maxX = std::max(out.maxX, w.x);
    out.minZ = std::min(out.minZ, w.z);
    out.maxZ = std::max(out.maxZ, w.z);
  }
  // Wide enough for the shape's own margin and rounding at any distance from the origin.
  const float pad = kBlockerPad + 1e-4f * std::max({std::fabs(out.minX), std::fabs(out.maxX), std::fabs(out.minZ),
                                                    std::fabs(out.maxZ), out.maxX - out.minX, out.maxZ - out.minZ});
  out.minX -= pad;
  out.maxX += pad;
  out.minZ -= pad;
  out.maxZ += pad;
  return std::isfinite(out.minX) && std::isfinite(out.maxX) && std::isfinite(out.minZ) && std::isfinite(out.maxZ);
}

// Whether a body carries `o` or lies above it: its colliders then count with the body's layer.
bool underABody(const Object& o) {
  for (const Object* p = &o; p; p = p->parent())
    if (p->getComponent<Rigidbody>()) return true;
  return false;
}

}  // namespace

GroundColumns& GroundColumns::of(World& world) {
  if (auto* g = world.service<GroundColumns>()) return *g;
  std::shared_ptr<GroundColumns> owner(new GroundColumns(world));
  world.setService<GroundColumns>(owner.get());
  // As the physics world does: a timer that never fires makes the World's scheduler the owner, so this
  // lives exactly as long as the World.
  world.scheduler.addTimer([] { return true; }, [owner] {}, 1e300, 0);
  return *owner;
}

uint64_t GroundColumns::keyOf(uint32_t mask) const {
  return world_.layerEdits(mask) + ObjectLayer::movesTouching(mask);
}

GroundColumns::Answer GroundColumns::down(Vec3 origin, float reach, LayerMask mask, const std::string& tag) {
  if (!PhysicsWorld::of(world_)) return Answer::Unknown;
  Survey* s = nullptr;
  for (Survey& each : surveys_)
    if (each.mask == mask.value && each.tag == tag) s = &each;
  if (!s) {
    surveys_.push_back(Survey{});
    s = &surveys_.back();
    s->mask = mask.value;
    s->tag = tag;
    make(*s);
  }
  const double now = world_.time.fixedTime;
  if (s->key != keyOf(s->mask) || s->stale || now < s->madeAt) {
    // What lies on the layers may have changed: look again, but not more often than the rate allows (a
    // busy layer would otherwise cost a survey per ray).
    if (now < s->madeAt || now >= s->madeAt + kResurveyEvery) make(*s);
    if (s->key != keyOf(s->mask) || s->stale) return Answer::Unknown;
  }
  if (!s->usable || now < s->trustedFrom) return Answer::Unknown;
  return answer(*s, origin, reach);
}

void GroundColumns::make(Survey& s) {
  s.key = keyOf(s.mask);
  s.stale = false;
  s.madeAt = world_.time.fixedTime;
  // A physics step must place what was surveyed before it is used: the ray sees the poses of the last step.
  s.trustedFrom = s.madeAt + 1.5 * world_.time.fixedDeltaTime;
  s.usable = true;
  s.tiles.clear();
  s.blockers.clear();
  s.cellStart.clear();
  s.cellItems.clear();
  s.cellsX = s.cellsZ = 0;
  const LayerMask mask{s.mask};
  for (const auto& o : world_.objects()) {
    if (!mask.contains(o->layer)) continue;
    for (const auto& c : o->components()) {
      if (c->isDestroyed()) continue;
      if (dynamic_cast<const Rigidbody*>(c.get())) {
        s.usable = false;  // its colliders, on any layer below it, count with this one
        return;
      }
      auto* col = dynamic_cast<Collider*>(c.get());
      if (!col) continue;
      if (col->isTrigger()) {
        s.usable = false;
        return;
      }
      if (auto* tc = dynamic_cast<TerrainCollider*>(col)) {
        auto* data = o->getComponent<TerrainData>();
        const HeightField* f = data ? data->field.get() : nullptr;
        const Transform& t = o->transform();
        // Only a field placed as it is stored (no turn, scale or offset) is read here; its corner is the
        // object's position.
        if (!f || f->samplesX() < 2 || f->samplesZ() < 2 || f->heights().empty() || tc->center() != Vec3(0) ||
            t.rotation() != Quat(1, 0, 0, 0) || t.lossyScale() != Vec3(1) || underABody(*o)) {
          s.usable = false;
          return;
        }
        const Vec3 p = t.position();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !(f->sizeX() > 2 * kMargin) ||
            !(f->sizeZ() > 2 * kMargin)) {
          s.usable = false;
          return;
        }
        if (!o->compareTag(s.tag)) {
          if (static_cast<int>(s.blockers.size()) >= kMaxBlockers) {
            s.usable = false;
            return;
          }
          Blocker blocker;
          blocker.collider = tc->ref<Collider>();
          blocker.data = data->ref<TerrainData>();
          blocker.stamp = t.chainStamp();
          blocker.shape = f;
          blocker.points = f->heights().size();
          blocker.primitiveSize = Vec3(f->sizeX(), 0, f->sizeZ());
          blocker.minX = p.x - kTilePad, blocker.maxX = p.x + f->sizeX() + kTilePad;
          blocker.minZ = p.z - kTilePad, blocker.maxZ = p.z + f->sizeZ() + kTilePad;
          s.blockers.push_back(blocker);
          continue;
        }
        Tile tile;
        tile.collider = tc->ref<TerrainCollider>();
        tile.data = data->ref<TerrainData>();
        tile.field = f;
        tile.heights = f->heights().data();
        tile.heightCount = f->heights().size();
        tile.stamp = t.chainStamp();
        tile.x0 = p.x, tile.y0 = p.y, tile.z0 = p.z;
        tile.sizeX = f->sizeX(), tile.sizeZ = f->sizeZ();
        s.tiles.push_back(std::move(tile));
      } else if (auto* mc = dynamic_cast<MeshCollider*>(col)) {
        Box2 b;
        if (!meshBounds(*mc, b) || static_cast<int>(s.blockers.size()) >= kMaxBlockers) {
          s.usable = false;
          return;
        }
        Blocker blocker;
        blocker.collider = mc->ref<Collider>();
        blocker.stamp = o->transform().chainStamp();
        blocker.shape = mc->mesh().get();
        blocker.points = mc->mesh() ? mc->mesh()->positions.size() : 0;
        blocker.primitiveSize = mc->primitiveSize();
        blocker.center = mc->center();
        blocker.minX = b.minX, blocker.maxX = b.maxX, blocker.minZ = b.minZ, blocker.maxZ = b.maxZ;
        s.blockers.push_back(blocker);
      } else {
        s.usable = false;  // a primitive: answered by the ray alone
        return;
      }
    }
  }
  // The grid over every entry's padded bounds, cells about the size of the smallest tile.
  Box2 all{std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
           -std::numeric_limits<float>::max()};
  float smallest = std::numeric_limits<float>::max();
  auto boundsOf = [&](uint32_t item) {
    if (item & 0x80000000u) {
      const Blocker& b = s.blockers[item & 0x7fffffffu];
      return Box2{b.minX, b.maxX, b.minZ, b.maxZ};
    }
    const Tile& t = s.tiles[item];
    return Box2{t.x0 - kTilePad, t.x0 + t.sizeX + kTilePad, t.z0 - kTilePad, t.z0 + t.sizeZ + kTilePad};
  };
  std::vector<uint32_t> items;
  for (uint32_t i = 0; i < s.tiles.size(); ++i) items.push_back(i);
  for (uint32_t i = 0; i < s.blockers.size(); ++i) items.push_back(i | 0x80000000u);
  if (items.empty()) return;  // nothing on the layers: every ray misses
  for (uint32_t item : items) {
    const Box2 b = boundsOf(item);
    all.minX = std::min(all.minX, b.minX);
    all.maxX = std::max(all.maxX, b.maxX);
    all.minZ = std::min(all.minZ, b.minZ);
    all.maxZ = std::max(all.maxZ, b.maxZ);
    if (!(item & 0x80000000u)) smallest = std::min({smallest, b.maxX - b.minX, b.maxZ - b.minZ});
  }
  const float span = std::max(all.maxX - all.minX, all.maxZ - all.minZ);
  // A quarter of the smallest tile, so that most cells lie within one tile and list only it.
  s.cell = std::max(std::min(smallest, span) / 4, span / (kMaxCellsPerSide - 1));
  s.gridX0 = all.minX;
  s.gridZ0 = all.minZ;
  // Cells from the low corner past the high one: every entry's bounds lie inside the grid.
  s.cellsX = static_cast<int>(std::floor((all.maxX - all.minX) / s.cell)) + 1;
  s.cellsZ = static_cast<int>(std::floor((all.maxZ - all.minZ) / s.cell)) + 1;
  if (!(s.cell > 0) || s.cellsX > kMaxCellsPerSide || s.cellsZ > kMaxCellsPerSide) {
    s.usable = false;
    s.cellsX = s.cellsZ = 0;
    return;
  }
  auto cellRange = [&](const Box2& b, int& x0, int& x1, int& z0, int& z1) {
    x0 = std::clamp(static_cast<int>(std::floor((b.minX - s.gridX0) / s.cell)), 0, s.cellsX - 1);
    x1 = std::clamp(static_cast<int>(std::floor((b.maxX - s.gridX0) / s.cell)), 0, s.cellsX - 1);
    z0 = std::clamp(static_cast<int>(std::floor((b.minZ - s.gridZ0) / s.cell)), 0, s.cellsZ - 1);
    z1 = std::clamp(static_cast<int>(std::floor((b.maxZ - s.gridZ0) / s.cell)), 0, s.cellsZ - 1);
  };
  const size_t cells = static_cast<size_t>(s.cellsX) * s.cellsZ;
  std::vector<uint32_t> counts(cells, 0);
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      s.cellStart.assign(cells + 1, 0);
      for (size_t i = 0; i < cells; ++i) s.cellStart[i + 1] = s.cellStart[i] + counts[i];
      s.cellItems.assign(s.cellStart[cells], 0);
      std::fill(counts.begin(), counts.end(), 0);
    }
    for (uint32_t item : items) {
      int x0, x1, z0, z1;
      cellRange(boundsOf(item), x0, x1, z0, z1);
      for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
          const size_t c = static_cast<size_t>(z) * s.cellsX + x;
          if (pass == 1) s.cellItems[s.cellStart[c] + counts[c]] = item;
          ++counts[c];
        }
    }
  }
}

bool GroundColumns::blockerHolds(const Blocker& b) {
  const Collider* c = b.collider.get();
  if (!c || c->transform().chainStamp() != b.stamp || c->center() != b.center) return false;
  if (b.data) {
    const TerrainData* d = b.data.get();
    const HeightField* f = d ? d->field.get() : nullptr;
    return f == b.shape && f->heights().size() == b.points && f->sizeX() == b.primitiveSize.x &&
           f->sizeZ() == b.primitiveSize.z;
  }
  const auto* m = static_cast<const MeshCollider*>(c);
  return m->mesh().get() == b.shape && (!m->mesh() || m->mesh()->positions.size() == b.points) &&
         m->primitiveSize() == b.primitiveSize;
}

GroundColumns::Answer GroundColumns::answer(Survey& s, Vec3 origin, float reach) {
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z) || !(reach > 0) ||
      !std::isfinite(reach))
    return Answer::Unknown;
  // A blocker that moved, went or took another shape may stand anywhere now.
  for (const Blocker& b : s.blockers) {
    if (!blockerHolds(b)) {
      s.stale = true;
      return Answer::Unknown;
    }
  }
  if (s.cellsX == 0) return Answer::Miss;  // nothing on the layers
  const float fx = (origin.x - s.gridX0) / s.cell, fz = (origin.z - s.gridZ0) / s.cell;
  if (!(fx >= 0 && fz >= 0 && fx < s.cellsX && fz < s.cellsZ)) return Answer::Miss;  // beside everything
  const size_t c = static_cast<size_t>(fz) * s.cellsX + static_cast<size_t>(fx);     // not negative: truncation floors
  const Tile* found = nullptr;
  for (uint32_t i = s.cellStart[c]; i < s.cellStart[c + 1]; ++i) {
    const uint32_t item = s.cellItems[i];
    if (item & 0x80000000u) {
      const Blocker& b = s.blockers[item & 0x7fffffffu];
      if (origin.x >= b.minX && origin.x <= b.maxX && origin.z >= b.minZ && origin.z <= b.maxZ) return Answer::Unknown;
      continue;
    }
    const Tile& t = s.tiles[item];
    if (origin.x < t.x0 - kTilePad || origin.x > t.x0 + t.sizeX + kTilePad || origin.z < t.z0 - kTilePad ||
        origin.z > t.z0 + t.sizeZ + kTilePad)
      continue;
    if (found) return Answer::Unknown;  // two tiles meet here
    found = &t;
  }
  if (!found) return Answer::Miss;
  const Tile& t = *found;
  TerrainCollider* tc = t.collider.get();
  if (!tc) {
    s.stale = true;
    return Answer::Unknown;
  }
  if (!tc->onEnableRan()) return Answer::Miss;  // switched off: not in the physics world, and alone here
  const TerrainData* data = t.data.get();
  if (tc->transform().chainStamp() != t.stamp || tc->center() != Vec3(0) || tc->isTrigger() || !data ||
      data->field.get() != t.field || t.field->heights().data() != t.heights ||
      t.field->heights().size() != t.heightCount) {
    s.stale = true;
    return Answer::Unknown;
  }
  if (tc->attachedRigidbody()) return Answer::Unknown;
  // The margin grows with the coordinates, as the physics world's rounding does.
  const float m = kMargin + 1e-5f * (std::fabs(origin.x) + std::fabs(origin.y) + std::fabs(origin.z) + reach);
  const float lx = origin.x - t.x0, lz = origin.z - t.z0;
  if (!(lx >= m && lz >= m && lx <= t.sizeX - m && lz <= t.sizeZ - m)) return Answer::Unknown;  // near its edge
  const float ground = t.y0 + t.field->heightAt(lx, lz);
  const float bottom = origin.y - reach;
  if (origin.y < ground - m) return Answer::Miss;  // under the surface
  if (!(origin.y > ground + m)) return Answer::Unknown;
  if (bottom < ground - m) return Answer::Hit;
  if (bottom > ground + m) return Answer::Miss;  // the ray ends above the ground
  return Answer::Unknown;
}

}  // namespace zephlan
