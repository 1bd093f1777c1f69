#pragma once
// No sound card: headless runs. Time still passes for the voices, so one-shots end when they would.
#include "engine/audio/AudioDevice.hpp"

namespace zl {

class SilentAudioDevice : public AudioDevice {
 public:
  bool open(Mixer& mixer) override {
    mixer_ = &mixer;
    return true;
  }
  void close() override { mixer_ = nullptr; }
  void frame(double dt) override;
  const char* name() const override { return "silent"; }

 private:
  Mixer* mixer_ = nullptr;
  double pending_ = 0;  // sample frames owed, with the fraction carried over
};

}  // namespace zl
