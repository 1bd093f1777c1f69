#pragma once
// A sound in memory: mono float samples in [-1, 1] at a sample rate, named for scene data ("wind").
#include <string>
#include <vector>

namespace zl {

struct AudioClip {
  std::string name;
  int sampleRate = 48000;
  std::vector<float> samples;
  double seconds() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0.0; }
};

}  // namespace zl
