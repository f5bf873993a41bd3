#include "platform/os/os_wiring.h"

#include "platform/os/colour_profiles.h"
#include "platform/os/finderinfo.h"
#include "platform/os/fonts.h"
#include "platform/os/locale.h"
#include "platform/os/memory.h"
#include "platform/os/paths.h"
#include "platform/os/save_file.h"
#include "platform/os/scratch_file.h"
#include "platform/os/script.h"
#include "platform/os/seams.h"
#include "platform/os/signals.h"
#include "platform/os/system.h"
#include "platform/os/text.h"
#include "platform/os/threads.h"
#include "platform/os/url.h"

void install_os_services() {
  // The operating system's layer reaches nothing above it.
  bw::platform::bound_team_size();
}

void reset_os_for_tests() {
  using namespace bw::platform;
  reset_colour_profiles_for_tests();
  reset_memory_for_tests();
  reset_script_for_tests();
  reset_system_for_tests();
  set_url_recording(false);
  ClearScratchFaults();
  ClearSaveFaults();
  set_atomic_write_sync_errno_for_tests(0);
  set_xattr_unsupported_for_tests(false);
  set_max_open_font_faces_for_tests(0);
  forget_font_face_facts_for_tests();
  override_user_decimal_point_for_tests(0);
  set_user_locale_for_tests(nullptr);
  bw::seams::reset_seams_for_tests();
  bw::signals::reset_signals_for_tests();
}
