#pragma once
// Response curve: piecewise cubic Hermite through keys, holding the end values outside their range.
#include <vector>

namespace zl {

struct CurveKey {
  float time = 0, value = 0, inTangent = 0, outTangent = 0;
};

class Curve {
 public:
  Curve() = default;
  explicit Curve(std::vector<CurveKey> keys);
  static Curve constant(float value);
  static Curve linear(float t0, float v0, float t1, float v1);  // straight line, tangents = slope

  float evaluate(float t) const;  // 0 when the curve has no keys
  const std::vector<CurveKey>& keys() const { return keys_; }
  void setKeys(std::vector<CurveKey> keys);  // sorted by time

 private:
  std::vector<CurveKey> keys_;
};

}  // namespace zl
