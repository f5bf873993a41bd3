#include "BrushEngine/dabs/BristleTeamChoice.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "BrushEngine/dabs/BristleTeam.h"
#include "platform/os/threads.h"
#include "rip/TileLoadWaits.h"

namespace {

// The rungs are 2, 4, 8, ... below `most`, and `most`; 0 for none.
int32_t RungUp(int32_t size, int32_t most) {
  return size >= most ? 0 : std::min(2 * size, most);
}

// The rung an untried size class starts at: 2, or for points of many
// segments the highest rung (or `most`) that still gives each thread
// kTrialSegmentsPerThread of them.
int32_t FirstRung(int32_t count, int32_t most) {
  const int32_t threads = count / BristleTeamChoice::kTrialSegmentsPerThread;
  if (threads >= most) return most;
  return std::max(2, int32_t(std::bit_floor(uint32_t(std::max(threads, 1)))));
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
      // Points large enough to give every thread kTrialSegmentsPerThread
      // start higher: a stroke of such points may end before a climb from
      // two threads would reach them, and one stalled trial costs them
      // little beside the point itself.
      trial_from_alone(c, FirstRung(count, most));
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

void BristleTeamChoice::for_threads(int32_t threads) {
  if (threads == threads_) return;
  const bool first = threads_ == 0;
  threads_ = threads;
  if (first) return;
  for (SizeClass& c : classes_) c = SizeClass{};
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

// --- The helpers (BristleTeam.h) ---------------------------------------------

namespace bristle_team {

void HelperPace::for_threads(int32_t threads) {
  if (threads == threads_) return;
  const bool first = threads_ == 0;
  threads_ = threads;
  if (first) return;
  credit_ = 0;
  window_points_ = 0;
  alone_left_ = 0;
  next_gap_ = kFirstGap;
  waking_ = true;
}

bool HelperPace::alone() {
  if (alone_left_ == 0) return false;
  --alone_left_;
  return true;
}

int64_t HelperPace::note_job(Kind kind, double work, int64_t ns) {
  ns = std::max<int64_t>(ns, 0);
  if (work <= 0.0) return ns;
  double& mean = ns_per_work_[kind];
  const int64_t counted = mean > 0.0 ? std::min(ns, int64_t(2.0 * mean * work)) : ns;
  const double sample = double(counted) / work;
  mean = mean <= 0.0 ? sample : (3.0 * mean + sample) / 4.0;
  return counted;
}

void HelperPace::note_alone_point(double work, int64_t ns) {
  if (work <= 0.0 || ns < 0) return;
  double& mean = alone_ns_per_work_;
  const double sample = double(ns) / work;
  mean = mean <= 0.0 ? sample : (3.0 * mean + std::min(sample, 2.0 * mean)) / 4.0;
}

void HelperPace::note_team_point(int64_t work, int64_t own_ns, int64_t other_ns) {
  const double per_work =
      alone_ns_per_work_ > 0.0 ? alone_ns_per_work_ : ns_per_work_[kPaint] + ns_per_work_[kApply];
  const double alone = per_work * double(work);
  if (work <= 0 || alone <= 0.0) return;
  const int64_t gain = int64_t(alone) - own_ns - other_ns;
  const double window = alone * kWindowPoints;
  if (waking_) {
    waking_ = false;
    if (double(-gain) > window) pause(-gain, alone);
    return;
  }
  // Gains are banked, up to kBankPoints points' worth, so that a team
  // that wins pays for a rare straggler from what it gained before.
  credit_ = std::min(credit_ + gain, int64_t(alone * kBankPoints));
  ++window_points_;
  if (double(-credit_) > window) {
    pause(-credit_, alone);
    return;
  }
  if (window_points_ < kWindowPoints) return;
  window_points_ = 0;
  if (credit_ < 0) {
    pause(-credit_, alone);
  } else {
    next_gap_ = kFirstGap;
  }
}

void HelperPace::pause(int64_t loss, double alone) {
  // Long enough alone that this loss is a small share of the time.
  const double amortise = double(std::max<int64_t>(loss, 0)) / alone * double(kLossShare);
  alone_left_ = std::max(next_gap_, uint32_t(std::min(amortise, double(kLastGap))));
  next_gap_ = std::min(2 * alone_left_, kLastGap);
  credit_ = 0;
  window_points_ = 0;
  waking_ = true;
}

namespace bristle_team_detail {

constexpr int64_t kWatchNs = kHelperWatchNs;
// How long a thread waits for others' bands by spinning, at least: a wait
// much longer than a band takes is for a helper taken off its processor,
// and spinning on would only spend a processor that the calling thread or
// that helper may need (see Team::spin_ns).
constexpr int64_t kSpinNs = 100'000;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Spins until done(), for kSpinNs at most; returns done().
template <class Done>
bool SpinFor(Done done, int64_t spin_ns = kSpinNs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(spin_ns);
  for (int spins = 1; !done(); ++spins) {
    bw::platform::spin_pause();
    if (spins % 64 == 0 && std::chrono::steady_clock::now() >= until) return done();
  }
  return true;
}

// A member's doorbell: rung when the member sleeps and a point it may work
// on is posted (a watching member sees the post itself), by the one that
// wakes it.
struct alignas(64) Bell {
  std::atomic<uint32_t> rings{0};
  std::atomic<bool> asleep{false};
};

// A job's claim: the number of the last point that took it, and of the
// last point that ran it to its end. The member that runs a job holds its
// line from the claim, so saying it is done takes no other line.
struct alignas(64) Claim {
  std::atomic<uint64_t> point{0};
  std::atomic<uint64_t> done{0};
};

// The point being painted: `current` holds its number (bits 8 ..), its
// band count (bits 0 .. 6) and whether it has its painting half alone
// (bit 7: no jobs to apply, which no member then waits to take, so that
// the point ends as its last band is painted). A job is taken by raising its claim to the
// point's number, which fails once the job is taken, and so for every job
// of a point that is over. A helper therefore reads the other fields only
// while it holds a job, and the calling thread rewrites them only when
// every job is done.
//
// What every member reads at each job (the point's procedure, members and
// spin) is written only at the post, on the line of `current`: a post
// takes one line from the watching members, and a member that sees it has
// the rest of the point with it. A job done is said on its own claim's
// line, not by raising a counter of the point's: one counter would pass
// from member to member at each job, and the last jobs' members would
// queue for it at the end of every point while the calling thread waits.
constexpr uint64_t kBandsBits = 0x7F, kPaintOnly = 0x80;
static_assert(bw::platform::kMaxTeamThreads <= int(kBandsBits));

struct alignas(64) Team {
  std::atomic<uint64_t> current{0};
  std::atomic<int32_t> members{0};  // the threads that take the point's jobs
  std::atomic<int32_t> woken{1};    // the members the point wakes (`processors` below)
  // No helper takes the point's first job: the calling thread's, which it
  // comes to only once the point before has ended (post_next_point).
  std::atomic<bool> caller_first{false};
  // The point's procedure, at its number's parity: a point posted behind
  // another whose last jobs still run leaves theirs as they were.
  std::array<job_proc_t, 2> procs{};
  std::array<void*, 2> users{};
  // How long a wait for others' bands spins: twice what a band of the
  // point costs the calling thread, within kSpinNs .. 10 kSpinNs.
  std::atomic<int64_t> spin_ns{kSpinNs};
  std::array<Claim, 2 * size_t(bw::platform::kMaxTeamThreads)> claims;
  // Raised by a helper ending a job while the calling thread sleeps for
  // one (read by every member at each job, written only then).
  alignas(64) std::atomic<uint32_t> wakes{0};
  std::atomic<bool> caller_asleep{false};  // waits for `wakes` to move
  alignas(64) HelperPace pace;             // the poster's
  std::atomic<bool> always{false};
  std::atomic<bool> running{false};  // the helpers are started

  std::array<Bell, bw::platform::kMaxTeamThreads> bells;
  // (a line of its own: the poster takes and gives it back at every point,
  // and every helper reads `stop` between points)
  alignas(64) std::atomic<bool> posting{false};  // a point is being painted
  alignas(64) std::atomic<bool> stop{false};
  std::once_flag started;
  std::thread opener;
  int32_t helpers = 0;
  // Members a point wakes, the calling thread included: at most one a
  // processor this process may run on, since more could only take
  // processors from those painting; the bands go to those awake.
  int32_t processors = 1;

  ~Team() {
    if (!opener.joinable()) return;
    stop.store(true);
    stop.notify_all();
    for (Bell& b : bells) {
      b.rings.fetch_add(1);
      b.rings.notify_all();
    }
    opener.join();
  }
};

Team& TheTeam() {
  static Team team;
  return team;
}

// Wakes `member` if it sleeps; one still watching sees the post of
// `current` itself, and the line it spins on is left alone. The post (or
// the ringer's view of it) comes before the look at `asleep`, and a member
// going to sleep says so before its last look at `current` (Helper), so
// that one of the two sees the other.
void Ring(Team& t, int32_t member) {
  Bell& b = t.bells[size_t(member)];
  if (!b.asleep.load(std::memory_order_seq_cst)) return;
  b.rings.fetch_add(1, std::memory_order_seq_cst);
  b.rings.notify_one();
}

// Members wake one another down a binary tree (member m rings 2m + 1 and
// 2m + 2), so that no thread pays for waking them all, a sleeping team is
// woken in a few steps, and only the members the point can use are woken.
void RingNext(Team& t, int32_t member, int32_t bands) {
  for (int32_t next = 2 * member + 1; next <= 2 * member + 2 && next < bands; ++next) Ring(t, next);
}

// Whether RingNext would find one to wake.
bool NextAsleep(Team& t, int32_t member, int32_t bands) {
  for (int32_t next = 2 * member + 1; next <= 2 * member + 2 && next < bands; ++next)
    if (t.bells[size_t(next)].asleep.load(std::memory_order_seq_cst)) return true;
  return false;
}

bool TryClaim(Team& t, int32_t job, uint64_t point) {
  std::atomic<uint64_t>& claim = t.claims[size_t(job)].point;
  uint64_t seen = claim.load(std::memory_order_acquire);
  while (seen < point)
    if (claim.compare_exchange_weak(seen, point, std::memory_order_acq_rel,
                                    std::memory_order_acquire))
      return true;
  return false;
}

// Whether jobs `first` .. `first` + count - 1 of point `point` are done,
// looked at from `*next` on (`*next` left at the first not done).
bool JobsDone(Team& t, uint64_t point, int32_t first, int32_t count, int32_t* next) {
  for (; *next < count; ++*next)
    if (t.claims[size_t(first) + size_t(*next)].done.load(std::memory_order_acquire) < point)
      return false;
  return true;
}

// The first free job of `first` .. `first` + bands - 1 of point `point`,
// from the member's own share of the bands on (the bands it painted are
// those whose writes are in its cache), or -1.
int32_t TakeJob(Team& t, uint64_t point, int32_t first, int32_t bands, int32_t member,
                int32_t members) {
  const int32_t own = int32_t(int64_t(member) * bands / std::max(members, 1));
  const bool skip_first =
      first == 0 && member != 0 && t.caller_first.load(std::memory_order_relaxed);
  for (int32_t k = 0; k < bands; ++k) {
    const int32_t job = first + (own + k) % bands;
    if (job == 0 && skip_first) continue;
    if (TryClaim(t, job, point)) return job;
  }
  return -1;
}

// What the calling thread's own jobs of a point took: as measured, and as
// counted by the pace.
struct OwnJobs {
  double work = 0.0;  // a job's share of the point
  int64_t raw_ns = 0;
  int64_t counted_ns = 0;
};

void RunJob(Team& t, job_proc_t proc, void* user, int32_t job, int32_t bands, int32_t member,
            OwnJobs* own) {
  if (own == nullptr) {
    proc(user, job, member);
    return;
  }
  const int64_t start = NowNs();
  proc(user, job, member);
  const int64_t ns = NowNs() - start;
  own->raw_ns += ns;
  own->counted_ns +=
      t.pace.note_job(job < bands ? HelperPace::kPaint : HelperPace::kApply, own->work, ns);
}

// The calling thread's wait for helpers' jobs: a spin as long as a band
// takes, then asleep until a helper finishes a job. A yield instead would
// hand the processor to other work for a whole slice at each look.
// A helper that ends a job says so before it looks at `caller_asleep`, and
// the calling thread says it sleeps before its last look at the jobs, so
// that one of the two sees the other (Work).
template <class Done>
void WaitForHelpers(Team& t, Done done) {
  if (SpinFor(done, t.spin_ns.load(std::memory_order_relaxed))) return;
  t.caller_asleep.store(true, std::memory_order_seq_cst);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  for (;;) {
    const uint32_t seen = t.wakes.load(std::memory_order_seq_cst);
    if (done()) break;
    t.wakes.wait(seen, std::memory_order_seq_cst);
  }
  t.caller_asleep.store(false, std::memory_order_relaxed);
}

// Takes and runs jobs of point `point` on thread `member` until none is
// left or another point is posted; the calling thread times its own.
void Work(Team& t, uint64_t point, int32_t member, OwnJobs* own = nullptr) {
  for (;;) {
    const uint64_t current = t.current.load(std::memory_order_acquire);
    if (current >> 8 != point) return;
    const auto bands = int32_t(current & kBandsBits);
    const bool paint_only = (current & kPaintOnly) != 0;
    const int32_t members = std::min(t.members.load(std::memory_order_relaxed), bands);
    if (member >= members) return;
    int32_t job = TakeJob(t, point, 0, bands, member, members);
    if (job < 0) {
      if (paint_only) return;
      // Applying needs every band's writes. The wait holds no job, so a
      // thread taken off its processor here holds up nobody; a helper that
      // waits longer than a band takes leaves the applying to the others
      // rather than spend the processor the calling thread may need.
      int32_t next = 0;
      const auto painted = [&] {
        return JobsDone(t, point, 0, bands, &next) ||
               t.current.load(std::memory_order_acquire) >> 8 != point;
      };
      if (member == 0)
        WaitForHelpers(t, painted);
      else if (!SpinFor(painted, t.spin_ns.load(std::memory_order_relaxed)))
        return;
      job = TakeJob(t, point, bands, bands, member, members);
      if (job < 0) return;
    }
    RunJob(t, t.procs[point & 1], t.users[point & 1], job, bands, member, own);
    t.claims[size_t(job)].done.store(point, std::memory_order_seq_cst);
    if (member != 0 && t.caller_asleep.load(std::memory_order_seq_cst)) {
      t.wakes.fetch_add(1, std::memory_order_seq_cst);
      t.wakes.notify_one();
    }
  }
}

void Helper(Team& t, int32_t member) {
  Bell& bell = t.bells[size_t(member)];
  uint32_t seen = bell.rings.load(std::memory_order_acquire);
  while (!t.stop.load(std::memory_order_acquire)) {
    const uint64_t current = t.current.load(std::memory_order_acquire);
    const auto bands = int32_t(current & kBandsBits);
    const int32_t jobs = (current & kPaintOnly) != 0 ? bands : 2 * bands;
    // A point already over wakes nobody. Whether it is over is asked only
    // when there is a sleeper to wake: the look takes the line of the job
    // its member is about to claim.
    const int32_t woken = t.woken.load(std::memory_order_relaxed);
    int32_t next = 0;
    if (NextAsleep(t, member, woken) && !JobsDone(t, current >> 8, 0, jobs, &next))
      RingNext(t, member, woken);
    Work(t, current >> 8, member);
    // A watching member the next point wakes takes it as soon as it is
    // posted, not once the ringing reaches it down the tree: every watcher
    // sees the post's store of `current` at once.
    bool rung = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(kWatchNs);
    for (int spins = 1; !rung; ++spins) {
      bw::platform::spin_pause();
      rung = bell.rings.load(std::memory_order_acquire) != seen ||
             (t.current.load(std::memory_order_acquire) != current &&
              member < t.woken.load(std::memory_order_relaxed));
      if (spins % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
    }
    if (!rung) {
      bell.asleep.store(true, std::memory_order_seq_cst);
      // A point posted before the store above was not rung for.
      const bool posted = t.current.load(std::memory_order_seq_cst) != current &&
                          member < t.woken.load(std::memory_order_relaxed);
      if (!posted && bell.rings.load(std::memory_order_seq_cst) == seen) bell.rings.wait(seen);
      bell.asleep.store(false, std::memory_order_relaxed);
    }
    seen = bell.rings.load(std::memory_order_acquire);
  }
}

void Start(Team& t) {
  // Enough for the default team or every processor, whichever is more: the
  // team cannot grow later, and members a point cannot use only sleep.
  const int32_t n = std::clamp(std::max(omp_get_max_threads(), omp_get_num_procs()), 1,
                               bw::platform::kMaxTeamThreads);
  if (n < 2) return;
  t.processors = std::max(omp_get_num_procs(), 1);
  try {
    t.opener = std::thread([&t, n] {
#pragma omp parallel num_threads(n)
      {
        const int32_t member = omp_get_thread_num();
        if (member == 0) {
          // The opener shares the calling thread's slot: it paints nothing.
          t.stop.wait(false);
        } else {
          Helper(t, member);
        }
      }
    });
    t.helpers = n - 1;
    t.running.store(true, std::memory_order_release);
  } catch (const std::system_error&) {
    t.helpers = 0;  // the calling thread paints alone
  }
}

}  // namespace bristle_team_detail

namespace bristle_team_detail {

// Publishes a point of `bands` bands for `members` threads (proc and user
// set) and wakes the helpers it can use; `band_ns` is what a band is
// expected to take the calling thread (0: unknown). Returns the point's
// number.
uint64_t Post(Team& t, int32_t bands, int32_t members, double band_ns, job_proc_t proc, void* user,
              bool paint_only = false, bool caller_first = false) {
  t.spin_ns.store(std::clamp(int64_t(2.0 * band_ns), kSpinNs, 10 * kSpinNs),
                  std::memory_order_relaxed);
  const uint64_t point = (t.current.load(std::memory_order_relaxed) >> 8) + 1;
  const int32_t woken = std::min({members, bands, t.processors});
  t.procs[point & 1] = proc;
  t.users[point & 1] = user;
  t.woken.store(woken, std::memory_order_relaxed);
  t.members.store(members, std::memory_order_relaxed);
  t.caller_first.store(caller_first, std::memory_order_relaxed);
  t.current.store((point << 8) | uint64_t(bands) | (paint_only ? kPaintOnly : 0),
                  std::memory_order_seq_cst);
  RingNext(t, 0, woken);
  return point;
}

// The calling thread's part of a posted point: the jobs left, then a wait
// for those begun by helpers.
void Finish(Team& t, uint64_t point, int32_t jobs, OwnJobs* timed) {
  Work(t, point, 0, timed);
  int32_t next = 0;
  WaitForHelpers(t, [&] { return JobsDone(t, point, 0, jobs, &next); });
}

// Posted and not yet finished: the point's number and jobs (calling
// thread only).
uint64_t g_posted_point = 0;
int32_t g_posted_jobs = 0;
int32_t g_posted_members = 0;  // a point left behind by run_point_behind; else 0
// The point posted behind it (PostNext): its number (0 for none), bands,
// members and work.
struct NextPoint {
  uint64_t point = 0;
  int32_t bands = 0, members = 0;
  int64_t work = 0;
};
NextPoint g_next;
// The posted point's work while the calling thread has not yet taken its
// jobs (one posted behind the last, RunNextBehind's to take); else 0.
int64_t g_unworked = 0;
// Said from posting to the end of the point: the calling thread's own work
// meanwhile loads tiles beside the helpers.
std::optional<bw::rip::PaintingBesideHelpers> g_posted_beside;
// A paced point left behind (RunPoint with `behind`): what the pace notes
// of it once it is finished, the wait at the finish added to `other_ns`.
struct PacedBehind {
  bool pending = false;
  int64_t work = 0, own_ns = 0, other_ns = 0;
};
PacedBehind g_paced_behind;

// A point's bands and members as the team holds them: at most its most
// bands, and no more members than bands (all of them for none given).
void HeldBands(int32_t* bands, int32_t* members) {
  *bands = std::min(*bands, bw::platform::kMaxTeamThreads);
  *members = *members <= 0 ? *bands : std::min(*members, *bands);
}

// A point with the helpers; `paced` as run_point (true) or run_judged_jobs.
// With `behind`, the calling thread returns once it finds no job left to
// take and the point stays posted (true) for FinishPosted; false: the
// point is over.
bool RunPoint(int32_t bands, int32_t members, job_proc_t proc, void* user, int64_t work, bool paced,
              bool behind = false) {
  if (bands <= 0 || proc == nullptr) return false;
  Team& t = TheTeam();
  std::call_once(t.started, [&t] { Start(t); });
  HeldBands(&bands, &members);
  // One point at a time: a second thread posting meanwhile paints alone.
  if (t.helpers == 0 || t.posting.exchange(true, std::memory_order_acquire)) {
    for (int32_t job = 0; job < 2 * bands; ++job) proc(user, job, 0);
    return false;
  }
  if (work <= 0) work = bands;
  OwnJobs own;
  own.work = double(work) / double(bands);
  // A caller that judges the team itself leaves the pace alone: its jobs
  // are not the bristles' and would skew what the pace learns of them.
  OwnJobs* const timed = paced ? &own : nullptr;
  if (paced) t.pace.for_threads(omp_get_max_threads());
  if (paced && !t.always.load(std::memory_order_relaxed) && t.pace.alone()) {
    for (int32_t job = 0; job < 2 * bands; ++job) RunJob(t, proc, user, job, bands, 0, timed);
    t.posting.store(false, std::memory_order_release);
    return false;
  }
  // The helpers hold tiles while they paint: a load of the calling thread's
  // own jobs waits for one rather than fail.
  // (said until the end of a point left behind)
  std::optional<bw::rip::PaintingBesideHelpers> beside;
  if (behind)
    g_posted_beside.emplace();
  else
    beside.emplace();
  const int64_t start = NowNs();
  const uint64_t point =
      Post(t, bands, members, own.work * t.pace.ns_per_work(HelperPace::kPaint), proc, user);
  if (behind) {
    Work(t, point, 0, timed);
    g_posted_point = point;
    g_posted_jobs = 2 * bands;
    g_posted_members = members;
    g_paced_behind = {paced, work, own.counted_ns, NowNs() - start - own.raw_ns};
    return true;
  }
  Finish(t, point, 2 * bands, timed);
  if (paced) t.pace.note_team_point(work, own.counted_ns, NowNs() - start - own.raw_ns);
  t.posting.store(false, std::memory_order_release);
  return false;
}

bool PostJudged(int32_t bands, job_proc_t proc, void* user, bool paint_only) {
  if (bands <= 0 || proc == nullptr || g_posted_point != 0) return false;
  Team& t = TheTeam();
  std::call_once(t.started, [&t] { Start(t); });
  bands = std::min(bands, bw::platform::kMaxTeamThreads);
  if (t.helpers == 0 || t.posting.exchange(true, std::memory_order_acquire)) return false;
  g_posted_beside.emplace();
  g_posted_point = Post(t, bands, bands, 0.0, proc, user, paint_only);
  g_posted_jobs = paint_only ? bands : 2 * bands;
  return true;
}

void FinishPosted() {
  if (g_posted_point == 0) return;
  Team& t = TheTeam();
  const int64_t start = g_paced_behind.pending ? NowNs() : 0;
  // A point left behind has mostly ended by now. A job done was taken, so
  // when every one is done there is none to take and none to wait for, and
  // one look at the claims ends the point, instead of a look for a job to
  // take in each half and a wait after each.
  int32_t next = 0;
  if (!JobsDone(t, g_posted_point, 0, g_posted_jobs, &next))
    Finish(t, g_posted_point, g_posted_jobs, nullptr);
  if (g_paced_behind.pending) {
    g_paced_behind.pending = false;
    t.pace.note_team_point(g_paced_behind.work, g_paced_behind.own_ns,
                           g_paced_behind.other_ns + NowNs() - start);
  }
  g_posted_point = 0;
  g_posted_jobs = 0;
  g_posted_members = 0;
  g_unworked = 0;
  if (g_next.point != 0) {
    // The point posted behind is now the one posted, still said beside
    // the helpers.
    g_posted_point = g_next.point;
    g_posted_jobs = 2 * g_next.bands;
    g_posted_members = g_next.members;
    g_unworked = g_next.work;
    g_next = {};
    return;
  }
  g_posted_beside.reset();
  t.posting.store(false, std::memory_order_release);
}

bool CanPostNext(int32_t bands, int32_t members) {
  HeldBands(&bands, &members);
  if (bands <= 0 || g_posted_point == 0 || g_posted_members == 0 || !g_paced_behind.pending ||
      g_next.point != 0 || g_posted_jobs != 2 * bands || g_posted_members != members)
    return false;
  // Only the point's end is left: every job of it is taken (the calling
  // thread came back from it finding none). The pace is the calling
  // thread's, which holds the post: a point it would have run alone is not
  // posted behind.
  Team& t = TheTeam();
  t.pace.for_threads(omp_get_max_threads());
  return t.always.load(std::memory_order_relaxed) || t.pace.alone_left() == 0;
}

void PostNext(int32_t bands, job_proc_t proc, void* user, int64_t work, int32_t members) {
  Team& t = TheTeam();
  HeldBands(&bands, &members);
  if (work <= 0) work = bands;
  const double band_ns = double(work) / double(bands) * t.pace.ns_per_work(HelperPace::kPaint);
  g_next = {Post(t, bands, members, band_ns, proc, user, false, true), bands, members, work};
}

// The calling thread's jobs of a point posted behind the last, once that
// one is finished (as RunPoint's with `behind`).
void RunNextBehind() {
  if (g_unworked == 0 || g_posted_point == 0) return;
  Team& t = TheTeam();
  OwnJobs own;
  own.work = 2.0 * double(g_unworked) / double(g_posted_jobs);  // (jobs: two a band)
  const int64_t start = NowNs();
  Work(t, g_posted_point, 0, &own);
  g_paced_behind = {true, g_unworked, own.counted_ns, NowNs() - start - own.raw_ns};
  g_unworked = 0;
}

}  // namespace bristle_team_detail

void run_point(int32_t bands, job_proc_t proc, void* user, int64_t work, int32_t members) {
  bristle_team_detail::RunPoint(bands, members, proc, user, work, true);
}

bool run_point_behind(int32_t bands, job_proc_t proc, void* user, int64_t work, int32_t members) {
  return bristle_team_detail::RunPoint(bands, members, proc, user, work, true, true);
}

void run_judged_jobs(int32_t bands, job_proc_t proc, void* user) {
  bristle_team_detail::RunPoint(bands, bands, proc, user, 0, false);
}

bool post_judged_jobs(int32_t bands, job_proc_t proc, void* user, bool paint_only) {
  return bristle_team_detail::PostJudged(bands, proc, user, paint_only);
}

void finish_posted_jobs() {
  bristle_team_detail::FinishPosted();
}

bool can_post_next_point(int32_t bands, int32_t members) {
  return bristle_team_detail::CanPostNext(bands, members);
}

void post_next_point(int32_t bands, job_proc_t proc, void* user, int64_t work, int32_t members) {
  bristle_team_detail::PostNext(bands, proc, user, work, members);
}

void run_next_point_behind() {
  bristle_team_detail::RunNextBehind();
}

bool take_alone_point() {
  bristle_team_detail::Team& t = bristle_team_detail::TheTeam();
  if (!t.running.load(std::memory_order_acquire) || t.always.load(std::memory_order_relaxed) ||
      t.posting.exchange(true, std::memory_order_acquire))
    return false;
  t.pace.for_threads(omp_get_max_threads());
  const bool alone = t.pace.alone();
  t.posting.store(false, std::memory_order_release);
  return alone;
}

bool helpers_paused() {
  bristle_team_detail::Team& t = bristle_team_detail::TheTeam();
  if (!t.running.load(std::memory_order_acquire) || t.always.load(std::memory_order_relaxed) ||
      t.posting.exchange(true, std::memory_order_acquire))
    return false;
  t.pace.for_threads(omp_get_max_threads());
  const bool paused = t.pace.alone_left() > 0;
  t.posting.store(false, std::memory_order_release);
  return paused;
}

int32_t sharing_team() {
  const int32_t team = std::clamp(omp_get_max_threads(), 1, bw::platform::kMaxTeamThreads);
  return team < 2 || omp_in_parallel() || helpers_paused() ? 1 : team;
}

void note_alone_point(int64_t work, int64_t ns) {
  bristle_team_detail::Team& t = bristle_team_detail::TheTeam();
  if (work <= 0 || !t.running.load(std::memory_order_acquire) ||
      t.posting.exchange(true, std::memory_order_acquire))
    return;
  t.pace.note_alone_point(double(work), ns);
  t.posting.store(false, std::memory_order_release);
}

void use_helpers_always_for_tests(bool always) {
  bristle_team_detail::TheTeam().always.store(always, std::memory_order_relaxed);
}

void reset_helpers_for_tests() {
  bristle_team_detail::Team& t = bristle_team_detail::TheTeam();
  t.pace = HelperPace{};
  t.always.store(false, std::memory_order_relaxed);
}

int32_t helper_count() {
  bristle_team_detail::Team& t = bristle_team_detail::TheTeam();
  return t.opener.joinable() ? t.helpers : 0;
}

}  // namespace bristle_team
