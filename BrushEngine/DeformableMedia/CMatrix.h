// A small dense matrix of doubles, stored by rows (element (i, j) at
// i x columns + j), the companion of the constrained solver (CSqp.h).
//
// The problems it serves have a few to a few tens of unknowns, so every
// operation is a plain loop and inverses are taken explicitly. A default
// matrix is 1 x 1 holding 1.0. Resizing keeps the storage when it is large
// enough; the contents after a resize are unset until written.
#pragma once

#include <cstdint>
#include <memory>

class CMatrix {
 public:
  CMatrix();
  CMatrix(uint32_t rows, uint32_t columns);
  // Copies rows x columns doubles from `source`.
  CMatrix(uint32_t rows, uint32_t columns, const double* source);
  CMatrix(const CMatrix& other);
  CMatrix& operator=(const CMatrix& other);
  CMatrix(CMatrix&& other) noexcept;
  CMatrix& operator=(CMatrix&& other) noexcept;
  ~CMatrix() = default;

  void Resize(uint32_t rows, uint32_t columns);
  void Zero();
  // Zero, then 1.0 on the first min(rows, columns) diagonal elements.
  void Identity();

  uint32_t Rows() const { return rows_; }
  uint32_t Columns() const { return columns_; }
  double& operator()(uint32_t i, uint32_t j) { return elements_[size_t(i) * columns_ + j]; }
  double operator()(uint32_t i, uint32_t j) const { return elements_[size_t(i) * columns_ + j]; }
  double* Row(uint32_t i) { return elements_.get() + size_t(i) * columns_; }
  const double* Row(uint32_t i) const { return elements_.get() + size_t(i) * columns_; }
  // Copies all rows x columns elements into `out`.
  void CopyOut(double* out) const;

  void Scale(double s);
  // Multiplies by 1 / s, the reciprocal taken once.
  void Divide(double s);
  // Element by element; both matrices must have the same shape (a mismatch
  // changes only the elements the two have in common by position).
  CMatrix& operator+=(const CMatrix& other);
  CMatrix& operator-=(const CMatrix& other);

  // The target becomes columns x rows with target(j, i) = this(i, j).
  void TransposeInto(CMatrix* target) const;
  // Copies `source` into this matrix starting at (row0, col0).
  void SetBlock(uint32_t row0, uint32_t col0, const CMatrix& source);
  // Fills the whole `target` from this matrix starting at (row0, col0).
  void GetBlock(uint32_t row0, uint32_t col0, CMatrix* target) const;
  void SwapRows(uint32_t a, uint32_t b);

  // In-place Gauss-Jordan elimination of a matrix with at least as many
  // columns as rows, with partial pivoting: the pivot of column i is the
  // row p >= i of largest magnitude, the upper one on ties. False when a
  // column has no non-zero pivot (the matrix is then partly eliminated).
  bool GaussJordan();
  // The inverse of a square matrix into `into` (resized to n x n); false,
  // leaving `into` unspecified, when the matrix is not square or singular.
  bool Invert(CMatrix* into) const;
  // x = inverse(this) x b for a square matrix and a one-column b of as many
  // rows; false when the shapes do not fit or the matrix is singular.
  bool SolveLinear(const CMatrix& b, CMatrix* x) const;

 private:
  uint32_t allocated_ = 0;
  uint32_t rows_ = 0;
  uint32_t columns_ = 0;
  std::unique_ptr<double[]> elements_;
};

CMatrix operator*(double s, const CMatrix& m);
CMatrix operator+(const CMatrix& a, const CMatrix& b);
// rows(a) x columns(b); element (i, j) = sum over k of a(i, k) b(k, j),
// summed in k order.
CMatrix operator*(const CMatrix& a, const CMatrix& b);
