#include "app/framework/widgets/wiring.h"

#include "app/framework/widgets/Button.h"

// The widgets made by tag register their creators here once the item
// factory reads layouts; the button itself is made through its peer.
void install_widgets_services() {}

void reset_widgets_for_tests() {
  Quarn::Brushwerk::Framework::release_button_sources_for_tests();
}
