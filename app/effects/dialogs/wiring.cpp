#include "app/effects/dialogs/effectsdialogs_wiring.h"

#include "app/effects/dialogs/ExpressTexture.h"
#include "app/effects/dialogs/FocusCommands.h"
#include "app/effects/dialogs/FocusFilter.h"

void install_effectsdialogs_services() {
  bw::effectsdialogs::register_focus_commands();
  bw::effectsdialogs::register_express_texture();
}

void reset_effectsdialogs_for_tests() {
  bw::effectsdialogs::reset_focus_commands_for_tests();
  bw::effectsdialogs::reset_focus_filter_for_tests();
  bw::effectsdialogs::reset_express_texture_for_tests();
}
