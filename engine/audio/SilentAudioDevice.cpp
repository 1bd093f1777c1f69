#include "engine/audio/SilentAudioDevice.hpp"

#include "engine/audio/Mixer.hpp"

namespace zl {

void SilentAudioDevice::frame(double dt) {
  if (!mixer_ || !(dt > 0)) return;
  pending_ += dt * Mixer::kSampleRate;
  auto whole = static_cast<size_t>(pending_);
  pending_ -= double(whole);
  if (whole) mixer_->advance(whole);
}

}  // namespace zl
