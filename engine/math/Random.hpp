#pragma once
// Seedable random source; the same seed gives the same sequence on every machine.
#include <cstdint>

namespace zl {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { reseed(seed); }
  void reseed(uint64_t seed);

  float range(float a, float b);  // uniform over the closed range between a and b, whichever is larger
  int range(int lo, int hi);      // lo inclusive, hi exclusive; lo when the range is empty
  float value();                  // [0, 1]
  uint64_t next();

 private:
  uint64_t s_[4]{};
};

}  // namespace zl
