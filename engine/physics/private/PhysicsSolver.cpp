#include "engine/physics/private/PhysicsSolver.hpp"

namespace zl::phys {

namespace {

// Bullet's scalar reference row solver (gResolveSingleConstraintRowGeneric_scalar_reference), inline:
// the same sums in the same order, the residual in double as there.
inline btScalar solveRow(btSolverBody& bodyA, btSolverBody& bodyB, const btSolverConstraint& c) {
  btScalar deltaImpulse = c.m_rhs - btScalar(c.m_appliedImpulse) * c.m_cfm;
  const btScalar deltaVel1Dotn = c.m_contactNormal1.dot(bodyA.internalGetDeltaLinearVelocity()) +
                                 c.m_relpos1CrossNormal.dot(bodyA.internalGetDeltaAngularVelocity());
  const btScalar deltaVel2Dotn = c.m_contactNormal2.dot(bodyB.internalGetDeltaLinearVelocity()) +
                                 c.m_relpos2CrossNormal.dot(bodyB.internalGetDeltaAngularVelocity());
  deltaImpulse -= deltaVel1Dotn * c.m_jacDiagABInv;
  deltaImpulse -= deltaVel2Dotn * c.m_jacDiagABInv;
  const btScalar sum = btScalar(c.m_appliedImpulse) + deltaImpulse;
  if (sum < c.m_lowerLimit) {
    deltaImpulse = c.m_lowerLimit - c.m_appliedImpulse;
    c.m_appliedImpulse = c.m_lowerLimit;
  } else if (sum > c.m_upperLimit) {
    deltaImpulse = c.m_upperLimit - c.m_appliedImpulse;
    c.m_appliedImpulse = c.m_upperLimit;
  } else {
    c.m_appliedImpulse = sum;
  }
  bodyA.internalApplyImpulse(c.m_contactNormal1 * bodyA.internalGetInvMass(), c.m_angularComponentA, deltaImpulse);
  bodyB.internalApplyImpulse(c.m_contactNormal2 * bodyB.internalGetInvMass(), c.m_angularComponentB, deltaImpulse);
  return deltaImpulse * (1. / c.m_jacDiagABInv);
}

}  // namespace

btScalar RigSolver::solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                         btPersistentManifold** manifolds, int numManifolds,
                                         btTypedConstraint** constraints, int numConstraints,
                                         const btContactSolverInfo& info, btIDebugDraw* debug) {
  if (!ownIterations || m_tmpSolverContactConstraintPool.size() || m_tmpSolverContactFrictionConstraintPool.size() ||
      m_tmpSolverContactRollingFrictionConstraintPool.size() || (info.m_solverMode & SOLVER_RANDMIZE_ORDER) ||
      m_resolveSingleConstraintRowGeneric != getScalarConstraintRowSolverGeneric())
    return btSequentialImpulseConstraintSolver::solveSingleIteration(
        iteration, bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debug);
  ++ownPasses;
  btScalar leastSquaresResidual = 0.f;
  // The joint rows, in the solver's order.
  for (int j = 0; j < m_tmpSolverNonContactConstraintPool.size(); j++) {
    btSolverConstraint& constraint = m_tmpSolverNonContactConstraintPool[m_orderNonContactConstraintPool[j]];
    if (iteration < constraint.m_overrideNumSolverIterations) {
      btScalar residual = solveRow(m_tmpSolverBodyPool[constraint.m_solverBodyIdA],
                                   m_tmpSolverBodyPool[constraint.m_solverBodyIdB], constraint);
      leastSquaresResidual = btMax(leastSquaresResidual, residual * residual);
    }
  }
  // The constraints' own solve calls, as Bullet makes them (empty for hinges); no contact rows to follow.
  if (iteration < info.m_numIterations) {
    for (int j = 0; j < numConstraints; j++) {
      if (constraints[j]->isEnabled()) {
        int bodyAid = getOrInitSolverBody(constraints[j]->getRigidBodyA(), info.m_timeStep);
        int bodyBid = getOrInitSolverBody(constraints[j]->getRigidBodyB(), info.m_timeStep);
        btSolverBody& bodyA = m_tmpSolverBodyPool[bodyAid];
        btSolverBody& bodyB = m_tmpSolverBodyPool[bodyBid];
        constraints[j]->solveConstraintObsolete(bodyA, bodyB, info.m_timeStep);
      }
    }
  }
  return leastSquaresResidual;
}

}  // namespace zl::phys
