#pragma once
// Emits particles from its object in a cone around the forward axis and moves them each frame (in
// onUpdate). The renderer only draws them, as soft camera-facing quads that fade over their life.
// Their random numbers are a stream of their own, seeded by one draw from the world's when the system
// starts: what is only seen never moves the numbers the rest of the world draws. So a run that draws no
// frame (the quality settings say so) makes no particles at all, and flies exactly as a drawn run does.
// Changing the start values affects particles emitted afterwards.
// Ages, lives and emission are kept every frame (they decide how many particles live, and so the
// random numbers drawn), but positions and velocities only when particles() is read: each frame's time
// step and gravity are logged, and a read (or a long log) applies them in order, bit for bit what
// moving them every frame gives. A run that draws nothing moves only the particles alive when the log
// fills (every 600 steps), most of them having died unmoved.
#include <cstdint>
#include <vector>

#include "engine/math/MathTypes.hpp"
#include "engine/math/Random.hpp"
#include "engine/render/RenderList.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

class ParticleSystem : public RenderListed<ParticleSystem> {
 public:
  bool enableEmission = true;  // off: no new particles; live ones finish their life
  float startSpeed = 5;        // metres per second
  Color startColor{1, 1, 1, 1};
  float startLifetime = 5;           // seconds
  float startSize = 1;               // metres across
  float emissionRate = 10;           // particles per second
  int maxParticles = 1000;           // live at most (the quality level's budget may cap it lower)
  bool simulationSpaceWorld = true;  // particles stay where emitted; false: they move with the object
  float shapeAngle = 25;             // degrees: half-angle of the emission cone
  float shapeRadius = 0.5f;          // metres: emission disc radius at the cone's base
  float gravityModifier = 0;         // times 9.81 m/s^2 downward
  float softness = 0.7f;             // 0 hard-edged discs, 1 soft round puffs

  struct Particle {
    Vec3 position;  // world, or local when simulationSpaceWorld is false
    Vec3 velocity;
    Color color;
    float size;
    float age;
    float lifetime;
  };
  const std::vector<Particle>& particles() const {
    bringUpToDate();
    return particles_;
  }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  int effectiveMaxParticles() const;  // maxParticles capped by the active quality budget
  void emit(int count);               // emits at once, emission flag or not
  void clear();
  void simulate(float dt);  // one step: age, move, emit by rate

  void onStart() override;  // seeds its own stream from the world's
  void onUpdate() override;
  void onDisable() override;  // also drops the live particles
  static void reflect(TypeBuilder<ParticleSystem>& t);

 private:
  struct Step {
    float dt;
    Vec3 gravity;
  };
  static constexpr size_t kMostLoggedSteps = 600;
  void bringUpToDate() const;  // applies the logged steps to positions and velocities

  mutable std::vector<Particle> particles_;
  mutable std::vector<uint32_t> movesFrom_;  // per particle: the first logged step it moves in
  mutable std::vector<Step> steps_;          // not yet applied to positions and velocities
  float emitCarry_ = 0;                      // fractional particles owed by the rate
  Random random_;                            // its own numbers (see the top)
};

}  // namespace zl
