// The application's entry point. It grows with the shell's start-up phases;
// for now it wires the areas together and reports what it is and where it
// finds its resources.
#include "app/shell/wiring.h"
#include "platform/paths.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--version")) {
      std::printf("Brushwerk %s\n", BW_VERSION);
      return 0;
    }
    if (!std::strcmp(argv[i], "--help")) {
      std::printf("usage: brushwerk [--version] [--help]\n");
      return 0;
    }
    std::fprintf(stderr, "brushwerk: unknown option '%s'\n", argv[i]);
    return 2;
  }
  wire_application();
  std::printf("Brushwerk %s\n", BW_VERSION);
  std::printf("resources: %s\n", bw::platform::ResourcesDir().c_str());
  std::printf("user data: %s\n", bw::platform::UserDataDir().c_str());
  return 0;
}
