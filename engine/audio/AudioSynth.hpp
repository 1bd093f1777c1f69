#pragma once
// The flight sounds, made at start so the game ships no sound files. Each loops without a seam.
#include <cstdint>
#include <string>

#include "engine/audio/AudioClip.hpp"

namespace zl {

AudioClip synthWindClip(uint32_t seed = 1);  // "wind": low-passed noise with slow gusts, 4 s loop
AudioClip synthVarioClip();                  // "vario": a 700 Hz beep every half second (faster and higher with pitch)
AudioClip synthLiftClip();                   // "lift": a soft, slowly breathing chord, 2 s loop
// A plain sine (tests and tools); whole cycles fit the length when hz * seconds is whole.
AudioClip sineClip(std::string name, float hz, double seconds, float amplitude = 0.5f, int sampleRate = 48000);

}  // namespace zl
