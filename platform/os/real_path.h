// The canonical path of an item and its status in one step: what a stat of
// the path and a realpath of it give, for the callers that need both (file
// references, the volume of a path).
//
// realpath reads every component of the path as a link, one system call
// each, so a path ten folders deep costs eleven calls with its stat. The
// system keeps the canonical path of every open item: a path of more than
// three components is opened for its location only (O_PATH: no read
// permission asked, no device opened, a FIFO does not block), looked at
// through the descriptor and named by the descriptor's link in
// /proc/thread-self/fd. That is four calls whatever the depth, and the same
// answer, since the system walks the path as realpath does: links followed,
// "." and ".." taken after the link before them.
//
// Where the descriptor's name is no plain path (no /proc, a name that does
// not start with "/" such as "pipe:[42]" behind a link of /proc, an item
// removed meanwhile, a name of PATH_MAX - 1 bytes or more), or the open
// fails for a reason a stat would not report (no descriptor left, no
// memory), the stat and the realpath answer as before.
#pragma once

#include <string>

struct stat;

namespace bw::platform {

// Fills `st` as stat(path) would and `resolved` with realpath(path); 0, or
// the errno of the stat (checked first) or of the realpath that failed.
// `resolved` is untouched on an error.
int StatRealPath(const std::string& path, struct stat* st, std::string* resolved);

// Tests: resolve every path by stat and realpath (true) or by the
// descriptor where it applies (false, the default).
void set_real_path_by_stat_for_tests(bool by_stat);

}  // namespace bw::platform
