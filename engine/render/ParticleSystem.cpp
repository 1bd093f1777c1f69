/*
 * Runs a particle system in which ageing and emission happen at once but movement is put off.
 * simulate() logs the step, ages and removes particles, then emits what the rate owes;
 * bringUpToDate() later replays the log on the survivors. particles_ and movesFrom_ run in
 * parallel, so whatever adds, moves or drops an entry in one must do the same in the other.
 */
#include "engine/render/ParticleSystem.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math/Rotation.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/render/RenderList.hpp"
#include "engine/scene/World.hpp"

namespace zl {

int ParticleSystem::effectiveMaxParticles() const {
  int cap = std::max(maxParticles, 0);
  if (auto* q = world().service<QualitySettings>())
    cap = std::min(cap, std::max(q->renderPipelineAsset().particleBudget, 0));
  return cap;
}

void ParticleSystem::emit(int count) {
  // Room can be negative after the budget drops, and then nothing is emitted. Particles refused
  // here are not owed later, since simulate() has already taken them off its carry.
  int room = effectiveMaxParticles() - particleCount();
  count = std::min(count, room);
  if (count <= 0) return;
  Random& rng = random_;
  Quat rot = simulationSpaceWorld ? transform().rotation() : identityQuat();
  Vec3 origin = simulationSpaceWorld ? transform().position() : Vec3(0);
  float tanAngle = std::tan(std::clamp(shapeAngle, 0.0f, 89.0f) * kDeg2Rad);
  for (int i = 0; i < count; ++i) {
    // A point on the base disc; the direction leans outward with it, as from a cone's apex.
    float a = rng.range(0.0f, 2 * kPi);
    // The square root spreads points evenly over the disc's area: a draw of 0.25 gives radius 0.5,
    // and the inner half of the radius holds a quarter of the area.
    float r = std::sqrt(rng.value());
    Vec3 local(std::cos(a) * r, std::sin(a) * r, 0);
    // The centre goes straight along z and the rim leans by the full angle: at 45 degrees the
    // tangent is 1, so rim point (1, 0) heads along (1, 0, 1). The clamp to 89 degrees keeps the
    // tangent finite.
    Vec3 dir = glm::normalize(Vec3(local.x * tanAngle, local.y * tanAngle, 1));
    Particle p;
    p.position = origin + rot * (local * shapeRadius);
    p.velocity = rot * dir * startSpeed;
    p.color = startColor;
    p.size = startSize;
    p.age = 0;
    p.lifetime = std::max(startLifetime, 1e-3f);
    particles_.push_back(p);
    movesFrom_.push_back(static_cast<uint32_t>(steps_.size()));  // from the next step on
  }
}

void ParticleSystem::clear() {
  particles_.clear();
  movesFrom_.clear();
  steps_.clear();
  emitCarry_ = 0;
}

void ParticleSystem::bringUpToDate() const {
  if (steps_.empty()) return;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle& p = particles_[i];
    // Velocity changes before position within a step, and steps run oldest first; another order
    // would give different paths. A particle whose start index equals the log's size stays where
    // it was emitted.
    for (size_t s = movesFrom_[i]; s < steps_.size(); ++s) {
      p.velocity += steps_[s].gravity * steps_[s].dt;
      p.position += p.velocity * steps_[s].dt;
    }
    movesFrom_[i] = 0;
  }
  steps_.clear();
}

void ParticleSystem::simulate(float dt) {
  if (dt <= 0) return;
  if (!particles_.empty()) {
    Vec3 gravity(0, -9.81f * gravityModifier, 0);
    // Gravity is turned into local space now, with this step's rotation, because the object may
    // have turned by the time the log is applied.
    if (!simulationSpaceWorld) gravity = transform().inverseTransformDirection(gravity);
    steps_.push_back({dt, gravity});
  }
  // Age, and drop those at the end of their life, in order (most frames none dies).
  bool died = false;
  for (Particle& p : particles_) {
    p.age += dt;
    died = died || p.age >= p.lifetime;
  }
  if (died) {
    size_t kept = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
      if (particles_[i].age >= particles_[i].lifetime) continue;
      // Survivors slide down over the dead and keep their emission order, each taking its start
      // index along.
      if (kept != i) {
        particles_[kept] = particles_[i];
        movesFrom_[kept] = movesFrom_[i];
      }
      ++kept;
    }
    particles_.resize(kept);
    movesFrom_.resize(kept);
  }
  if (particles_.empty()) steps_.clear();                                  // moves nobody now
  // The newest particles sit at the end, so the cut removes those first.
  if (!particles_.empty() && particleCount() > effectiveMaxParticles()) {  // the budget was lowered
    const int cap = effectiveMaxParticles();
    particles_.resize(static_cast<size_t>(cap));
    movesFrom_.resize(static_cast<size_t>(cap));
  }
  if (steps_.size() >= kMostLoggedSteps) bringUpToDate();
  if (!enableEmission || emissionRate <= 0) {
    emitCarry_ = 0;
    return;
  }
  // The fraction carries over: 10 per second at a step of 0.25 owes 2.5, emits 2 and keeps 0.5, so
  // the next step owes 3. Switching emission off drops the fraction.
  emitCarry_ += emissionRate * dt;
  int n = static_cast<int>(emitCarry_);
  emitCarry_ -= static_cast<float>(n);
  if (n > 0) emit(n);  // none owed draws nothing
}

void ParticleSystem::onStart() { random_.reseed(world().random.next()); }

void ParticleSystem::onUpdate() {
  // Nobody sees them, and nothing else depends on them: a run that draws no frame never will, so the
  // system leaves the frame calls for good.
  if (const QualitySettings* q = world().service<QualitySettings>(); q && !q->framesDrawn) return Component::onUpdate();
  simulate(world().time.dt());
}

void ParticleSystem::onDisable() {
  RenderListed::onDisable();
  clear();
}

void ParticleSystem::reflect(TypeBuilder<ParticleSystem>& t) {
  t.field("enableEmission", &ParticleSystem::enableEmission)
      .field("startSpeed", &ParticleSystem::startSpeed)
      .field("startColor", &ParticleSystem::startColor)
      .field("startLifetime", &ParticleSystem::startLifetime)
      .field("startSize", &ParticleSystem::startSize)
      .field("emissionRate", &ParticleSystem::emissionRate)
      .field("maxParticles", &ParticleSystem::maxParticles)
      .field("simulationSpaceWorld", &ParticleSystem::simulationSpaceWorld)
      .field("shapeAngle", &ParticleSystem::shapeAngle)
      .field("shapeRadius", &ParticleSystem::shapeRadius)
      .field("gravityModifier", &ParticleSystem::gravityModifier)
      .field("softness", &ParticleSystem::softness);
}

}  // namespace zl
