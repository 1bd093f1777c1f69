/*
 * Turns elapsed time into sample frames and lets the mixer run through them without a sound card.
 * While recording, each frame() call appends the mix to a buffer trimmed to the newest part, which
 * can then be read as mono or written as a WAV file.
 */
#include "engine/audio/SilentAudioDevice.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "engine/audio/Mixer.hpp"

namespace zl {

void SilentAudioDevice::frame(double dt) {
  if (!mixer_ || !(dt > 0)) return;
  // The fraction stays owed, so rounding does not add up: at 800.4 frames pending, 800 are run and
  // 0.4 waits for the next call.
  pending_ += dt * Mixer::kSampleRate;
  auto whole = static_cast<size_t>(pending_);
  pending_ -= double(whole);
  if (!whole) return;
  if (!recording_) {
    mixer_->advance(whole);
    return;
  }
  const size_t at = recorded_.size();
  recorded_.resize(at + whole * Mixer::kChannels);
  mixer_->render(recorded_.data() + at, whole);
  // The limit counts samples, not frames, because the buffer is interleaved.
  const size_t limit = maxFrames_ * Mixer::kChannels;
  if (recorded_.size() > limit)
    recorded_.erase(recorded_.begin(), recorded_.begin() + static_cast<std::ptrdiff_t>(recorded_.size() - limit));
}

void SilentAudioDevice::startRecording(double maxSeconds) {
  recording_ = true;
  recorded_.clear();
  maxFrames_ = static_cast<size_t>(std::max(0.0, maxSeconds) * Mixer::kSampleRate);
}

std::vector<float> SilentAudioDevice::recordedMono() const {
  std::vector<float> m(recorded_.size() / Mixer::kChannels);
  for (size_t i = 0; i < m.size(); ++i) m[i] = 0.5f * (recorded_[2 * i] + recorded_[2 * i + 1]);
  return m;
}

bool SilentAudioDevice::writeWav(const std::string& path) const {
  std::ofstream f(path, std::ios::binary);
  if (!f) return false;
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<uint32_t>(recorded_.size() * 2);
  f.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8 gives 36.
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(Mixer::kChannels);
  u32(Mixer::kSampleRate);
  u32(Mixer::kSampleRate * Mixer::kChannels * 2);
  u16(Mixer::kChannels * 2);
  u16(16);
  f.write("data", 4);
  u32(bytes);
  // Clamping first keeps the scaled value within int16_t: 1.5 becomes 32767.
  for (float x : recorded_) u16(static_cast<uint16_t>(static_cast<int16_t>(std::clamp(x, -1.0f, 1.0f) * 32767.0f)));
  return static_cast<bool>(f);
}

}  // namespace zl
