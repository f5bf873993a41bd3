// The numbered data sources of the older painting core: the one table of
// their names and ids, and the look-up that turns a name into its id.
//
// Valid ids are 0 to 488 (the bridge's table has room for 0 to 491); -1 means
// "no numbered data source" and callers skip the binding. A name is matched
// exactly and whole: case, blanks and prefixes all count. These names are
// not those of the data-binding layer's named sources; the two sets are
// separate. Pure, allocation-free, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr int16_t kLargestDataSourceId = 488;
inline constexpr size_t kDataSourceIdNameCount = 505;

struct DataSourceIdEntry {
  const char* name;
  int16_t id;
};

// The id of a NUL-terminated name, or -1 (also for null).
int16_t ds_name_to_id(const char* name);

// Every name with its id, in byte order of the names.
std::span<const DataSourceIdEntry> data_source_id_entries();
