// Helpers shared by the test programs.
#pragma once

#include <filesystem>
#include <string>

namespace bwtest {

// The private root of this test process (HOME, XDG folders and TMPDIR live
// below it).
const std::filesystem::path& TempRoot();

// A new, empty directory below the private root.
std::filesystem::path FreshDir(const std::string& name);

// A file under tests/fixtures/.
std::filesystem::path Fixture(const std::string& relative);

}  // namespace bwtest
