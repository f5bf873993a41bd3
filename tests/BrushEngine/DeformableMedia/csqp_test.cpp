#include "BrushEngine/DeformableMedia/CSqp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "BrushEngine/DeformableMedia/CMatrix.h"

namespace {

// A problem given by one function.
class LambdaProblem : public CSqp {
 public:
  using Body = std::function<void(double*, double*, const double*)>;
  LambdaProblem(int n, int eq, int ineq, Body body, int limit = 100, double tol = 1e-6)
      : body_(std::move(body)) {
    SetUp(n, eq, ineq, limit, tol);
  }
  void Evaluate(double* f, double* c, const double* x) override {
    ++evaluations;
    body_(f, c, x);
  }
  int evaluations = 0;

 private:
  Body body_;
};

TEST(CMatrix, ProductTransposeBlocksAndDefaults) {
  const CMatrix one;
  ASSERT_EQ(one.Rows(), 1u);
  EXPECT_EQ(one(0, 0), 1.0);

  const double a_values[] = {1, 2, 3, 4, 5, 6};
  const double b_values[] = {7, 8, 9, 10, 11, 12};
  const CMatrix a(2, 3, a_values), b(3, 2, b_values);
  const CMatrix p = a * b;
  ASSERT_EQ(p.Rows(), 2u);
  ASSERT_EQ(p.Columns(), 2u);
  EXPECT_EQ(p(0, 0), 58);
  EXPECT_EQ(p(0, 1), 64);
  EXPECT_EQ(p(1, 0), 139);
  EXPECT_EQ(p(1, 1), 154);

  CMatrix t;
  a.TransposeInto(&t);
  EXPECT_EQ(t.Rows(), 3u);
  EXPECT_EQ(t(2, 1), 6);

  CMatrix big(3, 3);
  big.Identity();
  big.SetBlock(1, 1, CMatrix(1, 2, a_values));
  EXPECT_EQ(big(1, 2), 2);
  CMatrix piece(2, 2);
  big.GetBlock(1, 1, &piece);
  EXPECT_EQ(piece(0, 0), 1);
  EXPECT_EQ(piece(1, 1), 1);
  EXPECT_EQ(piece(1, 0), 0);

  CMatrix s = 2.0 * a + a;
  s.Divide(3.0);
  for (uint32_t i = 0; i < 2; ++i) {
    for (uint32_t j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(s(i, j), a(i, j));
  }
}

TEST(CMatrix, EliminationPivotsAndFailures) {
  // Equal pivots: the upper row stays the pivot. Seen in a matrix whose
  // elimination then stops at a zero column: with the lower row as pivot,
  // (0, 2) would hold -1.
  const double tie[] = {1, 1, 0, -1, -1, 1};
  CMatrix m(2, 3, tie);
  EXPECT_FALSE(m.GaussJordan());
  EXPECT_EQ(m(0, 2), 0.0);
  EXPECT_EQ(m(1, 2), 1.0);

  const double singular[] = {1, 2, 2, 4};
  CMatrix inverse;
  EXPECT_FALSE(CMatrix(2, 2, singular).Invert(&inverse));
  EXPECT_FALSE(CMatrix(2, 3, tie).Invert(&inverse));

  const double k[] = {4, 1, 2, 3};
  const double rhs[] = {1, 2};
  CMatrix x;
  ASSERT_TRUE(CMatrix(2, 2, k).SolveLinear(CMatrix(2, 1, rhs), &x));
  EXPECT_NEAR(x(0, 0), 0.1, 1e-15);
  EXPECT_NEAR(x(1, 0), 0.6, 1e-15);
  EXPECT_FALSE(CMatrix(2, 2, k).SolveLinear(CMatrix(3, 1), &x));

  CMatrix empty(0, 0);
  EXPECT_TRUE(empty.GaussJordan());
}

struct KnownSolution {
  const char* name;
  int n, eq, ineq;
  LambdaProblem::Body body;
  std::vector<double> start;
  std::vector<double> expected;
};

TEST(CSqp, ConvergesToKnownSolutions) {
  const KnownSolution cases[] = {
      {"bound active",
       1,
       0,
       1,
       [](double* f, double* c, const double* x) {
         *f = (x[0] - 3) * (x[0] - 3);
         c[0] = x[0] - 1;
       },
       {0.0},
       {1.0}},
      {"bound inactive",
       1,
       0,
       1,
       [](double* f, double* c, const double* x) {
         *f = (x[0] - 3) * (x[0] - 3);
         c[0] = x[0] - 5;
       },
       {2.0},
       {3.0}},
      {"unconstrained bowl",
       2,
       0,
       0,
       [](double* f, double*, const double* x) {
         *f = (x[0] - 1) * (x[0] - 1) + 4 * (x[1] + 2) * (x[1] + 2);
       },
       {5.0, 5.0},
       {1.0, -2.0}},
      {"equality on a line",
       2,
       1,
       0,
       [](double* f, double* c, const double* x) {
         *f = x[0] * x[0] + x[1] * x[1];
         c[0] = x[0] + x[1] - 2;
       },
       {0.0, 0.0},
       {1.0, 1.0}},
      {"equality and inequality",
       2,
       1,
       1,
       [](double* f, double* c, const double* x) {
         *f = (x[0] - 2) * (x[0] - 2) + (x[1] - 2) * (x[1] - 2);
         c[0] = x[0] - x[1];
         c[1] = x[0] - 1;
       },
       {0.0, 0.0},
       {1.0, 1.0}},
  };
  for (const KnownSolution& k : cases) {
    SCOPED_TRACE(k.name);
    LambdaProblem p(k.n, k.eq, k.ineq, k.body);
    std::vector<double> x = k.start;
    EXPECT_TRUE(p.Solve(x.data()));
    for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], k.expected[i], 1e-4);
  }
}

TEST(CSqp, SingularFirstSystemLeavesXAsItWas) {
  // Two copies of one equality: the KKT matrix has two equal rows.
  LambdaProblem p(1, 2, 0, [](double* f, double* c, const double* x) {
    *f = x[0] * x[0];
    c[0] = x[0] - 1;
    c[1] = x[0] - 1;
  });
  double x = 0.25;
  EXPECT_FALSE(p.Solve(&x));
  EXPECT_EQ(x, 0.25);
}

TEST(CSqp, IterationLimitReturnsTheLastIterate) {
  LambdaProblem p(
      2, 0, 0,
      [](double* f, double*, const double* x) {
        *f = 100 * (x[1] - x[0] * x[0]) * (x[1] - x[0] * x[0]) + (1 - x[0]) * (1 - x[0]);
      },
      2);
  double x[2] = {-1.2, 1.0};
  EXPECT_FALSE(p.Solve(x));
  EXPECT_NE(x[0], -1.2);  // two steps were taken
  EXPECT_TRUE(std::isfinite(x[0]) && std::isfinite(x[1]));
}

TEST(CSqp, StepThatNeverLowersTheMeritStaysFinite) {
  // A kink at the start: every step along -g raises f, so the line search
  // shrinks alpha until x no longer moves; the solver must go on with a
  // sound Hessian rather than NaN.
  LambdaProblem p(
      1, 0, 0, [](double* f, double*, const double* x) { *f = std::fabs(x[0] - 0.5) * 1e9; }, 5,
      1e-12);
  double x = 0.5;
  p.Solve(&x);
  EXPECT_TRUE(std::isfinite(x));
  EXPECT_NEAR(x, 0.5, 1e-6);
}

TEST(CSqp, ReleasedBoundStaysActiveWhileItsMultiplierIsNonZero) {
  // The first step overshoots the bound x <= 5; from then on the bound is
  // active, and a satisfied inequality leaves the list only with a zero
  // multiplier, so the iterate stays on the bound.
  LambdaProblem p(1, 0, 1, [](double* f, double* c, const double* x) {
    *f = (x[0] - 3) * (x[0] - 3);
    c[0] = x[0] - 5;
  });
  double x = 0;
  EXPECT_TRUE(p.Solve(&x));
  EXPECT_NEAR(x, 5, 1e-4);
}

}  // namespace
