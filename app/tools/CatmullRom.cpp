#include "app/tools/CatmullRom.h"

namespace Quarn::Brushwerk::Tools {

namespace {

// The four coefficients of one axis, each sum evaluated left to right in
// single precision so that every caller gets the same bits.
void Coefficients(float p0, float p1, float p2, float p3, float* a, float* b, float* c, float* d) {
  *a = -0.5f * p0 + 1.5f * p1 - 1.5f * p2 + 0.5f * p3;
  *b = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
  *c = -0.5f * p0 + 0.5f * p2;
  *d = p1;
}

float Cubic(float a, float b, float c, float d, float t) {
  return a * t * t * t + b * t * t + c * t + d;
}

}  // namespace

void catmull_rom_segment_1d(CatmullRomSegment1D* s) {
  if (s == nullptr) return;
  Coefficients(s->p0, s->p1, s->p2, s->p3, &s->a, &s->b, &s->c, &s->d);
}

float evaluate_segment_1d(const CatmullRomSegment1D& s, float t) {
  return Cubic(s.a, s.b, s.c, s.d, t);
}

void catmull_rom_segment_2d(CatmullRomSegment2D* s) {
  if (s == nullptr) return;
  Coefficients(s->x0, s->x1, s->x2, s->x3, &s->xa, &s->xb, &s->xc, &s->xd);
  Coefficients(s->y0, s->y1, s->y2, s->y3, &s->ya, &s->yb, &s->yc, &s->yd);
}

CatmullRomPoint evaluate_segment_2d(const CatmullRomSegment2D& s, float t) {
  return {Cubic(s.xa, s.xb, s.xc, s.xd, t), Cubic(s.ya, s.yb, s.yc, s.yd, t)};
}

}  // namespace Quarn::Brushwerk::Tools
