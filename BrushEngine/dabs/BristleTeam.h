// The helpers that paint a bristle point beside the calling thread.
//
// A point is split into jobs (its bands to paint, then its bands to apply)
// that the calling thread and the helpers take, each its own band first
// (member m band m, whose writes are then in its cache) and then whatever is
// left. The calling thread never waits for a helper that has not taken a
// job: one that wakes late, or is taken off its processor before it starts,
// finds the work done and the point over; and a member waits for the last
// band to be painted before it takes a band to apply, holding nothing. An
// OpenMP region would wait at its join for every member, and on a machine
// busy with other work one member held off its processor holds every point
// for a scheduler slice (milliseconds, against tens of microseconds of
// painting); so the helpers are the members 1 .. n - 1 of one OpenMP team
// that a thread of ours opens once and keeps open, n being the default team
// size or the processor count (the more) when the first team point comes.
// They keep the thread numbers and team slots of a team's members, so the
// per-thread tables the painting reads are the same as in any region.
// Between points they watch for the next one for a short while, then sleep;
// a posted point wakes them down a tree, each woken member waking two more.
// A wait for others' bands spins twice as long as a band takes; past that
// the band's painter is off its processor, so the calling thread sleeps
// until a job is done and a helper leaves the applying to the others
// (a yield would give the processor away for a whole slice at each look).
//
// The dab runs (BrushEngine/dabs/PaintTargets.h) hand their row bands to
// the same helpers, through run_judged_jobs, as do the document view's
// tiles and impasto shading (app/document/render) and the watercolour
// display (app/wetmedia): one fixed team, so that no refresh starts or ends
// threads and none waits for a member the machine has not yet run.
//
// Points are posted from outside any region (see paint_bristles_in_parallel),
// one at a time: a thread posting while another's point is painted runs its
// own jobs alone. (A point left behind may have the calling thread's next
// one posted while its last jobs end, post_next_point.)
#pragma once

#include <cstdint>

namespace bristle_team {

// How long a helper watches for the next point before it sleeps: a
// stroke's next point usually follows within that, and waking a sleeper
// takes about as long as a small point. (Work a model hands its helpers
// from point to point watches as long.)
constexpr int64_t kHelperWatchNs = 200'000;

// What every job of a point runs: `job` 0 .. bands - 1 paints band `job`,
// bands .. 2 bands - 1 applies band `job - bands` (only once every band is
// painted), on the thread numbered `member` (0 the calling thread).
using job_proc_t = void (*)(void* user, int32_t job, int32_t member);

// Runs the 2 x `bands` jobs of one point (bands at most kMaxTeamThreads)
// on `members` threads (0: as many as bands), helper m taking jobs only
// when m < members, and returns when all are done. With more bands than
// members a member takes the next free band when it finishes one, so that
// bands of unequal cost, or a member that starts late, leave the others
// less to wait for. `work` is the point's size in any unit the bands share
// about evenly (0: one a band), by which the pace below compares points.
// When the helpers cannot be started, or do not pay for themselves here
// (HelperPace), the calling thread runs every job, in order.
void run_point(int32_t bands, job_proc_t proc, void* user, int64_t work = 0, int32_t members = 0);

// As run_point, for a caller with work of its own to go on with while the
// helpers end the point (the next point's set-up): the calling thread
// returns once it finds no job left to take, its own done, and the point
// stays posted, its last jobs painting behind (true); finish_posted_jobs
// then waits for them, ends the point and notes it in the pace (the
// calling thread's time between the two is not the point's). False when
// the point was run whole here (no helpers, the pace running it on the
// calling thread alone, another point posted): nothing is left posted.
// Until finished, `proc` and `user` must stay valid and the calling thread
// posts no other point.
bool run_point_behind(int32_t bands, job_proc_t proc, void* user, int64_t work = 0,
                      int32_t members = 0);

// As run_point, for a caller that has judged already that the helpers pay
// (the dab runs, PaintTargets.h): the helpers are asked whatever the pace
// below says, and the pace learns nothing from these jobs.
void run_judged_jobs(int32_t bands, job_proc_t proc, void* user);

// The same jobs in two halves, for a caller with other work meanwhile (the
// stream of dab runs painted behind the placing, PaintTargets.h): the
// helpers are asked and the call returns at once, the calling thread
// taking no job; finish_posted_jobs then takes the jobs no helper has
// begun, waits for those begun, and ends the point. False, with nothing
// posted, when there are no helpers or another point is posted: the caller
// then runs the jobs itself. Until the posted jobs are finished `proc` and
// `user` must stay valid, and the calling thread posts no other point
// (one would run alone). With `paint_only` the point has only its first
// half, jobs 0 .. bands - 1 (for a caller with nothing to apply): no
// member waits for the last band to take an empty job, and the point is
// over once every band is painted.
bool post_judged_jobs(int32_t bands, job_proc_t proc, void* user, bool paint_only = false);
void finish_posted_jobs();

// The next point of a caller of run_point_behind, posted while the last
// one's jobs still run (all of them taken), so that the helpers done with
// theirs go on to the next point's at once: can_post_next_point says
// whether one may be (a point of the same bands and members left behind,
// and the pace not keeping points on the calling thread), and
// post_next_point then posts it. No helper takes its first job, the calling
// thread's. finish_posted_jobs then ends the last point only, and the next
// becomes the one posted; run_next_point_behind takes the calling thread's
// jobs of it, as run_point_behind does, and leaves it posted for
// finish_posted_jobs. A job of the next point may therefore run while the
// last one's end: each must wait for whatever of the last point it needs,
// and none may end before the last point's job of the same number (a job's
// done mark holds the number of the last point to end it: the later mark
// would hide the earlier). A caller whose next jobs all wait for the last
// point's end before they finish, as the bristles' do, meets both.
bool can_post_next_point(int32_t bands, int32_t members);
void post_next_point(int32_t bands, job_proc_t proc, void* user, int64_t work, int32_t members);
void run_next_point_behind();

// Whether asking the helpers pays on this machine, judged from what the
// calling thread measures, so that teams are never slower than the calling
// thread alone on a machine busy with other work either: there a helper
// taken off its processor in the middle of a band holds the point for a
// scheduler slice, a hundred times the point. The calling thread times
// each job it runs (its cost a unit of work for painting and for applying:
// running means, one slow job moving them at most 2x) and a point with the
// helpers from posting to return. A point's gain is what the calling thread
// would have taken alone (as its own jobs cost, or as points painted alone
// without the split cost, when there are such) minus what it took. Gains
// are banked, up to
// kBankPoints points' worth, so that a winning team pays for a rare
// straggler from what it gained before; at the end of a window of points
// the bank must not be below zero. When it is, or at once when it falls
// more than a window's worth of points below zero, the next points run on
// the calling thread alone, as many as take 32 times that loss, and at least a
// gap that doubles with every lost window (16 up to 65,536 points) and is
// reset by a won one; then the helpers are asked again. The first point
// after a pause wakes helpers that slept: it counts only if it alone loses
// more than a window's worth. Only who runs the jobs depends on the clock,
// never what they paint. Times are passed in, so the rules can be driven
// without a clock.
class HelperPace {
 public:
  static constexpr int32_t kWindowPoints = 32;
  static constexpr int32_t kBankPoints = 4096;
  static constexpr uint32_t kFirstGap = 16;
  static constexpr uint32_t kLastGap = 1u << 16;
  static constexpr int32_t kLossShare = 32;
  enum Kind : uint8_t { kPaint = 0, kApply = 1 };

  // The threads the process may paint with: a pause or gains earned with
  // another number say nothing of this one, which is judged afresh (the
  // calling thread's own costs are kept).
  void for_threads(int32_t threads);
  // Whether the next point runs on the calling thread alone (counting it).
  bool alone();
  // A job of `work` units the calling thread ran in `ns`; returns the time
  // to count for it (held to twice the usual, so that the calling thread's
  // own preemption is not charged to the helpers).
  int64_t note_job(Kind kind, double work, int64_t ns);
  // A point of `work` units painted on the calling thread without the
  // split into bands: when there are such points, the team is judged
  // against them rather than against its own jobs, which pay for the split.
  void note_alone_point(double work, int64_t ns);
  // A point of `work` units in `bands` bands run with the helpers: the
  // calling thread counted `own_ns` for its jobs and spent `other_ns`
  // besides (posting, taking jobs, waiting for helpers' bands).
  void note_team_point(int64_t work, int64_t own_ns, int64_t other_ns);

  // The calling thread's measured cost of a unit of work, 0 before any.
  double ns_per_work(Kind kind) const { return ns_per_work_[kind]; }
  // Points still to run alone.
  uint32_t alone_left() const { return alone_left_; }

 private:
  void pause(int64_t loss, double alone);

  double ns_per_work_[2] = {0.0, 0.0};
  double alone_ns_per_work_ = 0.0;  // points painted without the split
  int64_t credit_ = 0;
  int32_t window_points_ = 0;
  uint32_t alone_left_ = 0;
  uint32_t next_gap_ = kFirstGap;
  bool waking_ = true;   // the next point with helpers is the first after a pause
  int32_t threads_ = 0;  // for_threads' last; 0 before any
};

// For a caller that can paint a point more cheaply without its split into
// bands: whether the pace has the next point run on the calling thread
// alone (counting it, as run_point would), and what a point of `work` units
// painted alone that way took, which the pace then compares teams with.
// Neither does anything while another thread's point is posted, or before
// the helpers are started.
bool take_alone_point();
void note_alone_point(int64_t work, int64_t ns);

// Whether the pace has the next points run on the calling thread alone (a
// machine found busy with other work), without counting one: a caller
// with work of its own to share out beside a point's keeps it on the
// calling thread meanwhile. False while another thread's point is posted.
bool helpers_paused();

// The threads a piece of work of the calling thread may be shared among now:
// the default team size (at most kMaxTeamThreads), or 1 inside an OpenMP
// region and while the helpers are paused. Whether sharing pays for the
// work is the caller's to judge.
int32_t sharing_team();

// The helpers asked for (0 before the first point, or when they could not
// be started). Calling thread only.
int32_t helper_count();

// Tests: with `always`, every point asks the helpers, however the last
// points fared, so that the helpers' share of the work is exercised.
void use_helpers_always_for_tests(bool always);
// Tests: forgets what points with helpers cost, and the always switch.
void reset_helpers_for_tests();

}  // namespace bristle_team
