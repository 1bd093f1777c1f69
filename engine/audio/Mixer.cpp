/*
 * Mixes the playing voices into stereo blocks, or only moves them on when there is no output.
 * Methods that touch the voices lock the mutex first; find() and mix() rely on that and do not
 * lock themselves. New parameters take effect at the next block: pitch at once, volume as a short
 * ramp from the gain reached so far. A voice that has ended stays in the list, not playing, until
 * stop() erases it.
 */
#include "engine/audio/Mixer.hpp"

#include <algorithm>
#include <cmath>

namespace zl {

namespace {
constexpr size_t kGlideFrames = 480;  // 10 ms
}

float Mixer::effectiveVolume(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
float Mixer::effectivePitch(float p) { return std::isnan(p) ? 0.0f : std::clamp(p, 0.0f, kMaxPitch); }

Mixer::Voice* Mixer::find(VoiceId id) {
  for (auto& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}
const Mixer::Voice* Mixer::find(VoiceId id) const {
  for (auto& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

Mixer::VoiceId Mixer::play(std::shared_ptr<const AudioClip> clip, VoiceParams params) {
  std::lock_guard lock(mutex_);
  Voice v;
  v.id = next_++;
  // 0 means no voice, so the counter skips it when it wraps around.
  if (next_ == 0) next_ = 1;
  v.clip = std::move(clip);
  v.params = params;
  v.gain = effectiveVolume(params.volume);
  // A missing or empty clip gives a voice that has already ended, so mix() never indexes an empty
  // sample list.
  v.playing = v.clip && !v.clip->samples.empty() && v.clip->sampleRate > 0;
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void Mixer::set(VoiceId id, VoiceParams params) {
  std::lock_guard lock(mutex_);
  if (Voice* v = find(id)) v->params = params;
}

void Mixer::stop(VoiceId id) {
  std::lock_guard lock(mutex_);
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; }),
                voices_.end());
}

bool Mixer::isPlaying(VoiceId id) const {
  std::lock_guard lock(mutex_);
  const Voice* v = find(id);
  return v && v->playing;
}

double Mixer::position(VoiceId id) const {
  std::lock_guard lock(mutex_);
  const Voice* v = find(id);
  return v && v->clip ? v->pos / v->clip->sampleRate : 0.0;
}

size_t Mixer::voiceCount() const {
  std::lock_guard lock(mutex_);
  return voices_.size();
}

void Mixer::setMasterVolume(float v) {
  std::lock_guard lock(mutex_);
  master_ = effectiveVolume(v);
}

void Mixer::render(float* out, size_t frames) {
  std::fill(out, out + frames * kChannels, 0.0f);
  std::lock_guard lock(mutex_);
  mix(out, frames);
}

void Mixer::advance(size_t frames) {
  std::lock_guard lock(mutex_);
  mix(nullptr, frames);
}

void Mixer::mix(float* out, size_t frames) {
  for (Voice& v : voices_) {
    if (!v.playing) continue;
    const std::vector<float>& s = v.clip->samples;
    const size_t n = s.size();
    // Clip samples per output frame: a 24000 Hz clip at pitch 2 gives 2 * 24000 / 48000 = 1.
    const double step = double(effectivePitch(v.params.pitch)) * v.clip->sampleRate / kSampleRate;
    const float target = effectiveVolume(v.params.volume);
    if (step <= 0) {
      v.gain = target;  // pitch 0: silent, and the clip waits where it is
      continue;
    }
    if (!out) {
      // Nothing heard: move on in one go instead of sample by sample (headless runs advance every voice
      // every frame). A one-shot ends where it would; a loop lands where it would, to rounding.
      v.pos += step * double(frames);
      if (v.pos >= double(n)) {
        if (v.params.loop)
          v.pos = n ? std::fmod(v.pos, double(n)) : 0.0;
        else
          v.playing = false;
      }
      v.gain = target;
      continue;
    }
    // In a block of 1024 frames the ramp takes the first 480; a block of 256 spreads it over all
    // 256. Either way the target is reached by the end of the block.
    const float glide = (target - v.gain) / float(std::min(frames, kGlideFrames));
    for (size_t i = 0; i < frames; ++i) {
      if (v.pos >= double(n)) {
        if (!v.params.loop) {
          v.playing = false;
          break;
        }
        // Keeps the part beyond the end: with n = 100, position 100.5 goes on at 0.5, so the loop
        // does not drift.
        v.pos = std::fmod(v.pos, double(n));
      }
      float g = i < kGlideFrames && v.gain != target ? v.gain + glide * float(i + 1) : target;
      if (out) {
        // Linear interpolation between neighbouring samples; a loop reads across its seam.
        size_t i0 = size_t(v.pos);
        float frac = float(v.pos - double(i0));
        float a = s[i0];
        float b = i0 + 1 < n ? s[i0 + 1] : (v.params.loop ? s[0] : 0.0f);
        float x = (a + (b - a) * frac) * g * master_;
        out[2 * i] += x;
        out[2 * i + 1] += x;
      }
      v.pos += step;
    }
    // The last step may have crossed the end, so isPlaying() and position() are correct between
    // blocks.
    if (v.pos >= double(n)) {
      if (v.params.loop)
        v.pos = std::fmod(v.pos, double(n));
      else
        v.playing = false;
    }
    v.gain = target;
  }
  if (out)
    for (size_t i = 0; i < frames * kChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace zl
