// Prints a summary of the generated valley and writes a PNG preview of it (height colours, hill shading,
// trees, launch and landing field), so the terrain can be judged without starting the simulator.
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scenery/WorldGen.hpp"

using namespace zephlan;

namespace {

// Channels run nominally from 0 to 1, but shading can push them past 1; the put lambda in main
// clamps them when it stores bytes.
struct Rgb {
  float r, g, b;
};
// t is not clamped, so a value outside 0 to 1 extrapolates; heightColour caps its slope and snow
// weights with std::min for that reason.
Rgb lerp(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Meadow green on the floor, forest-band green, rock grey above the tree line, snow on the summit.
Rgb heightColour(float above, float slope, float summit) {
  const Rgb meadow{0.45f, 0.62f, 0.30f}, hill{0.35f, 0.50f, 0.25f}, rock{0.52f, 0.48f, 0.43f},
      snow{0.95f, 0.96f, 0.98f};
  // t is the height as a fraction of the summit height, which must not be zero. At t = 0.5 the
  // base colour is halfway from hill to rock.
  float t = above / summit;
  Rgb c = t < 0.3f ? lerp(meadow, hill, t / 0.3f) : t < 0.7f ? lerp(hill, rock, (t - 0.3f) / 0.4f) : rock;
  // Rock takes over between 35 and 50 degrees. Snow is blended last so that it covers this tint,
  // fading in from t = 0.82 to 0.90, but stops outright at 40 degrees.
  if (slope > 35) c = lerp(c, rock, std::min(1.0f, (slope - 35) / 15));
  if (t > 0.82f && slope < 40) c = lerp(c, snow, std::min(1.0f, (t - 0.82f) / 0.08f));
  return c;
}

void usage() {
  std::fprintf(stderr,
               "usage: zephlan-worldgen [--seed N] [--tiles N] [--samples N] [--png FILE] [--pixels N] [--at X Z]...\n"
               "  prints the valley's summary; --png writes a preview (north up); --at prints the ground height\n"
               "  at a point (for placing scene objects on the generated ground)\n");
}

}  // namespace

// Returns 0 on success, 1 if the PNG cannot be written and 2 for bad arguments.
int main(int argc, char** argv) {
  WorldParams p;
  std::string png;
  int pixels = 1024;
  std::vector<std::pair<float, float>> points;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Captures i by reference, so each call consumes one argument and the loop continues after it.
    // A missing value ends the program with the usage text.
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) {
        usage();
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--seed")
      p.seed = std::atoi(next());
    else if (a == "--tiles")
      p.tilesPerSide = std::max(1, std::atoi(next()));
    else if (a == "--samples")
      p.samplesPerTile = std::max(2, std::atoi(next()));
    else if (a == "--png")
      png = next();
    else if (a == "--pixels")
      pixels = std::clamp(std::atoi(next()), 64, 8192);
    else if (a == "--at") {
      // X is read in its own statement because two next() calls inside one argument list could run
      // in either order and swap X and Z.
      float x = static_cast<float>(std::atof(next()));
      points.emplace_back(x, static_cast<float>(std::atof(next())));
    } else {
      usage();
      return 2;
    }
  }

  TerrainShape shape(p);
  HeightField grid = generateHeights(shape);
  std::vector<TreeInstance> trees = generateTrees(shape, grid);
  LaunchSite launch = launchPoint(shape);
  LandingField field = landingField(p);

  int top = 0;
  // The strict comparison keeps the first of several equally high samples.
  for (size_t i = 0; i < grid.heights().size(); ++i)
    if (grid.heights()[i] > grid.heights()[top]) top = static_cast<int>(i);
  int n = grid.samplesX();
  // Heights are stored row by row along x, so the remainder is the column and the quotient the
  // row: with n = 5, index 13 is column 3, row 2. The world is centred on the origin, hence the
  // half-size offset.
  float sx = -p.size / 2 + (top % n) * p.spacing(), sz = -p.size / 2 + (top / n) * p.spacing();

  std::printf("seed %d, %.0f x %.0f m, %d x %d tiles of %d x %d samples (%.1f m spacing)\n", p.seed, p.size, p.size,
              p.tilesPerSide, p.tilesPerSide, p.samplesPerTile, p.samplesPerTile, p.spacing());
  std::printf("heights: min %.1f  max %.1f  (summit at x %.0f z %.0f), hash %016llx\n", grid.minHeight(),
              grid.maxHeight(), sx, sz, static_cast<unsigned long long>(heightsHash(grid)));
  std::printf("launch: x %.1f y %.1f z %.1f heading %.0f, ground slope %.1f deg\n", launch.position.x,
              launch.position.y, launch.position.z, launch.heading,
              shape.slopeDegrees(launch.position.x, launch.position.z));
  std::printf("landing field: centre x %.1f y %.1f z %.1f, %.0f x %.0f m\n", field.center.x, field.center.y,
              field.center.z, field.size.x, field.size.y);
  std::printf("trees: %zu (%.1f per tile on average)\n", trees.size(),
              static_cast<double>(trees.size()) / (p.tilesPerSide * p.tilesPerSide));
  // Each grid cell is two triangles, and a side of N samples has N - 1 cells: 65 samples give 2 *
  // 64 * 64 = 8192.
  std::printf("triangles: %d per tile, %d for the whole terrain\n", 2 * (p.samplesPerTile - 1) * (p.samplesPerTile - 1),
              2 * (p.samplesPerTile - 1) * (p.samplesPerTile - 1) * p.tilesPerSide * p.tilesPerSide);

  for (auto [x, z] : points)
    std::printf("ground at x %.1f z %.1f: y %.1f\n", x, z, grid.heightAt(x + p.size / 2, z + p.size / 2));

  if (png.empty()) return 0;

  std::vector<unsigned char> img(static_cast<size_t>(pixels) * pixels * 3);
  float mpp = p.size / pixels;  // metres per pixel
  // Samples at pixel centres: with 10 m pixels on a 10000 m map, pixel (0, 0) maps to x -4995, z
  // 4995.
  auto toWorld = [&](int px, int py, float& x, float& z) {
    x = -p.size / 2 + (px + 0.5f) * mpp;
    z = p.size / 2 - (py + 0.5f) * mpp;  // north (+z) up
  };
  // Pixels outside the image are dropped, so the overlays below can run over the edge without
  // checks of their own.
  auto put = [&](int px, int py, Rgb c) {
    if (px < 0 || py < 0 || px >= pixels || py >= pixels) return;
    size_t i = (static_cast<size_t>(py) * pixels + px) * 3;
    img[i] = static_cast<unsigned char>(std::clamp(c.r, 0.0f, 1.0f) * 255);
    img[i + 1] = static_cast<unsigned char>(std::clamp(c.g, 0.0f, 1.0f) * 255);
    img[i + 2] = static_cast<unsigned char>(std::clamp(c.b, 0.0f, 1.0f) * 255);
  };
  const Vec3 sun = glm::normalize(Vec3(-1, 1.2f, 1));  // from the north-west, as maps are shaded
  for (int py = 0; py < pixels; ++py)
    for (int px = 0; px < pixels; ++px) {
      float x, z;
      toWorld(px, py, x, z);
      float h = grid.heightAt(x + p.size / 2, z + p.size / 2);
      Vec3 nrm = grid.normalAt(x + p.size / 2, z + p.size / 2);
      // The y of the unit normal is the cosine of the slope; the clamp stops rounding just past 1
      // from making acos return NaN.
      float slope = std::acos(std::clamp(nrm.y, -1.0f, 1.0f)) * kRad2Deg;
      Rgb c = heightColour(h - p.floorHeight, slope, p.summitHeight);
      // Ranges from 0.55 facing away from the sun to 1.15 facing it; flat ground gets about 0.94.
      float shade = 0.55f + 0.6f * std::max(0.0f, glm::dot(nrm, sun));
      // Shading comes before the contour tint, so the lines are not shaded themselves. The
      // contour's height band widens with slope because a pixel spans more height on steep ground:
      // 10 m pixels at 45 degrees give a 15 m band.
      c = {c.r * shade, c.g * shade, c.b * shade};
      // Contour every 100 m.
      if (h - p.floorHeight > 50 &&
          std::fmod(h - p.floorHeight, 100.0f) < mpp * (1 + 2 * std::tan(slope * kDeg2Rad)) * 0.5f)
        c = lerp(c, {0.2f, 0.15f, 0.1f}, 0.35f);
      put(px, py, c);
    }
  // Inverse of toWorld, giving the pixel that contains the point.
  auto toPixel = [&](float x, float z, int& px, int& py) {
    px = static_cast<int>((x + p.size / 2) / mpp);
    py = static_cast<int>((p.size / 2 - z) / mpp);
  };
  for (const TreeInstance& t : trees) {
    int px, py;
    toPixel(t.position.x, t.position.z, px, py);
    // A crown at least two pixels wide, so forests read as forests at this scale.
    int w = std::max(2, static_cast<int>(2 * t.radius / mpp));
    for (int dy = 0; dy < w; ++dy)
      for (int dx = 0; dx < w; ++dx) put(px + dx - w / 2, py + dy - w / 2, {0.06f, 0.22f, 0.07f});
  }
  // Tile borders, faint.
  for (int k = 1; k < p.tilesPerSide; ++k) {
    // One q serves both columns and rows because the borders lie symmetrically about the centre.
    // The step of 3 below makes the lines dotted.
    int q = static_cast<int>(k * p.tileSize() / mpp);
    for (int j = 0; j < pixels; j += 3) {
      put(q, j, {0.3f, 0.3f, 0.35f});
      put(j, q, {0.3f, 0.3f, 0.35f});
    }
  }
  // Landing field: a yellow frame.
  {
    int x0, y0, x1, y1;
    // Rows grow southward, so the top left corner takes the largest z. This keeps x0 <= x1 and y0
    // <= y1, as the loops below need.
    toPixel(field.center.x - field.size.x / 2, field.center.z + field.size.y / 2, x0, y0);
    toPixel(field.center.x + field.size.x / 2, field.center.z - field.size.y / 2, x1, y1);
    for (int w = 0; w < 2; ++w) {
      for (int x = x0; x <= x1; ++x) put(x, y0 + w, {1, 0.9f, 0}), put(x, y1 - w, {1, 0.9f, 0});
      for (int y = y0; y <= y1; ++y) put(x0 + w, y, {1, 0.9f, 0}), put(x1 - w, y, {1, 0.9f, 0});
    }
  }
  // Launch: a red dot with an arrow along the heading.
  {
    int lx, ly;
    toPixel(launch.position.x, launch.position.z, lx, ly);
    for (int dy = -5; dy <= 5; ++dy)
      for (int dx = -5; dx <= 5; ++dx)
        if (dx * dx + dy * dy <= 25) put(lx + dx, ly + dy, {0.9f, 0.05f, 0.05f});
    // Half-pixel steps leave no gaps in the line, and its length is set in world units, so it
    // shrinks on a coarser image.
    for (float d = 0; d < 600; d += mpp * 0.5f) {
      int ax, ay;
      toPixel(launch.position.x + launch.direction.x * d, launch.position.z + launch.direction.z * d, ax, ay);
      put(ax, ay, {0.9f, 0.05f, 0.05f});
      put(ax + 1, ay, {0.9f, 0.05f, 0.05f});
    }
  }
  // The last argument is the row stride in bytes; rows are packed without padding. A zero result
  // means failure.
  if (!stbi_write_png(png.c_str(), pixels, pixels, 3, img.data(), pixels * 3)) {
    std::fprintf(stderr, "could not write %s\n", png.c_str());
    return 1;
  }
  std::printf("wrote %s (%d x %d, north up, %.1f m per pixel)\n", png.c_str(), pixels, pixels, mpp);
  return 0;
}
