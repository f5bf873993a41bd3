#include "BrushEngine/Source/RakeStrokes.h"

#include <cmath>
#include <memory>
#include <new>

#include "platform/trig.h"

namespace {

struct RakeState {
  std::unique_ptr<rake_bristle[]> table;
  int32_t previous_direction = 0;
  int32_t turn = 0;
};

RakeState& R() {
  static RakeState state;
  return state;
}

int32_t wrap_pi(int64_t d) {
  while (d > kRakePi) d -= kRakeTwoPi;
  while (d < -kRakePi) d += kRakeTwoPi;
  return static_cast<int32_t>(d);
}

int32_t fixed(float v) {
  return static_cast<int32_t>(std::trunc(static_cast<double>(v) * 65536.0 + 0.5));
}

}  // namespace

bool alloc_rake_table() {
  RakeState& s = R();
  if (!s.table) s.table.reset(new (std::nothrow) rake_bristle[kRakeBristleCount]);
  return s.table != nullptr;
}

rake_bristle* get_rake_bristles() {
  return R().table.get();
}
int32_t get_rake_turn() {
  return R().turn;
}

bool place_rake_bristles(int32_t n) {
  rake_bristle* t = get_rake_bristles();
  if (t == nullptr || n < 1 || n > kRakeBristleCount) return false;
  for (int32_t i = 0; i < n; ++i) {
    const double step = std::trunc(static_cast<double>(i) / n * 1073741824.0);
    double angle = std::trunc(step * 0.0003834962844848633);
    while (angle >= kRakeTwoPi) angle -= kRakeTwoPi;
    while (angle < 0) angle += kRakeTwoPi;
    t[i].angle = static_cast<float>(angle);
    t[i].next = &t[(i + 1) % n];
    t[i].previous = &t[(i + n - 1) % n];
  }
  return true;
}

void reset_rake_turn() {
  R().previous_direction = 0;
  R().turn = 0;
}

void rake_turn_step(int32_t a, float turn) {
  if (turn == 0.0f) return;
  RakeState& s = R();
  int64_t unwrapped = a;
  if (unwrapped < static_cast<int64_t>(s.previous_direction) - kRakePi)
    unwrapped += kRakeTwoPi;
  else if (unwrapped > static_cast<int64_t>(s.previous_direction) + kRakePi)
    unwrapped -= kRakeTwoPi;
  const double t = static_cast<int32_t>(std::trunc(turn * 65536.0 + 0.5)) / 65536.0;
  s.turn = wrap_pi(
      static_cast<int64_t>(s.turn) +
      static_cast<int64_t>(std::trunc(t * static_cast<double>(unwrapped - s.previous_direction))));
  s.previous_direction = a;
}

rake_contact rake_bristle_contact(const rake_bristle& b, const rake_settings& s, int32_t x,
                                  int32_t y, int32_t a, int32_t pressure) {
  rake_contact out;
  const int64_t g = static_cast<int64_t>(
      std::trunc(static_cast<double>(s.bristle_scale) * s.radius * 65536.0 + 0.5));
  const int64_t h = fixed(s.contact_angle);
  int64_t m = g, width = h;
  if (s.pressure_radius)
    m = g * pressure / 65536;
  else
    width = h * pressure / 65536;  // pressure narrows the contact angle
  // A contact width of 0 touches nothing (it used to divide by zero).
  if (width <= 0) {
    out.x = x;
    out.y = y;
    return out;
  }
  const int64_t k = (static_cast<int64_t>(kRakeHalfPi) << 30) / width;
  const int32_t d = wrap_pi(static_cast<int64_t>(b.angle) - R().turn);
  const int64_t c = (static_cast<int64_t>(d) * k) >> 30;
  out.contact = static_cast<int32_t>(c);
  out.in_contact = c <= kRakeHalfPi && c >= -kRakeHalfPi;
  if (out.in_contact) {
    out.grain = fixed(s.grain);
    out.opacity = fixed(s.opacity);
    if (s.soft_edges) {
      const int64_t fc = FracCos(static_cast<int32_t>(c));
      out.grain = static_cast<int32_t>((out.grain * fc) >> 30);
      out.opacity = static_cast<int32_t>((out.opacity * fc) >> 30);
    }
  }
  const int64_t v = s.pressure_radius ? c : d;
  const int64_t u = m * v / 65536;
  out.x = x - static_cast<int32_t>((static_cast<int64_t>(FracSin(a)) * u) >> 30);
  out.y = y + static_cast<int32_t>((static_cast<int64_t>(FracCos(a)) * u) >> 30);
  return out;
}

void reset_rake_for_tests() {
  R() = RakeState{};
}
