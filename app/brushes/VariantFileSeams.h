// What reading, writing and activating variant files need of the areas
// above the brush library, in tables each owner installs with one
// bw::seams::install(...) from its install_<area>_services(). A member left
// null means that service is not in this process; each caller says what it
// does then. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/seams.h"

// The content digests of the user's saved variant files (the shell keeps
// them with its contents manager's primary resource file), asked while the
// "Hashing" switch is on. A file `check` answers false for has been set
// aside and reported, and is skipped. Without the table nothing is checked
// or stored.
struct BrushDigestServices {
  bool (*check_variant_file_digest)(const std::string& path) = nullptr;
  void (*store_variant_file_digest)(const std::string& path) = nullptr;
};
BW_SEAM_TABLE(BrushDigestServices, check_variant_file_digest, store_variant_file_digest)
inline const BrushDigestServices& brush_digest_services() {
  return bw::seams::current<BrushDigestServices>();
}

// Script playback: while a script plays, leaving a variant writes nothing.
// Without it no script is ever playing.
struct BrushPlaybackServices {
  bool (*playback_in_progress)() = nullptr;
};
BW_SEAM_TABLE(BrushPlaybackServices, playback_in_progress)
inline const BrushPlaybackServices& brush_playback_services() {
  return bw::seams::current<BrushPlaybackServices>();
}
