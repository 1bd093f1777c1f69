#pragma once
// Bullet's sequential-impulse solver with its iteration over joint rows written out: with no contacts
// in a group (the glider's rig of hinges in the air or resting on its triggers), each iteration solves
// the joint rows here, with Bullet's scalar row sums inline, instead of one call through a function
// pointer per row. Anything else (contacts, random order, another row solver) is Bullet's own pass.
// The floats are Bullet's bit for bit: JointsTest flies a rig with both and compares every step.
#include <btBulletDynamicsCommon.h>

#include <cstddef>

namespace zl::phys {

class RigSolver : public btSequentialImpulseConstraintSolver {
 public:
  bool ownIterations = true;  // false: always Bullet's own (for the comparison test)
  size_t ownPasses = 0;       // iterations solved here

 protected:
  btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                btPersistentManifold** manifolds, int numManifolds, btTypedConstraint** constraints,
                                int numConstraints, const btContactSolverInfo& info, btIDebugDraw* debug) override;
};

}  // namespace zl::phys
