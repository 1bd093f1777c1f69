// The pilot's animation feed and the flight sounds: the eight animation parameters from the controls
// and the flight model, the stall pose fading out after landing, wind and lift volumes, the vario's
// pitch, silence while paused or in slew mode, and a recorded headless mix in which the vario beeps
// faster in stronger lift.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "atmosphere/InteractionManager.hpp"
#include "engine/anim/AnimTypes.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/audio/AudioTypes.hpp"
#include "engine/audio/SilentAudioDevice.hpp"
#include "engine/loop/Log.hpp"
#include "engine/scene/World.hpp"
#include "glider/AddForce.hpp"
#include "glider/AnimationController.hpp"
#include "glider/AudioController.hpp"
#include "glider/GliderTypes.hpp"
#include "glider/Paraglider2.hpp"

using namespace zephlan;

namespace {

constexpr double kDt = 1.0 / 60;

struct Presentation : ::testing::Test {
  static void SetUpTestSuite() {
    Log::setQuiet(true);
    registerGliderTypes();
    registerAudioTypes();
    registerAnimTypes();
  }

  World world;
  Paraglider2* model = nullptr;  // its own step is not run: the tests set its fields
  AddForce* rig = nullptr;
  Animator* animator = nullptr;
  AnimationController* anim = nullptr;
  AudioController* sound = nullptr;
  AudioSource *wind = nullptr, *lift = nullptr, *vario = nullptr;
  InteractionManager* liftSource = nullptr;  // its own step is not run: the tests set its lift

  Presentation() {
    Object* g = world.createObject("Glider");
    model = g->addComponent<Paraglider2>();
    model->setEnabled(false);
    model->maxSpeed = 12;
    rig = world.createObject("Rig")->addComponent<AddForce>();
    rig->setEnabled(false);
    animator = world.createObject("Pilot")->addComponent<Animator>();
    anim = g->addComponent<AnimationController>();
    anim->anim = animator->ref<Animator>();
    anim->addForceScript = rig->ref<AddForce>();
    anim->paragliderScript = model->ref<Paraglider2>();
    auto source = [&](const char* name) {
      auto* s = world.createObject(name, g)->addComponent<AudioSource>();
      s->loop = true;
      return s;
    };
    wind = source("Wind");
    lift = source("Lift");
    vario = source("Vario");
    liftSource = world.createObject("Lift")->addComponent<InteractionManager>();
    liftSource->setEnabled(false);
    sound = g->addComponent<AudioController>();
    sound->audio_Wind = wind->ref<AudioSource>();
    sound->audio_Thermal = lift->ref<AudioSource>();
    sound->audio_Verometer = vario->ref<AudioSource>();
    sound->paragliderScript = model->ref<Paraglider2>();
    sound->windInteractionScript = liftSource->ref<InteractionManager>();
    sound->maxLiftSpeed = 2;
    sound->maxVerticalSpeed = 4;
  }
  void frame() { world.frame(kDt); }
};

TEST_F(Presentation, EveryParameterComesFromTheControlsAndTheModel) {
  rig->input_BrakeLeft = 0.7f;
  rig->input_BrakeRight = 0.2f;
  rig->input_WightShift_Left = 0.4f;
  rig->input_WightShift_Right = 0.1f;
  model->stallRatio = 0.3f;
  model->speed = 9.5f;
  frame();
  EXPECT_FLOAT_EQ(animator->getFloat("HandLeft"), 0.7f);
  EXPECT_FLOAT_EQ(animator->getFloat("HandRight"), 0.2f);
  EXPECT_FLOAT_EQ(animator->getFloat("LeanLeft"), 0.4f);
  EXPECT_FLOAT_EQ(animator->getFloat("LeanRight"), 0.1f);
  EXPECT_FLOAT_EQ(animator->getFloat("StallRatio"), 0.3f);
  EXPECT_FLOAT_EQ(animator->getFloat("Speed"), 9.5f);
  EXPECT_FALSE(animator->getBool("OnGround"));
  EXPECT_FALSE(animator->getBool("Crashed"));

  // Down and crashed: the flying values are kept, the two flags follow the model.
  model->onGround = true;
  model->isCrashed = true;
  rig->input_BrakeLeft = 0;
  model->speed = 0;
  frame();
  EXPECT_FLOAT_EQ(animator->getFloat("HandLeft"), 0.7f);
  EXPECT_FLOAT_EQ(animator->getFloat("Speed"), 9.5f);
  EXPECT_TRUE(animator->getBool("OnGround"));
  EXPECT_TRUE(animator->getBool("Crashed"));
}

// The parameters follow the controller to another Animator, and one declared there as the other kind
// is refused (it keeps its kind and value) while the rest are set.
TEST_F(Presentation, ParametersFollowToAnotherAnimatorAndAWrongKindIsRefused) {
  rig->input_BrakeLeft = 0.6f;
  frame();
  Animator* other = world.createObject("OtherPilot")->addComponent<Animator>();
  other->setBool("Speed", true);
  anim->anim = other->ref<Animator>();
  model->speed = 7;
  rig->input_BrakeLeft = 0.25f;
  frame();
  EXPECT_FLOAT_EQ(other->getFloat("HandLeft"), 0.25f);
  EXPECT_TRUE(other->getBool("Speed")) << "a bool stays a bool";
  EXPECT_FALSE(other->hasFloat("Speed"));
  EXPECT_FLOAT_EQ(animator->getFloat("HandLeft"), 0.6f) << "the first one is left as it was";
  world.destroy(&other->object());
  frame();
  anim->anim = animator->ref<Animator>();
  frame();
  EXPECT_FLOAT_EQ(animator->getFloat("HandLeft"), 0.25f);
  EXPECT_FLOAT_EQ(animator->getFloat("Speed"), 7.0f);
}

TEST_F(Presentation, StallPoseFadesOutInHalfASecondAfterLanding) {
  model->stallRatio = 0.5f;
  frame();
  model->onGround = true;
  double t = 0;
  while (animator->getFloat("StallRatio") > 0 && t < 2) {
    frame();
    t += kDt;
  }
  EXPECT_NEAR(t, 0.5, 2 * kDt);
  frame();
  EXPECT_EQ(animator->getFloat("StallRatio"), 0.0f);  // a dip below 0 lasts one frame at most
}

TEST_F(Presentation, WindLiftAndVarioFollowTheFlight) {
  struct Case {
    float speed, lift, climb;
    float windVolume, liftVolume, varioPitch;
  };
  const Case cases[] = {
      {6, 3, 1, 0.5f, 1, 1},  // half of maxSpeed; lift beyond maxLiftSpeed; a quarter of maxVerticalSpeed
      {15, 0, -2, 1, 0, 0},   // above maxSpeed the source plays at full volume; sinking: the vario is silent
      {12, 1, 4, 1, 0.5f, 4}, {0, 0, 0, 0, 0, 0}, {3, 0.5f, 8, 0.25f, 0.25f, 4},
  };
  for (const Case& c : cases) {
    model->speed = c.speed;
    liftSource->liftVelocity = Vec3(0, c.lift * 0.6f, c.lift * 0.8f);  // the length counts, not the direction
    model->verticalSpeedWorldSpace = c.climb;
    frame();
    EXPECT_NEAR(wind->effectiveVolume(), c.windVolume, 1e-5) << "speed " << c.speed;
    EXPECT_NEAR(lift->effectiveVolume(), c.liftVolume, 1e-5) << "lift " << c.lift;
    EXPECT_NEAR(vario->effectivePitch(), c.varioPitch, 1e-5) << "climb " << c.climb;
  }
}

TEST_F(Presentation, PauseAndSlewSilenceAllThreeAndResumingRestoresThem) {
  model->speed = 6;
  liftSource->liftVelocity = Vec3(0, 1, 0);
  model->verticalSpeedWorldSpace = 2;
  for (int which = 0; which < 2; ++which) {
    frame();
    EXPECT_NEAR(wind->effectiveVolume(), 0.5f, 1e-5);
    (which == 0 ? model->isPaused : model->isSlewMode) = true;
    frame();
    EXPECT_EQ(wind->effectiveVolume(), 0.0f) << which;
    EXPECT_EQ(lift->effectiveVolume(), 0.0f) << which;
    EXPECT_EQ(vario->effectivePitch(), 0.0f) << which;
    (which == 0 ? model->isPaused : model->isSlewMode) = false;
    frame();
    EXPECT_NEAR(wind->effectiveVolume(), 0.5f, 1e-5) << which;
    EXPECT_NEAR(lift->effectiveVolume(), 0.5f, 1e-5) << which;
    EXPECT_NEAR(vario->effectivePitch(), 2.0f, 1e-5) << which;
  }
}

TEST_F(Presentation, TheLiftComponentOnTheGliderIsFoundWhenTheSceneNamesNone) {
  World w;
  Object* g = w.createObject("Glider");
  auto* model = g->addComponent<Paraglider2>();
  model->setEnabled(false);
  model->maxSpeed = 12;
  auto* lift = g->addComponent<InteractionManager>();
  lift->setEnabled(false);
  lift->liftVelocity = Vec3(0, 1, 0);
  auto* source = w.createObject("Lift", g)->addComponent<AudioSource>();
  auto* s = g->addComponent<AudioController>();
  s->paragliderScript = model->ref<Paraglider2>();
  s->audio_Thermal = source->ref<AudioSource>();
  s->maxLiftSpeed = 2;
  w.frame(kDt);
  EXPECT_EQ(s->windInteractionScript.get(), lift);
  EXPECT_NEAR(source->effectiveVolume(), 0.5f, 1e-5);
}

// ---------------------------------------------------------------- a recorded headless mix

// Beep onsets per second in a mono recording: the envelope (10 ms windows) crossing half its peak.
double beepsPerSecond(const std::vector<float>& mono, int rate) {
  const size_t win = static_cast<size_t>(rate / 100);
  std::vector<float> env;
  for (size_t i = 0; i + win <= mono.size(); i += win) {
    float e = 0;
    for (size_t k = i; k < i + win; ++k) e = std::max(e, std::fabs(mono[k]));
    env.push_back(e);
  }
  float peak = 0;
  for (float e : env) peak = std::max(peak, e);
  int onsets = 0;
  for (size_t i = 1; i < env.size(); ++i)
    if (env[i - 1] < 0.5f * peak && env[i] >= 0.5f * peak) ++onsets;
  return onsets / (double(mono.size()) / rate);
}

// The strongest tone between 200 Hz and 3 kHz in the first second, in 10 Hz steps (Goertzel filters).
double toneHz(const std::vector<float>& mono, int rate) {
  const size_t n = std::min(mono.size(), static_cast<size_t>(rate));
  double best = 0, bestHz = 0;
  for (int hz = 200; hz <= 3000; hz += 10) {
    const double w = 2 * std::cos(2 * 3.141592653589793 * hz / rate);
    double s1 = 0, s2 = 0;
    for (size_t k = 0; k < n; ++k) {
      const double s0 = mono[k] + w * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - w * s1 * s2;
    if (power > best) best = power, bestHz = hz;
  }
  return bestHz;
}

TEST_F(Presentation, RecordedVarioBeepsFasterAndHigherInStrongerLift) {
  auto device = std::make_unique<SilentAudioDevice>();
  SilentAudioDevice* recorder = device.get();
  auto audio = installAudio(world, std::move(device));
  vario->clip = "vario";
  vario->volume = 1;
  vario->setEnabled(false);  // made before the sound service: switched on again, it plays through it
  vario->setEnabled(true);
  // Only the vario is heard: the other two sources stay without a clip.
  auto listen = [&](float climb) {
    model->verticalSpeedWorldSpace = climb;
    frame();  // the sources start and take the pitch
    recorder->startRecording(10);
    for (int i = 0; i < 240; ++i) frame();  // 4 s
    recorder->stopRecording();
    if (const char* dir = std::getenv("ZEPHLAN_AUDIO_OUT"))
      recorder->writeWav(std::string(dir) + "/vario_climb_" + std::to_string(int(climb * 10)) + ".wav");
    return recorder->recordedMono();
  };
  const auto weak = listen(1);    // pitch 1
  const auto strong = listen(3);  // pitch 3
  const auto sinking = listen(-1);
  const double weakBeeps = beepsPerSecond(weak, Mixer::kSampleRate);
  const double strongBeeps = beepsPerSecond(strong, Mixer::kSampleRate);
  EXPECT_NEAR(weakBeeps, 2, 0.3);    // the clip beeps twice a second at its own rate
  EXPECT_NEAR(strongBeeps, 6, 0.6);  // three times the rate in three times the climb ratio
  const double weakHz = toneHz(weak, Mixer::kSampleRate), strongHz = toneHz(strong, Mixer::kSampleRate);
  EXPECT_NEAR(weakHz, 700, 10);  // the clip's own tone
  EXPECT_NEAR(strongHz, 2100, 10);
  RecordProperty("beeps_per_second", std::to_string(weakBeeps) + " -> " + std::to_string(strongBeeps));
  RecordProperty("tone_hz", std::to_string(weakHz) + " -> " + std::to_string(strongHz));
  float loudest = 0;
  for (float x : sinking) loudest = std::max(loudest, std::fabs(x));
  EXPECT_EQ(loudest, 0.0f);  // sinking: silent
}

}  // namespace
