/*
 * Keeps one mixer voice in step with a component's fields. Enabling finds the AudioSystem and
 * attaches to it; after that the system's sync calls pushToMixer, which either starts a pending
 * sound or sends the current fields to the running voice. Disabling stops the voice, then
 * detaches. With no system, a flag stands in for the voice.
 */
#include "engine/audio/AudioSource.hpp"

#include "engine/audio/AudioSystem.hpp"
#include "engine/loop/Log.hpp"
#include "engine/scene/World.hpp"

namespace zl {

void AudioSource::reflect(TypeBuilder<AudioSource>& b) {
  b.field("clip", &AudioSource::clip)
      .field("loop", &AudioSource::loop)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("mute", &AudioSource::mute)
      .op("play", &AudioSource::play)
      .op("stop", &AudioSource::stop);
}

void AudioSource::onEnable() {
  system_ = world().service<AudioSystem>();
  if (system_) system_->attach(this);
  if (playOnAwake) {
    if (system_)
      pendingPlay_ = true;
    else
      playingNoDevice_ = true;
  }
}

void AudioSource::onDisable() {
  // Has to come while system_ is still set, since stop() reaches the mixer through it.
  stop();
  if (system_) system_->detach(this);
  system_ = nullptr;
}

void AudioSource::play() {
  if (!isActiveAndEnabled()) {
    Log::warning("AudioSource on '" + object().path() + "': cannot play while switched off");
    return;
  }
  start();
}

void AudioSource::start() {
  // Drops the earlier voice, so a source holds at most one, and clears pendingPlay_, so a start
  // that fails below is not tried again every frame.
  stop();
  if (!system_) {
    playingNoDevice_ = true;
    return;
  }
  if (clip.empty()) return;  // no clip chosen: nothing to play, as with an empty slot
  auto c = system_->clip(clip);
  if (!c) {
    // Once per source: a typo in scene data should be seen, not flood the log every frame.
    if (!warned_) Log::error("AudioSource on '" + object().path() + "': unknown clip '" + clip + "'");
    warned_ = true;
    return;
  }
  voice_ = system_->mixer().play(std::move(c), params());
}

void AudioSource::stop() {
  playingNoDevice_ = false;
  pendingPlay_ = false;
  if (system_ && voice_) system_->mixer().stop(voice_);
  voice_ = 0;
}

bool AudioSource::isPlaying() const {
  if (!system_) return playingNoDevice_;
  // A pending start already counts as playing, before its clip has been looked up.
  return pendingPlay_ || (voice_ && system_->mixer().isPlaying(voice_));
}

float AudioSource::time() const { return system_ && voice_ ? float(system_->mixer().position(voice_)) : 0.0f; }

void AudioSource::pushToMixer(Mixer& m) {
  if (pendingPlay_)
    start();
  else if (voice_)
    m.set(voice_, params());
}

}  // namespace zl
