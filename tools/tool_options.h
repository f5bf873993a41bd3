// What every command-line tool answers alike: "--help" prints the tool's
// usage on standard output and "--version" its name and the product's
// version, each ending the run with status 0. A usage error prints the
// usage on standard error instead.
#pragma once

#include <cstdio>
#include <cstring>

#ifndef BW_VERSION
#error "BW_VERSION names the product's version (CMakeLists.txt defines it)"
#endif

namespace bw_tools {

// The exit status when an argument asks for the help or the version (after
// printing it), -1 otherwise: the run goes on.
inline int answer_help_or_version(int argc, char** argv, const char* program, const char* usage) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(usage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s (Brushwerk) %s\n", program, BW_VERSION);
      return 0;
    }
  }
  return -1;
}

}  // namespace bw_tools
