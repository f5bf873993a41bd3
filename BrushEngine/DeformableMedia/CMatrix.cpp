#include "BrushEngine/DeformableMedia/CMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

CMatrix::CMatrix() : CMatrix(1, 1) {
  elements_[0] = 1.0;
}

CMatrix::CMatrix(uint32_t rows, uint32_t columns) {
  Resize(rows, columns);
}

CMatrix::CMatrix(uint32_t rows, uint32_t columns, const double* source) : CMatrix(rows, columns) {
  if (source != nullptr && size_t(rows) * columns > 0) {
    std::memcpy(elements_.get(), source, sizeof(double) * rows * columns);
  }
}

CMatrix::CMatrix(const CMatrix& other) : CMatrix(other.rows_, other.columns_) {
  if (size_t(rows_) * columns_ > 0) {
    std::memcpy(elements_.get(), other.elements_.get(), sizeof(double) * rows_ * columns_);
  }
}

CMatrix& CMatrix::operator=(const CMatrix& other) {
  if (this == &other) return *this;
  Resize(other.rows_, other.columns_);
  if (size_t(rows_) * columns_ > 0) {
    std::memcpy(elements_.get(), other.elements_.get(), sizeof(double) * rows_ * columns_);
  }
  return *this;
}

CMatrix::CMatrix(CMatrix&& other) noexcept
    : allocated_(std::exchange(other.allocated_, 0)),
      rows_(std::exchange(other.rows_, 0)),
      columns_(std::exchange(other.columns_, 0)),
      elements_(std::move(other.elements_)) {}

CMatrix& CMatrix::operator=(CMatrix&& other) noexcept {
  if (this == &other) return *this;
  allocated_ = std::exchange(other.allocated_, 0);
  rows_ = std::exchange(other.rows_, 0);
  columns_ = std::exchange(other.columns_, 0);
  elements_ = std::move(other.elements_);
  return *this;
}

void CMatrix::Resize(uint32_t rows, uint32_t columns) {
  const size_t count = size_t(rows) * columns;
  if (count > allocated_) {
    elements_ = std::make_unique<double[]>(count);
    allocated_ = uint32_t(count);
  }
  rows_ = rows;
  columns_ = columns;
}

void CMatrix::Zero() {
  std::fill_n(elements_.get(), size_t(rows_) * columns_, 0.0);
}

void CMatrix::Identity() {
  Zero();
  for (uint32_t i = 0; i < std::min(rows_, columns_); ++i) (*this)(i, i) = 1.0;
}

void CMatrix::CopyOut(double* out) const {
  if (size_t(rows_) * columns_ > 0) {
    std::memcpy(out, elements_.get(), sizeof(double) * rows_ * columns_);
  }
}

void CMatrix::Scale(double s) {
  for (size_t k = 0; k < size_t(rows_) * columns_; ++k) elements_[k] *= s;
}

void CMatrix::Divide(double s) {
  Scale(1.0 / s);
}

CMatrix& CMatrix::operator+=(const CMatrix& other) {
  const size_t n = std::min(size_t(rows_) * columns_, size_t(other.rows_) * other.columns_);
  for (size_t k = 0; k < n; ++k) elements_[k] += other.elements_[k];
  return *this;
}

CMatrix& CMatrix::operator-=(const CMatrix& other) {
  const size_t n = std::min(size_t(rows_) * columns_, size_t(other.rows_) * other.columns_);
  for (size_t k = 0; k < n; ++k) elements_[k] -= other.elements_[k];
  return *this;
}

void CMatrix::TransposeInto(CMatrix* target) const {
  target->Resize(columns_, rows_);
  for (uint32_t i = 0; i < rows_; ++i) {
    for (uint32_t j = 0; j < columns_; ++j) (*target)(j, i) = (*this)(i, j);
  }
}

void CMatrix::SetBlock(uint32_t row0, uint32_t col0, const CMatrix& source) {
  for (uint32_t i = 0; i < source.rows_ && row0 + i < rows_; ++i) {
    for (uint32_t j = 0; j < source.columns_ && col0 + j < columns_; ++j) {
      (*this)(row0 + i, col0 + j) = source(i, j);
    }
  }
}

void CMatrix::GetBlock(uint32_t row0, uint32_t col0, CMatrix* target) const {
  for (uint32_t i = 0; i < target->rows_ && row0 + i < rows_; ++i) {
    for (uint32_t j = 0; j < target->columns_ && col0 + j < columns_; ++j) {
      (*target)(i, j) = (*this)(row0 + i, col0 + j);
    }
  }
}

void CMatrix::SwapRows(uint32_t a, uint32_t b) {
  if (a == b) return;
  std::swap_ranges(Row(a), Row(a) + columns_, Row(b));
}

bool CMatrix::GaussJordan() {
  for (uint32_t i = 0; i < rows_; ++i) {
    uint32_t pivot = i;
    double largest = std::fabs((*this)(i, i));
    for (uint32_t p = i + 1; p < rows_; ++p) {
      // Strictly greater: on equal magnitudes the upper row stays the pivot.
      const double v = std::fabs((*this)(p, i));
      if (v > largest) {
        largest = v;
        pivot = p;
      }
    }
    if (largest == 0.0) return false;
    SwapRows(pivot, i);
    const double inverse = 1.0 / (*this)(i, i);
    double* row_i = Row(i);
    for (uint32_t j = 0; j < columns_; ++j) row_i[j] *= inverse;
    for (uint32_t r = 0; r < rows_; ++r) {
      if (r == i) continue;
      double* row_r = Row(r);
      const double factor = row_r[i];
      for (uint32_t j = 0; j < columns_; ++j) row_r[j] -= factor * row_i[j];
    }
  }
  return true;
}

bool CMatrix::Invert(CMatrix* into) const {
  if (rows_ != columns_) return false;
  const uint32_t n = rows_;
  CMatrix work(n, 2 * n);
  work.Zero();
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = 0; j < n; ++j) work(i, j) = (*this)(i, j);
    work(i, n + i) = 1.0;
  }
  if (!work.GaussJordan()) return false;
  into->Resize(n, n);
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = 0; j < n; ++j) (*into)(i, j) = work(i, n + j);
  }
  return true;
}

bool CMatrix::SolveLinear(const CMatrix& b, CMatrix* x) const {
  if (rows_ != columns_ || b.columns_ != 1 || b.rows_ != rows_) return false;
  CMatrix inverse;
  if (!Invert(&inverse)) return false;
  *x = inverse * b;
  return true;
}

CMatrix operator*(double s, const CMatrix& m) {
  CMatrix out(m);
  out.Scale(s);
  return out;
}

CMatrix operator+(const CMatrix& a, const CMatrix& b) {
  CMatrix out(a);
  out += b;
  return out;
}

CMatrix operator*(const CMatrix& a, const CMatrix& b) {
  CMatrix out(a.Rows(), b.Columns());
  for (uint32_t i = 0; i < a.Rows(); ++i) {
    for (uint32_t j = 0; j < b.Columns(); ++j) {
      double sum = 0.0;
      for (uint32_t k = 0; k < a.Columns() && k < b.Rows(); ++k) sum += a(i, k) * b(k, j);
      out(i, j) = sum;
    }
  }
  return out;
}
