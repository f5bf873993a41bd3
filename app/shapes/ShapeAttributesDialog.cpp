#include "app/shapes/ShapeAttributesDialog.h"

#include <algorithm>
#include <charconv>

#include "app/document/commands/LayerControls.h"
#include "app/document/model/GroupQueries.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoStack.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/services/StringTables.h"
#include "app/shapes/ShapeAttributeScripts.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/modal_dialog.h"

// Named, so that the unity build keeps these apart from the other files'
// helpers.
namespace shape_attributes_dialog {
namespace {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

constexpr int16_t kTitleTable = 1;
constexpr int16_t kSelectedTitle = 556;
constexpr int16_t kDefaultsTitle = 555;
constexpr int16_t kMixedNames = 6;
constexpr int16_t kStrokePrompt = 535;
constexpr int16_t kFillPrompt = 536;
constexpr int32_t kOpacityTop = 0x10000;

struct SliderRange {
  int16_t item;
  ShapeAttribute attribute;
  int32_t highest;
};

constexpr SliderRange kSliders[] = {
    {kAttrItemStrokeOpacity, kAttrStrokeOpacity, kOpacityTop},
    {kAttrItemStrokeWidth, kAttrStrokeWidth, kShapeLargestWidth},
    {kAttrItemMiterLimit, kAttrMiterLimit, kShapeLargestWidth},
    {kAttrItemFillOpacity, kAttrFillOpacity, kOpacityTop},
    {kAttrItemFlatness, kAttrFlatness, kShapeLargestFlatness << 16},
};

const SliderRange* slider_of(int16_t item) {
  for (const SliderRange& s : kSliders)
    if (s.item == item) return &s;
  return nullptr;
}

int32_t slider_attribute_value(ShapeAttribute which) {
  const PendingShapeAttributes& p = pending_shape_attributes();
  switch (which) {
    case kAttrStrokeOpacity:
      return p.stroke_opacity;
    case kAttrStrokeWidth:
      return p.stroke_width;
    case kAttrMiterLimit:
      return p.miter_limit;
    case kAttrFillOpacity:
      return p.fill_opacity;
    case kAttrFlatness:
      return p.flatness;
    default:
      return 0;
  }
}

// Stores a slider's value; true when the attribute's value changed.
bool store_slider(ShapeAttribute which, int32_t value) {
  PendingShapeAttributes& p = pending_shape_attributes();
  const int32_t before = slider_attribute_value(which);
  switch (which) {
    case kAttrStrokeOpacity:
      p.stroke_opacity = stored_shape_opacity(value);
      break;
    case kAttrStrokeWidth:
      p.stroke_width = value;
      break;
    case kAttrMiterLimit:
      p.miter_limit = value;
      break;
    case kAttrFillOpacity:
      p.fill_opacity = stored_shape_opacity(value);
      break;
    case kAttrFlatness:
      p.flatness = value;
      break;
    default:
      break;
  }
  return slider_attribute_value(which) != before;
}

std::string table_text(int16_t table, int16_t index) {
  TVXStringUTF8 text;
  return localized_string(table, index, &text) ? text.UTF8String() : std::string();
}

bp::RGBColor16 rgb16(uint32_t colour) {
  const auto wide = [](uint32_t c) { return uint16_t((c & 0xFF) * 0x101); };
  return {wide(colour >> 16), wide(colour >> 8), wide(colour)};
}

uint32_t packed(const bp::RGBColor16& c) {
  return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
}

}  // namespace
}  // namespace shape_attributes_dialog

using namespace shape_attributes_dialog;

ShapeAttributesDialog::ShapeAttributesDialog(bool for_defaults) : for_defaults_(for_defaults) {
  PendingShapeAttributes& p = pending_shape_attributes();
  if (for_defaults_) {
    pending_from_default_shape();
    name_text_ = p.name;
    name_was_common_ = true;
    ready_ = true;
  } else {
    canvas* document = get_current_picture();
    if (document == nullptr ||
        !push_layer_undo_entry(document, kUndoShapeAttributes, kRecordSetShapeAttributes))
      return;
    run_over_selected_shapes(&save_attributes_step);
    p.first = true;
    run_over_selected_shapes(&gather_shape_attributes);
    // No shape gathered: nothing is common.
    if (p.first) {
      p.first = false;
      p.same.fill(false);
    }
    name_was_common_ = p.same[kAttrName];
    name_text_ = name_was_common_ ? p.name : table_text(kTitleTable, kMixedNames);
    ready_ = true;
  }
  // The stroke's swatch only for a visible stroke without a fill; the fill's
  // otherwise.
  const bool fill_shown = p.same[kAttrFilled] && p.filled != 0;
  const bool stroke_shown =
      p.same[kAttrStroked] && p.stroked != 0 && p.same[kAttrStrokeWidth] && p.stroke_width > 0;
  active_swatch_ = !fill_shown && stroke_shown ? kAttrItemStrokeSwatch : kAttrItemFillSwatch;
}

void ShapeAttributesDialog::change(ShapeAttribute which, bool real_change) {
  pending_shape_attributes().same[which] = true;
  // A hit that leaves the value as it was is no change: recording it would
  // give every shape the first gathered shape's value of a mixed attribute.
  if (!real_change || for_defaults_) return;
  changes_[which] = true;
  apply_pending_to_selected(which);
}

void ShapeAttributesDialog::hit(int16_t item) {
  PendingShapeAttributes& p = pending_shape_attributes();
  const auto flip = [&](uint8_t& value, ShapeAttribute which) {
    value = p.same[which] ? uint8_t(value != 0 ? 0 : 1) : uint8_t(1);
    // Setting a mixed value is a change even when the first shape had it.
    change(which, true);
  };
  const auto choose = [&](int16_t& value, int16_t choice, ShapeAttribute which) {
    if (p.same[which] && value == choice) return;
    value = choice;
    change(which, true);
  };
  switch (item) {
    case kAttrItemStroked:
      flip(p.stroked, kAttrStroked);
      return;
    case kAttrItemFilled:
      flip(p.filled, kAttrFilled);
      if (!for_defaults_) set_layer_data_source(kSourceShapeFill, p.filled);
      return;
    case kAttrItemCapFirst:
    case kAttrItemCapFirst + 1:
    case kAttrItemCapFirst + 2:
      choose(p.cap, int16_t(item - kAttrItemCapFirst), kAttrCap);
      return;
    case kAttrItemJoinFirst:
    case kAttrItemJoinFirst + 1:
    case kAttrItemJoinFirst + 2:
      choose(p.join, int16_t(item - kAttrItemJoinFirst), kAttrJoin);
      return;
    case kAttrItemNonZero:
    case kAttrItemEvenOdd: {
      int16_t rule = p.even_odd;
      choose(rule, int16_t(item == kAttrItemEvenOdd ? 1 : 0), kAttrEvenOdd);
      p.even_odd = uint8_t(rule);
      return;
    }
    case kAttrItemStrokeSwatch:
    case kAttrItemFillSwatch: {
      const uint32_t now = bp::TickCount();
      const bool twice = last_swatch_hit_ == item && now - last_swatch_tick_ <= bp::GetDblTime();
      last_swatch_hit_ = item;
      last_swatch_tick_ = now;
      active_swatch_ = item;
      if (!twice) return;
      const bool fill = item == kAttrItemFillSwatch;
      uint32_t& colour = fill ? p.fill_colour : p.stroke_colour;
      bp::RGBColor16 chosen = rgb16(colour);
      if (bp::PickColor(table_text(kTitleTable, fill ? kFillPrompt : kStrokePrompt), chosen) !=
          bp::PickerOutcome::kChosen)
        return;
      const ShapeAttribute which = fill ? kAttrFillColour : kAttrStrokeColour;
      const bool differs = !p.same[which] || colour != packed(chosen);
      colour = packed(chosen);
      change(which, differs);
      return;
    }
    case kAttrItemStoreDefaults:
      store_pending_as_defaults();
      return;
    default:
      return;
  }
}

void ShapeAttributesDialog::set_slider(int16_t item, int32_t value) {
  const SliderRange* s = slider_of(item);
  if (s == nullptr) return;
  const bool was_common = pending_shape_attributes().same[s->attribute];
  const bool differs = store_slider(s->attribute, std::clamp(value, 0, s->highest)) || !was_common;
  change(s->attribute, differs);
  if (for_defaults_ || !differs) return;
  const PendingShapeAttributes& p = pending_shape_attributes();
  if (s->attribute == kAttrStrokeWidth)
    notify_layer_data_source(kSourceShapeStrokeWidth, p.stroke_width, 1);
  if (s->attribute == kAttrFillOpacity)
    notify_layer_data_source(kSourceFloaterOpacity, p.fill_opacity, 1);
}

void ShapeAttributesDialog::set_name(const std::string& text) {
  if (text != name_text_) name_changed_ = true;
  name_text_ = text;
}

bool ShapeAttributesDialog::ok_enabled() const {
  // The defaults dialog's name field is off, and the settings keep no name.
  return for_defaults_ || !name_text_.empty();
}

bool ShapeAttributesDialog::checked(int16_t item) const {
  const PendingShapeAttributes& p = pending_shape_attributes();
  switch (item) {
    case kAttrItemStroked:
      return p.same[kAttrStroked] && p.stroked != 0;
    case kAttrItemFilled:
      return p.same[kAttrFilled] && p.filled != 0;
    case kAttrItemCapFirst:
    case kAttrItemCapFirst + 1:
    case kAttrItemCapFirst + 2:
      return p.same[kAttrCap] && p.cap == item - kAttrItemCapFirst;
    case kAttrItemJoinFirst:
    case kAttrItemJoinFirst + 1:
    case kAttrItemJoinFirst + 2:
      return p.same[kAttrJoin] && p.join == item - kAttrItemJoinFirst;
    case kAttrItemNonZero:
    case kAttrItemEvenOdd:
      return p.same[kAttrEvenOdd] && p.even_odd == (item == kAttrItemEvenOdd ? 1 : 0);
    default:
      return false;
  }
}

int32_t ShapeAttributesDialog::slider_value(int16_t item) const {
  const SliderRange* s = slider_of(item);
  if (s == nullptr || !pending_shape_attributes().same[s->attribute]) return 0;
  return slider_attribute_value(s->attribute);
}

void ShapeAttributesDialog::confirm() {
  PendingShapeAttributes& p = pending_shape_attributes();
  if (for_defaults_) {
    store_pending_as_defaults();
    changes_.fill(true);
    changes_[kAttrName] = false;
    record_default_shape_attributes();
    return;
  }
  p.name = name_text_;
  // Differing names are kept: a new name typed over them renames nothing.
  if (name_was_common_ && name_changed_) {
    changes_[kAttrName] = true;
    apply_pending_to_selected(kAttrName);
  }
  canvas* document = get_current_picture();
  if (document != nullptr) mark_document_changed(document);
  record_shape_attributes(changes_);
  rebuild_channel_list();
  update_layer_commands(true);
  menus::update_menus();
}

void ShapeAttributesDialog::cancel() {
  if (for_defaults_ || !ready_) return;
  // The entry pushed on opening holds every shape as it was; Cancel uses
  // it up instead of leaving a redo step.
  undo_command(true);
}

namespace shape_attributes_dialog {
namespace {

std::string number_text(int32_t value) {
  return std::to_string(value);
}

bool read_number(const std::string& text, int32_t* out) {
  int32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  *out = v;
  return true;
}

// The items as the model shows them.
void show(const ShapeAttributesDialog& model, bp::ModalDialog& dialog) {
  for (bp::DialogItem& item : dialog.items) {
    if (item.number == kAttrItemOk) item.enabled = model.ok_enabled();
    if (item.kind == bp::DialogItemKind::kCheckBox) item.checked = model.checked(item.number);
    if (slider_of(item.number) != nullptr) item.text = number_text(model.slider_value(item.number));
  }
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t number) {
  auto* model = static_cast<ShapeAttributesDialog*>(data);
  const bp::DialogItem* item = dialog.Find(number);
  if (item == nullptr) return;
  if (number == kAttrItemName) {
    model->set_name(item->text);
  } else if (slider_of(number) != nullptr) {
    int32_t value = 0;
    if (read_number(item->text, &value)) model->set_slider(number, value);
  } else {
    model->hit(number);
  }
  show(*model, dialog);
}

bp::ModalDialog build_dialog(ShapeAttributesDialog& model) {
  using Kind = bp::DialogItemKind;
  bp::ModalDialog dialog;
  dialog.resource_id =
      model.for_defaults() ? kDefaultShapeAttributesDialog : kShapeAttributesDialog;
  dialog.title = table_text(kTitleTable, model.for_defaults() ? kDefaultsTitle : kSelectedTitle);
  dialog.items.push_back({kAttrItemOk, Kind::kStaticText, {}});
  dialog.items.push_back({kAttrItemCancel, Kind::kStaticText, {}});
  for (int16_t n = kAttrItemStrokeSwatch; n <= kAttrItemStoreDefaults; ++n) {
    if (n == kAttrItemStoreDefaults && model.for_defaults()) continue;
    bp::DialogItem item{n, Kind::kStaticText, {}};
    if (slider_of(n) != nullptr) item.kind = Kind::kEditText;
    if (n == kAttrItemStroked || n == kAttrItemFilled ||
        (n >= kAttrItemCapFirst && n < kAttrItemStrokeWidth) || n == kAttrItemNonZero ||
        n == kAttrItemEvenOdd)
      item.kind = Kind::kCheckBox;
    if (n == kAttrItemName) {
      item.kind = Kind::kEditText;
      item.text = model.name_text();
      item.select_text = true;
      item.enabled = !model.for_defaults();
    }
    dialog.items.push_back(item);
  }
  dialog.item_hit = &item_hit;
  dialog.item_hit_data = &model;
  show(model, dialog);
  return dialog;
}

}  // namespace
}  // namespace shape_attributes_dialog

bool run_shape_attributes_dialog(bool for_defaults) {
  if (menus::menu_flags().menus_disabled) return false;
  ShapeAttributesDialog model(for_defaults);
  if (!model.ready()) return false;
  bp::ModalDialog dialog = build_dialog(model);
  menus::disable_menus(true);
  const bp::ModalDialogResult result = bp::RunModalDialog(dialog);
  menus::disable_menus(false);
  // OK pressed while the name is empty cannot happen with a runner that
  // keeps disabled items off; were it to, it counts as Cancel.
  if (result == bp::ModalDialogResult::kConfirmed && model.ok_enabled()) {
    if (const bp::DialogItem* name = dialog.Find(kAttrItemName)) model.set_name(name->text);
    model.confirm();
    return true;
  }
  model.cancel();
  return false;
}

void register_shape_attributes_command() {
  menus::register_command_record(
      {"MenuShapes|Set_Shape_Attributes",
       463,
       [](const menus::CommandCall& call) {
         if (call.valid == 0) return;
         canvas* document = get_current_picture();
         const cruiser* layer = document != nullptr ? document->current_floater : nullptr;
         const bool shapes =
             layer != nullptr && (layer->kind == kFloaterShape ||
                                  (layer->kind == kFloaterGroup && group_has_only_shapes(layer)));
         run_shape_attributes_dialog(!shapes);
       },
       {}});
  // The layer options of a shape layer edit the selected shapes.
  menus::register_named_entry_point("shape_layer_options", [](const menus::EntryArguments&) {
    return run_shape_attributes_dialog(false) ? 1 : 0;
  });
}
