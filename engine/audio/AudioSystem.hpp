#pragma once
// The sound service: the clip library (wind, vario and lift synthesised at start), the mixer and the
// device. Registered as world().service<AudioSystem>(); at the end of every frame it hands each sound
// source's volume, pitch and loop to the mixer, so changes made during the frame are heard together.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/audio/Mixer.hpp"
#include "engine/scene/World.hpp"

namespace zl {

class AudioSource;

class AudioSystem : public WorldSystem {
 public:
  // Takes the device and opens it; a missing device or one that does not open means silence.
  explicit AudioSystem(std::unique_ptr<AudioDevice> device = nullptr);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  void install(World& world);  // service and frame hook; undone by the destructor
  Mixer& mixer() { return mixer_; }
  AudioDevice& device() { return *device_; }

  void addClip(AudioClip clip);  // replaces a clip of the same name; playing voices keep the old one
  std::shared_ptr<const AudioClip> clip(const std::string& name) const;  // null when unknown
  std::vector<std::string> clipNames() const;

  void attach(AudioSource* s);  // by sources, while enabled
  void detach(AudioSource* s);
  void endFrame(World& world) override;
  void sync();  // hand the sources' state to the mixer now (endFrame does it every frame)

 private:
  Mixer mixer_;
  std::unique_ptr<AudioDevice> device_;
  std::map<std::string, std::shared_ptr<const AudioClip>> clips_;
  std::vector<AudioSource*> sources_;
  World* world_ = nullptr;
};

// Headless: silent device. Window runs: pass makeSdlAudioDevice() (zl_audio_sdl); it falls back to
// silence by itself when no sound card opens.
std::unique_ptr<AudioSystem> installAudio(World& world, std::unique_ptr<AudioDevice> device = nullptr);

}  // namespace zl
