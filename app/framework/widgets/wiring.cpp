#include "app/framework/widgets/wiring.h"

#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/Group.h"

// The widgets made by tag register their creators here once the item
// factory reads layouts; the button itself is made through its peer.
void install_widgets_services() {
  namespace fw = Quarn::Brushwerk::Framework;
  static fw::ObjectCreator<fw::Group> group_creator;
  fw::RegisterObjectCreator("group", &group_creator);
}

void reset_widgets_for_tests() {
  Quarn::Brushwerk::Framework::release_button_sources_for_tests();
}
