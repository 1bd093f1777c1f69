#pragma once
// The sound card through SDL: float stereo at 48 kHz; SDL's audio thread pulls blocks from the mixer.
#include <cstdint>
#include <memory>

#include "engine/audio/AudioDevice.hpp"

namespace zl {

class SdlAudioDevice : public AudioDevice {
 public:
  ~SdlAudioDevice() override { close(); }
  bool open(Mixer& mixer) override;  // logs why and returns false when there is no device
  void close() override;
  const char* name() const override { return "sdl"; }

 private:
  static void callback(void* self, uint8_t* stream, int len);
  Mixer* mixer_ = nullptr;
  uint32_t device_ = 0;
  bool subsystem_ = false;
};

inline std::unique_ptr<AudioDevice> makeSdlAudioDevice() { return std::make_unique<SdlAudioDevice>(); }

}  // namespace zl
