// Helpers shared by the test programs.
#pragma once

#include <filesystem>
#include <string>

namespace bwtest {

// The private root of the running test (its HOME, XDG folders and TMPDIR
// live below it); every test gets a new one.
const std::filesystem::path& TempRoot();

// A new, empty directory below the running test's private root.
std::filesystem::path FreshDir(const std::string& name);

// The source tree's root, its resources/ folder and the application built
// beside the test programs. They are read at start-up from "test_folders.txt"
// beside the test program (tests/CMakeLists.txt writes it), never compiled
// in, so a compile line names no folder of one checkout and the compiler
// cache serves clones in other folders.
const std::filesystem::path& SourceDir();
std::filesystem::path SourceResources();
const std::filesystem::path& BrushwerkProgram();

// A file under tests/fixtures/.
std::filesystem::path Fixture(const std::string& relative);

// The whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

// Replaces a file's content with `bytes`, creating the file if need be.
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

// Resets the process-wide state of every area this test program links,
// highest area first. Generated per test program (tests/CMakeLists.txt) from
// the reset_<area>_for_tests() each area declares in its wiring.h; the test
// entry point calls it after every test.
void reset_linked_areas_for_tests();

}  // namespace bwtest
