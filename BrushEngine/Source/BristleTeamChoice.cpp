#include "BrushEngine/Source/BristleTeamChoice.h"

#include <algorithm>
#include <bit>

BristleTeamChoice::SizeClass& BristleTeamChoice::class_of(int32_t count) {
  const int k = std::bit_width(uint32_t(std::max(count, 1))) - 1;
  return classes_[std::clamp(k, 0, kClasses - 1)];
}

void BristleTeamChoice::start(SizeClass& c, Mode mode) {
  c.mode = mode;
  c.points = 0;
  c.team_ns = c.alone_ns = c.loss_ns = 0;
}

void BristleTeamChoice::lose(SizeClass& c, int64_t alone) {
  // Long enough alone that this loss is a small share of the time.
  const double amortise =
      alone > 0 ? double(std::max<int64_t>(c.loss_ns, 0)) / double(alone) * double(kLossShare)
                : 0.0;
  const uint32_t gap = uint32_t(std::min(amortise, double(kLastGap)));
  start(c, Mode::kAlone);
  c.gap = std::max(c.next_gap, gap);
  c.next_gap = std::min(2 * c.gap, kLastGap);
}

bool BristleTeamChoice::want_team(int32_t count) {
  if (count < kMinTeamSegments || alone_ns_per_segment_ <= 0.0) return false;
  SizeClass& c = class_of(count);
  switch (c.mode) {
    case Mode::kUntried:
      start(c, Mode::kTrial);
      return true;
    case Mode::kTrial:
    case Mode::kTeam:
      return true;
    case Mode::kAlone:
      if (c.gap > 0) {
        --c.gap;
        return false;
      }
      start(c, Mode::kTrial);
      return true;
  }
  return false;
}

void BristleTeamChoice::note_alone(int32_t count, int64_t ns) {
  if (count <= 0 || ns < 0) return;
  const double sample = double(ns) / double(count);
  const double old = alone_ns_per_segment_;
  alone_ns_per_segment_ = old <= 0.0 ? sample : (3.0 * old + std::min(sample, 2.0 * old)) / 4.0;
}

void BristleTeamChoice::note_team(int32_t count, int64_t ns) {
  if (count <= 0) return;
  SizeClass& c = class_of(count);
  if (c.mode != Mode::kTrial && c.mode != Mode::kTeam) return;  // a point forced by tests
  const int64_t alone = int64_t(alone_ns_per_segment_ * double(count));
  const int32_t window = c.mode == Mode::kTrial ? kTrialPoints : kWindowPoints;
  if (c.mode != Mode::kTrial || c.points > 0) {
    c.team_ns += ns;
    c.alone_ns += alone;
  }
  ++c.points;
  c.loss_ns += ns - alone;
  if (c.loss_ns > alone * kWindowPoints) {
    lose(c, alone);
    return;
  }
  if (c.points < window) return;
  if (c.team_ns <= c.alone_ns) {
    start(c, Mode::kTeam);
    c.next_gap = kFirstGap;
  } else {
    lose(c, alone);
  }
}
