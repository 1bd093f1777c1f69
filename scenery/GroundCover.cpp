#include "scenery/GroundCover.hpp"

#include <algorithm>
#include <cmath>

#include "core/Zephlan.hpp"
#include "scenery/Noise.hpp"
#include "scenery/WorldGen.hpp"

namespace zephlan {

namespace {

float smooth(float a, float b, float x) {
  float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}
Color mixc(Color a, Color b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}
uint32_t hash2(int x, int z, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(z) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Summer colours of the place: sagebrush and cured grass on the sunny slopes, greener shrubs and grass
// under the firs on the shaded ones, bare talus and rock ribs, irrigated hay fields on the floor.
const Color kSage{0.5f, 0.53f, 0.42f, 1};
const Color kDryGrass{0.66f, 0.6f, 0.45f, 1};
const Color kShadedGrass{0.4f, 0.47f, 0.28f, 1};
const Color kHighMeadow{0.62f, 0.6f, 0.44f, 1};
const Color kRock{0.56f, 0.53f, 0.5f, 1};
const Color kScree{0.64f, 0.6f, 0.55f, 1};
const Color kFields[] = {{0.36f, 0.48f, 0.22f, 1},
                         {0.42f, 0.5f, 0.26f, 1},
                         {0.58f, 0.57f, 0.36f, 1},
                         {0.64f, 0.59f, 0.44f, 1},
                         {0.5f, 0.52f, 0.32f, 1}};
// Mown and watered: the brightest, most even green on the floor, so it reads from the launch.
const Color kLandingField{0.3f, 0.58f, 0.2f, 1};
const Color kTown{0.5f, 0.49f, 0.45f, 1};
const Color kRiparian{0.2f, 0.34f, 0.16f, 1};
const Color kWater{0.17f, 0.3f, 0.36f, 1};

}  // namespace

float shadedAspect(Vec3 n) {
  float flat = std::hypot(n.x, n.z);
  if (flat < 1e-5f) return 0;
  // The downhill direction against north-north-east (+z is north, +x east).
  float facing = (n.x * 0.5f + n.z * 0.866f) / flat;
  float slope = std::acos(std::clamp(n.y, -1.0f, 1.0f)) * kRad2Deg;
  return facing * smooth(3, 14, slope);
}

float forestSuitability(const TerrainShape& shape, float x, float z) {
  const WorldParams& p = shape.params();
  const float s = p.size / 10000;
  float above = shape.height(x, z) - p.floorHeight;
  Vec3 n = shape.normal(x, z);
  float slope = std::acos(std::clamp(n.y, -1.0f, 1.0f)) * kRad2Deg;
  // Forests grow in patches; the patch edge wanders with a second, finer noise.
  float patch = fbm(x / (650 * s) + 31.7f, 0.5f + (p.seed % 97) * 0.37f, z / (650 * s) + 11.3f, 3) +
                0.25f * perlin(x / (90 * s) + 5.1f, 1.5f, z / (90 * s) + 2.7f);
  float score = 0.9f * shadedAspect(n) + 0.55f * patch - 0.12f;
  // The lowest benches are sage flats, the steepest faces bare rock.
  score -= 0.4f * (1 - smooth(30, 140, above));
  score -= 0.6f * smooth(38, 46, slope);
  return score;
}

std::vector<Color> groundColors(const TerrainShape& shape, const HeightField& ground, const ValleyLandmarks& marks) {
  const WorldParams& p = shape.params();
  const float s = p.size / 10000;
  const int nx = ground.samplesX(), nz = ground.samplesZ();
  const float dx = ground.spacingX(), dz = ground.spacingZ();
  const LandingField field = landingField(p);
  std::vector<Color> out(static_cast<size_t>(nx) * nz);
  auto at = [&](int x, int z) { return ground.at(std::clamp(x, 0, nx - 1), std::clamp(z, 0, nz - 1)); };
  // Parcels run along the valley, turned a little off the grid like a surveyed section.
  const float turn = 8 * kDeg2Rad, ct = std::cos(turn), st = std::sin(turn);

  for (int iz = 0; iz < nz; ++iz)
    for (int ix = 0; ix < nx; ++ix) {
      float x = -p.size / 2 + ix * dx, z = -p.size / 2 + iz * dz;
      float h = ground.at(ix, iz), above = h - p.floorHeight;
      float gx = (at(ix + 1, iz) - at(ix - 1, iz)) / (2 * dx), gz = (at(ix, iz + 1) - at(ix, iz - 1)) / (2 * dz);
      Vec3 n = glm::normalize(Vec3(-gx, 1, -gz));
      float slope = std::acos(n.y) * kRad2Deg;
      float aspect = shadedAspect(n);
      // Crests stand above their surroundings, gullies below: rock shows on the crests.
      float convex = h - 0.25f * (at(ix + 2, iz) + at(ix - 2, iz) + at(ix, iz + 2) + at(ix, iz - 2));
      float wobble = fbm(x / (260 * s) + 3.3f, 9.1f + p.seed % 31, z / (260 * s) + 1.7f, 3);

      // ---- the slopes
      Color sunny = mixc(kSage, kDryGrass, 0.3f + 0.8f * wobble + 0.25f * smooth(300, 900, above));
      Color c = mixc(sunny, kShadedGrass, smooth(-0.25f, 0.45f, aspect + 0.3f * wobble));
      c = mixc(c, kHighMeadow, 0.6f * smooth(800, 1000, above) * (1 - smooth(0.2f, 0.6f, aspect)));
      float rock =
          std::max(smooth(33, 43, slope + 6 * wobble), smooth(4, 14, convex * 30 / dx) * smooth(350, 750, above));
      c = mixc(c, mixc(kRock, kScree, 0.5f + wobble), rock);

      // ---- the floor: fields, the town, the river and its trees, the landing field
      float floorW = (1 - smooth(6, 22, above)) * (1 - smooth(5, 10, slope));
      if (floorW > 0) {
        float u = (x * ct + z * st) / (230 * s), v = (-x * st + z * ct) / (310 * s);
        uint32_t parcel = hash2(static_cast<int>(std::floor(u)), static_cast<int>(std::floor(v)), p.seed);
        Color fc = kFields[parcel % 5];
        float wobbleFloor = 0.4f * wobble;  // the parcels' own colour shows, not the slopes' patches
        // Rows of wheel-line irrigation: the greener strips inside a parcel.
        fc = mixc(fc, kFields[1], 0.25f * (0.5f + 0.5f * std::sin(u * 19.0f)));
        if (marks.inTown(x, z)) fc = mixc(kTown, kFields[1], 0.25f + 0.2f * wobbleFloor);
        float d = shape.riverDistance(x, z);
        if (z <= TerrainShape::kRiverTopZ * s) {
          // Willows and cottonwoods line the banks; under the water strip the ground is dark as the water.
          fc = mixc(fc, kRiparian, 1 - smooth(30, 90, d + 20 * wobbleFloor));
          fc = mixc(fc, kWater,
                    0.7f * (1 - smooth(TerrainShape::kRiverHalfWidth - 8, TerrainShape::kRiverHalfWidth, d)));
        }
        if (field.contains(x, z, 10)) fc = kLandingField;
        c = mixc(c, fc, floorW);
      }
      // Broad light and dark patches over everything, as soils and growth change.
      float tint = 1 + 0.06f * wobble;
      out[static_cast<size_t>(iz) * nx + ix] = Color{c.r * tint, c.g * tint, c.b * tint, 1};
    }
  return out;
}

std::vector<Color> tileColors(const std::vector<Color>& all, const WorldParams& p, int tileX, int tileZ) {
  const int n = p.samplesPerTile, side = p.samplesPerSide();
  std::vector<Color> out(static_cast<size_t>(n) * n);
  int ox = tileX * (n - 1), oz = tileZ * (n - 1);
  for (int iz = 0; iz < n; ++iz)
    for (int ix = 0; ix < n; ++ix)
      out[static_cast<size_t>(iz) * n + ix] = all[static_cast<size_t>(oz + iz) * side + ox + ix];
  return out;
}

}  // namespace zephlan
