// The pace of the dab runs (PaintTargets.h): whether the team of threads
// or the calling thread alone paints the next runs, judged from the clock.
// Main thread only; the rules take their times as arguments, so that tests
// can drive them without a clock.
#pragma once

#include <algorithm>
#include <cstdint>

namespace paint_targets_runs {

// How fast runs paint on the calling thread and by the team, and whether a
// team is worth starting. A team whose threads the machine does not run (a
// loaded machine: a thread descheduled holds up the team's end, and the
// others spin meanwhile) can take many times as long as one thread. When
// the team's recent runs (each counted at no more than twice the one-thread
// time, so that one stall does not decide) come out slower than one thread,
// the next runs are painted on the calling thread, more of them each time
// it happens again, and the team is tried again after them for a few runs
// before it is judged again. Only the team's
// size depends on the clock, never a painted byte.
// Painting behind is judged by what a stretch of a stroke costs on the
// clock: each stretch the script player plays between begin_painting_behind
// and end_painting_behind (a tick's worth of points) is timed whole, the
// placing included, per unit of the work it painted, and stretches painted
// behind are compared with stretches painted on the calling thread alone.
// A machine whose processors are all taken by other work gives the process
// no more time for more threads, and the helpers, spinning and painting,
// take it from the main thread, whose placing then holds everything up:
// only the whole stretch shows that. When painting behind comes out
// slower, the next runs are painted alone (a stretch or more: the pause
// doubles each time it happens again). Until a stretch alone has been
// timed there is nothing to compare with: a stretch behind in which the
// main thread had its processor for less than kLeastRunning of the time
// (the sign of a machine with none to spare) is followed by a pause that
// times one; on a free machine none is taken.
struct TeamPace {
  static constexpr int32_t kFirstPause = 16, kLongestPause = 256, kTrialRuns = 4;
  static constexpr int64_t kMeasured = 4096;  // smaller runs are not timed
  double serial_ns_per_work = 0.0;            // 0 until a run was timed on one thread
  double team_ns_per_work = 0.0;              // 0 until a run was timed by the team
  int32_t serial_runs_left = 0;
  int32_t trial_runs_left = kTrialRuns;
  int32_t pause = kFirstPause;
  // Painting behind: the clock's ns per unit of work of stretches painted
  // behind and alone (0 until one is timed), and the next pause.
  static constexpr int32_t kFirstStreamPause = 64, kLongestStreamPause = 2048;
  static constexpr int64_t kStretchWork = 16 * kMeasured;  // smaller stretches say little
  static constexpr double kLeastRunning = 0.9;
  double behind_ns_per_work = 0.0;
  double alone_ns_per_work = 0.0;
  int32_t stream_pause = kFirstStreamPause;

  // What the team's runs taught holds for one team size: a pause earned by
  // a team of two on a loaded machine, or a team's rate, says nothing of a
  // team of eight. A new size is judged afresh; the calling thread's own
  // rates are kept.
  int32_t team = 0;  // the size judged, 0 before any
  void ForTeam(int32_t size) {
    if (size == team) return;
    const bool first = team == 0;
    team = size;
    if (first) return;
    team_ns_per_work = behind_ns_per_work = 0.0;
    serial_runs_left = 0;
    trial_runs_left = kTrialRuns;
    pause = kFirstPause;
    stream_pause = kFirstStreamPause;
  }

  static double Mix(double average, double sample) {
    return average <= 0.0 ? sample : 0.75 * average + 0.25 * sample;
  }
  void Note(bool team, double ns, int64_t work) {
    if (work < kMeasured) return;
    const double rate = ns / double(work);
    if (!team) {
      serial_ns_per_work = Mix(serial_ns_per_work, rate);
      return;
    }
    team_ns_per_work = Mix(team_ns_per_work, std::min(rate, 2.0 * serial_ns_per_work));
    // The first runs of a team wake threads that slept: they are not judged.
    if (trial_runs_left > 0) {
      --trial_runs_left;
      return;
    }
    if (team_ns_per_work < serial_ns_per_work) {
      pause = kFirstPause;
      return;
    }
    serial_runs_left = pause;
    trial_runs_left = kTrialRuns;
    pause = std::min(pause * 2, kLongestPause);
  }
  // A stretch took `ns` for `work`, painted behind (`behind`) or alone, the
  // main thread running for `cpu_ns` of it.
  void NoteStretch(bool behind, int64_t ns, int64_t work, int64_t cpu_ns) {
    if (work < kStretchWork || ns <= 0) return;
    const double rate = double(ns) / double(work);
    if (!behind) {
      alone_ns_per_work = Mix(alone_ns_per_work, rate);
      return;
    }
    if (alone_ns_per_work <= 0.0) {
      if (double(cpu_ns) >= kLeastRunning * double(ns)) return;
    } else {
      behind_ns_per_work = Mix(behind_ns_per_work, std::min(rate, 4.0 * alone_ns_per_work));
      if (behind_ns_per_work < alone_ns_per_work) {
        stream_pause = kFirstStreamPause;
        return;
      }
    }
    // Slower, or a machine without processors to spare and nothing alone
    // to compare with yet: a pause, which times the stretches alone.
    behind_ns_per_work = 0.0;
    serial_runs_left = std::max(serial_runs_left, stream_pause);
    if (alone_ns_per_work > 0.0) stream_pause = std::min(stream_pause * 2, kLongestStreamPause);
  }
};

}  // namespace paint_targets_runs
