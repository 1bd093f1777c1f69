#pragma once
// The rigid-body world of one World, on Bullet. It steps at the loop's fixed step (World calls
// physicsStep after the components' physics-step calls): kinematic bodies and moved colliders are read
// from their transforms, the world steps, simulated bodies are written back, then the trigger calls
// (entry, while-in, exit) go out in a stable order (by collider, in registration order).
//
// Ownership: PhysicsWorld::install(world) makes one for that World and it lives exactly as long as the
// World (the World's scheduler holds it and drops it when the World is torn down, after every
// component's last calls). Calling install again returns the same one. It is the World service
// `world.service<PhysicsWorld>()` and a WorldSystem of that World.
//
// Trigger rules: a pair fires while the shapes overlap, at least one of them is a trigger, at least one
// carries a Rigidbody (kinematic counts), they are on different bodies, and their layers collide
// (the layer is the collider's object's layer; for a body's solid colliders, the body object's layer).
// Calls go to every component of both collider objects, and of the attached body's object when the
// collider sits on a child, with the other collider given. A collider that is disabled, switched off or
// destroyed while inside gets one exit (its destroyed side is not called); a side switched off by the
// other side's entry call hears nothing of that pair.
//
// Ray casts see the poses of the last physics step (and colliders registered since, with their fields).
//
// Shapes: a height field is a surface (a shape wholly below it does not touch it); terrain and
// triangle-mesh colliders belong on static or kinematic objects. A kinematic body moved by its
// transform is placed there each step without a velocity of its own, as a teleport: simulated bodies
// on hinges that must keep up with it exactly should be its children (they move with the hierarchy).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/MathTypes.hpp"
#include "engine/physics/PhysicsDebugDraw.hpp"
#include "engine/scene/TypeRegistry.hpp"
#include "engine/scene/World.hpp"

namespace zl {

class Collider;
class Rigidbody;
class HingeJoint;
struct MeshData;

struct RaycastHit {
  bool hit = false;
  float distance = 0;    // along the ray from its origin, m
  Vec3 point{0, 0, 0};   // world
  Vec3 normal{0, 0, 0};  // world, facing the ray's origin
  Collider* collider = nullptr;
  Object* object = nullptr;        // the collider's object (its tag tells terrain from trees)
  Rigidbody* rigidbody = nullptr;  // the collider's body, or null
};

inline constexpr LayerMask kAllLayers{0xffffffffu};

class PhysicsWorld : public WorldSystem {
 public:
  static PhysicsWorld& install(World& world);
  static PhysicsWorld* of(const World& world) { return world.service<PhysicsWorld>(); }
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  World& world() const { return world_; }

  Vec3 gravity() const;
  void setGravity(Vec3 g);  // default (0, -9.81, 0)
  double fixedStep() const { return world_.clock.fixedStep; }

  // Layer collision matrix (layers 0-31, symmetric, all true at first).
  void setLayerCollision(int a, int b, bool collide);
  bool layersCollide(int a, int b) const;

  // The nearest collider the ray meets within maxDistance on a layer in `mask`; rays starting inside a
  // primitive (box, sphere, capsule) do not see it. `direction` need not be unit length; an infinite
  // maxDistance reaches 10,000 km.
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& out, LayerMask mask = kAllLayers,
               bool hitTriggers = true);

  // Builds the triangle trees of these meshes at `scale` now, on every hardware thread, for mesh colliders
  // that are given them (and refreshed or enabled) before the next step; each takes its tree instead of
  // building it. The same shapes as built one by one: only the loading is quicker. The meshes must not
  // change before their colliders take them.
  void prepareMeshes(const std::vector<std::shared_ptr<MeshData>>& meshes, Vec3 scale = Vec3(1, 1, 1));

  // Debug lines of every collider (and contacts, joints) through `draw`; the renderer calls drawDebug.
  void setDebugDraw(PhysicsDebugDraw* draw) { debugDraw_ = draw; }
  void drawDebug();

  // WorldSystem
  void physicsStep(World& world, double dt) override;  // one fixed step (tests and benchmarks may call it)
  void sceneUnloaded(World& world) override;

  // Counts, for tests and benchmarks.
  size_t bodyCount() const;
  size_t colliderCount() const;
  size_t jointCount() const;        // joints built in the physics world
  size_t triggerPairCount() const;  // pairs inside each other after the last step
  size_t broadphaseCount() const;   // collision objects in the broadphase (some that can never pair are not)

  // Used by the components' on-enable and on-disable.
  void add(Collider& c);
  void remove(Collider& c);
  void refresh(Collider& c);
  void add(Rigidbody& rb);
  void remove(Rigidbody& rb);
  void sync(Rigidbody& rb);  // applies the body's fields now (setKinematic)
  void add(HingeJoint& j);
  void remove(HingeJoint& j);
  void sync(HingeJoint& j);  // rebuilds the joint from its fields now (setAxis)

  struct Impl;  // Bullet's world and the parts behind it (private/PhysicsWorldImpl.hpp)

 private:
  explicit PhysicsWorld(World& world);
  World& world_;
  PhysicsDebugDraw* debugDraw_ = nullptr;
  std::unique_ptr<Impl> impl_;
};

// Convenience over the World's PhysicsWorld: false (and a cleared hit) when none is installed.
struct Physics {
  static bool raycast(World& world, Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& out,
                      LayerMask mask = kAllLayers, bool hitTriggers = true);
};

}  // namespace zl
