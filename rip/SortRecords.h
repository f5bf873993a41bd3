// In-place sort of fixed-size records stored back to back.
#pragma once

#include <cstdint>

// after(a, b) is true when record a must stand after record b (a greater-than
// test). When the sort returns, no record stands before a record that after
// says it must follow. The sort is not stable. Quicksort down to parts of ten
// records, then one insertion pass over the whole array.
//
// Each call keeps its own exchange buffer, so records of any size can be
// sorted and the ordering function may itself sort.
using RecordOrderFn = bool (*)(const void* a, const void* b);
void sort_records(void* base, int32_t count, int32_t size, RecordOrderFn after);
