/*
 * Renders blocks from a bare Mixer and checks the samples themselves for volume, pitch, looping,
 * gliding and clamping, then the shape of the synthesized flight clips. The tone helper uses a
 * fresh mixer for each call, so two renders can be compared sample by sample. Output is
 * interleaved stereo: a buffer holds two floats per frame, and index 2 * i is the left sample of
 * frame i.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/audio/AudioSynth.hpp"
#include "engine/audio/Mixer.hpp"

using namespace zl;

namespace {

// One second of the left channel of a mixer playing a 440 Hz sine (amplitude 0.5) with the given settings.
std::vector<float> renderTone(float volume, float pitch, bool loop = true, size_t frames = Mixer::kSampleRate) {
  Mixer m;
  auto clip = std::make_shared<AudioClip>(sineClip("tone", 440, 1.0, 0.5f));
  m.play(clip, {volume, pitch, loop});
  std::vector<float> out(frames * Mixer::kChannels);
  m.render(out.data(), frames);
  std::vector<float> left(frames);
  for (size_t i = 0; i < frames; ++i) {
    left[i] = out[2 * i];
    EXPECT_EQ(out[2 * i], out[2 * i + 1]);  // a mono clip sits in the middle
  }
  return left;
}

float peak(const std::vector<float>& v) {
  float m = 0;
  for (float x : v) m = std::max(m, std::fabs(x));
  return m;
}

// Counts sign changes between neighbouring samples. Zero counts as positive, so pure silence gives
// 0 and a full sine cycle gives 2.
int zeroCrossings(const std::vector<float>& v) {
  int n = 0;
  for (size_t i = 1; i < v.size(); ++i)
    if ((v[i - 1] < 0) != (v[i] < 0)) ++n;
  return n;
}

}  // namespace

TEST(Mixer, VolumeScalesAmplitudeAndAboveOnePlaysAtFull) {
  const float full = peak(renderTone(1, 1));
  EXPECT_NEAR(full, 0.5f, 1e-3);
  EXPECT_NEAR(peak(renderTone(0.5f, 1)), full / 2, 1e-4);
  EXPECT_EQ(renderTone(3.0f, 1), renderTone(1.0f, 1));
  EXPECT_EQ(peak(renderTone(0, 1)), 0.0f);
  EXPECT_EQ(peak(renderTone(-1, 1)), 0.0f);
  EXPECT_EQ(peak(renderTone(std::numeric_limits<float>::quiet_NaN(), 1)), 0.0f);  // a 0/0 ratio stays silent
  EXPECT_EQ(renderTone(std::numeric_limits<float>::infinity(), 1), renderTone(1.0f, 1));
}

TEST(Mixer, PitchResamplesAndZeroIsSilent) {
  // 440 Hz over one second crosses zero 880 times.
  EXPECT_NEAR(zeroCrossings(renderTone(1, 1)), 880, 2);
  // Double speed turns 440 Hz into 880 Hz, so 1760 crossings; it also uses up the one-second clip
  // in half a second, and the default loop fills the rest.
  EXPECT_NEAR(zeroCrossings(renderTone(1, 2)), 1760, 2);
  EXPECT_NEAR(zeroCrossings(renderTone(1, 0.5f)), 440, 2);
  EXPECT_NEAR(peak(renderTone(1, 2)), 0.5f, 2e-3);
  EXPECT_EQ(peak(renderTone(1, 0)), 0.0f);
  EXPECT_EQ(peak(renderTone(1, -2)), 0.0f);
  EXPECT_EQ(peak(renderTone(1, std::numeric_limits<float>::quiet_NaN())), 0.0f);
}

TEST(Mixer, OneShotEndsLoopWrapsAndPitchZeroHolds) {
  Mixer m;
  // 0.5 s at 48000 samples per second is 24000 samples, so the two 12000-frame blocks below end
  // the one-shot exactly.
  auto clip = std::make_shared<AudioClip>(sineClip("tone", 440, 0.5, 0.5f));
  auto once = m.play(clip, {1, 1, false});
  auto looped = m.play(clip, {1, 1, true});
  auto held = m.play(clip, {1, 0, false});
  std::vector<float> out(2 * 24000);
  m.render(out.data(), 12000);
  EXPECT_TRUE(m.isPlaying(once));
  m.render(out.data(), 12000);  // exactly the clip's length
  EXPECT_FALSE(m.isPlaying(once));
  EXPECT_TRUE(m.isPlaying(looped));
  m.render(out.data(), 24000);
  EXPECT_NEAR(m.position(looped), 0.0, 1e-9);  // two whole laps
  EXPECT_TRUE(m.isPlaying(held));
  EXPECT_EQ(m.position(held), 0.0);
  m.set(held, {1, 2, false});
  m.advance(12000);  // the whole clip at double speed
  EXPECT_FALSE(m.isPlaying(held));
  m.stop(once);
  // Of three voices only the stopped one is gone: held has run out but keeps its place until it is
  // stopped.
  EXPECT_EQ(m.voiceCount(), 2u);
  EXPECT_FALSE(m.isPlaying(once));
}

TEST(Mixer, VolumeChangeGlidesInsteadOfClicking) {
  Mixer m;
  std::vector<float> dc(48000, 0.5f);
  auto clip = std::make_shared<AudioClip>(AudioClip{"dc", 48000, dc});
  auto v = m.play(clip, {1, 1, true});
  std::vector<float> out(2 * 960);
  m.render(out.data(), 960);
  m.set(v, {0, 1, true});
  m.render(out.data(), 960);
  // A step of at most 0.00125 means the fall from 0.5 takes at least 400 frames, while the check
  // after the loop wants it finished within the block's 960.
  for (size_t i = 1; i < 960; ++i) EXPECT_LE(out[2 * (i - 1)] - out[2 * i], 0.5f / 400) << i;
  EXPECT_EQ(out[2 * 959], 0.0f);
}

TEST(Mixer, SumIsClampedToFullScale) {
  Mixer m;
  std::vector<float> dc(4800, 0.8f);
  auto clip = std::make_shared<AudioClip>(AudioClip{"dc", 48000, dc});
  m.play(clip, {1, 1, true});
  m.play(clip, {1, 1, true});
  std::vector<float> out(2 * 100);
  m.render(out.data(), 100);
  // 0.8 + 0.8 gives 1.6, which must come out as 1; index 10 is the left sample of frame 5.
  EXPECT_EQ(out[10], 1.0f);
}

TEST(AudioSynth, FlightClipsAreAudibleWithinFullScaleAndLoopWithoutSeam) {
  for (const AudioClip& c : {synthWindClip(), synthVarioClip(), synthLiftClip()}) {
    ASSERT_FALSE(c.samples.empty()) << c.name;
    EXPECT_EQ(c.sampleRate, 48000);
    float p = peak(c.samples);
    EXPECT_GT(p, 0.2f) << c.name;
    EXPECT_LE(p, 1.0f) << c.name;
    // The step across the seam is no bigger than the largest step inside the clip.
    float inside = 0;
    for (size_t i = 1; i < c.samples.size(); ++i) inside = std::max(inside, std::fabs(c.samples[i] - c.samples[i - 1]));
    EXPECT_LE(std::fabs(c.samples.front() - c.samples.back()), inside) << c.name;
  }
  EXPECT_EQ(synthWindClip(7).samples, synthWindClip(7).samples);  // deterministic for replays
  // The variometer beeps: sound for a part of each half second, silence for the rest.
  auto vario = synthVarioClip();
  // Sample 3000 lies 0.0625 s into the clip, inside the beep; sample 20000 lies at about 0.417 s,
  // in the pause.
  EXPECT_GT(std::fabs(vario.samples[3000]), 0.0f);
  EXPECT_EQ(vario.samples[20000], 0.0f);
}
