// The application bundle as this platform lays it out: the resources folder
// (ResourcesDir(), read-only) holds the shared resources and one
// "<name>.lproj" folder per localization.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bw::platform {

// The localizations the bundle holds: the names of its "<name>.lproj"
// folders, sorted. The last listing is kept while the resources folder and
// each "*.lproj" item in it stat as they did (their file stamps,
// platform/os/file_stamp.h, and modes), unless the folder had changed within
// 2 seconds of being listed.
std::vector<std::string> BundleLocalizations();
// Tests: how long ago the folder must have changed for its listing to be
// kept (negative: the usual 2 seconds); forgets the kept listing.
void SetBundleListingSettlingForTests(int64_t ns);

// The entries of `available` the user prefers, best first: each of $LANGUAGE
// (a colon-separated list), $LC_ALL, $LC_MESSAGES and $LANG is matched in
// that order, by its full name ("pt_BR", encoding and modifier dropped) and
// then by its language ("pt"), without regard to case or "-" versus "_". When
// nothing matches, the development localization "en" (or else the first
// available one) alone.
std::vector<std::string> PreferredLocalizations(const std::vector<std::string>& available);

// The bundle's own lookup of a resource by name: the resources folder itself,
// then the preferred localizations' folders in order. Empty when not found.
std::string BundleResourcePath(const std::string& name);

}  // namespace bw::platform
