#include "engine/math/HeightField.hpp"

#include <algorithm>
#include <cmath>

namespace zl {

HeightField::HeightField(int samplesX, int samplesZ, float sizeX, float sizeZ)
    : nx_(samplesX), nz_(samplesZ), sizeX_(sizeX), sizeZ_(sizeZ), h_(static_cast<size_t>(samplesX) * samplesZ, 0.0f) {}

float HeightField::heightAt(float x, float z) const {
  if (nx_ < 2 || nz_ < 2) return h_.empty() ? 0.0f : h_[0];
  float fx = std::clamp(x / spacingX(), 0.0f, static_cast<float>(nx_ - 1));
  float fz = std::clamp(z / spacingZ(), 0.0f, static_cast<float>(nz_ - 1));
  int ix = std::min(static_cast<int>(fx), nx_ - 2);
  int iz = std::min(static_cast<int>(fz), nz_ - 2);
  float tx = fx - ix, tz = fz - iz;
  float a = at(ix, iz), b = at(ix + 1, iz), c = at(ix, iz + 1), d = at(ix + 1, iz + 1);
  // The terrain mesher and the collider split the cell the same way, so a point placed here (a tree's
  // foot, a house) stands on what is drawn and what is hit.
  if (tx >= tz) return a + (b - a) * tx + (d - b) * tz;
  return a + (d - c) * tx + (c - a) * tz;
}

Vec3 HeightField::normalAt(float x, float z) const {
  float e = std::max(spacingX(), 0.01f);
  float dx = heightAt(x + e, z) - heightAt(x - e, z);
  float dz = heightAt(x, z + e) - heightAt(x, z - e);
  return glm::normalize(Vec3(-dx, 2 * e, -dz));
}

float HeightField::minHeight() const { return h_.empty() ? 0 : *std::min_element(h_.begin(), h_.end()); }
float HeightField::maxHeight() const { return h_.empty() ? 0 : *std::max_element(h_.begin(), h_.end()); }

}  // namespace zl
