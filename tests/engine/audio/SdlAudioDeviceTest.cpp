/*
 * Runs the audio system on the SDL device, with the driver picked through an environment variable
 * that must be set before the device is made.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/AudioSynth.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/audio/SdlAudioDevice.hpp"
#include "engine/loop/Log.hpp"

using namespace zl;

// SDL's dummy driver runs the audio thread without a sound card: the callback must pull from the mixer.
TEST(SdlAudioDevice, CallbackPullsFromTheMixer) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Log::setQuiet(true);
  AudioSystem audio(makeSdlAudioDevice());
  ASSERT_STREQ(audio.device().name(), "sdl");
  auto voice = audio.mixer().play(audio.clip("wind"), {1, 1, true});
  auto start = std::chrono::steady_clock::now();
  // The callback runs on SDL's own thread, so the test polls for movement and gives up after 5 s.
  while (audio.mixer().position(voice) == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GT(audio.mixer().position(voice), 0.0);
}

TEST(SdlAudioDevice, NoDeviceFallsBackToSilence) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Log::setQuiet(true);
  AudioSystem audio(makeSdlAudioDevice());
  EXPECT_STREQ(audio.device().name(), "silent");
  // The environment belongs to the whole process, so a working driver is put back.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}
