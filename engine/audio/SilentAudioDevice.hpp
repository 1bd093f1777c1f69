#pragma once
// No sound card: headless runs. Time still passes for the voices, so one-shots end when they would.
// With recording on, the mix is rendered as a sound card would hear it and kept (tests and tools listen
// to a headless flight this way).
#include <cstddef>
#include <string>
#include <vector>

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

  // Keep the mix from now on: interleaved stereo at the mixer's rate, at most maxSeconds (older lost).
  void startRecording(double maxSeconds = 60);
  void stopRecording() { recording_ = false; }
  bool recording() const { return recording_; }
  const std::vector<float>& recorded() const { return recorded_; }  // interleaved stereo
  std::vector<float> recordedMono() const;                          // left and right averaged
  // 16-bit PCM WAV of the recording; false if the file cannot be written.
  bool writeWav(const std::string& path) const;

 private:
  Mixer* mixer_ = nullptr;
  double pending_ = 0;  // sample frames owed, with the fraction carried over
  bool recording_ = false;
  size_t maxFrames_ = 0;
  std::vector<float> recorded_;
};

}  // namespace zl
