// Roots, real and complex, of polynomials of degree 1 to 4 in double
// precision, in closed form: Cardano's formulas and the trigonometric
// method for the cubic, Ferrari's method through the resolvent cubic for
// the quartic. No state; any thread.
//
// Coefficients come highest power first. A leading coefficient of exactly
// 0 answers -1 and writes no root: the polynomial is of lower degree and the
// caller chooses the solver for it. Any other leading coefficient is taken
// as it is, however small: the root that grows like 1 / a stays accurate,
// but the closed form cancels away the small roots' digits as a shrinks
// against the other coefficients (a cubic a x^3 + x^2 - 3x + 2 keeps about
// three digits of its roots 1 and 2 at a = 1e-6, none at 1e-9). A caller
// whose leading term may vanish to rounding drops the degree itself.
//
// Real and imaginary parts go to separate outputs, a complex root and its
// conjugate side by side. The cubic's three-real-roots branch uses sqrt(3)
// to eight digits only (1.7320508), as its stored results always have: its
// roots are good to about 1e-8 relative, so no caller may take them as
// exact. A double root is found exactly only where the discriminant comes
// out exactly 0; rounding may split it into a close pair or a pair with a
// tiny imaginary part.
#pragma once

namespace bw::rip {

// a x + b: false when a = 0, else the root -b / a.
bool solve_linear(double a, double b, double* root);

// a x^2 + b x + c: -1; 2 with two real roots (re1, re2; im1 = im2 = 0); 0
// with the complex pair re1 = re2 = -b / 2a, im1 = +sqrt(-D) / 2a, im2 =
// -sqrt(-D) / 2a.
int solve_quadratic(double a, double b, double c, double* re1, double* re2, double* im1,
                    double* im2);

// a x^3 + b x^2 + c x + d: re[0] is always real; im[0] and im[1] are the
// imaginary parts of re[1] and re[2]. Answers -1; 3 three real roots; 2
// three real roots of which re[1] = re[2] is double; 1 one real root and the
// complex pair re[1] +- im i. With d = 0 the root 0 comes first, then the
// quadratic's two (3, or 1 for a complex pair).
int solve_cubic(double a, double b, double c, double d, double re[3], double im[2]);

// a x^4 + ... + e: -1, or the number of roots whose imaginary part is
// exactly 0, which come first (in the order found); the complex roots
// follow as conjugate pairs.
int solve_quartic(double a, double b, double c, double d, double e, double re[4], double im[4]);

// 0 for 0, else sign(x) exp(log |x| / 3).
double signed_cube_root(double x);
// The principal square root of re + im i.
void complex_sqrt(double re, double im, double* out_re, double* out_im);
// (a + b i)(c + d i).
void complex_multiply(double a, double b, double c, double d, double* out_re, double* out_im);

}  // namespace bw::rip
