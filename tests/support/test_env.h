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

// The whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

// Replaces a file's content with `bytes`, creating the file if need be.
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace bwtest
