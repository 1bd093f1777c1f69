#include "engine/audio/AudioSynth.hpp"

#include <algorithm>
#include <cmath>

namespace zl {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kRate = 48000;

struct Noise {
  uint32_t s;
  float next() {  // xorshift32: deterministic across platforms
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return float(s) / 2147483648.0f - 1.0f;
  }
};

void normalise(std::vector<float>& v, float peak) {
  float m = 0;
  for (float x : v) m = std::max(m, std::fabs(x));
  if (m > 0)
    for (float& x : v) x *= peak / m;
}

}  // namespace

AudioClip synthWindClip(uint32_t seed) {
  AudioClip c;
  c.name = "wind";
  const size_t n = size_t(kRate) * 4;
  std::vector<float> white(n);
  Noise rng{seed ? seed : 1};
  for (float& x : white) x = rng.next();
  // Two one-pole low-passes over the noise as a ring: a first lap settles the filters, the second lap is
  // kept, so its end flows straight into its start.
  const float a1 = 1.0f - std::exp(float(-kTwoPi * 500.0 / kRate));
  const float a2 = 1.0f - std::exp(float(-kTwoPi * 900.0 / kRate));
  float y1 = 0, y2 = 0;
  c.samples.resize(n);
  for (int lap = 0; lap < 2; ++lap)
    for (size_t i = 0; i < n; ++i) {
      y1 += a1 * (white[i] - y1);
      y2 += a2 * (y1 - y2);
      if (lap == 1) c.samples[i] = y2;
    }
  // Gusts: whole periods over the loop (one of 4 s, two of 2 s) keep the seam invisible.
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / n;
    double g = 0.65 + 0.25 * std::sin(kTwoPi * t) + 0.10 * std::sin(kTwoPi * 2 * t + 1.3);
    c.samples[i] *= float(g);
  }
  normalise(c.samples, 0.6f);
  return c;
}

AudioClip synthVarioClip() {
  AudioClip c;
  c.name = "vario";
  const size_t n = kRate / 2;                  // one beep and a pause per half second
  const size_t beep = size_t(kRate) * 3 / 20;  // 150 ms of tone
  const size_t fade = kRate / 200;             // 5 ms edges: no clicks
  c.samples.assign(n, 0.0f);
  for (size_t i = 0; i < beep; ++i) {
    float env = 1.0f;
    if (i < fade) env = float(i) / fade;
    if (i >= beep - fade) env = float(beep - i) / fade;
    double t = double(i) / kRate;
    // A touch of the octave makes it cut through the wind like a real variometer.
    c.samples[i] = env * float(0.8 * std::sin(kTwoPi * 700 * t) + 0.2 * std::sin(kTwoPi * 1400 * t));
  }
  normalise(c.samples, 0.5f);
  return c;
}

AudioClip synthLiftClip() {
  AudioClip c;
  c.name = "lift";
  const size_t n = size_t(kRate) * 2;
  c.samples.resize(n);
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / kRate;
    // Whole cycles of every partial and of the swell over 2 s.
    double chord = std::sin(kTwoPi * 220 * t) + 0.6 * std::sin(kTwoPi * 330 * t) + 0.3 * std::sin(kTwoPi * 440.5 * t);
    double swell = 0.7 + 0.3 * std::sin(kTwoPi * 0.5 * t);
    c.samples[i] = float(chord * swell);
  }
  normalise(c.samples, 0.35f);
  return c;
}

AudioClip sineClip(std::string name, float hz, double seconds, float amplitude, int sampleRate) {
  AudioClip c;
  c.name = std::move(name);
  c.sampleRate = sampleRate;
  size_t n = size_t(std::max(0.0, seconds) * sampleRate + 0.5);
  c.samples.resize(n);
  for (size_t i = 0; i < n; ++i) c.samples[i] = amplitude * float(std::sin(kTwoPi * hz * double(i) / sampleRate));
  return c;
}

}  // namespace zl
