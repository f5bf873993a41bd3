// The start-up wiring root: every area installs what it provides to the
// others, lower areas first. main runs it before anything else, and tests
// that need a wired process run it through tests/support/wired_process.h.
//
// A new area that provides services adds its install_<area>_services() here,
// in the order of the areas in CMakeLists.txt, in the change that builds it.
#pragma once

#include <string>
#include <vector>

void wire_application();

// The areas with code of their own in this build (written by the build from
// the areas' folders); the tables of their owners must come out of the
// wiring complete.
const std::vector<std::string>& bw_built_areas();

// The shell's own tables for the areas below it.
void install_shell_services();

// Puts the shell's own process-wide state back as it was at start (tests
// only). Each area below has its own reset_<area>_for_tests().
void reset_shell_for_tests();
