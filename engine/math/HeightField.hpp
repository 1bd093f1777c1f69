#pragma once
// A terrain as a regular grid of heights, shared by the terrain collider and the terrain renderer.
#include <vector>

#include "engine/math/MathTypes.hpp"

namespace zl {

class HeightField {
 public:
  HeightField() = default;
  // `samplesX` x `samplesZ` heights spanning sizeX x sizeZ metres from the local origin toward +x, +z.
  HeightField(int samplesX, int samplesZ, float sizeX, float sizeZ);

  int samplesX() const { return nx_; }
  int samplesZ() const { return nz_; }
  float sizeX() const { return sizeX_; }
  float sizeZ() const { return sizeZ_; }
  float spacingX() const { return nx_ > 1 ? sizeX_ / (nx_ - 1) : 0; }
  float spacingZ() const { return nz_ > 1 ? sizeZ_ / (nz_ - 1) : 0; }

  float at(int ix, int iz) const { return h_[static_cast<size_t>(iz) * nx_ + ix]; }  // sample, no bounds check
  void set(int ix, int iz, float h) { h_[static_cast<size_t>(iz) * nx_ + ix] = h; }
  const std::vector<float>& heights() const { return h_; }
  std::vector<float>& heights() { return h_; }

  // On the surface drawn and collided with, in local metres, clamped to the edges: each cell is two
  // triangles split along the diagonal from sample (ix, iz) to (ix + 1, iz + 1).
  float heightAt(float x, float z) const;
  Vec3 normalAt(float x, float z) const;  // unit normal from the local slope
  float minHeight() const;
  float maxHeight() const;

 private:
  int nx_ = 0, nz_ = 0;
  float sizeX_ = 0, sizeZ_ = 0;
  std::vector<float> h_;
};

}  // namespace zl
