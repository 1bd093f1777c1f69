/*
 * Each update reads the flight model and the lift, keeps the resulting speeds and ratios in the
 * fields, and sets volume or pitch on whichever of the three sources are present. onStart()
 * settles beforehand which component supplies the lift.
 */
#include "glider/AudioController.hpp"

#include <algorithm>

#include "atmosphere/InteractionManager.hpp"
#include "core/Zephlan.hpp"
#include "engine/audio/AudioSource.hpp"
#include "glider/Paraglider2.hpp"

namespace zephlan {

Vec3 AudioController::liftVelocity() const {
  const InteractionManager* m = windInteractionScript.get();
  return m ? m->liftVelocity : Vec3(0);
}

void AudioController::onStart() {
  // A reference set in the scene data wins over the one on the glider.
  if (windInteractionScript) return;
  if (Paraglider2* p = paragliderScript.get())
    if (auto* m = p->object().getComponent<InteractionManager>()) windInteractionScript = m->ref<InteractionManager>();
}

void AudioController::onUpdate() {
  Paraglider2* p = paragliderScript.get();
  AudioSource* wind = audio_Wind.get();
  AudioSource* lift = audio_Thermal.get();
  AudioSource* vario = audio_Verometer.get();
  // Without a flight model the sources keep their last volume and pitch.
  if (!p) return;
  if (p->isPaused || p->isSlewMode) {
    if (wind) wind->volume = 0;
    if (lift) lift->volume = 0;
    if (vario) vario->pitch = 0;
    return;
  }
  // Above 1 the source plays at full volume.
  if (wind) wind->volume = p->speed / p->maxSpeed;

  // Only the length counts, so air sinking at 2 m/s sounds as loud as air rising at 2 m/s.
  liftSpeed = glm::length(liftVelocity());
  // Testing for lift first also avoids 0 / 0 when maxLiftSpeed is still 0.
  liftRatio = liftSpeed > 0 ? std::min(liftSpeed / maxLiftSpeed, 1.0f) : 0.0f;
  if (lift) lift->volume = liftRatio;

  verticalSpeed_WorldSpace = p->verticalSpeedWorldSpace;
  verticalSpeedRatio =
      verticalSpeed_WorldSpace > 0 ? std::min(verticalSpeed_WorldSpace / maxVerticalSpeed, 1.0f) : 0.0f;
  // With maxVerticalSpeed at 5, a climb of 2.5 m/s gives a ratio of 0.5 and a pitch of 2.
  if (vario) vario->pitch = verticalSpeedRatio * 4;
}

void AudioController::reflect(TypeBuilder<AudioController>& t) {
  using A = AudioController;
  t.field("audio_Wind", &A::audio_Wind)
      .field("audio_Thermal", &A::audio_Thermal)
      .field("audio_Verometer", &A::audio_Verometer)
      .field("paragliderScript", &A::paragliderScript)
      .field("liftSpeed", &A::liftSpeed)
      .field("liftRatio", &A::liftRatio)
      .field("maxLiftSpeed", &A::maxLiftSpeed)
      .field("verticalSpeed_WorldSpace", &A::verticalSpeed_WorldSpace)
      .field("maxVerticalSpeed", &A::maxVerticalSpeed)
      .field("verticalSpeedRatio", &A::verticalSpeedRatio)
      .field("windInteractionScript", &A::windInteractionScript);
}

}  // namespace zephlan
