// The automatic session recording's upkeep in a session data file: naming a
// new automatic session after its creation time and purging the automatic
// sessions older than the retention period, while user-named scripts of any
// age stay.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

struct SessionDataFile;

// Seconds since 1 January 1904, now.
int64_t seconds_since_1904_now();
// An automatic session's name: the creation date in the user's short date
// format, one space, the time without seconds (cut to 31 characters).
std::string automatic_session_name(uint32_t created_since_1904);
// Deletes every automatic entry (flag 0x0001) created more than `days` days
// before `now_since_1904`, last entry first, then writes the directory. A
// negative retention counts as 0. The number of entries deleted.
int32_t purge_old_sessions(SessionDataFile* file, int32_t days, int64_t now_since_1904);
