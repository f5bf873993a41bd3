#include "app/framework/mac/frameworkmac_wiring.h"

#include "app/framework/ObjectFactory.h"
#include "app/framework/mac/BrushListPeer.h"
#include "app/framework/mac/ButtonPeer.h"
#include "app/framework/mac/CheckBoxPeer.h"
#include "app/framework/mac/ColorMixerControlPeer.h"
#include "app/framework/mac/ColorWheelPeer.h"
#include "app/framework/mac/ComboBoxPeer.h"
#include "app/framework/mac/ContainerPeer.h"
#include "app/framework/mac/CurvedSliderPeer.h"
#include "app/framework/mac/DividerPeer.h"
#include "app/framework/mac/DragArea.h"
#include "app/framework/mac/FlyoutPeer.h"
#include "app/framework/mac/GroupPeer.h"
#include "app/framework/mac/LabelPeer.h"
#include "app/framework/mac/ListBoxPeer.h"
#include "app/framework/mac/MaskedEditPeer.h"
#include "app/framework/mac/MouseOverTracker.h"
#include "app/framework/mac/OptionObjects.h"
#include "app/framework/mac/PalettePeer.h"
#include "app/framework/mac/RecentBrushBar.h"
#include "app/framework/mac/SliderPeer.h"
#include "app/tools/Tool.h"

namespace Quarn::Brushwerk::Framework::Mac {

namespace {

// One creator per tag for the whole run; the factory does not own them.
ObjectCreator<Button>& button_creator() {
  static ObjectCreator<Button> creator;
  return creator;
}

ObjectCreator<Container>& container_creator() {
  static ObjectCreator<Container> creator;
  return creator;
}

ObjectCreator<Slider>& slider_creator() {
  static ObjectCreator<Slider> creator;
  return creator;
}

ObjectCreator<Label>& label_creator() {
  static ObjectCreator<Label> creator;
  return creator;
}

ObjectCreator<CheckBox>& check_box_creator() {
  static ObjectCreator<CheckBox> creator;
  return creator;
}

ObjectCreator<RadioButton>& radio_button_creator() {
  static ObjectCreator<RadioButton> creator;
  return creator;
}

ObjectCreator<Group>& group_creator() {
  static ObjectCreator<Group> creator;
  return creator;
}

ObjectCreator<GroupBox>& group_box_creator() {
  static ObjectCreator<GroupBox> creator;
  return creator;
}

ObjectCreator<MaskedEdit>& masked_edit_creator() {
  static ObjectCreator<MaskedEdit> creator;
  return creator;
}

ObjectCreator<Divider>& divider_creator() {
  static ObjectCreator<Divider> creator;
  return creator;
}

ObjectCreator<Flyout>& flyout_creator() {
  static ObjectCreator<Flyout> creator;
  return creator;
}

ObjectCreator<Palette>& palette_creator() {
  static ObjectCreator<Palette> creator;
  return creator;
}

ObjectCreator<ColorWheel>& color_wheel_creator() {
  static ObjectCreator<ColorWheel> creator;
  return creator;
}

ObjectCreator<CurvedSlider>& curved_slider_creator() {
  static ObjectCreator<CurvedSlider> creator;
  return creator;
}

ObjectCreator<ColorMixerControl>& color_mixer_creator() {
  static ObjectCreator<ColorMixerControl> creator;
  return creator;
}

ObjectCreator<ListBox>& list_box_creator() {
  static ObjectCreator<ListBox> creator;
  return creator;
}

ObjectCreator<BrushList>& brush_list_creator() {
  static ObjectCreator<BrushList> creator;
  return creator;
}

ObjectCreator<ComboBox>& combo_box_creator() {
  static ObjectCreator<ComboBox> creator;
  return creator;
}

// A tool's click switches the pointer watcher to its drag pass and back;
// the release then ends the drag for every object it passed over.
void follow_tool_hover_switch(bool on) {
  MouseOverTracker::Instance().SetMode(on ? MouseOverTracker::kModeHover
                                          : MouseOverTracker::kModeDrag);
}

void end_tool_hover_states() {
  MouseOverTracker::Instance().EndDrag();
}

}  // namespace

void ConnectMouseOverTracker() {
  Tools::mouse_over_switched.connect(&follow_tool_hover_switch);
  Tools::mouse_over_states_ended.connect(&end_tool_hover_states);
}

void RegisterNativePeers() {
  RegisterObjectCreator("button", &button_creator());
  RegisterObjectCreator("container", &container_creator());
  RegisterObjectCreator("slider", &slider_creator());
  RegisterObjectCreator("label", &label_creator());
  RegisterObjectCreator("checkbox", &check_box_creator());
  RegisterObjectCreator("radio", &radio_button_creator());
  RegisterObjectCreator("masked-edit", &masked_edit_creator());
  RegisterObjectCreator("divider", &divider_creator());
  RegisterObjectCreator("flyout", &flyout_creator());
  RegisterObjectCreator("palette", &palette_creator());
  RegisterObjectCreator("colorwheel", &color_wheel_creator());
  RegisterObjectCreator("colormixer", &color_mixer_creator());
  RegisterObjectCreator("group", &group_creator());
  RegisterObjectCreator("groupbox", &group_box_creator());
  RegisterObjectCreator("curved-slider", &curved_slider_creator());
  RegisterObjectCreator("list", &list_box_creator());
  RegisterObjectCreator("combo", &combo_box_creator());
  RegisterObjectCreator("brushlist", &brush_list_creator());
  // Framework drags run over the toolbox's drags.
  DragDrop::SetDragRunner(&DragDrop::Mac::RunDrag);
}

}  // namespace Quarn::Brushwerk::Framework::Mac

void install_frameworkmac_services() {
  Quarn::Brushwerk::Framework::Mac::RegisterNativePeers();
  Quarn::Brushwerk::Framework::RegisterOptionObjects();
  Quarn::Brushwerk::Framework::Mac::ConnectMouseOverTracker();
  Quarn::Brushwerk::Framework::SetTrackerPictureProvider(
      &Quarn::Brushwerk::Framework::TrackerItemPicture);
}

void reset_frameworkmac_for_tests() {
  Quarn::Brushwerk::Framework::Mac::reset_button_peers_for_tests();
  Quarn::Brushwerk::Framework::reset_option_objects_for_tests();
  Quarn::Brushwerk::Framework::reset_recent_brush_bar_for_tests();
  Quarn::Brushwerk::Framework::Mac::reset_mouse_over_tracker_for_tests();
}
