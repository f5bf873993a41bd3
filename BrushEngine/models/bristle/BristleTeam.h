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
//
// Points are posted from outside any region (see paint_bristles_in_parallel),
// one at a time: a thread posting while another's point is painted runs its
// own jobs alone.
#pragma once

#include <cstdint>

namespace bristle_team {

// What every job of a point runs: `job` 0 .. bands - 1 paints band `job`,
// bands .. 2 bands - 1 applies band `job - bands` (only once every band is
// painted), on the thread numbered `member` (0 the calling thread).
using job_proc_t = void (*)(void* user, int32_t job, int32_t member);

// Runs the 2 x `bands` jobs of one point (bands at most kMaxTeamThreads),
// helper m taking jobs only when m < bands, and returns when all are done.
// When the helpers cannot be started the calling thread runs every job, in
// order.
void run_point(int32_t bands, job_proc_t proc, void* user);

// The helpers asked for (0 before the first point, or when they could not
// be started). Calling thread only.
int32_t helper_count();

}  // namespace bristle_team
