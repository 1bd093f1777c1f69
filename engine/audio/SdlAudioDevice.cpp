#include "engine/audio/SdlAudioDevice.hpp"

#include <SDL.h>

#include <cstring>
#include <string>

#include "engine/audio/Mixer.hpp"
#include "engine/loop/Log.hpp"

namespace zl {

bool SdlAudioDevice::open(Mixer& mixer) {
  close();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::warning(std::string("Audio: no sound device (") + SDL_GetError() + "); playing silently");
    return false;
  }
  subsystem_ = true;
  mixer_ = &mixer;
  SDL_AudioSpec want{}, have{};
  want.freq = Mixer::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = Mixer::kChannels;
  want.samples = 1024;  // about 21 ms: short enough for the variometer to follow the climb
  want.callback = &SdlAudioDevice::callback;
  want.userdata = this;
  // No changes allowed: SDL converts to whatever the card wants, so the mixer always sees its own format.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    Log::warning(std::string("Audio: cannot open the sound device (") + SDL_GetError() + "); playing silently");
    close();
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioDevice::close() {
  if (device_) SDL_CloseAudioDevice(device_);  // waits for a running callback
  device_ = 0;
  mixer_ = nullptr;
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_ = false;
}

void SdlAudioDevice::callback(void* self, uint8_t* stream, int len) {
  auto* d = static_cast<SdlAudioDevice*>(self);
  size_t frames = size_t(len) / (sizeof(float) * Mixer::kChannels);
  if (d->mixer_)
    d->mixer_->render(reinterpret_cast<float*>(stream), frames);
  else
    std::memset(stream, 0, size_t(len));
}

}  // namespace zl
