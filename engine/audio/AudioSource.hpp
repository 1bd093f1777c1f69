#pragma once
// A sound on an object: a clip from the AudioSystem's library by name ("wind", "vario", "lift"),
// looping or once, with a volume (values above 1 play at full volume) and a pitch (1 normal, 2 an
// octave up, 0 silent). With `playOnAwake` it starts when enabled (the mixer gets it at the end of that
// frame, so fields set right after creating it in code still count); switching the object off stops it.
// Without an AudioSystem (tests of other parts) it keeps its state and makes no sound.
#include <string>

#include "engine/audio/Mixer.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

class AudioSystem;

class AudioSource : public Component {
 public:
  std::string clip;
  bool loop = false;
  float volume = 1;
  float pitch = 1;
  bool playOnAwake = true;
  bool mute = false;

  void play();  // from the start (again, if already playing), at once
  void stop();
  bool isPlaying() const;
  float time() const;                                                                     // seconds into the clip
  float effectiveVolume() const { return mute ? 0.0f : Mixer::effectiveVolume(volume); }  // what is heard: [0, 1]
  float effectivePitch() const { return Mixer::effectivePitch(pitch); }

  void onEnable() override;
  void onDisable() override;
  static void reflect(TypeBuilder<AudioSource>& b);

  // AudioSystem's side.
  void pushToMixer(Mixer& m);  // also starts a play-on-awake that is due
  void systemGone() { system_ = nullptr, voice_ = 0; }

 private:
  Mixer::VoiceParams params() const { return {mute ? 0.0f : volume, pitch, loop}; }
  AudioSystem* system_ = nullptr;
  Mixer::VoiceId voice_ = 0;
  void start();
  bool playingNoDevice_ = false;  // without a system: played and not stopped
  bool pendingPlay_ = false;      // enabled with playOnAwake; starts at the next hand-off
  bool warned_ = false;
};

}  // namespace zl
