#include "BrushEngine/DeformableMedia/CSqp.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "BrushEngine/DeformableMedia/CMatrix.h"

void CSqp::SetUp(int32_t variables, int32_t equalities, int32_t inequalities,
                 int32_t iteration_limit, double tolerance) {
  variables_ = variables;
  equalities_ = equalities;
  inequalities_ = inequalities;
  iteration_limit_ = iteration_limit;
  tolerance_ = tolerance;
}

namespace {

// The problem at one point: objective, constraints, gradient and the
// Jacobian of every constraint (m rows of n), by forward differences.
struct SqpPoint {
  std::vector<double> x;
  double f = 0;
  std::vector<double> c;
  std::vector<double> g;
  std::vector<double> jacobian;  // m x n, by rows
};

class SqpIteration {
 public:
  SqpIteration(CSqp* problem, int32_t n, int32_t m_eq, int32_t m, double tolerance)
      : problem_(problem), n_(n), m_eq_(m_eq), m_(m), tolerance_(tolerance) {
    trial_c_.resize(size_t(m));
    shifted_.resize(size_t(n));
  }

  void Evaluate(const std::vector<double>& x, double* f, std::vector<double>* c) {
    problem_->Evaluate(f, c->data(), x.data());
  }

  // Forward differences at s.x (whose f and c are known). The step of each
  // variable is |x_i x 1e-8|, replaced by 1e-8 when the tolerance exceeds it.
  // Every constraint is differenced, whichever are active: the rows of an
  // active list are then taken from it, which gives the same numbers as
  // differencing those rows alone.
  void Differentiate(SqpPoint* s) {
    s->g.resize(size_t(n_));
    s->jacobian.resize(size_t(m_) * size_t(n_));
    shifted_ = s->x;
    for (int32_t i = 0; i < n_; ++i) {
      double h = std::fabs(s->x[size_t(i)] * 1e-8);
      if (tolerance_ > h) h = 1e-8;
      shifted_[size_t(i)] = s->x[size_t(i)] + h;
      double f = 0;
      problem_->Evaluate(&f, trial_c_.data(), shifted_.data());
      s->g[size_t(i)] = (f - s->f) / h;
      for (int32_t j = 0; j < m_; ++j) {
        s->jacobian[size_t(j) * size_t(n_) + size_t(i)] =
            (trial_c_[size_t(j)] - s->c[size_t(j)]) / h;
      }
      shifted_[size_t(i)] = s->x[size_t(i)];
    }
  }

  // Gradient of the Lagrangian over the active constraints with multipliers w.
  std::vector<double> LagrangianGradient(const SqpPoint& s, const std::vector<int32_t>& active,
                                         const std::vector<double>& w) const {
    std::vector<double> out = s.g;
    for (size_t k = 0; k < active.size(); ++k) {
      const double* row = &s.jacobian[size_t(active[k]) * size_t(n_)];
      for (int32_t i = 0; i < n_; ++i) out[size_t(i)] += row[i] * w[k];
    }
    return out;
  }

  double Merit(double f, const std::vector<double>& c, const std::vector<double>& mu) const {
    double phi = f;
    for (int32_t j = 0; j < m_; ++j) {
      if (j < m_eq_ || c[size_t(j)] >= 0) phi += mu[size_t(j)] * std::fabs(c[size_t(j)]);
    }
    return phi;
  }

  CSqp* problem_;
  int32_t n_, m_eq_, m_;
  double tolerance_;
  std::vector<double> trial_c_;
  std::vector<double> shifted_;
};

}  // namespace

bool CSqp::Solve(double* caller_x) {
  const int32_t n = variables_;
  const int32_t m = equalities_ + inequalities_;
  const size_t un = size_t(n);
  const uint32_t n32 = uint32_t(n);
  SqpIteration solver(this, n, equalities_, m, tolerance_);

  SqpPoint here;
  here.x.assign(caller_x, caller_x + n);
  here.c.resize(size_t(m));
  std::vector<double> mu(size_t(m), 0.0);
  CMatrix hessian(n32, n32);
  hessian.Identity();
  std::vector<int32_t> previous_active;
  std::vector<double> previous_w;

  // The point's values and derivatives carry over from the convergence test
  // of one iteration to the start of the next: both are taken at the same x.
  solver.Evaluate(here.x, &here.f, &here.c);
  solver.Differentiate(&here);

  SqpPoint next;
  next.c.resize(size_t(m));
  std::vector<int32_t> active;
  std::vector<double> w;
  for (int32_t iteration = 0;; ++iteration) {
    // Active list: equalities, violated inequalities, and inequalities that
    // were active with a non-zero multiplier. The previous list is walked in
    // step with j, past every entry equal to j whatever made j active.
    active.clear();
    size_t walk = 0;
    for (int32_t j = 0; j < m; ++j) {
      bool kept = false;
      if (walk < previous_active.size() && previous_active[walk] == j) {
        kept = previous_w[walk] != 0.0;
        ++walk;
      }
      if (j < equalities_ || here.c[size_t(j)] > 0 || kept) active.push_back(j);
    }
    const uint32_t na = uint32_t(active.size());

    // KKT system [B A^T; A 0] [d; w] = -[g; c_active].
    const uint32_t size = uint32_t(n) + na;
    CMatrix kkt(size, size);
    kkt.Zero();
    CMatrix rhs(size, 1);
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t k = 0; k < n; ++k)
        kkt(uint32_t(i), uint32_t(k)) = hessian(uint32_t(i), uint32_t(k));
      rhs(uint32_t(i), 0) = -here.g[size_t(i)];
    }
    for (uint32_t k = 0; k < na; ++k) {
      const double* row = &here.jacobian[size_t(active[k]) * size_t(n)];
      for (int32_t i = 0; i < n; ++i) {
        kkt(uint32_t(n) + k, uint32_t(i)) = row[i];
        kkt(uint32_t(i), uint32_t(n) + k) = row[i];
      }
      rhs(uint32_t(n) + k, 0) = -here.c[size_t(active[k])];
    }
    CMatrix solution;
    if (!kkt.SolveLinear(rhs, &solution)) {
      std::copy(here.x.begin(), here.x.end(), caller_x);
      return false;
    }
    std::vector<double> d(un);
    for (int32_t i = 0; i < n; ++i) d[size_t(i)] = solution(uint32_t(i), 0);
    w.assign(na, 0.0);
    for (uint32_t k = 0; k < na; ++k) w[k] = solution(uint32_t(n) + k, 0);

    // Penalty weights of the active constraints.
    if (iteration == 0) {
      double g_norm = 0;
      for (double v : here.g) g_norm += v * v;
      g_norm = std::sqrt(g_norm);
      for (uint32_t k = 0; k < na; ++k) {
        const double* row = &here.jacobian[size_t(active[k]) * size_t(n)];
        double row_norm = 0;
        for (int32_t i = 0; i < n; ++i) row_norm += row[i] * row[i];
        row_norm = std::sqrt(row_norm);
        mu[size_t(active[k])] = row_norm == 0.0 ? 1e15 : g_norm / row_norm;
      }
    } else {
      for (uint32_t k = 0; k < na; ++k) {
        double& weight = mu[size_t(active[k])];
        weight = std::max(std::fabs(w[k]), (weight + std::fabs(w[k])) / 2);
      }
    }

    // Backtracking line search on the merit function. It needs no lower
    // limit: once alpha x d no longer moves x the two merits are equal.
    const double phi_here = solver.Merit(here.f, here.c, mu);
    next.x.resize(un);
    double alpha = 1.0;
    for (;;) {
      for (int32_t i = 0; i < n; ++i) next.x[size_t(i)] = here.x[size_t(i)] + alpha * d[size_t(i)];
      solver.Evaluate(next.x, &next.f, &next.c);
      if (!(solver.Merit(next.f, next.c, mu) > phi_here)) break;
      alpha /= 3;
    }

    // Convergence at the new point with this iteration's active list.
    solver.Differentiate(&next);
    const std::vector<double> gradient_next = solver.LagrangianGradient(next, active, w);
    double residual = 0;
    for (uint32_t k = 0; k < na; ++k)
      residual += next.c[size_t(active[k])] * next.c[size_t(active[k])];
    for (double v : gradient_next) residual += v * v;
    if (std::sqrt(residual) < tolerance_) {
      std::copy(next.x.begin(), next.x.end(), caller_x);
      return true;
    }

    // Damped BFGS update of the Hessian approximation.
    const std::vector<double> gradient_here = solver.LagrangianGradient(here, active, w);
    std::vector<double> s(un), y(un), bs(un, 0.0);
    for (int32_t i = 0; i < n; ++i) {
      s[size_t(i)] = next.x[size_t(i)] - here.x[size_t(i)];
      y[size_t(i)] = gradient_next[size_t(i)] - gradient_here[size_t(i)];
    }
    double sy = 0, sbs = 0;
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t k = 0; k < n; ++k)
        bs[size_t(i)] += hessian(uint32_t(i), uint32_t(k)) * s[size_t(k)];
    }
    for (int32_t i = 0; i < n; ++i) {
      sy += s[size_t(i)] * y[size_t(i)];
      sbs += s[size_t(i)] * bs[size_t(i)];
    }
    // A step the line search shrank to nothing (s = 0) carries no curvature:
    // the update would divide 0 by 0 and fill the matrix with NaN, so the
    // approximation is kept as it is.
    if (sbs > 0) {
      const double theta = sy >= 0.2 * sbs ? 1.0 : 0.8 * sbs / (sbs - sy);
      std::vector<double> r(un);
      double rs = 0;
      for (int32_t i = 0; i < n; ++i) {
        r[size_t(i)] = theta * y[size_t(i)] + (1 - theta) * bs[size_t(i)];
        rs += r[size_t(i)] * s[size_t(i)];
      }
      if (rs != 0) {
        for (int32_t i = 0; i < n; ++i) {
          for (int32_t k = 0; k < n; ++k) {
            double& b = hessian(uint32_t(i), uint32_t(k));
            b = b + r[size_t(i)] * r[size_t(k)] / rs - bs[size_t(i)] * bs[size_t(k)] / sbs;
          }
        }
      }
    }

    std::swap(here, next);
    previous_w = w;
    previous_active = active;
    if (iteration + 1 >= iteration_limit_) {
      std::copy(here.x.begin(), here.x.end(), caller_x);
      return false;
    }
  }
}
