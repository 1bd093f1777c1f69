#pragma once
// Seedable random source; the same seed gives the same sequence on every machine.
#include <array>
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

  // The generator's whole state, so a replay continues the sequence a recorded run had.
  std::array<uint64_t, 4> state() const { return {s_[0], s_[1], s_[2], s_[3]}; }
  void setState(const std::array<uint64_t, 4>& s) {
    for (int i = 0; i < 4; ++i) s_[i] = s[i];
  }

 private:
  uint64_t s_[4]{};
};

}  // namespace zl
