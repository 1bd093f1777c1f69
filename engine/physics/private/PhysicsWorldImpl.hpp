#pragma once
// Bullet's world behind PhysicsWorld and the parts that share it. Dependencies run one way:
// the step (PhysicsWorld.cpp) drives bodies and colliders, joints and triggers; the queries read the
// records; bodies and colliders tell the trigger part when a collider leaves; triggers only read.
#include "engine/physics/PhysicsDebugDraw.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/private/PhysicsBodies.hpp"
#include "engine/physics/private/PhysicsInternal.hpp"
#include "engine/physics/private/PhysicsJoints.hpp"
#include "engine/physics/private/PhysicsSolver.hpp"
#include "engine/physics/private/PhysicsTriggers.hpp"

namespace zl {

namespace phys {

// Pairs the broadphase hands to the narrow phase: none between static things, parts of one body, layers
// that do not collide, or two solids of which neither is simulated.
struct PairFilter : btOverlapFilterCallback {
  const LayerMatrix* layers = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// Bullet's world whose step makes new bounds only for the objects in its broadphase: the ones kept out
// of it (Bodies::settleBroadphase) have no proxy to give them to. Otherwise btCollisionWorld's loop.
class StepWorld : public RigWorld {
 public:
  using RigWorld::RigWorld;
  void updateAabbs() override;
  // Objects coming and going: the list of those that may move is made anew.
  void addCollisionObject(btCollisionObject* o, int group, int mask) override {
    ++edits_;
    RigWorld::addCollisionObject(o, group, mask);
  }
  void removeCollisionObject(btCollisionObject* o) override {
    ++edits_;
    RigWorld::removeCollisionObject(o);
  }
  void addRigidBody(btRigidBody* b) override {
    ++edits_;
    RigWorld::addRigidBody(b);
  }
  void addRigidBody(btRigidBody* b, int group, int mask) override {
    ++edits_;
    RigWorld::addRigidBody(b, group, mask);
  }
  void removeRigidBody(btRigidBody* b) override {
    ++edits_;
    RigWorld::removeRigidBody(b);
  }

 private:
  // The objects Bullet's loop could find active, in the world's order: static colliders (most objects)
  // sleep from the moment they are placed, and nothing wakes a static object.
  std::vector<btCollisionObject*> movers_;
  uint64_t edits_ = 1, moversAt_ = 0;
};

// Bullet's debug lines to the renderer's PhysicsDebugDraw.
class DebugAdapter : public btIDebugDraw {
 public:
  PhysicsDebugDraw* target = nullptr;
  int mode = DBG_DrawWireframe | DBG_DrawConstraints | DBG_DrawConstraintLimits | DBG_DrawContactPoints;
  void drawLine(const btVector3& from, const btVector3& to, const btVector3& c) override;
  void drawContactPoint(const btVector3& p, const btVector3& n, btScalar, int, const btVector3& c) override;
  void reportErrorWarning(const char* text) override;
  void draw3dText(const btVector3&, const char*) override {}
  void setDebugMode(int m) override { mode = m; }
  int getDebugMode() const override { return mode; }
};

}  // namespace phys

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  phys::RigSolver solver;
  phys::StepWorld dyn{&dispatcher, &broadphase, &solver, &config};
  phys::LayerMatrix layers;
  phys::PairFilter filter;
  phys::DebugAdapter debug;

  phys::Triggers triggers{dispatcher, layers};
  phys::Bodies bodies{dyn, triggers};
  phys::Joints joints{dyn};

  Impl();
  ~Impl();
  void step(float dt);  // sync, step, drag, write back, trigger calls

 private:
  void syncAll();
};

}  // namespace zl
