#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "engine/render/ParticleSystem.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/scene/World.hpp"

namespace zl {
namespace {

struct Fixture {
  World world;
  ParticleSystem* ps;
  explicit Fixture(uint64_t seed = 1) {
    world.random.reseed(seed);
    Object* o = world.createObject("Particles");
    o->transform().setEulerAngles(Vec3(-90, 0, 0));  // forward points up
    ps = o->addComponent<ParticleSystem>();
  }
  void run(int frames, double dt = 0.02) {
    for (int i = 0; i < frames; ++i) world.frame(dt);
  }
};

TEST(ParticleSystem, EmitsAtItsRateWithTheStartValues) {
  Fixture f;
  f.ps->emissionRate = 10;
  f.ps->startSpeed = 4;
  f.ps->startColor = Color{0, 1, 0, 0.5f};
  f.ps->startSize = 3;
  f.ps->shapeAngle = 20;
  f.run(50);  // one second
  EXPECT_NEAR(f.ps->particleCount(), 10, 1);
  for (const auto& p : f.ps->particles()) {
    EXPECT_NEAR(glm::length(p.velocity), 4, 1e-4f);
    float angle = std::acos(glm::dot(glm::normalize(p.velocity), Vec3(0, 1, 0))) * kRad2Deg;
    EXPECT_LE(angle, 20.01f);
    EXPECT_EQ(p.color, (Color{0, 1, 0, 0.5f}));
    EXPECT_EQ(p.size, 3);
  }
}

TEST(ParticleSystem, NewStartValuesApplyToLaterParticlesOnly) {
  Fixture f;
  f.ps->enableEmission = false;
  f.ps->startSpeed = 2;
  f.ps->emit(3);
  f.ps->startSpeed = 9;
  f.ps->startColor = Color{1, 0, 0, 1};
  f.ps->emit(1);
  const auto& v = f.ps->particles();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_NEAR(glm::length(v[0].velocity), 2, 1e-4f);
  EXPECT_EQ(v[0].color, (Color{1, 1, 1, 1}));
  EXPECT_NEAR(glm::length(v[3].velocity), 9, 1e-4f);
  EXPECT_EQ(v[3].color, (Color{1, 0, 0, 1}));
}

TEST(ParticleSystem, EmissionOffLetsLiveParticlesFinish) {
  Fixture f;
  f.ps->startLifetime = 0.5f;
  f.ps->emissionRate = 100;
  f.run(10);
  ASSERT_GT(f.ps->particleCount(), 10);
  f.ps->enableEmission = false;
  f.run(1);
  int live = f.ps->particleCount();
  EXPECT_GT(live, 0);
  f.run(30);
  EXPECT_EQ(f.ps->particleCount(), 0);
}

TEST(ParticleSystem, BudgetCapsLiveParticles) {
  Fixture f;
  f.ps->emissionRate = 5000;
  f.ps->maxParticles = 20;
  f.run(10);
  EXPECT_EQ(f.ps->particleCount(), 20);
  // The quality level's budget caps a system whose own limit is higher, and lowering it trims.
  QualitySettings q;
  q.setQualityLevel(4, true);
  f.world.setService(&q);
  f.ps->maxParticles = 100000;
  f.ps->emissionRate = 50000;
  f.run(10);
  EXPECT_EQ(f.ps->particleCount(), QualitySettings::preset(4, false).particleBudget);
  q.setQualityLevel(0, true);
  f.run(1);
  EXPECT_EQ(f.ps->particleCount(), QualitySettings::preset(0, false).particleBudget);
}

TEST(ParticleSystem, SameSeedSameParticles) {
  Fixture a(42), b(42), c(43);
  for (Fixture* f : {&a, &b, &c}) {
    f->ps->emissionRate = 30;
    f->ps->gravityModifier = 0.5f;
    f->run(40);
  }
  ASSERT_EQ(a.ps->particleCount(), b.ps->particleCount());
  for (int i = 0; i < a.ps->particleCount(); ++i)
    EXPECT_EQ(a.ps->particles()[i].position, b.ps->particles()[i].position);
  EXPECT_NE(a.ps->particles()[0].position, c.ps->particles()[0].position);
}

TEST(ParticleSystem, LocalSpaceParticlesMoveWithTheObject) {
  Fixture f;
  f.ps->simulationSpaceWorld = false;
  f.ps->enableEmission = false;
  f.ps->startSpeed = 0;
  f.ps->shapeRadius = 0;
  f.ps->emit(1);
  f.ps->object().transform().setPosition(Vec3(100, 0, 0));
  f.run(1);
  EXPECT_EQ(f.ps->particles()[0].position, Vec3(0));  // stored relative to the object
  f.ps->simulationSpaceWorld = true;
  f.ps->emit(1);
  EXPECT_EQ(f.ps->particles()[1].position, Vec3(100, 0, 0));  // world: where the object is
}

// Particles move only when they are read. A run read every frame and one read only now and then must
// hold the same particles bit for bit at every read and draw the same random numbers, whatever changes
// on the way: gravity, a turning object in local space, a lowered budget, changed lives, a long stretch
// past the log's length, and every particle gone in between.
TEST(ParticleSystem, ReadNowAndThenTheyAreWhatMovingThemEveryFrameGives) {
  struct Case {
    const char* what;
    int frames;
    std::function<void(ParticleSystem&, int frame)> change;
  } cases[] = {
      {"world space, gravity", 200, [](ParticleSystem& ps, int) { ps.gravityModifier = 0.5f; }},
      {"local space, a turning object", 200,
       [](ParticleSystem& ps, int i) {
         ps.simulationSpaceWorld = false;
         ps.gravityModifier = 1;
         ps.object().transform().setEulerAngles(Vec3(-90 + i * 0.7f, i * 1.3f, 0));
       }},
      {"a lowered budget, changed lives", 200,
       [](ParticleSystem& ps, int i) {
         ps.maxParticles = i < 100 ? 1000 : 20;
         ps.startLifetime = 1 + (i % 7) * 0.5f;
       }},
      {"longer than the log", 1500,
       [](ParticleSystem& ps, int i) {
         ps.gravityModifier = 0.2f;
         ps.startLifetime = 30;
         ps.emissionRate = i < 50 ? 20 : 0.5f;
       }},
      {"all gone in between", 400,
       [](ParticleSystem& ps, int i) {
         ps.startLifetime = 0.5f;
         ps.gravityModifier = -0.3f;
         ps.enableEmission = i < 50 || i > 150;
       }},
  };
  auto same = [](const std::vector<ParticleSystem::Particle>& a, const std::vector<ParticleSystem::Particle>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
  };
  for (const Case& c : cases) {
    Fixture everyFrame(5), nowAndThen(5);
    for (Fixture* f : {&everyFrame, &nowAndThen}) f->ps->emissionRate = 40;
    int reads = 0;
    for (int i = 0; i < c.frames; ++i) {
      for (Fixture* f : {&everyFrame, &nowAndThen}) {
        c.change(*f->ps, i);
        f->world.frame(0.02 + (i % 3) * 0.001);  // uneven steps
      }
      everyFrame.ps->particles();
      if (i % 97 == 41 || i == c.frames - 1) {
        ++reads;
        ASSERT_TRUE(same(everyFrame.ps->particles(), nowAndThen.ps->particles())) << c.what << ", frame " << i;
        ASSERT_EQ(everyFrame.world.random.state(), nowAndThen.world.random.state()) << c.what << ", frame " << i;
      }
    }
    EXPECT_GT(reads, 1) << c.what;
  }
}

TEST(ParticleSystem, SwitchedOffObjectDropsItsParticles) {
  Fixture f;
  f.ps->emissionRate = 100;
  f.run(5);
  ASSERT_GT(f.ps->particleCount(), 0);
  f.ps->object().setActive(false);
  EXPECT_EQ(f.ps->particleCount(), 0);
  f.run(5);
  EXPECT_EQ(f.ps->particleCount(), 0);  // no calls while off
}

// Particles draw from a stream of their own: a drawn run and one that draws nothing leave the world's
// numbers exactly alike, though only the drawn one makes particles.
TEST(ParticleSystem, WhatIsOnlySeenNeverMovesTheWorldsNumbers) {
  Fixture drawn(7), unseen(7);
  QualitySettings shown, hidden;
  hidden.framesDrawn = false;
  drawn.world.setService(&shown);
  unseen.world.setService(&hidden);
  for (Fixture* f : {&drawn, &unseen}) {
    f->ps->emissionRate = 40;
    for (int i = 0; i < 30; ++i) {
      f->run(1);
      f->world.random.next();  // the rest of the world draws too
    }
  }
  EXPECT_GT(drawn.ps->particleCount(), 20);
  EXPECT_EQ(unseen.ps->particleCount(), 0);
  EXPECT_EQ(drawn.world.random.state(), unseen.world.random.state());
}

}  // namespace
}  // namespace zl
