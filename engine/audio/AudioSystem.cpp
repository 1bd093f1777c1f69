/*
 * Owns the mixer, the device and the clip library, and ties them to a world. The constructor opens
 * the device and fills the library; install() then makes the system findable by sources and hooks
 * it into the frame. At the end of a frame the attached sources push their state into the mixer
 * before the device gets its frame call. Sources are held as raw pointers, so they detach when
 * disabled.
 */
#include "engine/audio/AudioSystem.hpp"

#include <algorithm>

#include "engine/audio/AudioSource.hpp"
#include "engine/audio/AudioSynth.hpp"
#include "engine/audio/SilentAudioDevice.hpp"
#include "engine/loop/Log.hpp"

namespace zl {

AudioSystem::AudioSystem(std::unique_ptr<AudioDevice> device) : device_(std::move(device)) {
  if (!device_ || !device_->open(mixer_)) {
    device_ = std::make_unique<SilentAudioDevice>();
    device_->open(mixer_);
  }
  addClip(synthWindClip());
  addClip(synthVarioClip());
  addClip(synthLiftClip());
}

AudioSystem::~AudioSystem() {
  // Sources outliving the system must not call back into it.
  for (AudioSource* s : sources_) s->systemGone();
  if (world_) {
    world_->removeSystem(this);
    // Another system may have taken over the service since; its registration is then left alone.
    if (world_->service<AudioSystem>() == this) world_->setService<AudioSystem>(nullptr);
  }
  device_->close();
}

void AudioSystem::install(World& world) {
  world_ = &world;
  world.setService<AudioSystem>(this);
  world.addSystem(this);
}

void AudioSystem::addClip(AudioClip clip) {
  // Copied out first, because the next line moves the clip away, name included.
  std::string name = clip.name;
  clips_[name] = std::make_shared<const AudioClip>(std::move(clip));
}

std::shared_ptr<const AudioClip> AudioSystem::clip(const std::string& name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : it->second;
}

std::vector<std::string> AudioSystem::clipNames() const {
  std::vector<std::string> out;
  for (auto& [n, c] : clips_) out.push_back(n);
  return out;
}

void AudioSystem::attach(AudioSource* s) {
  if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void AudioSystem::detach(AudioSource* s) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}

void AudioSystem::sync() {
  for (AudioSource* s : sources_) s->pushToMixer(mixer_);
}

void AudioSystem::endFrame(World& world) {
  sync();
  device_->frame(world.time.deltaTime);
}

std::unique_ptr<AudioSystem> installAudio(World& world, std::unique_ptr<AudioDevice> device) {
  auto a = std::make_unique<AudioSystem>(std::move(device));
  a->install(world);
  return a;
}

}  // namespace zl
