// A sequential quadratic programming solver for small dense problems:
//
//   minimise f(x) subject to c_j(x) = 0 (j < mEq) and c_j(x) <= 0 (the rest)
//
// with a damped BFGS approximation of the Hessian, an active set of
// constraints, an exact-penalty merit function with a backtracking line
// search (alpha / 3 per trial) and forward-difference derivatives. A
// subclass states the problem through Evaluate; the solver keeps nothing
// between solves.
//
// Threads: one object is solved by one thread at a time, because Evaluate
// may write into the object; different objects may be solved concurrently.
#pragma once

#include <cstdint>

class CSqp {
 public:
  CSqp() = default;
  virtual ~CSqp() = default;
  CSqp(const CSqp&) = default;
  CSqp& operator=(const CSqp&) = default;

  // n variables, mEq equalities, mIneq inequalities (the constraint vector
  // holds the equalities first), the iteration limit and the tolerance. The
  // tolerance is the convergence threshold and decides the finite-difference
  // step (see Solve).
  void SetUp(int32_t variables, int32_t equalities, int32_t inequalities, int32_t iteration_limit,
             double tolerance);

  // The objective and the mEq + mIneq constraints at x (n values). May store
  // what it computes in the object; the solver calls it many times.
  virtual void Evaluate(double* f, double* c, const double* x) = 0;

  // Minimises from the caller's x (n values, in and out). True when the
  // iteration converged; false at the iteration limit or on a singular
  // system. x always receives the last iterate (unchanged when the very
  // first system is singular).
  bool Solve(double* x);

  int32_t variable_count() const { return variables_; }
  int32_t equality_count() const { return equalities_; }
  int32_t inequality_count() const { return inequalities_; }
  int32_t iteration_limit() const { return iteration_limit_; }
  double tolerance() const { return tolerance_; }

 private:
  int32_t variables_ = 0;
  int32_t equalities_ = 0;
  int32_t inequalities_ = 0;
  int32_t iteration_limit_ = 1000;
  double tolerance_ = 0.0;
};
