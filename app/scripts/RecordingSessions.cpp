#include "app/scripts/RecordingSessions.h"

#include <time.h>

#include <algorithm>

#include "app/document/model/ScriptTextReaders.h"
#include "app/scripts/SessionDataFile.h"
#include "foundation/VXFolders.h"

int64_t seconds_since_1904_now() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) + kVXSecondsFrom1904To1970;
}

std::string automatic_session_name(uint32_t created_since_1904) {
  const time_t t = static_cast<time_t>(int64_t{created_since_1904} - kVXSecondsFrom1904To1970);
  struct tm local {};
  localtime_r(&t, &local);
  ScriptDateTime d;
  d.year = static_cast<int16_t>(local.tm_year + 1900);
  d.month = static_cast<int16_t>(local.tm_mon + 1);
  d.day = static_cast<int16_t>(local.tm_mday);
  d.hour = static_cast<int16_t>(local.tm_hour);
  d.minute = static_cast<int16_t>(local.tm_min);
  d.day_of_week = static_cast<int16_t>(local.tm_wday + 1);
  // "date <date> time <time>" without its two keywords.
  std::string text = format_script_date_time(d);
  const size_t time_at = text.find(" time ");
  std::string name = text.substr(5, time_at - 5) + " " + text.substr(time_at + 6);
  if (name.size() > 31) name.resize(31);
  return name;
}

int32_t purge_old_sessions(SessionDataFile* file, int32_t days, int64_t now_since_1904) {
  if (file == nullptr) return 0;
  const int64_t limit = now_since_1904 - int64_t{std::max(days, 0)} * 86400;
  int32_t deleted = 0;
  for (int16_t n = static_cast<int16_t>(session_entry_count(file) - 1); n >= 0; --n) {
    const int16_t index = session_entry_by_number(file, n);
    if ((get_session_entry_flags(file, index) & kSessionEntryAutomatic) == 0) continue;
    if (int64_t{get_session_entry_created(file, index)} >= limit) continue;
    if (delete_session_entry(file, index)) ++deleted;
  }
  flush_session_head(file);
  return deleted;
}
