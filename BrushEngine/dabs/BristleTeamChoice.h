// How many threads paint a bristle point: a team, or the calling thread.
//
// A team pays for itself only when the point's segments outweigh posting
// the point and waking the helpers (BristleTeam.h), and on a machine whose
// processors are busy with other work a large team may not pay at all: a
// helper taken off its processor in the middle of a band holds the point,
// while a smaller team may still find processors free. The team size is therefore
// learnt from what points cost here, separately for each size class (points
// of 2^k .. 2^(k+1) - 1 segments), over the rungs 2, 4, 8, ... and the most
// threads there are:
//
//   - the calling thread's cost a segment is measured on every point it
//     paints alone (a running mean; one slow point moves it at most 2x);
//   - an untried class starts with a trial of a few points at rung 2 (or,
//     for points of many segments, at the rung that gives every thread
//     kTrialSegmentsPerThread of them). The
//     first point of a trial wakes the team and counts only if it alone
//     loses more than a window's worth; the others must together take no
//     longer than the calling thread would (or, for a trial above a working
//     team, than that team would);
//   - a class whose team works keeps it while the time it gained over the
//     calling thread (banked up to a window's worth of points alone, so that
//     a rare straggler is paid from earlier gains) is not negative at the
//     end of a window of points, and now and then tries the next rung up:
//     after 1, 2, 4, ... windows as trials there fail, and at least 32 times
//     the windows that rung's last failure cost;
//   - a lost trial from alone tries the next rung down at once; a lost
//     team steps down the same way; below 2 the class paints alone and
//     tries rung 2 again after a gap of points that doubles with every lost
//     trial (64 up to 65,536) and is at least 32 times the points the trial
//     lost, so that trials on a loaded machine (where a team point can take
//     a hundred times as long) stay a small share of the time;
//   - a trial or team is given up at once when it has lost more than the
//     calling thread would take for a whole window of points.
//
// The choice changes speed only, never the picture. Times are passed in, so
// the rules can be driven without a clock.
#pragma once

#include <cstdint>

class BristleTeamChoice {
 public:
  static constexpr int32_t kMinTeamSegments = 64;  // smaller points never get a team
  // An untried class whose points give each of more than two threads this
  // many segments starts its trial with that many threads.
  static constexpr int32_t kTrialSegmentsPerThread = 1024;
  static constexpr int32_t kTrialPoints = 8;
  static constexpr int32_t kWindowPoints = 32;
  static constexpr uint32_t kFirstGap = 64;
  static constexpr uint32_t kLastGap = 1u << 16;
  static constexpr int32_t kLossShare = 32;  // a lost trial costs at most ~1/32 of the gap after it
  static constexpr uint32_t kLastUpGap = 2048;  // windows

  // The threads for the next point of `count` segments, at most `most`; 1
  // for the calling thread alone. May start a trial. Every point given more
  // than 1 must be followed by note_team with that size.
  int32_t team_size(int32_t count, int32_t most);
  // The threads the process may paint with (the team size the user set).
  // What the classes learnt holds for one such number: a class that lost
  // its trials with two threads, or climbed only to two, says nothing of
  // eight, and would otherwise keep painting alone or climb a rung a
  // window for most of a stroke. A new number starts every class afresh;
  // the calling thread's own cost a segment is kept.
  void for_threads(int32_t threads);
  // What a point painted on the calling thread took.
  void note_alone(int32_t count, int64_t ns);
  // What a point painted by a team of `size` took.
  void note_team(int32_t count, int32_t size, int64_t ns);

  // The measured cost a segment on the calling thread, 0 before any.
  double alone_ns_per_segment() const { return alone_ns_per_segment_; }

 private:
  enum class Mode : uint8_t { kUntried, kTrial, kTeam, kAlone };
  struct SizeClass {
    Mode mode = Mode::kUntried;
    int32_t size = 1;                  // the team in use or on trial
    int32_t base_size = 1;             // a trial's way back: the working team, or 1
    double base_ns_per_segment = 0.0;  // what the way back costs a segment
    double team_ns_per_segment = 0.0;  // what the working team cost, last window
    int32_t points = 0;                // team points of the current trial or window
    int64_t team_ns = 0;               // what they took (a trial's first point left out)
    int64_t segments = 0;              // segments of the points counted in team_ns
    int64_t credit_ns = 0;             // time gained over the way back, at most a window's worth
    int64_t trial_loss_ns = 0;         // a trial's time beyond the way back, first point too
    uint32_t gap = 0;                  // points to paint alone before the next trial
    uint32_t next_gap = kFirstGap;
    uint32_t up_gap = 1;  // windows before trying the next rung up
    uint32_t next_up_gap = 1;
  };
  static constexpr int kClasses = 25;

  SizeClass& class_of(int32_t count);
  void start(SizeClass& c, Mode mode, int32_t size) const;
  void trial_from_alone(SizeClass& c, int32_t size) const;
  void drop(SizeClass& c, int64_t alone);
  void go_alone(SizeClass& c, int64_t alone, int64_t loss) const;

  double alone_ns_per_segment_ = 0.0;
  int32_t threads_ = 0;  // for_threads' last; 0 before any
  SizeClass classes_[kClasses];
};
