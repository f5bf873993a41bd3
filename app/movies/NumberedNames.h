// The names of a numbered image sequence: one file per frame, the names
// differing only in their last run of decimal digits, which counts up by one
// from file to file and keeps its width (leading zeros belong to the run).
// Only the file name counts; a folder's digits never do.
//
// Pure string rules, no state; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace movies {

// True when the last digit run of `name` (value v, d digits) has room for
// `count` numbers, v .. v + count - 1, within d digits: 10^d - v >= count.
// A name without a digit, or a count below 1, never fits.
bool numbered_name_fits(std::string_view name, int32_t count);

// Adds one to the last digit run of the path's file name, carrying leftwards
// inside the run only. A run of all nines (or a name without digits) has no
// next name: the result is false and `path` is left as it was.
bool increment_numbered_name(std::string* path);

// True when `first` and `last` (file names) bound a sequence: the same
// non-zero length, the same characters outside the last digit run, which
// sits at the same place in both, and a last number not below the first.
// `count` is then the number of files, last - first + 1.
//
// Both names must agree outside the last run, not merely where either has a
// letter: the files between are found by incrementing the first name, so a
// last name differing in an earlier digit run would never be reached.
bool match_numbered_names(std::string_view first, std::string_view last, int32_t* count);

}  // namespace movies
