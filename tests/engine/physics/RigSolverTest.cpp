// The rig solver's own joint iterations against Bullet's: a chain of bodies on hinges with limits and
// torques, swinging from a kinematic holder and from the world, flown twice, once by each solver, must
// stay bit for bit the same: in the air, stopping early on a residual threshold, bumping on a floor
// (steps with contacts are Bullet's pass), and in groups the rig solver leaves to Bullet whole. The rig
// solver's flights are in its world (RigWorld, which leaves out the unused pose prediction), Bullet's
// in Bullet's.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/physics/private/PhysicsSolver.hpp"

namespace {

struct Rig {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  zl::phys::RigSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> worldOwner;
  btDiscreteDynamicsWorld& world;
  btBoxShape box{btVector3(0.3f, 0.1f, 0.2f)};
  btStaticPlaneShape ground{btVector3(0, 1, 0), 0};
  std::unique_ptr<btCollisionObject> floor;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btHingeConstraint>> hinges;
  btEmptyShape empty;

  struct Setup {
    bool contacts = false;     // shapes on the links and a floor to bump
    float residualStop = 0;    // the solver's least-squares residual threshold
    bool lockedAxis = false;   // one link may not turn about y
    bool randomOrder = false;  // Bullet's shuffled rows
    bool continuous = false;   // a link with a continuous-collision threshold
    float breakAt = 0;         // > 0: the world's hinge breaks at this impulse
    int nanAt = -1;            // >= 0: from this step a link is pushed by a NaN torque
    int rigs = 1;              // rigs side by side, solved as one group
    bool noInertia = false;    // the first link cannot turn: its hinge's turning rows have no diagonal
    int hingeIterations = 0;   // > 0: the world's hinge is solved in this many iterations of its own
  };

  int nanAt = -1;
  std::vector<size_t> holders;  // the holders' places in bodies

  Rig(bool own, const Setup& setup)
      : worldOwner(own ? std::make_unique<zl::phys::RigWorld>(&dispatcher, &broadphase, &solver, &config)
                       : std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config)),
        world(*worldOwner) {
    const bool withContacts = setup.contacts;
    nanAt = setup.nanAt;
    solver.ownIterations = own;
    world.setGravity(btVector3(0, -9.81f, 0));
    world.getSolverInfo().m_leastSquaresResidualThreshold = setup.residualStop;
    if (setup.randomOrder) world.getSolverInfo().m_solverMode |= SOLVER_RANDMIZE_ORDER;
    // A kinematic holder, then five links (no shapes unless contacts are wanted), each hinged to the last.
    for (int rig = 0; rig < setup.rigs; ++rig) {
      const btVector3 aside(0, 0, 2.0f * float(rig));
      holders.push_back(bodies.size());
      auto holder = std::make_unique<btRigidBody>(0, nullptr, &empty);
      holder->setCollisionFlags(holder->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      holder->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 3, 0) + aside));
      holder->forceActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(holder.get());
      bodies.push_back(std::move(holder));
      for (int i = 0; i < 5; ++i) {
        btCollisionShape* shape = withContacts ? static_cast<btCollisionShape*>(&box) : &empty;
        btVector3 inertia(0.02f + 0.01f * i, 0.05f, 0.03f);
        if (setup.noInertia && i == 0) inertia.setZero();
        btRigidBody::btRigidBodyConstructionInfo info(1.0f + 0.5f * i, nullptr, shape, inertia);
        auto b = std::make_unique<btRigidBody>(info);
        b->setWorldTransform(
            btTransform(btQuaternion(btVector3(0, 0, 1), 0.2f * i), btVector3(0.6f * (i + 1), 3, 0.1f * i) + aside));
        b->forceActivationState(DISABLE_DEACTIVATION);
        b->setSleepingThresholds(0, 0);
        if (setup.lockedAxis && i == 2) b->setAngularFactor(btVector3(1, 0, 1));
        if (setup.continuous && i == 4) {
          b->setCcdMotionThreshold(1e-4f);
          b->setCcdSweptSphereRadius(0.4f);
        }
        world.addRigidBody(b.get());
        btRigidBody& prev = *bodies.back();
        btVector3 pivotA(-0.3f, 0, 0), pivotB(0.3f, 0, 0), axis(i % 2 ? 1.0f : 0.0f, i % 2 ? 0.0f : 1.0f, 0.3f);
        axis.normalize();
        auto h = std::make_unique<btHingeConstraint>(*b, prev, pivotA, pivotB, axis, axis);
        if (i % 2) h->setLimit(-0.5f, 0.7f);  // some rows meet their stops
        world.addConstraint(h.get(), true);
        hinges.push_back(std::move(h));
        bodies.push_back(std::move(b));
      }
      // The last link also hangs from the world by a hinge of its own.
      auto h = std::make_unique<btHingeConstraint>(*bodies.back(), btVector3(0.3f, 0, 0), btVector3(0, 0, 1));
      if (setup.breakAt > 0) h->setBreakingImpulseThreshold(setup.breakAt);
      if (setup.hingeIterations > 0) h->setOverrideNumSolverIterations(setup.hingeIterations);
      world.addConstraint(h.get(), true);
      hinges.push_back(std::move(h));
    }
    if (withContacts) {
      floor = std::make_unique<btCollisionObject>();
      floor->setCollisionShape(&ground);
      floor->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 2.6f, 0)));
      world.addCollisionObject(floor.get());
    }
  }
  ~Rig() {
    for (auto& h : hinges) world.removeConstraint(h.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
    if (floor) world.removeCollisionObject(floor.get());
  }

  void step(int n) {
    // The holder swings, and the links get spring-like torques, as the glider's rig does.
    btTransform t(btQuaternion(btVector3(0, 1, 0), 0.4f * std::sin(0.05f * n)), btVector3(std::sin(0.02f * n), 3, 0));
    for (size_t k = 0; k < holders.size(); ++k) {
      const btTransform aside(t.getBasis(), t.getOrigin() + btVector3(0, 0, 2.0f * float(k)));
      bodies[holders[k]]->setWorldTransform(aside);
      bodies[holders[k]]->setInterpolationWorldTransform(aside);
    }
    for (size_t i = 1; i < bodies.size(); ++i)
      if (bodies[i]->getInvMass() > 0)
        bodies[i]->applyTorque(btVector3(0.3f * std::sin(0.1f * n + float(i)), 0.2f, -0.1f * float(i)));
    if (nanAt >= 0 && n >= nanAt) bodies[3]->applyTorque(btVector3(0, std::nanf(""), 0));
    world.stepSimulation(0.02f, 0, 0.02f);
  }
};

// The same bits, or both NaN (Bullet's and the rig solver's NaNs may differ in sign).
bool sameBits(btScalar a, btScalar b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }
bool sameBits(const btVector3& a, const btVector3& b) {
  return sameBits(a.x(), b.x()) && sameBits(a.y(), b.y()) && sameBits(a.z(), b.z());
}

}  // namespace

TEST(RigSolver, JointIterationsMatchBulletsBitForBit) {
  enum class Path { Own, Mixed, Bullet };  // whose iterations: all the rig solver's, some, none
  struct Case {
    const char* name;
    Rig::Setup setup;
    Path path;
  };
  const Case cases[] = {
      {"in the air", {}, Path::Own},
      {"stopping early at a residual", {false, 5.0f}, Path::Own},
      {"bumping on a floor (contacts: Bullet's pass)", {true}, Path::Mixed},
      {"a link with a locked axis (Bullet's pass)", {false, 0, true}, Path::Bullet},
      {"rows in random order (Bullet's pass)", {false, 0, false, true}, Path::Bullet},
      {"a fast link on a floor (the pose prediction is Bullet's)", {true, 0, false, false, true}, Path::Mixed},
      {"a hinge that breaks", {false, 0, false, false, false, 8.0f}, Path::Own},
      {"a link pushed by NaN", {false, 0, false, false, false, 0, 300}, Path::Own},
      {"three rigs in one group", {false, 0, false, false, false, 0, -1, 3}, Path::Own},
      {"a link that cannot turn (rows without a diagonal)", {false, 0, false, false, false, 0, -1, 1, true}, Path::Own},
      {"a hinge with iterations of its own", {false, 0, false, false, false, 0, -1, 1, false, 4}, Path::Own},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig bullet(false, c.setup), own(true, c.setup);
    bool atStop = false, stoppedEarly = false;
    float moved = 0;
    for (int n = 0; n < 600; ++n) {
      bullet.step(n);
      own.step(n);
      if (n == 299) moved = bullet.bodies[3]->getWorldTransform().getOrigin().distance(btVector3(2.4f, 3, 0.3f));
      for (auto& h : bullet.hinges) atStop |= h->hasLimit() && h->getSolveLimit() != 0;
      stoppedEarly |= bullet.solver.m_analyticsData.m_numIterationsUsed < 10;
      ASSERT_EQ(bullet.solver.m_analyticsData.m_numIterationsUsed, own.solver.m_analyticsData.m_numIterationsUsed)
          << "step " << n;
      ASSERT_TRUE(sameBits(bullet.solver.m_analyticsData.m_remainingLeastSquaresResidual,
                           own.solver.m_analyticsData.m_remainingLeastSquaresResidual))
          << "step " << n;
      for (size_t i = 1; i < bullet.bodies.size(); ++i) {
        const btRigidBody& a = *bullet.bodies[i];
        const btRigidBody& b = *own.bodies[i];
        ASSERT_TRUE(sameBits(a.getWorldTransform().getOrigin(), b.getWorldTransform().getOrigin()))
            << "step " << n << " body " << i;
        ASSERT_TRUE(sameBits(a.getWorldTransform().getBasis()[0], b.getWorldTransform().getBasis()[0]))
            << "step " << n << " body " << i;
        ASSERT_TRUE(sameBits(a.getLinearVelocity(), b.getLinearVelocity())) << "step " << n << " body " << i;
        ASSERT_TRUE(sameBits(a.getAngularVelocity(), b.getAngularVelocity())) << "step " << n << " body " << i;
      }
      for (size_t k = 0; k < bullet.hinges.size(); ++k)
        ASSERT_TRUE(sameBits(bullet.hinges[k]->getAppliedImpulse(), own.hinges[k]->getAppliedImpulse()))
            << "step " << n << " hinge " << k;
    }
    // The rig moved and its stops were reached: the comparison covered more than a rest.
    EXPECT_GT(moved, 0.1f);
    EXPECT_TRUE(atStop);
    EXPECT_EQ(stoppedEarly, c.setup.residualStop > 0);
    EXPECT_EQ(bullet.hinges.back()->isEnabled(), c.setup.breakAt == 0);
    // Whose iterations they were: on the floor, those of the steps with contacts are Bullet's, so the
    // comparison also crosses between the two.
    EXPECT_EQ(bullet.solver.ownPasses, 0u);
    // The joint rows are made by the rig solver at every step of every case: its setup does not depend on
    // contacts, order or factors.
    EXPECT_EQ(bullet.solver.ownSetups, 0u);
    EXPECT_EQ(own.solver.ownSetups, 600u);
    EXPECT_EQ(static_cast<zl::phys::RigWorld&>(own.world).predictionsSkipped, c.setup.continuous ? 0u : 600u);
    // How the rig solver's steps went: overlapped, or in Bullet's order where an overlapped pass could end
    // elsewhere (a stop before the last iteration, a NaN residual).
    const size_t solves = own.solver.overlappedSolves + own.solver.orderedSolves;
    switch (c.path) {
      case Path::Own:
        EXPECT_EQ(solves, 600u);
        if (c.setup.residualStop > 0) {
          EXPECT_GT(own.solver.ownPasses, 600u);
          EXPECT_GT(own.solver.overlappedSolves, 0u);
          EXPECT_GT(own.solver.orderedSolves, 0u);
        } else {
          EXPECT_EQ(own.solver.ownPasses, 600u * 10u);
          // Rows without a diagonal or with fewer iterations of their own: always Bullet's order.
          const bool ordered = c.setup.noInertia || c.setup.hingeIterations > 0;
          EXPECT_EQ(own.solver.orderedSolves, ordered ? 600u : c.setup.nanAt >= 0 ? 600u - size_t(c.setup.nanAt) : 0u);
        }
        break;
      case Path::Mixed:
        EXPECT_GT(own.solver.ownPasses, 0u);
        EXPECT_LT(own.solver.ownPasses, 600u * 10u);
        EXPECT_EQ(own.solver.ownPasses, 10u * solves);
        EXPECT_EQ(own.solver.orderedSolves, 0u);
        break;
      case Path::Bullet:
        EXPECT_EQ(own.solver.ownPasses, 0u);
        EXPECT_EQ(solves, 0u);
        break;
    }
  }
}
