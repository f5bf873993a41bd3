#include "app/autopaint/StyleSelection.h"

#include <string>

#include "app/autopaint/AutoPainting.h"
#include "app/autopaint/AutoPaintingControls.h"
#include "app/autopaint/PalettePopups.h"
#include "app/autopaint/StyleFiles.h"
#include "app/autopaint/Underpainting.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "platform/toolbox/menus.h"

namespace bw::autopaint {

namespace {

namespace menus = Quarn::Brushwerk::Menus;
namespace pf = bw::platform;

struct SelectionState {
  bool applyingStyle = true;
  bool customStrokesDefault = true;
  // Not owned: the palette's pop-up menu.
  pf::MenuRef styleMenu = nullptr;
  // Owned: made on first use.
  pf::MenuRef ownStyleMenu = nullptr;
  pf::MenuRef ownSmartStrokeStyleMenu = nullptr;
  // The colour pop-up's menu id (0: not bound) and its checked item.
  int16_t colourMenuId = 0;
  int16_t colourItem = 0;
};

SelectionState& SelectionSlot() {
  static SelectionState state;
  return state;
}

int16_t current_style_number() {
  return int16_t(auto_painting_sources().style.GetValue());
}

// The behaviour only when it exists: a behaviour being made fills its
// settings through InitAutoPaintingSettings and must not be made again.
AutoPainting* made_auto_painting_behavior() {
  return auto_painting_behavior_made() ? GetAutoPaintingBehavior() : nullptr;
}

}  // namespace

void copy_style_random_fields(const AutoPaintingStyle& from, AutoPaintingSettings& to) {
  to.strokeIndex = from.shape;
  to.randomness = from.randomness;
  to.randomPressure = from.randomPressure;
  to.pressure = from.pressure;
  to.randomLength = from.randomLength;
  to.length = from.length;
  to.randomRotation = from.randomRotation;
  to.rotation = from.rotation;
  to.brushSize = from.brushSize;
  to.strokeCount = from.strokeCount;
}

namespace {

void set_underpainting_blur_and_edge(const AutoPaintingStyle& style) {
  if (UnderpaintingBehavior* b = GetUnderpaintingBehavior()) {
    b->current.smartBlur = double(style.smartBlur) / 65536.0;
    b->edgeType = style.edgeEffect;
  }
}

}  // namespace

AutoPaintingStyle style_or_fallback(int16_t n) {
  if (!ReadAutoPaintingStyles() || n < 1 || n > GetStyleTable().count) return fallback_style();
  return GetStyleTable().records[n - 1];
}

SmartStrokeStyle smart_stroke_style_or_builtin(int16_t n) {
  if (!ReadSmartStrokeStyles() || n < 1 || n > GetSmartStrokeStyleTable().count)
    return builtin_smart_stroke_style();
  return GetSmartStrokeStyleTable().records[n - 1];
}

AutoPaintingStyle chosen_style() {
  return custom_style_active() ? custom_style() : style_or_fallback(current_style_number());
}

bool applying_style() {
  return !SelectionSlot().applyingStyle;
}

void ApplyAutoPaintingStyle(bool useCustom) {
  AutoPainting* behavior = GetAutoPaintingBehavior();
  if (behavior == nullptr) return;
  SelectionSlot().applyingStyle = false;
  AutoPaintingStyle style;
  if (!ReadAutoPaintingStyles()) {
    style = fallback_style();
  } else if (useCustom) {
    style = custom_style();
  } else {
    DeactivateCustomStyle();
    style = style_or_fallback(current_style_number());
  }

  last_smart_blur() = style.smartBlur;
  notify_data_source(kSourceSmartBlur, style.smartBlur, true);
  set_data_source_value(kSourceEdgeEffect, style.edgeEffect, true);
  set_data_source_value(kSourceColour, style.colorScheme, true);
  set_underpainting_blur_and_edge(style);
  SelectColorScheme(int16_t(style.colorScheme + 1));
  set_edge_effect_type(style.edgeEffect);

  behavior->OnStyleApplied();
  AutoPaintingSettings& s = behavior->settings;
  copy_brush_name(s.category, style.category);
  copy_brush_name(s.variant, style.variant);
  behavior->SetStyleParameters(style);
  set_stroke_mode(&s, style.strokeMode);
  s.smartStrokeStyle = style.smartStrokeStyle;
  s.smartStrokeDetail = style.smartStrokeDetail;
  set_stroke_name(&s, "");
  behavior->strokeMenuItem = style.shape;
  copy_style_random_fields(style, s);
  s.speed = kFixedOne;
  s.smartStyle = smart_stroke_style_or_builtin(style.smartStrokeStyle);
  SelectionSlot().applyingStyle = true;
  // The palette shows what the next run paints with: the style's stroke,
  // switches and sliders, not those of the style before.
  RefreshStrokeMenuCheck();
  behavior->PublishAutoPaintingControls(true);
}

void apply_style_to_source_image(canvas* /*document*/) {
  ApplyAutoPaintingStyle(custom_style_active());
}

void InitAutoPaintingSettings(AutoPaintingSettings& s) {
  s.smartStyle.passCount = 0;
  notify_data_source_flag(kSourceStyle, true);
  if (!styles_loaded()) return;
  AutoPaintingStyle style = base_style();
  if (ReadAutoPaintingStyles()) {
    style = custom_style_active() ? custom_style() : style_or_fallback(current_style_number());
    last_smart_blur() = style.smartBlur;
    set_underpainting_blur_and_edge(style);
    if (AutoPainting* behavior = made_auto_painting_behavior())
      behavior->ApplyUnderpaintingValues(style);
    copy_brush_name(s.category, style.category);
    copy_brush_name(s.variant, style.variant);
    set_stroke_mode(&s, style.strokeMode);
    SetCustomStrokeMode(s.customStrokes);
    s.smartStrokeStyle = style.smartStrokeStyle;
    s.smartStrokeDetail = style.smartStrokeDetail;
    copy_style_random_fields(style, s);
    s.speed = kFixedOne;
    set_stroke_name(&s, "");
  } else {
    InitDefaultAutoPaintingSettings(&s);
  }
  s.smartStyle = smart_stroke_style_or_builtin(s.smartStrokeStyle);
}

void ActivateCustomStyle(bool copyCurrent) {
  if (copyCurrent) custom_style() = style_or_fallback(current_style_number());
  set_custom_style_active(true);
  if (SelectionSlot().styleMenu != nullptr) BuildStyleMenu(SelectionSlot().styleMenu);
  auto_painting_sources().style.SetValue(1);
  notify_data_source_flag(kSourceStyle, true);
}

void DeactivateCustomStyle() {
  if (!custom_style_active()) return;
  custom_style() = base_style();
  set_custom_style_active(false);
  if (SelectionSlot().styleMenu != nullptr) BuildStyleMenu(SelectionSlot().styleMenu);
  // The custom item was the menu's first: every style moves up by one (the
  // custom item itself, 1, becomes 0, which takes the fallback style).
  auto_painting_sources().style.SetValue(int16_t(current_style_number() - 1));
  notify_data_source_flag(kSourceStyle, true);
}

bool IsCustomStyleActive() {
  return custom_style_active();
}

bool RandomSettingsDiffer() {
  AutoPainting* behavior = GetAutoPaintingBehavior();
  if (behavior == nullptr) return false;
  const AutoPaintingStyle style =
      custom_style_active() ? custom_style() : style_or_fallback(current_style_number());
  AutoPaintingSettings expected = behavior->settings;
  copy_style_random_fields(style, expected);
  const AutoPaintingSettings& s = behavior->settings;
  return s.strokeIndex != expected.strokeIndex || s.randomness != expected.randomness ||
         s.randomPressure != expected.randomPressure || s.randomLength != expected.randomLength ||
         s.randomRotation != expected.randomRotation || s.pressure != expected.pressure ||
         s.length != expected.length || s.rotation != expected.rotation ||
         s.brushSize != expected.brushSize || s.strokeCount != expected.strokeCount;
}

void CopyRandomSettingsToCustom() {
  AutoPainting* behavior = GetAutoPaintingBehavior();
  if (behavior == nullptr) return;
  const AutoPaintingSettings& s = behavior->settings;
  AutoPaintingStyle& c = custom_style();
  c.shape = s.strokeIndex;
  c.randomness = s.randomness;
  c.randomPressure = s.randomPressure;
  c.pressure = s.pressure;
  c.randomLength = s.randomLength;
  c.length = s.length;
  c.randomRotation = s.randomRotation;
  c.rotation = s.rotation;
  c.brushSize = s.brushSize;
  c.strokeCount = s.strokeCount;
}

void CopyCustomStyle(AutoPaintingStyle& out) {
  out = custom_style();
}

void StoreSmartBlurInCustom() {
  custom_style().smartBlur = last_smart_blur();
}

void SelectColorScheme(int16_t item) {
  std::string text;
  SelectionState& st = SelectionSlot();
  if (pf::MenuRef popup = st.colourMenuId != 0 ? pf::GetMenuHandle(st.colourMenuId) : nullptr) {
    const uint16_t count = pf::CountMenuItems(popup);
    if (st.colourItem >= 1 && st.colourItem <= count)
      pf::CheckMenuItem(popup, uint16_t(st.colourItem), false);
    st.colourItem = item;
    if (item >= 1 && item <= count) {
      pf::CheckMenuItem(popup, uint16_t(item), true);
      text = pf::GetMenuItemText(popup, uint16_t(item));
    }
    notify_data_source(kSourceColour, int16_t(item - 1), true);
  } else if (UnderpaintingUI* panel = GetUnderpaintingUI()) {
    pf::MenuRef menu = pf::GetMenuHandle(panel->GetColorSchemeMenu());
    if (menu != nullptr && item >= 1 && item <= pf::CountMenuItems(menu))
      text = pf::GetMenuItemText(menu, uint16_t(item));
  }
  if (item <= kLastUnderpaintingStyleItem) {
    set_underpainting_color_scheme(0);
    if (UnderpaintingBehavior* b = GetUnderpaintingBehavior()) b->colorScheme = 0;
    select_underpainting_style(int16_t(item - 1), text, true);
  } else {
    select_underpainting_style(0, text, false);
    const int16_t scheme = int16_t(item - kLastUnderpaintingStyleItem);
    set_underpainting_color_scheme(scheme);
    if (UnderpaintingBehavior* b = GetUnderpaintingBehavior()) b->colorScheme = scheme;
  }
}

namespace {

// A style file's name as the menu shows it: a string reference gives its
// text.
std::string menu_name(const std::string& stored) {
  std::string shown = stored;
  if (CStringSubstitution* substitution = GetStringSubstitution())
    if (std::string resolved; substitution->Resolve(stored, resolved)) shown = resolved;
  return shown;
}

// Appended under a placeholder and then named, so that characters the menu
// text would read as item marks are shown as they are.
void append_named_item(pf::MenuRef menu, const std::string& name) {
  pf::AppendMenuItemText(menu, "-");
  pf::SetMenuItemText(menu, pf::CountMenuItems(menu), name);
}

void clear_menu(pf::MenuRef menu) {
  while (pf::CountMenuItems(menu) > 0) pf::DeleteMenuItem(menu, 1);
}

}  // namespace

void BuildStyleMenu(pf::MenuRef menu) {
  if (menu == nullptr) return;
  clear_menu(menu);
  if (custom_style_active()) {
    const std::wstring text = Quarn::Brushwerk::Utility::GetTableString(
        GetStringTables(), "AutoPainting Palette Style Menu|Custom Style");
    (void)pf::AppendMenuItemTextWithCFString(menu, text, 0, 0, nullptr);
  }
  ReadAutoPaintingStyles();
  const StyleTable& t = GetStyleTable();
  for (int i = 0; i < t.count; ++i) append_named_item(menu, menu_name(t.names[i]));
  pf::InsertMenu(menu, -1);
}

void BuildSmartStrokeStyleMenu(pf::MenuRef menu) {
  if (menu == nullptr) return;
  clear_menu(menu);
  ReadSmartStrokeStyles();
  const SmartStrokeStyleTable& t = GetSmartStrokeStyleTable();
  for (int i = 0; i < t.count; ++i) append_named_item(menu, menu_name(t.names[i]));
  pf::InsertMenu(menu, -1);
}

void BindStylePopup(pf::MenuRef menu) {
  SelectionSlot().styleMenu = menu;
  BuildStyleMenu(menu);
}

bool style_popup_bound() {
  return SelectionSlot().styleMenu != nullptr;
}

pf::MenuRef style_menu() {
  pf::MenuRef& menu = SelectionSlot().ownStyleMenu;
  if (menu == nullptr) menu = pf::NewMenu(kStyleMenuId, "Auto Painting Style");
  return menu;
}

pf::MenuRef smart_stroke_style_menu() {
  pf::MenuRef& menu = SelectionSlot().ownSmartStrokeStyleMenu;
  if (menu == nullptr) menu = pf::NewMenu(kSmartStrokeStyleMenuId, "Smart Stroke Style");
  return menu;
}

void BindColorPopup(int16_t menuId) {
  SelectionSlot().colourMenuId = menuId;
  SelectionSlot().colourItem = 0;
}

bool custom_strokes_default() {
  return SelectionSlot().customStrokesDefault;
}

void SetCustomStrokeMode(bool on) {
  AutoPainting* behavior = made_auto_painting_behavior();
  if (!style_popup_bound() || behavior == nullptr) return;
  SelectionSlot().customStrokesDefault = on;
  behavior->settings.customStrokes = on;
  notify_data_source_flag(kSourceCustomStrokes, true);
  set_data_source_value(kSourceRandomStrokesUpdate, int16_t(on ? 1 : 0), true);
  if (!styles_loaded() || applying_style()) return;
  const AutoPaintingStyle chosen = style_or_fallback(current_style_number());
  const bool chosen_custom = chosen.strokeMode == kStrokeModeCustom;
  if (!custom_style_active() && on != chosen_custom) ActivateCustomStyle(true);
  // A switch that agrees with the chosen style keeps that style's mode.
  int16_t mode = chosen.strokeMode;
  if (custom_style_active()) {
    mode = on                             ? kStrokeModeCustom
           : chosen.smartStrokeStyle != 0 ? kStrokeModeSmart
                                          : kStrokeModeCopySource;
    custom_style().strokeMode = mode;
  }
  set_stroke_mode(&behavior->settings, mode);
}

void register_style_selection_commands() {
  // The command's own value is not the style: the style is
  // "current-autopainting-style". A pop-up of the older palettes does not
  // set that source itself, so its chosen item (1 on) becomes it first.
  menus::register_palette_control_case(
      "Auto Painting Style", [](const menus::PaletteControlValue& v) {
        if (v.control != nullptr && v.control->HasShortValue())
          auto_painting_sources().style.SetValue(int16_t(v.control->GetShortValue() + 1));
        ApplyAutoPaintingStyle(false);
      });
  menus::register_palette_control_case(
      "AP Random Strokes",
      [](const menus::PaletteControlValue& v) { SetCustomStrokeMode(v.state); });
}

void reset_style_selection_for_tests() {
  SelectionState& st = SelectionSlot();
  for (pf::MenuRef menu : {st.ownStyleMenu, st.ownSmartStrokeStyleMenu})
    if (menu != nullptr) pf::DisposeMenu(menu);
  st = SelectionState{};
}

}  // namespace bw::autopaint
