#include "app/menus/CommandConditions.h"

#include "app/menus/CanvasCommands.h"
#include "app/menus/MoviePrefsCommands.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/SharedNames.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/DocumentDataSources.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/GroupQueries.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/document/view/Rulers.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandBindings.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuBuilder.h"
#include "app/menus/MenuLabels.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/ToolManager.h"
#include "app/tools/TransformTool.h"
#include "app/wetmedia/DigitalWatercolorCommands.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/toolbox/clipboard.h"

namespace Quarn::Brushwerk::Menus {
namespace {

using bw::platform::MenuRef;

struct ConditionState {
  std::array<ConditionProvider, kConditionCount> providers;
  std::array<LabelProvider, kConditionCount> labels;
  LastEffects last_effects;
};

ConditionState& condition_state() {
  static ConditionState s;
  return s;
}

int16_t yes_no(bool b) {
  return b ? kConditionHolds : kConditionFails;
}

// A condition owned above the menus: its provider's answer, else 2.
int16_t provided(int16_t c) {
  const ConditionProvider& p = condition_state().providers[size_t(c)];
  return p ? p() : kConditionLeave;
}

bool locked(const cruiser* f) {
  if (f == nullptr) return false;
  if (f->flags & kFloaterLocked) return true;
  return f->kind == kFloaterGroup && group_has_locked_member(f);
}

// -1 without a document.
int16_t channel_kind(canvas* document) {
  return document != nullptr ? current_channel_kind(document) : int16_t(-1);
}

// One look at the current picture, shared by the snapshot conditions of
// one call.
struct Snapshot {
  canvas* document = nullptr;
  cruiser* layer = nullptr;
  bool selection = false;  // S
  bool floating = false;   // F
  bool current = false;    // Lc
  int32_t groups = 0, shapes = 0, pixels = 0, selected = 0;
  bool has_shape = false, has_plugin = false;
  bool all_shapes = true, all_pixels = true, all_plugins = true;
  bool none_locked = true, group_open = false;

  bool multi() const { return selected > 1; }
  bool single() const { return pixels == 1 && groups == 0 && shapes == 0 && !has_plugin; }
};

Snapshot take_snapshot() {
  Snapshot s;
  s.document = get_current_picture();
  if (s.document == nullptr) return s;
  s.layer = s.document->current_floater;
  s.selection = document_has_active_selection(s.document, &s.floating);
  s.current = s.layer != nullptr;
  if (!s.current) {
    s.all_shapes = s.all_pixels = s.all_plugins = false;
    return s;
  }
  walk_selected_layers(s.document, false, [&s](cruiser* f) {
    ++s.selected;
    const bool group = f->kind == kFloaterGroup;
    if (group) {
      ++s.groups;
      if (f->expanded) s.group_open = true;
    }
    if (f->kind == kFloaterShape) ++s.shapes;
    if (is_pixel_kind(f)) ++s.pixels;
    if (f->kind == kFloaterShape || (group && group_has_shape(f))) s.has_shape = true;
    if (f->kind == kFloaterPlugin || (group && group_has_plugin_layer(f))) s.has_plugin = true;
    if (!(f->kind == kFloaterShape || (group && group_has_only_shapes(f)))) s.all_shapes = false;
    if (!(is_pixel_kind(f) || (group && group_has_only_pixel_layers(f)))) s.all_pixels = false;
    if (!(f->kind == kFloaterPlugin || (group && group_has_only_plugin_layers(f))))
      s.all_plugins = false;
    if (locked(f)) s.none_locked = false;
  });
  if (s.selected == 0) s.all_shapes = s.all_pixels = s.all_plugins = false;
  return s;
}

bool no_layer_locked(cruiser* root) {
  bool none = true;
  for_each_layer_and_group(root, [&none](cruiser* f) {
    if (f->flags & kFloaterLocked) none = false;
  });
  return none;
}

bool clipboard_holds_something() {
  if (get_clipboard().content != nullptr) return true;
  if (feature_switch_on("Scriblo-UI")) return false;
  using namespace bw::platform;
  for (uint32_t flavor : {kFlavorTIFF, kFlavorPDF, kFlavorPICT, kFlavorUTF8Text, kFlavorText})
    if (ClipboardFlavorSize(flavor) > 0) return true;
  return false;
}

int16_t current_tool_id() {
  return Quarn::Brushwerk::Tools::GetToolManager().GetCurrentTool()->tool_id;
}

// The menu item or control of a binding.
void disable_element(const CommandBinding& b) {
  if (b.owner != nullptr) {
    bw::platform::DisableMenuItem(b.owner->menu, uint16_t(b.item));
  } else if (b.object != nullptr) {
    b.object->SetEnabled(false, false);
  }
}

void enable_element(const CommandBinding& b, bool enable) {
  if (b.owner != nullptr) {
    if (enable)
      bw::platform::EnableMenuItem(b.owner->menu, uint16_t(b.item));
    else
      bw::platform::DisableMenuItem(b.owner->menu, uint16_t(b.item));
  } else if (b.object != nullptr) {
    b.object->SetEnabled(enable, false);
  }
}

void apply_binding_state(const CommandBinding& b, bool on) {
  if ((on && b.disable_kind == 1) || (!on && b.disable_kind == 2)) disable_element(b);
  if (b.owner == nullptr) return;
  if (b.check_kind == 1)
    bw::platform::CheckMenuItem(b.owner->menu, uint16_t(b.item), on);
  else if (b.check_kind == 2)
    bw::platform::CheckMenuItem(b.owner->menu, uint16_t(b.item), !on);
}

void update_binding_title(int16_t c, const CommandBinding& b, int16_t value) {
  const LabelProvider& provider = condition_state().labels[size_t(c)];
  std::string label = provider ? provider(value) : std::string();
  // The layer marquee's, the rulers' and the guides' labels come from the
  // document, which answers them itself.
  if (!provider && c == kConditionLayerIndicatorsShown)
    label = layer_indicators_menu_title().ToStdString();
  if (!provider && c == kConditionRulersShown) label = rulers_menu_label(get_current_picture());
  if (!provider && c == kConditionGuidesShown) label = guides_menu_label(get_current_picture());
  if (std::wstring wide; !provider && state_label(c, wide))
    label = TVXStringUTF8(wide).ToStdString();
  if (!label.empty()) {
    if (b.owner != nullptr) {
      bw::platform::SetMenuItemText(b.owner->menu, uint16_t(b.item), label);
    } else if (b.object != nullptr) {
      b.object->SetCommandLabel(label.substr(0, 63), label.substr(0, 31));
    }
  }
  if (c == kConditionTracingPaper && b.owner != nullptr && !clone_source_usable_now())
    bw::platform::DisableMenuItem(b.owner->menu, uint16_t(b.item));
}

// The command name an element carries.
std::string element_name(const CommandBinding& b) {
  if (b.owner != nullptr) return std::string(command_menu_item_name(b.owner, b.item));
  if (b.object != nullptr) return b.object->CommandName();
  return {};
}

// Conditions whose answer never changes here: some always hold or always
// fail; the rest leave their elements to the code that sets them through
// UpdateCommandControls (or are bound by nothing). -1 for every other id.
int16_t fixed_answer(int16_t c) {
  static constexpr int16_t kHold[] = {0, 12, 98};
  static constexpr int16_t kFail[] = {1, 13, 14, 15};
  static constexpr int16_t kLeave[] = {35, 62, 63, 72, 73, 75, 82, 100, 179};
  auto in = [c](const auto& ids) {
    return std::find(std::begin(ids), std::end(ids), c) != std::end(ids);
  };
  if (in(kHold)) return kConditionHolds;
  if (in(kFail)) return kConditionFails;
  if (in(kLeave) || (c >= 110 && c <= 116) || (c >= 126 && c <= 169)) return kConditionLeave;
  return -1;
}

// An answer of the groups below for a condition that is not theirs.
constexpr int16_t kNotAnswered = -1;

// Conditions on the current picture: its file, its state and its channel.
int16_t picture_condition(int16_t c) {
  canvas* P = get_current_picture();
  cruiser* L = P != nullptr ? P->current_floater : nullptr;
  switch (c) {
    case kConditionPictureOpen:
      return yes_no(P != nullptr);
    case kConditionChannelEditable: {
      if (P == nullptr) return kConditionFails;
      const int16_t kind = channel_kind(P);
      return yes_no(kind == kChannelMask || kind == kChannelLayerBound2 ||
                    kind == kChannelLayerMask || !locked(L));
    }
    case kConditionPictureHasFileName:
      return yes_no(P != nullptr && P->file_name.Length() > 0);
    case kConditionPictureInFrameStack:
      return P != nullptr ? yes_no(P->frame_stack != nullptr) : kConditionLeave;
    case kConditionPictureChanged:
      return yes_no(P != nullptr && P->change_marker.changed != 0);
    case kConditionImpastoShown:
      return yes_no(P != nullptr && P->impasto_shown != 0);
    case kConditionPictureHasDepth:
      return P != nullptr ? yes_no(P->depth_plane.IsValid()) : kConditionLeave;
    case kConditionMarqueeShown:
      return yes_no(P != nullptr && P->marquee_shown != 0);
    case kConditionChannelNotCanvas:
    case kConditionChannelLayerBound:
    case kConditionChannelIsLayerMask: {
      const int16_t kind = channel_kind(P);
      if (kind < 0) return kConditionLeave;
      if (c == kConditionChannelNotCanvas)
        return yes_no(kind >= kChannelLayerBound && kind <= kChannelLayerMask);
      return yes_no(kind ==
                    (c == kConditionChannelLayerBound ? kChannelLayerBound : kChannelLayerMask));
    }
    case kConditionPictureHasLayers:
      return P != nullptr ? yes_no(first_child(P) != nullptr) : kConditionLeave;
    case kConditionCanUndo:
    case kConditionCanRedo: {
      // The undo stack publishes its states; they are read, not recomputed.
      if (P == nullptr) return kConditionLeave;
      const DocumentDataSources& d = document_data_sources();
      return yes_no(c == kConditionCanUndo ? d.enable_undo.GetValue() : d.enable_redo.GetValue());
    }
    default:
      return kNotAnswered;
  }
}

// Conditions on the current picture's rulers and guides.
int16_t picture_view_condition(int16_t c) {
  canvas* P = get_current_picture();
  switch (c) {
    case kConditionPictureHasRulers:
      return yes_no(P != nullptr && P->ruler_settings != nullptr);
    case kConditionRulersShown:
      return yes_no(P != nullptr && P->ruler_settings != nullptr && P->ruler_settings->shown);
    case kConditionPictureHasGuides:
      return yes_no(P != nullptr && P->guides != nullptr);
    case kConditionGuidesSnap:
    case kConditionGuidesShown: {
      if (P == nullptr || P->guides == nullptr) return kConditionFails;
      return yes_no(c == kConditionGuidesSnap ? P->guides->snap != 0 : P->guides->shown != 0);
    }
    default:
      return kNotAnswered;
  }
}

// Conditions on the selection.
int16_t selection_condition(int16_t c) {
  switch (c) {
    case kConditionSelectionActive:
      return yes_no(take_snapshot().selection);
    case kConditionSeveralLayersSelected:
      return yes_no(take_snapshot().multi());
    case kConditionSelectionFloating: {
      const Snapshot s = take_snapshot();
      return s.selection ? yes_no(s.floating) : kConditionLeave;
    }
    case kConditionSelectionNotFloating: {
      const Snapshot s = take_snapshot();
      return s.selection ? yes_no(!s.floating) : kConditionLeave;
    }
    case kConditionSelectionOnOneLayer: {
      const Snapshot s = take_snapshot();
      return yes_no(s.selection && (!s.current || s.single()));
    }
    case kConditionSelectionOrLayer: {
      const Snapshot s = take_snapshot();
      return yes_no(s.selection || s.current);
    }
    case kConditionOneLayerNoSelection: {
      const Snapshot s = take_snapshot();
      if (s.selection) return kConditionFails;
      return s.current ? yes_no(s.single()) : kConditionLeave;
    }
    default:
      return kNotAnswered;
  }
}

// Conditions on the selected layers.
int16_t selected_layers_condition(int16_t c) {
  switch (c) {
    case kConditionSelectedLayersUnlocked: {
      const Snapshot s = take_snapshot();
      return s.current ? yes_no(s.none_locked) : kConditionLeave;
    }
    case kConditionNoLayerLocked: {
      const Snapshot s = take_snapshot();
      return s.current ? yes_no(no_layer_locked(s.document)) : kConditionLeave;
    }
    case kConditionCurrentLayer:
      return yes_no(take_snapshot().current);
    case kConditionGroupSelected: {
      const Snapshot s = take_snapshot();
      return s.current ? yes_no(s.groups > 0) : kConditionLeave;
    }
    case kConditionSelectedLayersAlike: {
      const Snapshot s = take_snapshot();
      return s.current ? yes_no(s.all_shapes || s.all_pixels || s.all_plugins) : kConditionLeave;
    }
    case kConditionLayerInFreeTransform: {
      // A free transform is a reference layer: its reference byte set and
      // its kind (the source layer or a placed image) above 0.
      const Snapshot s = take_snapshot();
      const auto* l = dynamic_cast<const layer*>(s.layer);
      return yes_no(l != nullptr && s.layer->kind == kFloaterPixel && l->reference != 0 &&
                    l->reference_kind > 0);
    }
    case kConditionPluginLayer: {
      const Snapshot s = take_snapshot();
      return s.current ? yes_no(s.layer->kind == kFloaterPlugin) : kConditionLeave;
    }
    case kConditionLayerHasOptions: {
      const Snapshot s = take_snapshot();
      if (!s.current) return kConditionLeave;
      const int16_t kind = s.layer->kind;
      // A plug-in floater's plug-in is never in the list before the plug-in
      // host is built.
      return yes_no(kind == kFloaterShape || kind == kFloaterLiquidInk);
    }
    case kConditionShapeSelected: {
      const Snapshot s = take_snapshot();
      return s.document != nullptr ? yes_no(s.has_shape) : kConditionLeave;
    }
    case kConditionOnlyShapesSelected: {
      const Snapshot s = take_snapshot();
      if (!s.current || s.single()) return kConditionLeave;
      if (s.has_shape || s.groups > 0) return yes_no(s.all_shapes);
      return s.has_plugin ? kConditionLeave : kConditionFails;
    }
    case kConditionNoGroupOpen: {
      const Snapshot s = take_snapshot();
      return yes_no(!s.group_open);
    }
    case kConditionLayersGroupable: {
      const Snapshot s = take_snapshot();
      if (s.document == nullptr) return kConditionLeave;
      return yes_no(s.selected > 1 ||
                    (s.selected == 1 && s.layer != nullptr && s.layer->kind == kFloaterGroup));
    }
    default:
      return kNotAnswered;
  }
}

// Conditions on the current layer.
int16_t layer_condition(int16_t c) {
  canvas* P = get_current_picture();
  cruiser* L = P != nullptr ? P->current_floater : nullptr;
  switch (c) {
    case kConditionTextLayer:
      return P != nullptr ? yes_no(L != nullptr && L->kind == kFloaterText) : kConditionLeave;
    case kConditionPluginFloaterActive:
      // The plug-in floaters' own flags wait for the plug-in host.
      return kConditionLeave;
    case kConditionWaterColourLayer:
      return P != nullptr ? yes_no(L != nullptr && L->kind == kFloaterWaterColour)
                          : kConditionLeave;
    case kConditionDigitalWatercolourWet: {
      // Digital watercolour stays wet on its target until it is dried.
      const picture* target = digital_watercolor_target(P, false);
      return target != nullptr ? yes_no(target->wet_paint_state != nullptr) : kConditionLeave;
    }
    case kConditionLayerMaskedOrUnmaskable:
    case kConditionLayerMaskedOrNotPixel: {
      if (P == nullptr || L == nullptr || L->mask_entry != nullptr) return kConditionHolds;
      // Only a plain pixel layer has the transparency a mask is made from:
      // watercolour and liquid-ink layers keep their paint elsewhere.
      if (c == kConditionLayerMaskedOrNotPixel) return yes_no(L->kind != kFloaterPixel);
      const int16_t k = L->kind;
      return yes_no(!(k == 0 || k == 2 || k == 4 || k == 5 || k == 6));
    }
    case kConditionLayerHasNoMask:
      return yes_no(!(L != nullptr && L->mask_entry != nullptr));
    case kConditionLayerHasMask:
      return L != nullptr && L->mask_entry != nullptr ? kConditionHolds : kConditionLeave;
    default:
      return kNotAnswered;
  }
}

// Conditions on the switches, the tools and the clipboard; the rest are
// answered by their providers.
int16_t application_condition(int16_t c) {
  switch (c) {
    case kConditionLayerIndicatorsShown:
      return yes_no(layer_switches().show_layer_indicators != 0);
    case kConditionLayerDropWithMask:
      return yes_no(layer_switches().drop_with_mask != 0);
    case kConditionPalettesShown:
      return yes_no(!menu_flags().palettes_hidden);
    case kConditionPluginBrushOption:
      // No plug-in brush has its flag 4 before the plug-in host is built.
      return kConditionFails;
    case kConditionPluginFloaterListed:
      if (!feature_switch_on("Plugins")) return kConditionLeave;
      return kConditionFails;
    case kConditionClipboardHoldsSomething:
      return yes_no(clipboard_holds_something());
    case kConditionUseStrokeData:
      return yes_no(Quarn::Brushwerk::Tools::stroke_library_state().use_stroke_data);
    case kConditionTransformTool:
      return yes_no(current_tool_id() == Quarn::Brushwerk::Tools::kTransformTool);
    case kConditionTransformPending:
    case kConditionTransformReferencePlaced: {
      const auto* tool = dynamic_cast<const Quarn::Brushwerk::Tools::CTransformTool*>(
          Quarn::Brushwerk::Tools::get_current_tool_object());
      if (tool == nullptr) return kConditionFails;
      return yes_no(c == kConditionTransformPending ? tool->pending()
                                                    : tool->quad().reference.flag != 0);
    }
    default:
      return provided(c);
  }
}

}  // namespace

int16_t IsCommandAvailable(int16_t c) {
  if (c < 0 || c > kHighestCondition) return kConditionLeave;
  if (const int16_t fixed = fixed_answer(c); fixed >= 0) return fixed;
  for (auto* group : {picture_condition, picture_view_condition, selection_condition,
                      selected_layers_condition, layer_condition}) {
    if (const int16_t answer = group(c); answer != kNotAnswered) return answer;
  }
  return application_condition(c);
}

void UpdateCommandControls(int16_t c, int16_t value) {
  const bool on = value != 0;
  // The list is read afresh for every slot: a label or state change may
  // bind further elements.
  for (size_t i = 0; i < condition_bindings(c).size(); ++i) {
    const CommandBinding* b = condition_bindings(c)[i];
    if (b == nullptr) continue;
    // A label follows the state whatever the availability; "leave" only
    // keeps an element's enabled and checked state as it is.
    if (b->is_label())
      update_binding_title(c, *b, value);
    else if (value != kConditionLeave)
      apply_binding_state(*b, on);
  }
}

void enable_all_bound_controls() {
  for (int16_t c = 0; c < kConditionCount; ++c)
    for (CommandBinding* b : condition_bindings(c))
      if (b != nullptr && b->owner == nullptr && b->object != nullptr)
        b->object->SetEnabled(true, false);
}

void set_command_menus_enabled(bool enable) {
  using namespace bw::platform;
  auto set = [enable](MenuRef menu, uint16_t item) {
    if (enable)
      EnableMenuItem(menu, item);
    else
      DisableMenuItem(menu, item);
  };
  if (MenuRef app = GetMenuHandle(kAppMenuId)) {
    EnableMenuItem(app, 0);
    set(app, 3);
    if (update_check_available())
      set(app, 4);
    else
      DisableMenuItem(app, 4);
  }
  for (const CommandMenuRecord& r : command_menu_records()) {
    if (r.menu == nullptr) continue;
    set(r.menu, 0);
    for (int16_t item = 1; item <= r.item_count(); ++item) set(r.menu, uint16_t(item));
  }
  menu_flags().menus_current = true;
  menu_flags().menu_bar_dirty = true;
}

void update_all_command_states() {
  if (MenuRef app = bw::platform::GetMenuHandle(kAppMenuId); app != nullptr) {
    if (welcome_dialog_available())
      bw::platform::EnableMenuItem(app, 1);
    else
      bw::platform::DisableMenuItem(app, 1);
  }
  enable_all_bound_controls();
  set_command_menus_enabled(true);
  for (int16_t c = 0; c < kConditionCount; ++c) UpdateCommandControls(c, IsCommandAvailable(c));
  menu_flags().menus_current = true;
}

namespace {

// The repeat items follow the menu item of their effect: enabled exactly
// when that menu and item are; left alone while no menu has that id.
void refresh_repeat_items(const MenuItemPair& effect, std::string_view text) {
  MenuRef menu = bw::platform::GetMenuHandle(effect.menu_id);
  if (menu == nullptr) return;
  set_menu_item_enabled_by_text(text,
                                bw::platform::IsMenuItemEnabled(menu, 0) &&
                                    bw::platform::IsMenuItemEnabled(menu, uint16_t(effect.item)));
}

bool menu_update_suppressed() {
  const MenuFlags& f = menu_flags();
  return script_is_playing() || f.menus_disabled || f.palette_menu_pick_mode ||
         f.command_pick_mode || (f.quiet_layer_change && f.script_list_dialog);
}

}  // namespace

void update_menus() {
  if (menu_update_suppressed()) return;
  update_all_command_states();
  refresh_repeat_items(last_effects().last, kLastEffectText);
  refresh_repeat_items(last_effects().second_last, kSecondLastEffectText);
  menu_flags().menu_bar_dirty = true;
}

void disable_menus(bool off) {
  MenuFlags& f = menu_flags();
  if (off) {
    // Only the outermost lock switches the menus off and tells the
    // interface; an inner dialog's unlock must not re-enable them while the
    // outer modal loop still runs.
    if (f.modal_depth++ > 0) return;
    set_command_menus_enabled(false);
    if (MenuRef app = bw::platform::GetMenuHandle(kAppMenuId)) {
      bw::platform::EnableMenuItem(app, 0);
      bw::platform::DisableMenuItem(app, 1);
    }
    f.menus_disabled = true;
    enable_menu_bar(kMainMenuBar, false);
    enable_menu_bar("PaletteMenus", false);
    bw::platform::DrawMenuBar();
    modal_state_broadcast(Quarn::Brushwerk::DataBinding::kEventShowModal);
    return;
  }
  if (f.modal_depth > 1) {
    --f.modal_depth;
    return;
  }
  const bool was_locked = f.modal_depth == 1;
  f.modal_depth = 0;
  f.menus_disabled = false;
  if (was_locked) {
    enable_menu_bar(kMainMenuBar, true);
    enable_menu_bar("PaletteMenus", true);
  }
  update_menus();
  if (was_locked) modal_state_broadcast(Quarn::Brushwerk::DataBinding::kEventCloseModal);
}

LastEffects& last_effects() {
  return condition_state().last_effects;
}

namespace {

// One memory for the effects remembered by item and those remembered by
// key, so that the repeat items never show two different "last" effects.
void remember_last_effect(MenuItemPair item, std::string key) {
  LastEffects& e = last_effects();
  if (e.last.menu_id == item.menu_id && e.last.item == item.item && e.last_key == key) return;
  e.second_last = e.last;
  e.second_last_key = std::move(e.last_key);
  e.last = item;
  e.last_key = std::move(key);
  refresh_last_effect_states();
}

}  // namespace

void set_last_effect(int16_t menu_id, int16_t item, std::string_view name) {
  if (menu_id == 0 && item == 0) {
    int16_t c = kNoCondition;
    bind_command_by_name(kQueryCondition, nullptr, 0, nullptr, name, &c);
    if (c != kNoCondition) find_bound_menu_item(c, name, &menu_id, &item);
  }
  remember_last_effect({menu_id, item}, {});
}

void RecordMenuCommand(std::string_view key) {
  if (key.empty()) return;
  remember_last_effect({0, 0}, std::string(key));
}

void refresh_last_effect_states() {
  if (last_effects().last.menu_id != -1)
    UpdateCommandControls(kLastEffectCondition, kConditionHolds);
  if (last_effects().second_last.menu_id != -1)
    UpdateCommandControls(kSecondLastEffectCondition, kConditionHolds);
  update_menus();
}

void set_menu_item_enabled_by_text(std::string_view name, bool enable) {
  int16_t c = kNoCondition;
  bind_command_by_name(kQueryCondition, nullptr, 0, nullptr, name, &c);
  if (c == kNoCondition) return;
  for (CommandBinding* b : condition_bindings(c))
    if (b != nullptr && element_name(*b) == name) enable_element(*b, enable);
}

void set_menu_items_enabled_by_text(std::string_view name, MenuRef menu, bool enable) {
  const CommandMenuRecord* r = find_command_menu(bw::platform::GetMenuID(menu));
  if (r == nullptr) return;
  for (int16_t item = 1; item <= r->item_count(); ++item) {
    if (command_menu_item_name(r, item) != name) continue;
    if (enable)
      bw::platform::EnableMenuItem(r->menu, uint16_t(item));
    else
      bw::platform::DisableMenuItem(r->menu, uint16_t(item));
  }
}

void find_bound_menu_item(int16_t c, std::string_view name, int16_t* menu_id, int16_t* item) {
  if (menu_id != nullptr) *menu_id = 0;
  if (item != nullptr) *item = 0;
  for (const CommandBinding* b : condition_bindings(c)) {
    if (b == nullptr || b->owner == nullptr) continue;
    if (command_menu_item_name(b->owner, b->item) != name) continue;
    if (menu_id != nullptr) *menu_id = b->owner->menu_id;
    if (item != nullptr) *item = b->item;
    return;
  }
}

void set_condition_provider(int16_t c, ConditionProvider provider) {
  if (c >= 0 && c <= kHighestCondition)
    condition_state().providers[size_t(c)] = std::move(provider);
}

void set_label_provider(int16_t c, LabelProvider provider) {
  if (c >= 0 && c <= kHighestCondition) condition_state().labels[size_t(c)] = std::move(provider);
}

void reset_command_conditions_for_tests() {
  condition_state() = ConditionState{};
}

}  // namespace Quarn::Brushwerk::Menus
