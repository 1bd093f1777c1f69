#include "engine/math/Curve.hpp"

#include <algorithm>
#include <cmath>

namespace zl {

Curve::Curve(std::vector<CurveKey> keys) { setKeys(std::move(keys)); }

void Curve::setKeys(std::vector<CurveKey> keys) {
  std::stable_sort(keys.begin(), keys.end(), [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
  keys_ = std::move(keys);
}

Curve Curve::constant(float value) { return Curve({{0, value, 0, 0}}); }

Curve Curve::linear(float t0, float v0, float t1, float v1) {
  float s = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  return Curve({{t0, v0, s, s}, {t1, v1, s, s}});
}

float Curve::evaluate(float t) const {
  if (keys_.empty()) return 0.0f;
  // NaN passes neither end test and would send the key search past the last key.
  if (std::isnan(t)) return t;
  if (t <= keys_.front().time) return keys_.front().value;
  if (t >= keys_.back().time) return keys_.back().value;
  // First key whose time is greater than t; the segment is [i-1, i].
  auto it = std::upper_bound(keys_.begin(), keys_.end(), t, [](float v, const CurveKey& k) { return v < k.time; });
  const CurveKey& a = *(it - 1);
  const CurveKey& b = *it;
  float dt = b.time - a.time;
  if (dt <= 0) return b.value;
  float s = (t - a.time) / dt;
  float s2 = s * s, s3 = s2 * s;
  float h00 = 2 * s3 - 3 * s2 + 1;
  float h10 = s3 - 2 * s2 + s;
  float h01 = -2 * s3 + 3 * s2;
  float h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace zl
