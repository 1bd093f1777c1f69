#pragma once
// Our own mixer: float stereo at 48 kHz. Voices play clips with a volume (clamped to [0, 1]) and a
// pitch (a playback-rate factor by resampling: 2 plays an octave up and twice as fast, 0 is silent and
// holds the place). The game thread sets voices; the audio device's thread pulls mixed blocks. A mutex
// guards the hand-off; the game side only touches it a few times per frame, the device once per block.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/AudioClip.hpp"

namespace zl {

class Mixer {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;
  static constexpr float kMaxPitch = 16;
  using VoiceId = uint32_t;  // 0 is no voice

  struct VoiceParams {
    float volume = 1;
    float pitch = 1;
    bool loop = false;
  };

  VoiceId play(std::shared_ptr<const AudioClip> clip, VoiceParams params);  // from the clip's start
  void set(VoiceId id, VoiceParams params);  // volume changes glide over a few milliseconds (no clicks)
  void stop(VoiceId id);                     // and forget the voice
  bool isPlaying(VoiceId id) const;          // false once a one-shot reached its end
  double position(VoiceId id) const;         // seconds into the clip
  size_t voiceCount() const;
  void setMasterVolume(float v);

  // Interleaved stereo, `frames` sample pairs, overwritten (device callback and tests).
  void render(float* out, size_t frames);
  // Moves every voice on by `frames` without mixing (the silent device keeps one-shots ending on time).
  void advance(size_t frames);

  static float effectiveVolume(float v);  // NaN -> 0, clamped to [0, 1]
  static float effectivePitch(float p);   // NaN or negative -> 0, at most kMaxPitch

 private:
  struct Voice {
    VoiceId id = 0;
    std::shared_ptr<const AudioClip> clip;
    double pos = 0;  // in clip samples
    VoiceParams params;
    float gain = 0;  // gain reached so far; glides toward the volume
    bool playing = true;
  };
  void mix(float* out, size_t frames);  // out may be null: advance only
  Voice* find(VoiceId id);
  const Voice* find(VoiceId id) const;

  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  VoiceId next_ = 1;
  float master_ = 1;
};

}  // namespace zl
