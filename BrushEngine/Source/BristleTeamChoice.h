// Whether a bristle point is painted by a team or on the calling thread.
//
// A team pays for itself only when the point's segments outweigh opening a
// region, waking the workers and joining them, and on a machine whose
// processors are busy with other work it may not pay at all: one worker
// taken off its processor holds the whole team at the join. The choice is
// therefore learnt from what points cost here, separately for each size
// class (points of 2^k .. 2^(k+1) - 1 segments):
//
//   - the calling thread's cost a segment is measured on every point it
//     paints alone (a running mean; one slow point moves it at most 2x);
//   - an untried class starts with a trial of a few team points. The first
//     of them wakes the team and counts only against the loss allowed; the
//     others must together take no longer than the calling thread would;
//   - a class that won keeps its team and is judged again every window of
//     points, on the window's total time, stragglers included;
//   - a class that lost paints alone and tries again after a gap of points
//     that doubles with every lost trial (64 up to 65,536) and starts again
//     at 64 after a won one; a gap is at least 32 times the points the lost
//     trial cost beyond painting alone, so that trials on a loaded machine
//     (where a team point can take a hundred times as long) stay a small
//     share of the time;
//   - a trial or window is given up at once when its points have cost more
//     than the calling thread would have taken for a whole window of
//     points, so a loaded machine costs at most about that much per trial.
//
// The choice changes speed only, never the picture. Times are passed in, so
// the rules can be driven without a clock.
#pragma once

#include <cstdint>

class BristleTeamChoice {
 public:
  static constexpr int32_t kMinTeamSegments = 64;  // smaller points never get a team
  static constexpr int32_t kTrialPoints = 8;
  static constexpr int32_t kWindowPoints = 32;
  static constexpr uint32_t kFirstGap = 64;
  static constexpr uint32_t kLastGap = 1u << 16;
  static constexpr int32_t kLossShare = 32;  // a lost trial costs at most ~1/32 of the gap after it

  // Whether the next point of `count` segments goes to a team; may start a
  // trial. Every point for which it said yes must be followed by note_team.
  bool want_team(int32_t count);
  // What a point painted on the calling thread took.
  void note_alone(int32_t count, int64_t ns);
  // What a point painted by a team took.
  void note_team(int32_t count, int64_t ns);

  // The measured cost a segment on the calling thread, 0 before any.
  double alone_ns_per_segment() const { return alone_ns_per_segment_; }

 private:
  enum class Mode : uint8_t { kUntried, kTrial, kTeam, kAlone };
  struct SizeClass {
    Mode mode = Mode::kUntried;
    int32_t points = 0;    // team points of the current trial or window
    int64_t team_ns = 0;   // what they took (a trial's first point left out)
    int64_t alone_ns = 0;  // what the calling thread would have taken for those
    int64_t loss_ns = 0;   // the whole trial's or window's time beyond the latter
    uint32_t gap = 0;      // points to paint alone before the next trial
    uint32_t next_gap = kFirstGap;
  };
  static constexpr int kClasses = 25;

  SizeClass& class_of(int32_t count);
  static void start(SizeClass& c, Mode mode);
  static void lose(SizeClass& c, int64_t alone);

  double alone_ns_per_segment_ = 0.0;
  SizeClass classes_[kClasses];
};
