#include "app/views/dialogs/PrefsGeneralPanel.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "BrushEngine/BrushEngineStartup.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/services/Alerts.h"
#include "app/services/CursorManager.h"
#include "app/services/DialogFields.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/ServiceSeams.h"
#include "app/services/StringTables.h"
#include "app/views/DocRedraw.h"
#include "app/views/dialogs/PreferencesDialog.h"
#include "app/views/dialogs/PrefsPanels.h"
#include "platform/toolbox/dialogs.h"
#include "rip/Tiles.h"

namespace bw::views {

namespace prefs_general_panel_detail {

namespace bp = bw::platform;
using namespace general_item;

constexpr int32_t kShapeOneCursor = 213;

// A length-prefixed text holds at most 255 bytes.
std::string capped(std::string text) {
  if (text.size() > 255) text.resize(255);
  return text;
}

// The step as typed: without decimals when it is whole.
std::string step_text(float step) {
  char buffer[32];
  if (std::floor(step) == step)
    std::snprintf(buffer, sizeof buffer, "%d", int(step));
  else
    std::snprintf(buffer, sizeof buffer, "%.2f", double(step));
  std::string text = buffer;
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
  }
  return text;
}

std::string choice_text(const char* section, const std::string& key, const std::string& fallback) {
  TVXStringUTF8 text;
  if (lookup_string(section, key.c_str(), &text)) return text.UTF8String();
  return fallback;
}

// The panel while it is up: the record and what it keeps beside it.
struct GeneralPanel {
  GeneralPanelRecord* record = nullptr;
  bp::ModalDialog dialog;
  int16_t shape = 0;
  int16_t shape_button = 0;  // 0..7: items 13..20
  uint32_t colour = 0;
  int16_t kind = 1;
  int16_t switch_to = 0;
  int32_t preview_draws = 0;
  EditControlHelper arrows{&dialog};

  bp::DialogItem* item(int16_t n) { return dialog.Find(n); }
  void check(int16_t n, bool on) {
    if (bp::DialogItem* i = item(n)) i->checked = on;
  }
  bool checked(int16_t n) {
    const bp::DialogItem* i = item(n);
    return i != nullptr && i->checked;
  }
  void enable(int16_t n, bool on) {
    if (bp::DialogItem* i = item(n)) i->enabled = on;
  }

  void show_shape_buttons() {
    const bool shown = shape != 1;
    for (int16_t n = kFirstShape; n <= kLastShape; ++n) {
      enable(n, shown);
      check(n, shown && n - kFirstShape == shape_button);
    }
    enable(kPreview, shown);
    enable(kShapeLabel, shown);
    check(kShapeChoice, shown);
    check(kShapeOne, !shown);
    // Shape 1 has no kinds: none of the pop-up's entries can be chosen.
    if (bp::DialogChoice* kinds = dialog.FindChoice(kCursorKind)) {
      kinds->enabled.clear();
      if (!shown) kinds->enabled.assign(kinds->texts.size(), false);
    }
  }

  // Reads the three numbers; false (after the readers' alert) when one is
  // refused. The percentage accepts 0, the factor 1.0.
  bool read_numbers(int16_t* days, float* step, int16_t* percentage) {
    return get_dialog_item_short(item(kSessionDays), days, 1, 10) &&
           get_dialog_item_single(item(kSizeStep), step, 1.0f, 10.0f, true) &&
           get_dialog_item_short(item(kPercentage), percentage, 0, 100);
  }

  bool store() {
    int16_t days = 0;
    float step = 0;
    int16_t percentage = 0;
    if (!read_numbers(&days, &step, &percentage)) return false;
    GeneralPanelRecord& r = *record;
    r.session_days = days;
    // A step shown as it is stored stays exactly as it was.
    if (item(kSizeStep)->text != step_text(r.size_step)) r.size_step = step;
    r.percentage = percentage;
    r.brush_file = capped(item(kBrushFile)->text);
    r.paper_file = capped(item(kPaperFile)->text);
    r.selection_file = capped(item(kSelectionFile)->text);
    r.portfolio_file = capped(item(kPortfolioFile)->text);
    r.switch1 = checked(kSwitch1);
    r.switch2 = checked(kSwitch2);
    r.switch8 = checked(kSwitch8);
    r.switch3 = checked(kSwitch3);
    r.ghost_enabler = checked(kGhostEnabler);
    r.brush_ghost = checked(kBrushGhost);
    for (int16_t i = 0; i < 4; ++i) r.quick_clone[size_t(i)] = checked(int16_t(kQuickClone1 + i));
    if (const bp::DialogChoice* unit = dialog.FindChoice(kUnit);
        unit != nullptr && unit->chosen >= 0)
      r.unit = int16_t(unit->chosen + 1);
    r.cursor_shape = shape;
    r.cursor_kind = kind;
    r.cursor_colour = colour;
    return true;
  }

  void hit(int16_t n) {
    if (n >= kFirstShape && n <= kLastShape) {
      shape_button = int16_t(n - kFirstShape);
      shape = n == kFirstShape ? int16_t(0) : int16_t(n - 12);
      show_shape_buttons();
      ++preview_draws;
      return;
    }
    switch (n) {
      case kQuickClone3:
        enable(kQuickClone4, !checked(kQuickClone3));
        break;
      case kShapeChoice:
        if (shape == 1) {
          shape = shape_button == 0 ? int16_t(0) : int16_t(shape_button + 1);
          ++preview_draws;
        }
        show_shape_buttons();
        break;
      case kShapeOne:
        shape = 1;
        show_shape_buttons();
        break;
      case kGhostEnabler:
        enable(kBrushGhost, checked(kGhostEnabler));
        if (!checked(kGhostEnabler)) check(kBrushGhost, false);
        break;
      case kCursorKind:
        if (const bp::DialogChoice* c = dialog.FindChoice(kCursorKind); c != nullptr) {
          const int16_t chosen = int16_t(c->chosen + 1);
          if (chosen != kind && chosen >= 1 && chosen <= kBrushCursorKinds) {
            kind = chosen;
            apply_cursor_type(kind);
            ++preview_draws;
          }
        }
        break;
      case kSwatch: {
        bp::RGBColor16 c{uint16_t(((colour >> 16) & 0xFF) * 257),
                         uint16_t(((colour >> 8) & 0xFF) * 257), uint16_t((colour & 0xFF) * 257)};
        if (bp::PickColor(std::string(), c) == bp::PickerOutcome::kChosen) {
          colour =
              (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
          ++preview_draws;
        }
        break;
      }
      case kPanels:
        if (const int16_t panel = picked_panel(dialog, kPanels, kPanelGeneral); panel != 0) {
          if (store()) {
            switch_to = panel;
            dialog.end_item = kPanels;
          } else {
            reset_panel_choice(dialog, kPanels, kPanelGeneral);
          }
        }
        break;
      default:
        break;
    }
  }
};

void on_item_hit(void* data, bp::ModalDialog& /*dialog*/, int16_t item) {
  static_cast<GeneralPanel*>(data)->hit(item);
}

bool on_event(void* data, bp::ModalDialog& dialog, const bp::EventRecord& event, int16_t* item) {
  return step_focused_field(static_cast<GeneralPanel*>(data)->arrows, dialog, event, item);
}

// The colour cursor's 16 x 16 image with its first non-white colour made
// the cursor colour, drawn where it is not white.
void draw_cursor_image(const ColorCursor& cursor, uint32_t colour, int32_t left, int32_t top,
                       bp::DialogCanvas& canvas) {
  if (!cursor.has_pixel_map || cursor.pixel_size <= 0 || cursor.pixel_size > 8) return;
  const auto rgb_of = [](const CursorColorEntry& e) {
    return (uint32_t(e.red >> 8) << 16) | (uint32_t(e.green >> 8) << 8) | uint32_t(e.blue >> 8);
  };
  int32_t tinted = -1;
  for (size_t i = 0; i < cursor.table.size() && tinted < 0; ++i)
    if (rgb_of(cursor.table[i]) != 0xFFFFFF) tinted = int32_t(i);
  const int32_t bits = cursor.pixel_size;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const size_t at = size_t(y) * size_t(cursor.row_bytes) + size_t(x * bits / 8);
      if (at >= cursor.pixels.size()) return;
      const int32_t shift = 8 - bits - (x * bits) % 8;
      const uint16_t value = uint16_t((cursor.pixels[at] >> shift) & ((1 << bits) - 1));
      for (size_t i = 0; i < cursor.table.size(); ++i) {
        if (cursor.table[i].value != value) continue;
        const uint32_t rgb = int32_t(i) == tinted ? colour : rgb_of(cursor.table[i]);
        if (rgb != 0xFFFFFF)
          bp::FillDialogRect(canvas, {left + x, top + y, left + x + 1, top + y + 1}, rgb);
        break;
      }
    }
}

// The cursor preview (21) and the cursor colour swatch (31).
void draw_general_panel_item(void* data, bp::ModalDialog& /*dialog*/, int16_t item,
                             bp::DialogCanvas& canvas) {
  const GeneralPanel& panel = *static_cast<const GeneralPanel*>(data);
  const bp::RegionRect& r = canvas.bounds;
  if (item == kSwatch) {
    bp::FrameDialogRect(canvas, r, 0x000000);
    bp::FillDialogRect(canvas, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, panel.colour);
    return;
  }
  if (item != kPreview) return;
  if (panel.shape == 1) {
    bp::FillDialogRect(canvas, r, 0xFFFFFF);
    return;
  }
  const int32_t left = r.left + (r.right - r.left - 16) / 2;
  const int32_t top = r.top + (r.bottom - r.top - 16) / 2;
  bp::FillDialogRect(canvas, {left, top, left + 16, top + 16}, 0xFFFFFF);
  const auto& ids = brush_cursor_ids();
  if (panel.shape < 0 || size_t(panel.shape) >= ids.size()) return;
  if (const ColorCursor* cursor = GetCursorCache()->GetColorCursor(ids[size_t(panel.shape)]))
    draw_cursor_image(*cursor, panel.colour, left, top, canvas);
}

bp::ModalDialog build_dialog(GeneralPanel& panel) {
  using Kind = bp::DialogItemKind;
  const GeneralPanelRecord& r = *panel.record;
  bp::ModalDialog d;
  d.resource_id = kGeneralPanelDialog;
  const auto add = [&d](int16_t n, Kind kind, std::string text = {}, bool checked = false) {
    bp::DialogItem item{n, kind, std::move(text)};
    item.checked = checked;
    d.items.push_back(std::move(item));
  };
  add(kOK, Kind::kStaticText);
  add(kCancel, Kind::kStaticText);
  for (int16_t n : {kLabelBrush, kLabelPaper, kLabelSelection, kLabelPortfolio, kShapeLabel})
    add(n, Kind::kStaticText);
  for (int16_t n : {kPreview, kSwatch}) {
    add(n, Kind::kUserItem);
    d.items.back().draw = &draw_general_panel_item;
  }
  for (int16_t n : kFrames) {
    add(n, Kind::kUserItem);
    d.items.back().draw = &frame_dialog_item;
  }
  for (int16_t n = kFirstShape; n <= kLastShape; ++n) add(n, Kind::kCheckBox);
  add(kShapeChoice, Kind::kCheckBox);
  add(kShapeOne, Kind::kCheckBox);
  add(kBrushFile, Kind::kEditText, r.brush_file);
  d.items.back().select_text = true;
  add(kPaperFile, Kind::kEditText, r.paper_file);
  add(kSelectionFile, Kind::kEditText, r.selection_file);
  add(kPortfolioFile, Kind::kEditText, r.portfolio_file);
  add(kSessionDays, Kind::kEditText, std::to_string(r.session_days));
  add(kSizeStep, Kind::kEditText, step_text(r.size_step));
  add(kPercentage, Kind::kEditText, std::to_string(r.percentage));
  add(kSwitch1, Kind::kCheckBox, {}, r.switch1);
  add(kSwitch2, Kind::kCheckBox, {}, r.switch2);
  add(kSwitch8, Kind::kCheckBox, {}, r.switch8);
  add(kSwitch3, Kind::kCheckBox, {}, r.switch3);
  add(kGhostEnabler, Kind::kCheckBox, {}, r.ghost_enabler);
  add(kBrushGhost, Kind::kCheckBox, {}, r.brush_ghost);
  d.items.back().enabled = r.ghost_enabler;
  for (int16_t i = 0; i < 4; ++i)
    add(int16_t(kQuickClone1 + i), Kind::kCheckBox, {}, r.quick_clone[size_t(i)]);
  d.Find(kQuickClone4)->enabled = !r.quick_clone[2];

  bp::DialogChoice kinds{kCursorKind, {}, {}, r.cursor_kind - 1};
  for (int16_t k = 1; k <= kBrushCursorKinds; ++k)
    kinds.texts.push_back(
        choice_text("Preferences Dialog", "Cursor Kind " + std::to_string(k), std::to_string(k)));
  bp::DialogChoice units{kUnit, {}, {}, r.unit - 1};
  static const char* const kUnits[] = {"pixels", "inches",  "cm",     "points",
                                       "picas",  "columns", "percent"};
  for (int16_t u = 1; u <= 7; ++u)
    units.texts.push_back(
        choice_text("Preferences Dialog", "Unit " + std::to_string(u), kUnits[u - 1]));
  d.choices = {kinds, units, panel_choice(kPanels, kPanelGeneral)};
  d.item_hit = &on_item_hit;
  d.item_hit_data = &panel;
  d.filter = &on_event;
  return d;
}

}  // namespace prefs_general_panel_detail

// Named one by one: the item names stay inside this file's namespace.
using prefs_general_panel_detail::build_dialog;
using prefs_general_panel_detail::capped;
using prefs_general_panel_detail::GeneralPanel;
using prefs_general_panel_detail::kShapeOneCursor;
namespace bp = bw::platform;

int16_t percentage_of_factor(int32_t factor) {
  // (f x 100 - 99.5) in 16.16, the fraction dropped.
  const int64_t scaled = int64_t(factor) * 100 - int64_t(99.5 * 65536.0);
  return int16_t(scaled / 65536);
}

int32_t factor_of_percentage(int16_t percentage) {
  return 65536 + int32_t(int64_t(percentage) * 65536 / 100);
}

std::array<int32_t, 8> cursor_kind_ids(int16_t kind) {
  // Kinds 4 to 6 and the plain kind take base + 0, 4, 2, 7, 1, 6, 3, 5.
  struct KindIds {
    int16_t kind;
    std::array<int32_t, 8> ids;
  };
  static constexpr KindIds kKinds[] = {
      {2, {253, 254, 253, 254, 253, 254, 253, 254}}, {3, {252, 252, 252, 252, 252, 252, 252, 252}},
      {4, {228, 232, 230, 235, 229, 234, 231, 233}}, {5, {236, 240, 238, 243, 237, 242, 239, 241}},
      {6, {244, 248, 246, 251, 245, 250, 247, 249}}, {7, {213, 213, 213, 213, 213, 213, 213, 213}},
  };
  for (const KindIds& k : kKinds)
    if (k.kind == kind) return k.ids;
  return {128, 132, 130, 135, 129, 134, 131, 133};
}

void apply_cursor_type(int16_t kind) {
  const std::array<int32_t, 8> ids = cursor_kind_ids(kind);
  std::array<int32_t, kBrushCursorShapes>& table = brush_cursor_ids();
  table[0] = ids[0];
  table[1] = kShapeOneCursor;
  for (size_t i = 1; i < 8; ++i) table[i + 1] = ids[i];
}

void apply_current_cursor_type() {
  apply_cursor_type(general_preferences().i16(gp_general::kCursorKind));
}

void load_general_panel_record(GeneralPanelRecord* record) {
  if (record == nullptr) return;
  const GeneralPreferences& g = general_preferences();
  GeneralPanelRecord& r = *record;
  r.brush_file = capped(read_string_preference("brush_file"));
  r.paper_file = capped(read_string_preference("grain_file"));
  r.selection_file = capped(read_string_preference("frisket_file"));
  r.portfolio_file = capped(read_string_preference("portfolio_file"));
  r.session_days = g.i16(gp::kScriptDays);
  r.size_step = g.f32(gp_general::kSizeStep);
  r.percentage = percentage_of_factor(g.i32(gp_general::kPercentageFactor));
  r.switch1 = (g.u8(gp::kOptions) & 0x01) != 0;
  r.switch2 = (g.u8(gp::kOptions) & 0x08) != 0;
  r.switch3 = g.u8(gp_general::kSkipWarning) == 0;
  r.ghost_enabler = g.u8(gp_general::kGhostEnabler) != 0;
  r.brush_ghost = g.u8(gp::kEnhancedBrushGhost) != 0;
  r.unit = g.i16(gp::kUnit);
  r.cursor_shape = g.i16(gp_general::kCursorShape);
  r.copied_word = g.i16(gp_general::kCopiedWord);
  for (size_t i = 0; i < 4; ++i) r.quick_clone[i] = (g.u8(gp_general::kQuickClone) >> i) & 1;
  r.cursor_kind = g.i16(gp_general::kCursorKind);
  r.cursor_colour = uint32_t(g.i32(gp_general::kCursorColour));
  r.switch8 = g.u8(gp_general::kSaveOption) != 0;
}

void apply_general_panel_record(const GeneralPanelRecord* record) {
  if (record == nullptr) return;
  GeneralPreferences& g = general_preferences();
  const GeneralPanelRecord& r = *record;
  g.set_i16(gp::kScriptDays, r.session_days);
  g.set_f32(gp_general::kSizeStep, r.size_step);
  g.set_u8(gp::kVersion, kGeneralPreferencesVersion);
  g.set_i32(gp_general::kPercentageFactor, factor_of_percentage(r.percentage));
  uint8_t options = uint8_t(g.u8(gp::kOptions) & 0x60);
  options |= 0x04;
  if (r.switch1) options |= 0x01;
  if (r.switch2) options |= 0x08;
  g.set_u8(gp::kOptions, options);
  g.set_i32(gp_general::kCursorColour, int32_t(r.cursor_colour));
  g.set_i16(gp_general::kCursorShape, r.cursor_shape);
  g.set_i16(gp_general::kCursorKind, r.cursor_kind);
  write_string_preference("brush_file", r.brush_file);
  write_string_preference("grain_file", r.paper_file);
  write_string_preference("frisket_file", r.selection_file);
  write_string_preference("portfolio_file", r.portfolio_file);
  g.set_i16(gp::kUnit, r.unit);
  g.set_u8(gp_general::kSkipWarning, r.switch3 ? 0 : 1);
  g.set_u8(gp_general::kGhostEnabler, r.ghost_enabler ? 1 : 0);
  if (uint8_t(r.brush_ghost) != g.u8(gp::kEnhancedBrushGhost)) {
    g.set_u8(gp::kEnhancedBrushGhost,
             feature_switch_on("DisableBrushGhost") ? 0 : uint8_t(r.brush_ghost));
    // The brush outline and the ghost paint differently.
    notify_brush_model_color_changed();
  }
  uint8_t quick = 0;
  for (size_t i = 0; i < 4; ++i)
    if (r.quick_clone[i]) quick |= uint8_t(1u << i);
  g.set_u8(gp_general::kQuickClone, quick);
  SetScratchVolume(read_string_preference(kScratchVolumePreference).c_str());
  g.set_u8(gp_general::kSaveOption, r.switch8 ? 1 : 0);
  const ServicesShellServices& shell = services_shell_services();
  if (shell.save_general_preferences != nullptr && !shell.save_general_preferences())
    log_alert_text("Preferences: the general preferences were not stored");
}

int16_t run_general_preferences_panel(GeneralPanelRecord* record) {
  if (record == nullptr) return kPanelCancel;
  GeneralPanel panel;
  panel.record = record;
  panel.shape = record->cursor_shape;
  panel.shape_button = panel.shape <= 0 ? int16_t(0) : int16_t(panel.shape - 1);
  if (panel.shape == 1) panel.shape_button = 0;
  panel.colour = record->cursor_colour;
  panel.kind = record->cursor_kind;
  panel.dialog = build_dialog(panel);
  panel.arrows.AddIntField(general_item::kSessionDays, 1, 10, 1);
  // The size step is a fraction: stepped as one, it keeps its decimals.
  panel.arrows.AddFloatField(general_item::kSizeStep, 1.0, 10.0, 1.0);
  panel.show_shape_buttons();
  for (;;) {
    panel.switch_to = 0;
    const bp::ModalDialogResult result = run_panel_modal(panel.dialog);
    if (result == bp::ModalDialogResult::kUnavailable) {
      run_stop_alert(217);
      return kPanelCancel;
    }
    if (panel.switch_to != 0) return panel.switch_to;
    if (result == bp::ModalDialogResult::kConfirmed) {
      if (panel.store()) return kPanelOK;
      continue;  // refused: the panel stays
    }
    apply_cursor_type(record->cursor_kind);
    return kPanelCancel;
  }
}

}  // namespace bw::views
