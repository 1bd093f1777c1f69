#include "engine/physics/private/PhysicsSolver.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zl::phys {

namespace {

bool allOnes(const btVector3& v) { return v.x() == 1.0f && v.y() == 1.0f && v.z() == 1.0f; }

#if defined(__SSE2__)
// Bullet's scalar reference row solver (gResolveSingleConstraintRowGeneric_scalar_reference) on one
// compact row: the four dot products and both bodies' updates lane by lane, the rest in scalars, each
// sum with Bullet's operands in Bullet's order. A body's factors are 1 here, so Bullet's products by
// them are the values themselves.
inline __m128 loadPair(const RigSolver::BodySlot& a, const RigSolver::BodySlot& b, int c) {
  return _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(a.v[c]))),
                      reinterpret_cast<const __m64*>(b.v[c]));
}

// The row's bodies' delta velocities are v (x, y and z: A's linear and angular in the low lanes, B's in
// the high), kept in registers while rows on the same two bodies follow each other.
inline float solveRow(RigSolver::Row& r, __m128& vx, __m128& vy, __m128& vz) {
  // Lanes: n1 . dvA, (r1 x n1) . dwA, n2 . dvB, (r2 x n2) . dwB, each (x + y) + z.
  const __m128 dots =
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(r.jac[0]), vx), _mm_mul_ps(_mm_load_ps(r.jac[1]), vy)),
                 _mm_mul_ps(_mm_load_ps(r.jac[2]), vz));
  const __m128 pairs = _mm_add_ps(dots, _mm_shuffle_ps(dots, dots, _MM_SHUFFLE(2, 3, 0, 1)));
  const float deltaVel1Dotn = _mm_cvtss_f32(pairs);
  const float deltaVel2Dotn = _mm_cvtss_f32(_mm_movehl_ps(pairs, pairs));
  float deltaImpulse = r.rhs - r.appliedImpulse * r.cfm;
  deltaImpulse -= deltaVel1Dotn * r.jacDiagABInv;
  deltaImpulse -= deltaVel2Dotn * r.jacDiagABInv;
  const float sum = r.appliedImpulse + deltaImpulse;
  if (sum < r.lowerLimit) {
    deltaImpulse = r.lowerLimit - r.appliedImpulse;
    r.appliedImpulse = r.lowerLimit;
  } else if (sum > r.upperLimit) {
    deltaImpulse = r.upperLimit - r.appliedImpulse;
    r.appliedImpulse = r.upperLimit;
  } else {
    r.appliedImpulse = sum;
  }
  // dv += (n * invMass) * impulse, dw += angularComponent * impulse.
  const __m128 impulse = _mm_set1_ps(deltaImpulse);
  vx = _mm_add_ps(vx, _mm_mul_ps(_mm_load_ps(r.update[0]), impulse));
  vy = _mm_add_ps(vy, _mm_mul_ps(_mm_load_ps(r.update[1]), impulse));
  vz = _mm_add_ps(vz, _mm_mul_ps(_mm_load_ps(r.update[2]), impulse));
  return float(deltaImpulse * r.invJacDiag);
}

// One iteration over a run of rows on the same two bodies, from their slots and back. A body Bullet never
// moves (the world) keeps its lanes: they are put back after each row.
inline void solveRun(const RigSolver::Run& run, RigSolver::Row* rows, RigSolver::BodySlot* slots, int iteration,
                     btScalar& leastSquaresResidual) {
  RigSolver::BodySlot& a = slots[run.a];
  RigSolver::BodySlot& b = slots[run.b];
  __m128 vx = loadPair(a, b, 0), vy = loadPair(a, b, 1), vz = loadPair(a, b, 2);
  if (run.moveA && run.moveB) {
    for (int j = run.begin; j < run.end; ++j)
      if (iteration < rows[j].iterations) {
        const btScalar residual = solveRow(rows[j], vx, vy, vz);
        leastSquaresResidual = btMax(leastSquaresResidual, residual * residual);
      }
  } else {
    const __m128 still =
        _mm_castsi128_ps(_mm_set_epi32(run.moveB ? 0 : -1, run.moveB ? 0 : -1, run.moveA ? 0 : -1, run.moveA ? 0 : -1));
    const __m128 sx = _mm_and_ps(still, vx), sy = _mm_and_ps(still, vy), sz = _mm_and_ps(still, vz);
    for (int j = run.begin; j < run.end; ++j)
      if (iteration < rows[j].iterations) {
        const btScalar residual = solveRow(rows[j], vx, vy, vz);
        leastSquaresResidual = btMax(leastSquaresResidual, residual * residual);
        vx = _mm_or_ps(_mm_andnot_ps(still, vx), sx);
        vy = _mm_or_ps(_mm_andnot_ps(still, vy), sy);
        vz = _mm_or_ps(_mm_andnot_ps(still, vz), sz);
      }
  }
  if (run.moveA) {
    _mm_storel_pi(reinterpret_cast<__m64*>(a.v[0]), vx);
    _mm_storel_pi(reinterpret_cast<__m64*>(a.v[1]), vy);
    _mm_storel_pi(reinterpret_cast<__m64*>(a.v[2]), vz);
  }
  if (run.moveB) {
    _mm_storeh_pi(reinterpret_cast<__m64*>(b.v[0]), vx);
    _mm_storeh_pi(reinterpret_cast<__m64*>(b.v[1]), vy);
    _mm_storeh_pi(reinterpret_cast<__m64*>(b.v[2]), vz);
  }
}

inline __m128 lanes(const btVector3& v) { return _mm_loadu_ps(v.m_floats); }

// Four of Bullet's vectors by component: out[c] = (a[c], b[c], c[c], d[c]) for x, y and z.
inline void byComponent(float out[3][4], __m128 a, __m128 b, __m128 c, __m128 d) {
  _MM_TRANSPOSE4_PS(a, b, c, d);
  _mm_store_ps(out[0], a);
  _mm_store_ps(out[1], b);
  _mm_store_ps(out[2], c);
}
#endif

}  // namespace

// Bullet's convertJoints for a group of plain hinges: the same calls to the constraints in the same order,
// and each row finished with Bullet's sums lane by lane (see convertJoint).
void RigSolver::convertJoints(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info) {
#if defined(__SSE2__)
  bool own = ownIterations;
  for (int j = 0; own && j < numConstraints; ++j) own = typeid(*constraints[j]) == typeid(btHingeConstraint);
  ownRows_ = false;
  if (!own) return btSequentialImpulseConstraintSolver::convertJoints(constraints, numConstraints, info);
  ++ownSetups;
  for (int j = 0; j < numConstraints; j++) {
    constraints[j]->buildJacobian();
    constraints[j]->internalSetAppliedImpulse(0.0f);
  }
  int totalNumRows = 0;
  m_tmpConstraintSizesPool.resizeNoInitialize(numConstraints);
  for (int i = 0; i < numConstraints; i++) {
    btTypedConstraint::btConstraintInfo1& info1 = m_tmpConstraintSizesPool[i];
    if (btJointFeedback* fb = constraints[i]->getJointFeedback()) {
      fb->m_appliedForceBodyA.setZero();
      fb->m_appliedTorqueBodyA.setZero();
      fb->m_appliedForceBodyB.setZero();
      fb->m_appliedTorqueBodyB.setZero();
    }
    if (constraints[i]->isEnabled()) {
      constraints[i]->getInfo1(&info1);
    } else {
      info1.m_numConstraintRows = 0;
      info1.nub = 0;
    }
    totalNumRows += info1.m_numConstraintRows;
  }
  m_tmpSolverNonContactConstraintPool.resizeNoInitialize(totalNumRows);
  // The compact rows and their runs are made alongside Bullet's, for the iterations (see gather).
  rows_.resize(size_t(totalNumRows));
  runs_.clear();
  ownRows_ = true;
  zeroDiagonal_ = false;
  leastRowIterations_ = std::numeric_limits<int>::max();
  int currentRow = 0;
  for (int i = 0; i < numConstraints; i++) {
    const btTypedConstraint::btConstraintInfo1& info1 = m_tmpConstraintSizesPool[i];
    if (info1.m_numConstraintRows) {
      btTypedConstraint& constraint = *constraints[i];
      const int bodyA = getOrInitSolverBody(constraint.getRigidBodyA(), info.m_timeStep);
      const int bodyB = getOrInitSolverBody(constraint.getRigidBodyB(), info.m_timeStep);
      convertJoint(&m_tmpSolverNonContactConstraintPool[currentRow], info1.m_numConstraintRows, constraint, bodyA,
                   bodyB, info, &rows_[size_t(currentRow)], currentRow);
      ownRows_ &= bodyA != bodyB;
      if (runs_.empty() || runs_.back().a != bodyA || runs_.back().b != bodyB)
        runs_.push_back({currentRow, currentRow, bodyA, bodyB, m_tmpSolverBodyPool[bodyA].m_originalBody ? 1 : 0,
                         m_tmpSolverBodyPool[bodyB].m_originalBody ? 1 : 0});
      runs_.back().end = currentRow + info1.m_numConstraintRows;
    }
    currentRow += info1.m_numConstraintRows;
  }
#else
  btSequentialImpulseConstraintSolver::convertJoints(constraints, numConstraints, info);
#endif
}

#if defined(__SSE2__)
namespace {

inline __m128 splat(__m128 v, int lane) {
  switch (lane) {
    case 0:
      return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    case 1:
      return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    default:
      return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
  }
}

// A 3x3 matrix by its columns, so that m * v is (col0 * v.x + col1 * v.y) + col2 * v.z lane by lane: each
// lane btMatrix3x3's row dot product, (m[i][0] * v.x + m[i][1] * v.y) + m[i][2] * v.z.
struct Columns {
  __m128 c0, c1, c2;
  explicit Columns(const btMatrix3x3& m)
      : c0(_mm_setr_ps(m[0][0], m[1][0], m[2][0], 0)),
        c1(_mm_setr_ps(m[0][1], m[1][1], m[2][1], 0)),
        c2(_mm_setr_ps(m[0][2], m[1][2], m[2][2], 0)) {}
  __m128 times(__m128 v) const {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, splat(v, 0)), _mm_mul_ps(c1, splat(v, 1))),
                      _mm_mul_ps(c2, splat(v, 2)));
  }
};

// The x + y + z of four products at once: lanes (a, b, c, d) summed as (x + y) + z, btVector3::dot's order.
inline __m128 sums(__m128 a, __m128 b, __m128 c, __m128 d) {
  _MM_TRANSPOSE4_PS(a, b, c, d);
  return _mm_add_ps(_mm_add_ps(a, b), c);
}

inline float lane(__m128 v, int i) {
  alignas(16) float f[4];
  _mm_store_ps(f, v);
  return f[i];
}

// Bullet's memset of a row to zero bytes, as plain stores written out: the library call (a string store,
// which the compiler also makes of a loop of stores) takes longer to start than the row takes to clear.
template <size_t... I>
inline void clearBlocks(__m128i* p, std::index_sequence<I...>) {
  ((_mm_storeu_si128(p + I, _mm_setzero_si128())), ...);
}
inline void clear(btSolverConstraint& row) {
  static_assert(sizeof(btSolverConstraint) % 16 == 0, "a row is whole 16-byte blocks");
  clearBlocks(reinterpret_cast<__m128i*>(&row), std::make_index_sequence<sizeof(btSolverConstraint) / 16>());
}

inline __m128 storeXyz(btVector3& out, __m128 v) {
  // Bullet's products of vectors leave the fourth lane 0.
  const __m128 xyz = _mm_and_ps(v, _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
  _mm_storeu_ps(out.m_floats, xyz);
  return xyz;
}

}  // namespace

// Bullet's convertJoint: the rows cleared, the constraint's getInfo2, then each row's breaking limits,
// angular components, inverse diagonal and right-hand side, the same operands in the same order.
void RigSolver::convertJoint(btSolverConstraint* rows, int numRows, btTypedConstraint& constraint, int bodyA, int bodyB,
                             const btContactSolverInfo& info, Row* compact, int source) {
  const btRigidBody& rbA = constraint.getRigidBodyA();
  const btRigidBody& rbB = constraint.getRigidBodyB();
  const btSolverBody& solverA = m_tmpSolverBodyPool[bodyA];
  const btSolverBody& solverB = m_tmpSolverBodyPool[bodyB];
  const int iterations = constraint.getOverrideNumSolverIterations() > 0 ? constraint.getOverrideNumSolverIterations()
                                                                         : info.m_numIterations;
  if (iterations > m_maxOverrideNumSolverIterations) m_maxOverrideNumSolverIterations = iterations;
  leastRowIterations_ = std::min(leastRowIterations_, iterations);
  for (int j = 0; j < numRows; j++) {
    clear(rows[j]);
    rows[j].m_lowerLimit = -SIMD_INFINITY;
    rows[j].m_upperLimit = SIMD_INFINITY;
    rows[j].m_appliedImpulse = 0.f;
    rows[j].m_appliedPushImpulse = 0.f;
    rows[j].m_solverBodyIdA = bodyA;
    rows[j].m_solverBodyIdB = bodyB;
    rows[j].m_overrideNumSolverIterations = iterations;
  }
  btTypedConstraint::btConstraintInfo2 info2;
  info2.fps = 1.f / info.m_timeStep;
  info2.erp = info.m_erp;
  info2.m_J1linearAxis = rows->m_contactNormal1;
  info2.m_J1angularAxis = rows->m_relpos1CrossNormal;
  info2.m_J2linearAxis = rows->m_contactNormal2;
  info2.m_J2angularAxis = rows->m_relpos2CrossNormal;
  info2.rowskip = sizeof(btSolverConstraint) / sizeof(btScalar);
  info2.m_constraintError = &rows->m_rhs;
  rows->m_cfm = info.m_globalCfm;
  info2.m_damping = info.m_damping;
  info2.cfm = &rows->m_cfm;
  info2.m_lowerLimit = &rows->m_lowerLimit;
  info2.m_upperLimit = &rows->m_upperLimit;
  info2.m_numIterations = info.m_numIterations;
  constraint.getInfo2(&info2);

  // What every row of the joint shares.
  const btScalar threshold = constraint.getBreakingImpulseThreshold();
  const Columns inertiaA(rbA.getInvInertiaTensorWorld()), inertiaB(rbB.getInvInertiaTensorWorld());
  const __m128 factorA = lanes(rbA.getAngularFactor()), factorB = lanes(rbB.getAngularFactor());
  const __m128 invMassA = _mm_set1_ps(rbA.getInvMass()), invMassB = _mm_set1_ps(rbB.getInvMass());
  const btVector3 zero(0, 0, 0);
  const __m128 linVelA =
      _mm_add_ps(lanes(rbA.getLinearVelocity()), lanes(solverA.m_originalBody ? solverA.m_externalForceImpulse : zero));
  const __m128 angVelA = _mm_add_ps(lanes(rbA.getAngularVelocity()),
                                    lanes(solverA.m_originalBody ? solverA.m_externalTorqueImpulse : zero));
  const __m128 linVelB =
      _mm_add_ps(lanes(rbB.getLinearVelocity()), lanes(solverB.m_originalBody ? solverB.m_externalForceImpulse : zero));
  const __m128 angVelB = _mm_add_ps(lanes(rbB.getAngularVelocity()),
                                    lanes(solverB.m_originalBody ? solverB.m_externalTorqueImpulse : zero));
  const btScalar damping = info2.m_damping;
  for (int j = 0; j < numRows; j++) {
    btSolverConstraint& row = rows[j];
    if (row.m_upperLimit >= threshold) row.m_upperLimit = threshold;
    if (row.m_lowerLimit <= -threshold) row.m_lowerLimit = -threshold;
    row.m_originalContactPoint = &constraint;
    const __m128 n1 = lanes(row.m_contactNormal1), r1 = lanes(row.m_relpos1CrossNormal);
    const __m128 n2 = lanes(row.m_contactNormal2), r2 = lanes(row.m_relpos2CrossNormal);
    // Angular components: (inverse inertia * torque axis) * angular factor.
    const __m128 turnA = inertiaA.times(r1), turnB = inertiaB.times(r2);
    const __m128 angularA = storeXyz(row.m_angularComponentA, _mm_mul_ps(turnA, factorA));
    const __m128 angularB = storeXyz(row.m_angularComponentB, _mm_mul_ps(turnB, factorB));
    // The inverse diagonal: 1 / (n1 m n1 + r1 I r1 + n2 m n2 + r2 I r2), summed in that order.
    const __m128 diag = sums(_mm_mul_ps(_mm_mul_ps(n1, invMassA), n1), _mm_mul_ps(turnA, r1),
                             _mm_mul_ps(_mm_mul_ps(n2, invMassB), n2), _mm_mul_ps(turnB, r2));
    btScalar sum = lane(diag, 0);
    sum += lane(diag, 1);
    sum += lane(diag, 2);
    sum += lane(diag, 3);
    const btScalar fsum = btFabs(sum);
    row.m_jacDiagABInv = fsum > SIMD_EPSILON ? 1.f / sum : 0.f;
    // The right-hand side from the position error getInfo2 left there and the relative velocity.
    const __m128 vel =
        sums(_mm_mul_ps(n1, linVelA), _mm_mul_ps(r1, angVelA), _mm_mul_ps(n2, linVelB), _mm_mul_ps(r2, angVelB));
    const btScalar vel1Dotn = lane(vel, 0) + lane(vel, 1);
    const btScalar vel2Dotn = lane(vel, 2) + lane(vel, 3);
    const btScalar relVel = vel1Dotn + vel2Dotn;
    const btScalar restitution = 0.f;
    const btScalar velocityError = restitution - relVel * damping;
    const btScalar penetrationImpulse = row.m_rhs * row.m_jacDiagABInv;
    const btScalar velocityImpulse = velocityError * row.m_jacDiagABInv;
    row.m_rhs = penetrationImpulse + velocityImpulse;
    row.m_appliedImpulse = 0.f;
    // The compact row, as gather would copy it: the same lanes and values.
    Row& r = compact[j];
    byComponent(r.jac, n1, r1, n2, r2);
    byComponent(r.update, _mm_mul_ps(n1, lanes(solverA.m_invMass)), angularA, _mm_mul_ps(n2, lanes(solverB.m_invMass)),
                angularB);
    r.rhs = row.m_rhs;
    r.cfm = row.m_cfm;
    r.jacDiagABInv = row.m_jacDiagABInv;
    r.lowerLimit = row.m_lowerLimit;
    r.upperLimit = row.m_upperLimit;
    r.appliedImpulse = 0.f;
    r.invJacDiag = 1. / row.m_jacDiagABInv;
    r.iterations = row.m_overrideNumSolverIterations;
    r.source = source + j;
    zeroDiagonal_ |= row.m_jacDiagABInv == 0.f;
  }
}
#endif

// The rows and the bodies' delta velocities, copied out in the compact layout; false if this group is
// not one the compact iterations do exactly as Bullet.
bool RigSolver::gather(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info) {
#if defined(__SSE2__)
  if (!ownIterations || m_tmpSolverContactConstraintPool.size() || m_tmpSolverContactFrictionConstraintPool.size() ||
      m_tmpSolverContactRollingFrictionConstraintPool.size() || (info.m_solverMode & SOLVER_RANDMIZE_ORDER) ||
      m_resolveSingleConstraintRowGeneric != getScalarConstraintRowSolverGeneric())
    return false;
  // Each iteration also calls the constraints' obsolete solve, which a plain hinge leaves empty (the rig
  // solver's own rows are made only for plain hinges).
  for (int j = 0; !ownRows_ && j < numConstraints; ++j)
    if (constraints[j]->isEnabled() && typeid(*constraints[j]) != typeid(btHingeConstraint)) return false;
  const int numBodies = m_tmpSolverBodyPool.size();
  for (int i = 0; i < numBodies; ++i) {
    const btSolverBody& body = m_tmpSolverBodyPool[i];
    if (body.m_originalBody && !(allOnes(body.m_linearFactor) && allOnes(body.m_angularFactor))) return false;
  }
  gatherVelocities();
  const int numRows = m_tmpSolverNonContactConstraintPool.size();
  // Rows made here this step are in the compact layout already, in Bullet's order when it is the rows'.
  if (ownRows_ && int(rows_.size()) == numRows) {
    bool inOrder = true;
    for (int j = 0; j < numRows; ++j) inOrder &= m_orderNonContactConstraintPool[j] == j;
    if (inOrder) return true;
  }
  rows_.resize(size_t(numRows));
  runs_.clear();
  zeroDiagonal_ = false;
  leastRowIterations_ = std::numeric_limits<int>::max();
  for (int j = 0; j < numRows; ++j) {
    const int source = m_orderNonContactConstraintPool[j];
    const btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[source];
    if (c.m_solverBodyIdA == c.m_solverBodyIdB) return false;
    const btSolverBody& bodyA = m_tmpSolverBodyPool[c.m_solverBodyIdA];
    const btSolverBody& bodyB = m_tmpSolverBodyPool[c.m_solverBodyIdB];
    // What Bullet's row solver multiplies the impulse by: the lanes of these products are its products.
    const __m128 linearA = _mm_mul_ps(lanes(c.m_contactNormal1), lanes(bodyA.m_invMass));
    const __m128 linearB = _mm_mul_ps(lanes(c.m_contactNormal2), lanes(bodyB.m_invMass));
    Row& r = rows_[size_t(j)];
    byComponent(r.jac, lanes(c.m_contactNormal1), lanes(c.m_relpos1CrossNormal), lanes(c.m_contactNormal2),
                lanes(c.m_relpos2CrossNormal));
    byComponent(r.update, linearA, lanes(c.m_angularComponentA), linearB, lanes(c.m_angularComponentB));
    r.rhs = c.m_rhs;
    r.cfm = c.m_cfm;
    r.jacDiagABInv = c.m_jacDiagABInv;
    r.lowerLimit = c.m_lowerLimit;
    r.upperLimit = c.m_upperLimit;
    r.appliedImpulse = c.m_appliedImpulse;
    r.invJacDiag = 1. / c.m_jacDiagABInv;
    r.iterations = c.m_overrideNumSolverIterations;
    r.source = source;
    zeroDiagonal_ |= c.m_jacDiagABInv == 0.f;
    leastRowIterations_ = std::min(leastRowIterations_, r.iterations);
    if (runs_.empty() || runs_.back().a != c.m_solverBodyIdA || runs_.back().b != c.m_solverBodyIdB)
      runs_.push_back({j, j, c.m_solverBodyIdA, c.m_solverBodyIdB, bodyA.m_originalBody != nullptr ? 1 : 0,
                       bodyB.m_originalBody != nullptr ? 1 : 0});
    runs_.back().end = j + 1;
  }
  return true;
#else
  (void)constraints;
  (void)numConstraints;
  (void)info;
  return false;
#endif
}

void RigSolver::gatherVelocities() {
  const int numBodies = m_tmpSolverBodyPool.size();
  slots_.resize(size_t(numBodies));
  for (int i = 0; i < numBodies; ++i) {
    const btSolverBody& body = m_tmpSolverBodyPool[i];
    for (int c = 0; c < 3; ++c) {
      slots_[size_t(i)].v[c][0] = body.m_deltaLinearVelocity[c];
      slots_[size_t(i)].v[c][1] = body.m_deltaAngularVelocity[c];
    }
  }
}

// The impulses and delta velocities back into Bullet's rows and bodies, for its finish.
void RigSolver::scatter() {
  for (const Row& r : rows_) m_tmpSolverNonContactConstraintPool[r.source].m_appliedImpulse = r.appliedImpulse;
  for (int i = 0; i < m_tmpSolverBodyPool.size(); ++i) {
    btSolverBody& body = m_tmpSolverBodyPool[i];
    if (!body.m_originalBody) continue;
    for (int c = 0; c < 3; ++c) {
      body.m_deltaLinearVelocity[c] = slots_[size_t(i)].v[c][0];
      body.m_deltaAngularVelocity[c] = slots_[size_t(i)].v[c][1];
    }
  }
}

// The passes of the overlapped order, made again only when the runs' bodies or the iterations change.
// Passes go in Bullet's order (iteration by iteration, run by run); each goes into the first wave after
// every earlier pass that shares a moving body with it, so no two passes of a wave touch the same moving
// body, and each row reads the velocities it reads in Bullet's order. A body Bullet never moves (the
// world's, the one slot without an original body) is only read and ties nothing; every run has a moving
// body, so a run's passes follow one another. A wave's passes are solved three at a time.
void RigSolver::schedule(int iterations) {
  bool same = iterations == scheduledIterations_ && runs_.size() == scheduledRuns_.size();
  for (size_t i = 0; same && i < runs_.size(); ++i) {
    const Run &x = runs_[i], &y = scheduledRuns_[i];
    same = x.a == y.a && x.b == y.b && x.moveA == y.moveA && x.moveB == y.moveB;
  }
  if (same) return;
  scheduledRuns_ = runs_;
  scheduledIterations_ = iterations;
  const int numRuns = int(runs_.size());
  std::vector<int> bodyWave(slots_.size(), -1);
  std::vector<int> waveOf(size_t(numRuns) * size_t(iterations));
  int numWaves = 0;
  for (int k = 0; k < iterations; ++k)
    for (int i = 0; i < numRuns; ++i) {
      const Run& run = runs_[size_t(i)];
      int after = -1;
      if (run.moveA) after = std::max(after, bodyWave[size_t(run.a)]);
      if (run.moveB) after = std::max(after, bodyWave[size_t(run.b)]);
      const int wave = after + 1;
      if (run.moveA) bodyWave[size_t(run.a)] = wave;
      if (run.moveB) bodyWave[size_t(run.b)] = wave;
      waveOf[size_t(k) * size_t(numRuns) + size_t(i)] = wave;
      numWaves = std::max(numWaves, wave + 1);
    }
  groups_.clear();
  checks_.clear();
  std::vector<int> lastWave(size_t(iterations), 0);
  for (size_t p = 0; p < waveOf.size(); ++p)
    lastWave[p / size_t(numRuns)] = std::max(lastWave[p / size_t(numRuns)], waveOf[p]);
  for (int w = 0; w < numWaves; ++w) {
    int waveGroup = -1;  // this wave's last group
    // The wave's passes in Bullet's order.
    for (size_t p = 0; p < waveOf.size(); ++p) {
      if (waveOf[p] != w) continue;
      if (groups_.empty() || groups_.back().count == 3 || waveGroup != int(groups_.size()) - 1) {
        groups_.push_back({});
        waveGroup = int(groups_.size()) - 1;
      }
      Group& g = groups_.back();
      const Run& run = runs_[p % size_t(numRuns)];
      g.still |= !(run.moveA && run.moveB);
      g.pass[g.count++] = {int(p % size_t(numRuns)), int(p / size_t(numRuns))};
    }
    for (int k = 0; k < iterations; ++k)
      if (lastWave[size_t(k)] == w) {
        checks_.push_back(k);
        ++groups_.back().checks;
      }
  }
}

#if defined(__SSE2__)
namespace {

// A group's passes side by side, their rows interleaved: the passes share no moving body, so their chains
// of rows are independent and the processor works on them at once. Each row is solved exactly as in
// solveRun; a pass's largest residual goes to its iteration's.
template <int C, bool Still>
__attribute__((always_inline)) inline void solvePasses(const RigSolver::Group& g, const RigSolver::Run* runs,
                                                       RigSolver::Row* rows, RigSolver::BodySlot* slots,
                                                       btScalar* residuals) {
  __m128 vx[C], vy[C], vz[C], still[C], sx[C], sy[C], sz[C];
  btScalar residual[C];
  RigSolver::Row* row[C];
  const RigSolver::Run* run[C];
  int common = runs[g.pass[0].run].end - runs[g.pass[0].run].begin;
#pragma GCC unroll 4
  for (int u = 0; u < C; ++u) {
    const RigSolver::Run& p = *(run[u] = runs + g.pass[u].run);
    common = std::min(common, p.end - p.begin);
    const RigSolver::BodySlot& a = slots[p.a];
    const RigSolver::BodySlot& b = slots[p.b];
    vx[u] = loadPair(a, b, 0);
    vy[u] = loadPair(a, b, 1);
    vz[u] = loadPair(a, b, 2);
    if (Still) {
      const int ma = p.moveA ? 0 : -1, mb = p.moveB ? 0 : -1;
      still[u] = _mm_castsi128_ps(_mm_set_epi32(mb, mb, ma, ma));
      sx[u] = _mm_and_ps(still[u], vx[u]);
      sy[u] = _mm_and_ps(still[u], vy[u]);
      sz[u] = _mm_and_ps(still[u], vz[u]);
    }
    residual[u] = 0.f;
    row[u] = rows + p.begin;
  }
  auto solve = [&](int u, RigSolver::Row& r) {
    const btScalar delta = solveRow(r, vx[u], vy[u], vz[u]);
    residual[u] = btMax(residual[u], delta * delta);
    if (Still) {
      vx[u] = _mm_or_ps(_mm_andnot_ps(still[u], vx[u]), sx[u]);
      vy[u] = _mm_or_ps(_mm_andnot_ps(still[u], vy[u]), sy[u]);
      vz[u] = _mm_or_ps(_mm_andnot_ps(still[u], vz[u]), sz[u]);
    }
  };
  for (int j = 0; j < common; ++j) {
#pragma GCC unroll 4
    for (int u = 0; u < C; ++u) solve(u, row[u][j]);
  }
#pragma GCC unroll 4
  for (int u = 0; u < C; ++u) {
    const RigSolver::Run& p = *run[u];
    for (int j = common; j < p.end - p.begin; ++j) solve(u, row[u][j]);
    RigSolver::BodySlot& a = slots[p.a];
    RigSolver::BodySlot& b = slots[p.b];
    if (p.moveA) {
      _mm_storel_pi(reinterpret_cast<__m64*>(a.v[0]), vx[u]);
      _mm_storel_pi(reinterpret_cast<__m64*>(a.v[1]), vy[u]);
      _mm_storel_pi(reinterpret_cast<__m64*>(a.v[2]), vz[u]);
    }
    if (p.moveB) {
      _mm_storeh_pi(reinterpret_cast<__m64*>(b.v[0]), vx[u]);
      _mm_storeh_pi(reinterpret_cast<__m64*>(b.v[1]), vy[u]);
      _mm_storeh_pi(reinterpret_cast<__m64*>(b.v[2]), vz[u]);
    }
    btScalar& sum = residuals[g.pass[u].iteration];
    sum = btMax(sum, residual[u]);
  }
}

}  // namespace
#endif

// All iterations in the overlapped order. Without NaN, each row's values are those of Bullet's order and
// an iteration's residual (the largest of its rows') is the same whatever order its rows came in. False,
// leaving Bullet's rows and bodies untouched, where Bullet's order could end elsewhere: an iteration
// before the last at or under the threshold (Bullet stops there), or a NaN residual (Bullet's running
// largest depends on the order around it; such a row's impulse is NaN from then on).
bool RigSolver::overlapped(int iterations, btScalar threshold, btScalar& residual) {
#if defined(__SSE2__)
  schedule(iterations);
  residuals_.assign(size_t(iterations), 0.f);
  const Run* runs = runs_.data();
  Row* rows = rows_.data();
  BodySlot* slots = slots_.data();
  btScalar* residuals = residuals_.data();
  size_t check = 0;
  for (size_t i = 0; i < groups_.size(); ++i) {
    const Group& g = groups_[i];
    switch (g.count * 2 + g.still) {
      case 2:
        solvePasses<1, false>(g, runs, rows, slots, residuals);
        break;
      case 3:
        solvePasses<1, true>(g, runs, rows, slots, residuals);
        break;
      case 4:
        solvePasses<2, false>(g, runs, rows, slots, residuals);
        break;
      case 5:
        solvePasses<2, true>(g, runs, rows, slots, residuals);
        break;
      case 6:
        solvePasses<3, false>(g, runs, rows, slots, residuals);
        break;
      default:
        solvePasses<3, true>(g, runs, rows, slots, residuals);
        break;
    }
    for (int c = 0; c < g.checks; ++c, ++check) {
      const int k = checks_[check];
      if (k < iterations - 1 && residuals[k] <= threshold) return false;
    }
  }
  for (const Row& r : rows_)
    if (r.appliedImpulse != r.appliedImpulse) return false;
  residual = residuals[iterations - 1];
  return true;
#else
  (void)iterations;
  (void)threshold;
  (void)residual;
  return false;
#endif
}

// Bullet's loop over the compact rows, one run after another: its split-impulse pass has no contact rows to
// move here, and it stops after the first iteration whose residual is at or under the threshold, or after
// the last. Returns that residual; used is the number of iterations.
btScalar RigSolver::ordered(int iterations, btScalar threshold, int& used) {
  btScalar leastSquaresResidual = 0.f;
  used = 0;
#if defined(__SSE2__)
  Row* rows = rows_.data();
  BodySlot* slots = slots_.data();
  for (int iteration = 0; iteration < iterations; iteration++) {
    leastSquaresResidual = 0.f;
    for (const Run& run : runs_) solveRun(run, rows, slots, iteration, leastSquaresResidual);
    used = iteration + 1;
    if (leastSquaresResidual <= threshold || iteration >= iterations - 1) break;
  }
#else
  (void)iterations;
  (void)threshold;
#endif
  return leastSquaresResidual;
}

btScalar RigSolver::solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                                      btPersistentManifold** manifolds, int numManifolds,
                                                      btTypedConstraint** constraints, int numConstraints,
                                                      const btContactSolverInfo& info, btIDebugDraw* debug) {
  const bool compact = gather(constraints, numConstraints, info);
  ownRows_ = false;  // made for this group only
  if (!compact)
    return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debug);
  const int maxIterations =
      m_maxOverrideNumSolverIterations > info.m_numIterations ? m_maxOverrideNumSolverIterations : info.m_numIterations;
  if (maxIterations <= 0) return 0.f;
  // The overlapped order needs every row's residual to be finite where its impulse is (no zero diagonal),
  // and every row in every iteration.
  const bool overlap =
      overlapIterations && !lastStoppedEarly_ && !zeroDiagonal_ && leastRowIterations_ >= maxIterations;
  btScalar residual = 0.f;
  int used = maxIterations;
  if (overlap && overlapped(maxIterations, info.m_leastSquaresResidualThreshold, residual)) {
    ++overlappedSolves;
  } else {
    if (overlap) {  // start again from the gathered values
      gatherVelocities();
      for (Row& r : rows_) r.appliedImpulse = m_tmpSolverNonContactConstraintPool[r.source].m_appliedImpulse;
    }
    residual = ordered(maxIterations, info.m_leastSquaresResidualThreshold, used);
    ++orderedSolves;
  }
  lastStoppedEarly_ = used < maxIterations;
  ownPasses += size_t(used);
  m_leastSquaresResidual = residual;
  m_analyticsData.m_numSolverCalls++;
  m_analyticsData.m_numIterationsUsed = used;
  m_analyticsData.m_islandId = numBodies > 0 ? bodies[0]->getCompanionId() : -2;
  m_analyticsData.m_numBodies = numBodies;
  m_analyticsData.m_numContactManifolds = numManifolds;
  m_analyticsData.m_remainingLeastSquaresResidual = residual;
  scatter();
  return 0.f;
}

void RigWorld::createPredictiveContacts(btScalar timeStep) {
  if (getDispatchInfo().m_useContinuous)
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
      if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0)
        return btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
  ++predictionsSkipped;
  releasePredictiveContacts();
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1.f);
}

}  // namespace zl::phys
