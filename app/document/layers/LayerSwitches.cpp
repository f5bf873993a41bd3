#include "app/document/layers/LayerSwitches.h"

#include "BrushEngine/dabs/DabMethodTable.h"
#include "app/document/layers/CommitCollapse.h"
#include "app/document/layers/LayerAttributes.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/view/ViewState.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"

using namespace bw::scriptcore;

namespace {

LayerSwitches g_switches;
bool g_list_bound = false;

void notify_switch_source(int32_t id, int32_t value) {
  notify_data_source(id, value, 0);
}
void command_controls(int32_t command, bool on) {
  command_switch_changed(int16_t(command), on ? 1 : 0);
}
void mark_current_changed() {
  MarkDocumentChanged(get_current_picture(), true);
}

// With a pixel layer current, the stroke target and the plotting
// procedures follow the transparency and pick-up switches.
void refresh_stroke_procedures() {
  canvas* document = get_current_picture();
  cruiser* f = document != nullptr ? document->current_floater : nullptr;
  if (f == nullptr || f->kind != kFloaterPixel) return;
  if (document_tool_services().resolve_stroke_target)
    document_tool_services().resolve_stroke_target();
  SelectDabMethod();
}

void set_hidden(cruiser* f, bool hidden) {
  if (hidden)
    f->flags |= kFloaterHidden;
  else
    f->flags &= ~kFloaterHidden;
}

// Before a group's visibility changes, which its members follow: one undo
// entry that keeps the hidden flag of the group and of every floater in it,
// so that Undo gives each member back its own visibility. False when a
// document that keeps undo could not make the entry (nothing may change).
bool push_group_visibility_undo(cruiser* group) {
  canvas* document = get_current_picture();
  base_undo_stack_entry* entry = nullptr;
  if (!push_layer_undo_entry(document, kUndoWholePicture, kRecordFloaterListAttributes, &entry))
    return false;
  if (entry == nullptr || entry != GetCurrentUndoRecord(document)) return true;
  new_undo_flags_record(group, kFloaterHidden);
  for_each_layer_and_group(group,
                           [](cruiser* member) { new_undo_flags_record(member, kFloaterHidden); });
  return true;
}

}  // namespace

LayerSwitches& layer_switches() {
  return g_switches;
}
bool layer_list_bound() {
  return g_list_bound;
}

void set_layer_list_bound(bool bound) {
  g_list_bound = bound;
}

void reset_layer_switches_for_tests() {
  g_switches = LayerSwitches{};
  g_list_bound = false;
}

void set_drop_with_mask(bool on) {
  g_switches.drop_with_mask = on ? 1 : 0;
  record_command_int16(kRecordDropWithMask, on ? 1 : 0);
  command_controls(kCommandDropWithMask, on);
}

void set_show_layer_indicators(bool on) {
  g_switches.show_layer_indicators = on ? 1 : 0;
  canvas* document = get_current_picture();
  if (document != nullptr && document->current_floater != nullptr)
    apply_to_selected_layers([](cruiser* f) { invalidate_floater(get_current_picture(), f); });
  record_command_int16(kRecordShowLayerIndicators, on ? 1 : 0);
  notify_switch_source(kSourceFloaterShowMarquee, on ? 1 : 0);
  command_controls(kCommandShowLayerIndicators, on);
}

TVXStringUTF8 layer_indicators_menu_title() {
  const char* key =
      g_switches.show_layer_indicators != 0 ? "Hide Layer Indicators" : "Show Layer Indicators";
  TVXStringUTF8 text;
  if (!lookup_string("General", key, &text)) text.AssignUTF8(key);
  return text;
}

void refresh_layer_list_state() {
  if (!layer_list_bound()) return;
  notify_layers_changed();
  rebuild_channel_list();
  update_layer_commands(false);
  notify_switch_source(kSourceFloaterShowMarquee, g_switches.show_layer_indicators);
}

void set_auto_select_layer(bool on) {
  g_switches.auto_select_layer = on ? 1 : 0;
  notify_switch_source(kSourceAutoSelectLayer, on ? 1 : 0);
  record_command_int16(kRecordAutoSelectLayer, on ? 1 : 0);
}

void set_preserve_transparency(bool on) {
  g_switches.preserve_transparency = on ? 1 : 0;
  refresh_stroke_procedures();
  notify_switch_source(kSourcePreserveTransparency, on ? 1 : 0);
  record_command_int16(kRecordPreserveTransparency, on ? 1 : 0);
  if (g_switches.pick_up_underlying_color != 0)
    record_command_int16(kRecordPickUpUnderlyingColor, g_switches.pick_up_underlying_color);
}

void set_pick_up_underlying_color(bool on) {
  g_switches.pick_up_underlying_color = on ? 1 : 0;
  refresh_stroke_procedures();
  notify_switch_source(kSourcePickUpUnderlyingColor, on ? 1 : 0);
  record_command_int16(kRecordPickUpUnderlyingColor, on ? 1 : 0);
}

void show_floater(cruiser* floater) {
  if (floater == nullptr) return;
  set_hidden(floater, false);
  layer_panel_visibility_changed(floater, true);
  if (floater->kind != kFloaterGroup) invalidate_floater(get_current_picture(), floater);
}

void hide_floater(cruiser* floater) {
  if (floater == nullptr) return;
  set_hidden(floater, true);
  layer_panel_visibility_changed(floater, false);
  if (floater->kind != kFloaterGroup) invalidate_floater(get_current_picture(), floater);
}

void toggle_floater_visibility(cruiser* floater) {
  if (floater == nullptr) return;
  if ((floater->flags & kFloaterHidden) != 0)
    show_floater(floater);
  else
    hide_floater(floater);
  mark_current_changed();
}

void lock_floater(cruiser* floater) {
  if (floater != nullptr) floater->flags |= kFloaterLocked;
}
void unlock_floater(cruiser* floater) {
  if (floater != nullptr) floater->flags &= ~kFloaterLocked;
}

bool set_list_attributes(cruiser* floater, bool expanded, bool visible) {
  if (floater == nullptr) return false;
  if (floater->kind == kFloaterGroup && (floater->expanded != 0) != expanded) {
    floater->expanded = expanded ? 1 : 0;
    rebuild_channel_list();
    update_layer_commands(true);
  }
  const bool is_visible = (floater->flags & kFloaterHidden) == 0;
  const bool refused = visible != is_visible && floater->kind == kFloaterGroup &&
                       !push_group_visibility_undo(floater);
  if (visible != is_visible && !refused) {
    set_hidden(floater, !visible);
    if (floater->kind == kFloaterGroup) {
      for_each_layer_and_group(floater, [visible](cruiser* member) {
        if (visible)
          show_floater(member);
        else
          hide_floater(member);
      });
    }
    invalidate_floater(get_current_picture(), floater);
    notify_data_source_flag(kSourceFloaterList, false);
    layer_info_changed();
  }
  mark_current_changed();
  command_states_changed();
  return !refused;
}
