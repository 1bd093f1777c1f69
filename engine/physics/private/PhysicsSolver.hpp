#pragma once
// Bullet's sequential-impulse solver with the glider rig's share of it written out, bit for bit:
// - the joint rows of plain hinges are made here (convertJoints): Bullet's calls to the hinges in its
//   order, and each row's sums lane by lane with Bullet's operands in Bullet's order;
// - with no contacts in a group (the rig in the air or resting on its triggers), the rows are copied
//   once a step into a compact layout, by component across four lanes, and all iterations run over
//   that, with a joint's two bodies in registers over its rows, instead of one call through a function
//   pointer per row on Bullet's wide rows.
// RigSolverTest flies rigs with this and with Bullet's own and compares every step. Anything else
// (contacts, random order, another row solver, bodies with locked axes, other kinds of constraint) is
// Bullet's own pass.
#include <btBulletDynamicsCommon.h>

#include <cstddef>
#include <vector>

namespace zl::phys {

class RigSolver : public btSequentialImpulseConstraintSolver {
 public:
  bool ownIterations = true;  // false: always Bullet's own (for the comparison test)
  size_t ownPasses = 0;       // iterations solved here
  size_t ownSetups = 0;       // steps whose joint rows were made here

  // One joint row as the iterations read it. The vectors are by component across lanes: the x lane
  // group holds (normal A, relpos A x normal, normal B, relpos B x normal), and the updates likewise
  // (normal A times A's inverse mass, A's angular component, the same for B), so the four dot products
  // and both bodies' updates are each three lane-wise operations.
  struct alignas(16) Row {
    float jac[3][4];     // by component: n1, r1 x n1, n2, r2 x n2
    float update[3][4];  // by component: n1 * invMassA, angularComponentA, n2 * invMassB, angularComponentB
    float rhs, cfm, jacDiagABInv, lowerLimit, upperLimit, appliedImpulse;
    double invJacDiag;  // 1 / jacDiagABInv, in double as Bullet's residual
    int iterations;     // the row's m_overrideNumSolverIterations
    int source;         // index in Bullet's joint rows
  };
  // Rows on the same two bodies one after another (a joint's rows): solved with the bodies' velocities
  // in registers.
  struct Run {
    int begin, end;     // rows [begin, end)
    int a, b;           // the bodies' slots
    bool moveA, moveB;  // false: a body Bullet never moves (no original body: the world)
  };
  // A body's delta velocities by component: (linear, angular) pairs for x, y and z.
  struct alignas(16) BodySlot {
    float v[3][2];
    float pad[2];
  };

 protected:
  void convertJoints(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info) override;
  btScalar solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                             btPersistentManifold** manifolds, int numManifolds,
                                             btTypedConstraint** constraints, int numConstraints,
                                             const btContactSolverInfo& info, btIDebugDraw* debug) override;

 private:
  void convertJoint(btSolverConstraint* rows, int numRows, btTypedConstraint& constraint, int bodyA, int bodyB,
                    const btContactSolverInfo& info);
  bool gather(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info);
  void scatter();

  std::vector<Row> rows_;
  std::vector<Run> runs_;
  std::vector<BodySlot> slots_;
};

// Bullet's dynamics world, less one pass that does nothing here: before the collision pass Bullet predicts
// every moving body's next pose to look for fast movers, and uses the prediction only for bodies with a
// continuous-collision threshold. With none (nothing here sets one), only the pass's other effects are
// left: the last step's predictive contacts released, and each body's hit fraction back to 1.
class RigWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  size_t predictionsSkipped = 0;  // steps whose prediction pass was left out (for the test)

 protected:
  void createPredictiveContacts(btScalar timeStep) override;
};

}  // namespace zl::phys
