#pragma once
// Where the mixed sound goes: a sound card (SdlAudioDevice) or nowhere (SilentAudioDevice, headless).
namespace zl {

class Mixer;

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual bool open(Mixer& mixer) = 0;  // false: no sound card (the caller falls back to silence)
  virtual void close() = 0;
  virtual void frame(double /*dt*/) {}  // once per game frame, after the sources' state reached the mixer
  virtual const char* name() const = 0;
};

}  // namespace zl
