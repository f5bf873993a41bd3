#include "app/views/dialogs/PrefsShapesPanel.h"

#include <string>

#include "app/menus/NamedEntryPoints.h"
#include "app/services/DialogFields.h"
#include "app/services/StringTables.h"
#include "app/views/dialogs/PreferencesDialog.h"
#include "platform/os/clock.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"

namespace bw::views {

namespace prefs_shapes_panel_detail {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

constexpr int16_t kPromptTable = 1;
constexpr int16_t kFirstSwatchPrompt = 537;
constexpr size_t kToleranceAt = 56;
constexpr size_t kHitHiddenAt = 60;

struct FlagBox {
  int16_t item;
  int32_t bit;
};
constexpr FlagBox kFlagBoxes[] = {{shapes_item::kPenFills, kShapePrefsPenFills},
                                  {shapes_item::kPenStrokes, kShapePrefsPenStrokes},
                                  {shapes_item::kClosedFills, kShapePrefsClosedFills},
                                  {shapes_item::kClosedStrokes, kShapePrefsClosedStrokes},
                                  {shapes_item::kLargeMarkers, kShapePrefsLargeMarkers}};

// The record's offset of a swatch's colour.
size_t swatch_offset(int16_t item) {
  return 8 + 4 * size_t(item - shapes_item::kOutlineColour);
}

bp::DialogItem make_item(int16_t n, bp::DialogItemKind kind, std::string text = {},
                         bool checked = false) {
  bp::DialogItem item{n, kind, std::move(text)};
  item.checked = checked;
  return item;
}

struct ShapesPanel {
  ShapeSettings* record = nullptr;
  bp::ModalDialog dialog;
  int16_t switch_to = 0;
  int16_t active_swatch = shapes_item::kOutlineColour;
  // The last swatch hit and when, for the double click.
  int16_t last_swatch = 0;
  uint32_t last_swatch_tick = 0;

  void toggle_flag(const FlagBox& box) {
    const bp::DialogItem* item = dialog.Find(box.item);
    int32_t flags = record->i32(0);
    flags = item != nullptr && item->checked ? (flags | box.bit) : (flags & ~box.bit);
    record->set_i32(0, flags);
  }

  void pick_swatch_colour(int16_t item) {
    const auto rgb = uint32_t(record->i32(swatch_offset(item)));
    bp::RGBColor16 colour{uint16_t(((rgb >> 16) & 0xFF) * 257), uint16_t(((rgb >> 8) & 0xFF) * 257),
                          uint16_t((rgb & 0xFF) * 257)};
    const std::string prompt = localized_system_string(
        kPromptTable, int16_t(kFirstSwatchPrompt + item - shapes_item::kOutlineColour));
    if (bp::PickColor(prompt, colour) != bp::PickerOutcome::kChosen) return;
    record->set_i32(swatch_offset(item),
                    int32_t(uint32_t(colour.red / 257) << 16 | uint32_t(colour.green / 257) << 8 |
                            uint32_t(colour.blue / 257)));
  }

  void hit_swatch(int16_t item) {
    const uint32_t now = bp::TickCount();
    // Unsigned, so that a tick count that wrapped still measures forwards.
    const bool twice = item == last_swatch && now - last_swatch_tick < bp::GetDblTime();
    last_swatch = twice ? int16_t(0) : item;
    last_swatch_tick = now;
    active_swatch = item;
    if (twice) pick_swatch_colour(item);
  }

  void hit(int16_t n) {
    for (const FlagBox& box : kFlagBoxes)
      if (box.item == n) return toggle_flag(box);
    switch (n) {
      case shapes_item::kOutlineColour:
      case shapes_item::kSecondColour:
      case shapes_item::kThirdColour:
        hit_swatch(n);
        break;
      case shapes_item::kPanels:
        if (const int16_t panel = picked_panel(dialog, n, kPanelShapes); panel != 0) {
          switch_to = panel;
          dialog.end_item = n;
        }
        break;
      default:
        break;
    }
  }

  // Leaving the panel by OK or for another panel: the tolerance when it is a whole
  // number from 1 to 999 (else the field's alert, and the old one stays),
  // and the hidden-shapes switch.
  void take_fields() {
    int32_t tolerance = 0;
    if (get_dialog_item_int(dialog.Find(shapes_item::kTolerance), &tolerance, 1, 999))
      record->set_i32(kToleranceAt, tolerance << 16);
    const bp::DialogItem* box = dialog.Find(shapes_item::kHitHiddenShapes);
    record->bytes()[kHitHiddenAt] = box != nullptr && box->checked ? 1 : 0;
  }
};

void on_hit(void* data, bp::ModalDialog& /*dialog*/, int16_t item) {
  static_cast<ShapesPanel*>(data)->hit(item);
}

// The copy the Preferences dialog works on between taking and applying it.
ShapeSettings& panel_copy() {
  static ShapeSettings copy;
  return copy;
}

}  // namespace prefs_shapes_panel_detail

namespace psp = prefs_shapes_panel_detail;

int16_t run_shape_preferences_page(ShapeSettings* record) {
  if (record == nullptr) return kPanelCancel;
  using Kind = bw::platform::DialogItemKind;
  psp::ShapesPanel panel;
  panel.record = record;
  bw::platform::ModalDialog& d = panel.dialog;
  d.resource_id = kShapesPanelDialog;
  d.items = {psp::make_item(shapes_item::kOK, Kind::kStaticText),
             psp::make_item(shapes_item::kCancel, Kind::kStaticText)};
  const int32_t flags = record->i32(0);
  for (const psp::FlagBox& box : psp::kFlagBoxes)
    d.items.push_back(psp::make_item(box.item, Kind::kCheckBox, {}, (flags & box.bit) != 0));
  for (int16_t swatch :
       {shapes_item::kOutlineColour, shapes_item::kSecondColour, shapes_item::kThirdColour})
    d.items.push_back(psp::make_item(swatch, Kind::kStaticText));
  // The tolerance is 16.16 pixels, shown rounded to whole ones.
  const int32_t tolerance = (record->i32(psp::kToleranceAt) + 0x8000) >> 16;
  d.items.push_back(
      psp::make_item(shapes_item::kTolerance, Kind::kEditText, std::to_string(tolerance)));
  d.items.back().select_text = true;
  d.items.push_back(psp::make_item(shapes_item::kHitHiddenShapes, Kind::kCheckBox, {},
                                   record->bytes()[psp::kHitHiddenAt] != 0));
  d.choices = {panel_choice(shapes_item::kPanels, kPanelShapes)};
  d.item_hit = &psp::on_hit;
  d.item_hit_data = &panel;
  const bw::platform::ModalDialogResult result = run_panel_modal(d);
  if (result == bw::platform::ModalDialogResult::kUnavailable) return kPanelCancel;
  // A cancelled copy is dropped whole: its fields are not read (nor alerted).
  const bool kept = panel.switch_to != 0 || result == bw::platform::ModalDialogResult::kConfirmed;
  if (!kept) return kPanelCancel;
  panel.take_fields();
  return panel.switch_to != 0 ? panel.switch_to : kPanelOK;
}

void register_shape_preferences_panel() {
  psp::menus::register_named_entry_point(
      kShapesPanelEntry, [](const psp::menus::EntryArguments& arguments) -> int32_t {
        switch (arguments.number(0, -1)) {
          case kPanelEntryTake:
            get_shape_preferences(psp::panel_copy());
            return 0;
          case kPanelEntryRun:
            return run_shape_preferences_page(&psp::panel_copy());
          case kPanelEntryApply:
            set_shape_preferences(psp::panel_copy());
            return 0;
          default:
            return 0;
        }
      });
}

void reset_shape_preferences_panel_for_tests() {
  psp::panel_copy() = ShapeSettings{};
}

}  // namespace bw::views
