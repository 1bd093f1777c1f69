#pragma once
// Bullet's sequential-impulse solver with the glider rig's share of it written out, bit for bit:
// - the joint rows of plain hinges are made here (convertJoints): Bullet's calls to the hinges in its
//   order, and each row's sums lane by lane with Bullet's operands in Bullet's order;
//   (made alongside in a compact layout, by component across four lanes);
// - with no contacts in a group (the rig in the air or resting on its triggers), all iterations run over
//   the compact rows, with a joint's two bodies in registers over its rows, instead of one call through a
//   function pointer per row on Bullet's wide rows;
// - and the joints' passes that share no moving body are solved side by side, their rows interleaved:
//   the rig is a chain, each row waits on the one before it, and a pass of one joint can run alongside
//   the next iteration's pass of a joint two links up. Each row still reads exactly the velocities it
//   reads in Bullet's order, so the results are the same bits; where Bullet's order could end elsewhere
//   (a stop at the residual threshold before the last iteration, a NaN residual) the step is solved
//   again in Bullet's order.
// RigSolverTest flies rigs with this and with Bullet's own and compares every step. Anything else
// (contacts, random order, another row solver, bodies with locked axes, other kinds of constraint) is
// Bullet's own pass.
#include <btBulletDynamicsCommon.h>

#include <cstddef>
#include <vector>

namespace zl::phys {

class RigSolver : public btSequentialImpulseConstraintSolver {
 public:
  bool ownIterations = true;      // false: always Bullet's own (for the comparison test)
  bool overlapIterations = true;  // false: the compact iterations always one joint after another
  size_t ownPasses = 0;           // iterations solved here
  size_t ownSetups = 0;           // steps whose joint rows were made here
  size_t overlappedSolves = 0;    // steps whose iterations ran with independent joints overlapped
  size_t orderedSolves = 0;       // steps whose compact iterations ran one joint after another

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
    int begin, end;    // rows [begin, end)
    int a, b;          // the bodies' slots
    int moveA, moveB;  // 0: a body Bullet never moves (no original body: the world)
  };
  // Up to three passes of runs solved side by side in the overlapped order, their rows interleaved: each
  // pass is one iteration of one run, and the passes share no moving body.
  struct Pass {
    int run, iteration;
  };
  struct Group {
    int count;   // passes
    int still;   // some pass has a body Bullet never moves
    int checks;  // iterations complete after this group (their numbers are next in checks_)
    Pass pass[3];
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
                    const btContactSolverInfo& info, Row* compact, int source);
  bool gather(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info);
  void gatherVelocities();
  void scatter();
  void schedule(int iterations);
  bool overlapped(int iterations, btScalar threshold, btScalar& residual);
  btScalar ordered(int iterations, btScalar threshold, int& used);

  std::vector<Row> rows_;
  std::vector<Run> runs_;
  std::vector<BodySlot> slots_;
  bool ownRows_ = false;             // rows_ and runs_ were made with this group's joint rows
  bool zeroDiagonal_ = false;        // some row has no inverse diagonal (its residual is NaN)
  int leastRowIterations_ = 0;       // the fewest iterations any row has
  std::vector<btScalar> residuals_;  // each iteration's in the overlapped order
  // The overlapped order: passes of runs grouped in waves; the passes of a wave share no moving body, and
  // each pass comes after every earlier pass (in Bullet's order) that shares a moving body with it, so each
  // row sees exactly the velocities it sees in Bullet's order.
  std::vector<Run> scheduledRuns_;  // the runs whose bodies the groups were made for
  int scheduledIterations_ = -1;
  std::vector<Group> groups_;
  std::vector<int> checks_;        // iterations complete after each group, group by group
  bool lastStoppedEarly_ = false;  // the last step stopped early: go in order at once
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
