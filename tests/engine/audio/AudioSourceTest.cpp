/*
 * Checks that AudioSource components drive the mixer through the world's frame loop, with the
 * silent device in place of a sound card. Tests change a source's fields, run frames of 0.02 s,
 * then render a block from the mixer by hand and look at its peak, or ask the source for its time
 * and state. Field changes reach the mixer at the end of a frame, so a check on the sound needs a
 * frame first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioSource.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/audio/AudioTypes.hpp"
#include "engine/audio/SilentAudioDevice.hpp"
#include "engine/loop/Log.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "engine/scene/World.hpp"

using namespace zl;

namespace {

struct AudioWorld : ::testing::Test {
  World world;
  // Declared after world, so it is destroyed first, the same shutdown order that the last test
  // checks.
  std::unique_ptr<AudioSystem> audio = installAudio(world);
  static void SetUpTestSuite() {
    registerAudioTypes();
    Log::setQuiet(true);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(0.02);
  }
  // Renders 4800 stereo frames, 0.1 s, and so moves the playing voices on by that much: two calls
  // hear different stretches of the clip.
  float peakOfNextBlock() {
    std::vector<float> out(2 * 4800);
    audio->mixer().render(out.data(), 4800);
    float m = 0;
    for (float x : out) m = std::max(m, std::fabs(x));
    return m;
  }
};

}  // namespace

TEST_F(AudioWorld, SceneDataSourcePlaysOnAwakeAndFollowsVolumeEachFrame) {
  EXPECT_STREQ(audio->device().name(), "silent");
  world.loader().buildFromJson(nlohmann::json::parse(R"({"objects": [
    {"name": "Glider", "children": [
      {"name": "Wind", "components": [{"type": "AudioSource", "clip": "wind", "loop": true, "volume": 1}]}]}]})"));
  auto* wind = world.find("Glider/Wind")->getComponent<AudioSource>();
  ASSERT_NE(wind, nullptr);
  frames(1);
  EXPECT_TRUE(wind->isPlaying());
  float full = peakOfNextBlock();
  EXPECT_GT(full, 0.1f);
  wind->volume = 0;
  EXPECT_GT(peakOfNextBlock(), 0.0f);  // nothing reaches the mixer before the end of the frame
  // The new volume is handed over at the end of this frame, and the mixer then glides to it while
  // rendering, so the first block may still hold sound and only the second must be all zero.
  frames(1);
  peakOfNextBlock();  // the glide down
  EXPECT_EQ(peakOfNextBlock(), 0.0f);
  wind->volume = 2;  // more than full plays at full
  EXPECT_FLOAT_EQ(wind->effectiveVolume(), 1.0f);
  wind->pitch = 0;
  frames(1);
  EXPECT_EQ(peakOfNextBlock(), 0.0f);
  EXPECT_TRUE(wind->isPlaying());  // silenced, not stopped
}

TEST_F(AudioWorld, OneShotEndsOnTimeWithoutASoundCard) {
  auto* vario = world.createObject("Vario")->addComponent<AudioSource>();
  vario->clip = "vario";  // 0.5 s
  vario->play();
  // 24 frames of 0.02 s make 0.48 s, just short of the clip's 0.5 s; two more reach 0.52 s and end
  // it.
  frames(24);
  EXPECT_TRUE(vario->isPlaying());
  EXPECT_NEAR(vario->time(), 0.48, 1e-3);
  frames(2);
  EXPECT_FALSE(vario->isPlaying());
  vario->play();
  EXPECT_TRUE(vario->isPlaying());
  vario->stop();
  EXPECT_FALSE(vario->isPlaying());
  EXPECT_EQ(audio->mixer().voiceCount(), 0u);
}

TEST_F(AudioWorld, SwitchingOffStopsAndPlayOnAwakeRestarts) {
  Object* o = world.createObject("Lift");
  auto* lift = o->addComponent<AudioSource>();
  lift->clip = "lift";
  lift->loop = true;
  lift->play();
  frames(3);
  o->setActive(false);
  // Both checks come before any frame: switching the object off must silence the voice at once.
  EXPECT_FALSE(lift->isPlaying());
  EXPECT_EQ(audio->mixer().voiceCount(), 0u);
  lift->play();  // switched off: refused
  EXPECT_FALSE(lift->isPlaying());
  o->setActive(true);  // playOnAwake
  EXPECT_TRUE(lift->isPlaying());
  frames(1);
  EXPECT_EQ(audio->mixer().voiceCount(), 1u);
  EXPECT_NEAR(lift->time(), 0.02, 1e-6);  // started from the top at the end of the frame, one frame ago
  world.destroy(o);
  frames(1);
  EXPECT_EQ(audio->mixer().voiceCount(), 0u);
}

TEST_F(AudioWorld, UnknownClipIsReportedWithObjectAndName) {
  auto* s = world.createObject("Thermal")->addComponent<AudioSource>();
  s->clip = "lfit";
  s->play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_NE(Log::lastError().find("'Thermal'"), std::string::npos) << Log::lastError();
  EXPECT_NE(Log::lastError().find("unknown clip 'lfit'"), std::string::npos) << Log::lastError();
}

TEST(AudioSourceAlone, KeepsStateWithoutASoundSystemAndSurvivesItsRemoval) {
  registerAudioTypes();
  World world;
  auto* s = world.createObject("Wind")->addComponent<AudioSource>();
  s->clip = "wind";
  EXPECT_TRUE(s->isPlaying());  // played on awake, silently
  s->stop();
  EXPECT_FALSE(s->isPlaying());

  auto audio = installAudio(world);
  auto* t = world.createObject("Vario")->addComponent<AudioSource>();
  t->clip = "vario";
  t->loop = true;
  EXPECT_TRUE(t->isPlaying());
  audio.reset();  // the system goes first (shutdown order): the source must not call into it
  EXPECT_FALSE(t->isPlaying());
  world.frame(0.02);
  t->stop();
}
