#include "BrushEngine/models/bristle/BristleTeamChoice.h"

#include <algorithm>
#include <bit>

namespace {

// The rungs are 2, 4, 8, ... below `most`, and `most`; 0 for none.
int32_t RungUp(int32_t size, int32_t most) {
  return size >= most ? 0 : std::min(2 * size, most);
}

int32_t RungDown(int32_t size) {
  int32_t p = int32_t(std::bit_floor(uint32_t(std::max(size, 1))));
  if (p == size) p = size / 2;
  return p >= 2 ? p : 0;
}

}  // namespace

BristleTeamChoice::SizeClass& BristleTeamChoice::class_of(int32_t count) {
  const int k = std::bit_width(uint32_t(std::max(count, 1))) - 1;
  return classes_[std::clamp(k, 0, kClasses - 1)];
}

void BristleTeamChoice::start(SizeClass& c, Mode mode, int32_t size) const {
  c.mode = mode;
  c.size = size;
  c.points = 0;
  c.team_ns = c.segments = c.credit_ns = c.trial_loss_ns = 0;
}

void BristleTeamChoice::trial_from_alone(SizeClass& c, int32_t size) const {
  c.base_size = 1;
  c.base_ns_per_segment = alone_ns_per_segment_;
  start(c, Mode::kTrial, size);
}

void BristleTeamChoice::go_alone(SizeClass& c, int64_t alone, int64_t loss) const {
  // Long enough alone that this loss is a small share of the time.
  const double amortise =
      alone > 0 ? double(std::max<int64_t>(loss, 0)) / double(alone) * double(kLossShare) : 0.0;
  const uint32_t gap = uint32_t(std::min(amortise, double(kLastGap)));
  start(c, Mode::kAlone, 1);
  c.gap = std::max(c.next_gap, gap);
  c.next_gap = std::min(2 * c.gap, kLastGap);
}

void BristleTeamChoice::drop(SizeClass& c, int64_t alone) {
  const bool trial = c.mode == Mode::kTrial;
  const int64_t loss = std::max<int64_t>(trial ? c.trial_loss_ns : -c.credit_ns, 0);
  // Windows of a working team before this rung is tried again from below,
  // the more the more it cost.
  const double window = double(std::max<int64_t>(alone, 1)) * kWindowPoints;
  const uint32_t wait = uint32_t(std::min(double(loss) * kLossShare / window, double(kLastUpGap)));
  if (trial && c.base_size >= 2) {
    // A trial above a working team: back to that team.
    const int32_t size = c.base_size;
    start(c, Mode::kTeam, size);
    c.team_ns_per_segment = c.base_ns_per_segment;
    c.up_gap = std::max(std::min(2 * c.next_up_gap, kLastUpGap), wait);
    c.next_up_gap = c.up_gap;
    return;
  }
  const int32_t down = RungDown(c.size);
  if (down == 0) {
    go_alone(c, alone, loss);
    return;
  }
  c.up_gap = std::max(c.up_gap, wait);
  c.next_up_gap = std::max(c.next_up_gap, std::min(wait, kLastUpGap));
  trial_from_alone(c, down);
}

int32_t BristleTeamChoice::team_size(int32_t count, int32_t most) {
  if (most < 2 || count < kMinTeamSegments || alone_ns_per_segment_ <= 0.0) return 1;
  SizeClass& c = class_of(count);
  if ((c.mode == Mode::kTrial || c.mode == Mode::kTeam) && c.size > most) c.mode = Mode::kUntried;
  switch (c.mode) {
    case Mode::kUntried:
      // From the bottom: a busy machine then pays for one stalled trial at
      // most, and a free one climbs to every thread within a few windows.
      trial_from_alone(c, 2);
      return c.size;
    case Mode::kTrial:
      return c.size;
    case Mode::kTeam: {
      const int32_t up = c.up_gap == 0 ? RungUp(c.size, most) : 0;
      if (up == 0) return c.size;
      c.base_size = c.size;
      c.base_ns_per_segment = c.team_ns_per_segment;
      start(c, Mode::kTrial, up);
      return up;
    }
    case Mode::kAlone:
      if (c.gap > 0) {
        --c.gap;
        return 1;
      }
      trial_from_alone(c, 2);
      return c.size;
  }
  return 1;
}

void BristleTeamChoice::note_alone(int32_t count, int64_t ns) {
  if (count <= 0 || ns < 0) return;
  const double sample = double(ns) / double(count);
  const double old = alone_ns_per_segment_;
  alone_ns_per_segment_ = old <= 0.0 ? sample : (3.0 * old + std::min(sample, 2.0 * old)) / 4.0;
}

void BristleTeamChoice::note_team(int32_t count, int32_t size, int64_t ns) {
  if (count <= 0) return;
  SizeClass& c = class_of(count);
  // A point forced by tests, or one of a size not asked for.
  if ((c.mode != Mode::kTrial && c.mode != Mode::kTeam) || size != c.size) return;
  const bool trial = c.mode == Mode::kTrial;
  const int64_t alone = int64_t(alone_ns_per_segment_ * double(count));
  const int64_t ref = trial ? int64_t(c.base_ns_per_segment * double(count)) : alone;
  const int64_t allowed = alone * kWindowPoints;
  if (trial) c.trial_loss_ns += ns - ref;
  if (trial && c.points == 0) {
    // The point that woke the team.
    if (ns - ref > allowed) {
      drop(c, alone);
      return;
    }
  } else {
    c.team_ns += ns;
    c.segments += count;
    c.credit_ns = std::min(c.credit_ns + ref - ns, allowed);
    if (c.credit_ns < -allowed) {
      drop(c, alone);
      return;
    }
  }
  ++c.points;
  if (c.points < (trial ? kTrialPoints : kWindowPoints)) return;
  if (c.credit_ns < 0) {
    drop(c, alone);
    return;
  }
  const double rate = c.segments > 0 ? double(c.team_ns) / double(c.segments) : 0.0;
  const int64_t credit = c.credit_ns;
  start(c, Mode::kTeam, c.size);
  c.credit_ns = credit;
  c.team_ns_per_segment = rate;
  c.next_gap = kFirstGap;
  if (trial && c.base_size >= 2)
    c.up_gap = c.next_up_gap = 1;  // climbed: the next rung soon
  else if (!trial && c.up_gap > 0)
    --c.up_gap;
}
