#include "app/framework/widgets/frameworkwidgets_wiring.h"

#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/Badge.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/ColorMixerControl.h"
#include "app/framework/widgets/ColorSetWidget.h"
#include "app/framework/widgets/Divider.h"
#include "app/framework/widgets/Flyout.h"
#include "app/framework/widgets/Group.h"
#include "app/framework/widgets/GroupBox.h"
#include "app/framework/widgets/ImageList.h"
#include "app/framework/widgets/Palette.h"
#include "app/framework/widgets/Popup.h"
#include "app/framework/widgets/PresetControl.h"
#include "app/framework/widgets/SimpleImageList.h"

namespace {

Quarn::Brushwerk::Framework::ObjectCreator<Quarn::Brushwerk::Framework::Badge> badge_creator;
Quarn::Brushwerk::Framework::ObjectCreator<Quarn::Brushwerk::Framework::Group> group_creator;
Quarn::Brushwerk::Framework::ObjectCreator<Quarn::Brushwerk::Framework::Divider> divider_creator;
Quarn::Brushwerk::Framework::ObjectCreator<Quarn::Brushwerk::Framework::GroupBox> group_box_creator;
Quarn::Brushwerk::Framework::ObjectCreator<Quarn::Brushwerk::Framework::ColorSet> color_set_creator;
Quarn::Brushwerk::Framework::ObjectCreator<Quarn::Brushwerk::Framework::Palette> palette_creator;
Quarn::Brushwerk::Framework::ObjectCreator<Quarn::Brushwerk::Framework::Flyout> flyout_creator;
Quarn::Brushwerk::Framework::ObjectCreator<Quarn::Brushwerk::Framework::Popup> popup_creator;
Quarn::Brushwerk::Framework::ObjectCreator<Quarn::Brushwerk::Framework::ImageListControl>
    image_list_creator;
Quarn::Brushwerk::Framework::ObjectCreator<Quarn::Brushwerk::Framework::SimpleImageListControl>
    simple_image_list_creator;

}  // namespace

// The widgets made by tag register their creators here, not by static
// initialisers: the linker drops an object file of a static library that
// nothing references, and its tag would silently stop working. The button
// itself is made through its peer.
void install_frameworkwidgets_services() {
  Quarn::Brushwerk::Framework::RegisterObjectCreator("badge", &badge_creator);
  Quarn::Brushwerk::Framework::RegisterObjectCreator("group", &group_creator);
  Quarn::Brushwerk::Framework::RegisterObjectCreator("divider", &divider_creator);
  Quarn::Brushwerk::Framework::RegisterObjectCreator("groupbox", &group_box_creator);
  Quarn::Brushwerk::Framework::RegisterObjectCreator("colorset", &color_set_creator);
  // Until the native window's peer registers "palette" over it.
  Quarn::Brushwerk::Framework::RegisterObjectCreator("palette", &palette_creator);
  Quarn::Brushwerk::Framework::RegisterObjectCreator("flyout", &flyout_creator);
  Quarn::Brushwerk::Framework::RegisterObjectCreator("popup", &popup_creator);
  Quarn::Brushwerk::Framework::RegisterObjectCreator("imagelist", &image_list_creator);
  Quarn::Brushwerk::Framework::RegisterObjectCreator("simpleimagelist", &simple_image_list_creator);
  Quarn::Brushwerk::Framework::register_preset_control();
}

void reset_frameworkwidgets_for_tests() {
  Quarn::Brushwerk::Framework::release_button_sources_for_tests();
  Quarn::Brushwerk::Framework::ImageListControl::SetLayerSourceFinder(nullptr);
  Quarn::Brushwerk::Framework::DragDrop::SetDragRunner(nullptr);
  Quarn::Brushwerk::Framework::reset_preset_controls_for_tests();
  Quarn::Brushwerk::Framework::SetMixerPadOperations(nullptr);
}
