#include "app/materials/PaperCellShapes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTolerance = 0.001f;

float sine(float x) {
  return float(std::sin(double(x)));
}

constexpr PaperCellShape kShapes[] = {
    paper_shape_sine_mean, paper_shape_dot_ring, paper_shape_line,          paper_shape_diamond,
    paper_shape_cross,     paper_shape_cone,     paper_shape_sine_weighted, paper_shape_sum};

}  // namespace

float paper_shape_sine_mean(float a, float b) {
  return (sine(kPi * a) + sine(kPi * b)) * 0.5f;
}

float paper_shape_dot_ring(float a, float b) {
  const float r = std::sqrt(a * a + b * b) - 1.0f;
  if (r <= -0.1f) return r;
  // Past the ring, the distance from the nearest corner.
  const float da = 1.0f - std::fabs(a), db = 1.0f - std::fabs(b);
  return 1.1f - std::sqrt(da * da + db * db);
}

float paper_shape_line(float, float b) {
  return 1.0f - std::fabs(b);
}

float paper_shape_diamond(float a, float b) {
  return 1.0f - (std::fabs(a) + std::fabs(b)) * 0.5f;
}

float paper_shape_cross(float a, float b) {
  return 1.0f - std::min(std::fabs(a), std::fabs(b));
}

float paper_shape_cone(float a, float b) {
  return 1.0f - std::sqrt(a * a + b * b);
}

float paper_shape_sine_weighted(float a, float b) {
  return (0.9f * sine(kPi * a) + 1.1f * sine(kPi * b)) * 0.5f;
}

float paper_shape_sum(float a, float b) {
  return a + b;
}

PaperCellShape paper_cell_shape(int16_t kind) {
  if (kind < 1 || kind > int16_t(std::size(kShapes))) return nullptr;
  return kShapes[kind - 1];
}

int compare_paper_cells(const PaperCellRecord& p, const PaperCellRecord& q) {
  if (p.value > q.value + kTolerance) return 1;
  if (q.value - kTolerance > p.value) return 0;
  return p.second_key > q.second_key ? 1 : 0;
}

void sort_paper_cells(std::vector<PaperCellRecord>& records) {
  const size_t n = records.size();
  std::vector<PaperCellRecord> merged(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t start = 0; start < n; start += 2 * width) {
      const size_t middle = std::min(start + width, n), end = std::min(start + 2 * width, n);
      size_t i = start, j = middle, k = start;
      // The right run's record goes first only when it comes before the
      // left run's: otherwise the given order stands.
      while (i < middle && j < end)
        merged[k++] =
            compare_paper_cells(records[j], records[i]) == 1 ? records[j++] : records[i++];
      while (i < middle) merged[k++] = records[i++];
      while (j < end) merged[k++] = records[j++];
    }
    records.swap(merged);
  }
}
