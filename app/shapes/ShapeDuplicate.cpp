#include "app/shapes/ShapeDuplicate.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <vector>

#include "app/document/layers/FloaterCopy.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/layers/ReferenceScripts.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/LayerTransform.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/shapes/ShapeEditScripts.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePoints.h"
#include "foundation/VXToolbox.h"
#include "platform/toolbox/modal_dialog.h"

namespace shape_duplicate {
namespace {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

void transform_path(shape* s, const layer_transform& t) {
  if (shape_has_points(s)) {
    ShapeUpdateLock lock(s);
    ShapeOutlinePoint* p = shape_points(s);
    for (int16_t i = 0; i < s->point_count; ++i) {
      LongPoint a = anchor_of(p[i]), c1 = c1_of(p[i]), c2 = c2_of(p[i]);
      transform_point(t, &a);
      transform_point(t, &c1);
      transform_point(t, &c2);
      p[i].x = a.x;
      p[i].y = a.y;
      p[i].c1x = c1.x;
      p[i].c1y = c1.y;
      p[i].c2x = c2.x;
      p[i].c2y = c2.y;
    }
    rewrite_closing_copy(s);
  }
  for_each_compound_member(s, [&](shape* m) { transform_path(m, t); });
}

// The source's centre is the transform's centre; the copy lands the
// duplicate transform's offsets away from it.
layer_transform transform_about_centre(const cruiser* source) {
  const layer_transform& d = duplicate_transform();
  layer_transform t = d;
  const QDRect& b = source->bounds;
  const auto half = [](int32_t low, int32_t high) {
    return int32_t((int64_t(low + high) * 65536) / 2);
  };
  t.words[kSourceX] = half(b.left, b.right);
  t.words[kSourceY] = half(b.top, b.bottom);
  t.words[kDestX] = int32_t(uint32_t(t.words[kSourceX]) + uint32_t(d.words[kDestX]));
  t.words[kDestY] = int32_t(uint32_t(t.words[kSourceY]) + uint32_t(d.words[kDestY]));
  return t;
}

// --- Dialog 304 ---

struct FieldRange {
  int16_t item;
  double lowest;
  double highest;
};

constexpr FieldRange kFields[] = {
    {kDupItemHorizontalOffset, 1, 1000}, {kDupItemVerticalOffset, 1, 1000},
    {kDupItemHorizontalScale, 1, 1000},  {kDupItemVerticalScale, 1, 1000},
    {kDupItemAngle, -360, 360},          {kDupItemSlant, -89, 89},
};

const FieldRange* field_of(int16_t item) {
  for (const FieldRange& f : kFields)
    if (f.item == item) return &f;
  return nullptr;
}

// Pi as the older core's 16.16 radians take it.
constexpr double kDialogPi = 205888.0 / 65536.0;

int32_t fixed_radians(double degrees) {
  return int32_t(std::trunc(std::trunc(degrees / 180.0 * 65536.0 + 0.5) * kDialogPi));
}

// Degrees from the quotient radians / pi cut to whole 1/65536ths, as the
// older core shows them: the truncation is deliberate.
double shown_degrees(int32_t radians) {
  const int64_t turns = int64_t(radians) * 65536 / kPiFixed;
  return 180.0 * (double(turns) / 65536.0);
}

// A label's click selects the text of the field it names.
struct LabelField {
  int16_t label;
  int16_t field;
};

constexpr LabelField kLabelFields[] = {
    {18, kDupItemHorizontalOffset},
    {19, kDupItemVerticalOffset},
    {10, kDupItemHorizontalScale},
    {16, kDupItemHorizontalScale},
    {11, kDupItemVerticalScale},
    {17, kDupItemVerticalScale},
    {12, kDupItemAngle},
    {13, kDupItemAngle},
    {14, kDupItemSlant},
    {15, kDupItemSlant},
};

int16_t field_of_label(int16_t label) {
  for (const LabelField& l : kLabelFields)
    if (l.label == label) return l.field;
  return 0;
}

std::string number_text(double v) {
  // Thousandths are finer than the arrows' steps; the rest is noise of the
  // 16.16 storage.
  const double rounded = std::round(v * 1000.0) / 1000.0;
  char buffer[32];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, rounded == 0 ? 0.0 : rounded);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

void show(const DuplicateTransformDialog& model, bp::ModalDialog& dialog) {
  for (bp::DialogItem& item : dialog.items) {
    if (field_of(item.number) != nullptr) item.text = number_text(model.shown(item.number));
    if (item.number == kDupItemProportional) item.checked = model.proportional();
  }
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t number) {
  auto* model = static_cast<DuplicateTransformDialog*>(data);
  bp::DialogItem* item = dialog.Find(number);
  if (item == nullptr) return;
  if (field_of(number) != nullptr) {
    double v = 0;
    if (!bp::ReadDialogNumber(item->text, &v)) {
      Beep(1);
    } else {
      model->enter(number, v);
    }
  } else if (number == kDupItemProportional) {
    model->toggle_proportional();
  } else if (const int16_t field = field_of_label(number); field != 0) {
    for (bp::DialogItem& other : dialog.items) other.select_text = other.number == field;
  }
  show(*model, dialog);
}

bp::ModalDialog build_dialog(DuplicateTransformDialog& model) {
  using Kind = bp::DialogItemKind;
  bp::ModalDialog dialog;
  dialog.resource_id = kDuplicateTransformDialog;
  dialog.items.push_back({kDupItemOk, Kind::kStaticText, {}});
  dialog.items.push_back({kDupItemCancel, Kind::kStaticText, {}});
  for (int16_t n = kDupItemHorizontalOffset; n <= kDupItemLastLabel; ++n) {
    bp::DialogItem item{n, Kind::kStaticText, {}};
    if (field_of(n) != nullptr) item.kind = Kind::kEditText;
    if (n == kDupItemProportional) item.kind = Kind::kCheckBox;
    item.select_text = n == kDupItemHorizontalScale;
    dialog.items.push_back(item);
  }
  dialog.item_hit = &item_hit;
  dialog.item_hit_data = &model;
  show(model, dialog);
  return dialog;
}

}  // namespace
}  // namespace shape_duplicate

using namespace shape_duplicate;

void transform_layer_points(cruiser* layer, const layer_transform& t) {
  if (layer == nullptr) return;
  if (layer->kind == kFloaterGroup) {
    ListLinks* head = child_list(layer);
    for (ListLinks* l = head != nullptr ? head->next : nullptr; l != nullptr && l != head;) {
      ListLinks* next = l->next;
      transform_layer_points(floater_of(l), t);
      l = next;
    }
    update_group_bounds(layer);
    return;
  }
  if (!is_shape_layer(layer)) return;
  auto* s = static_cast<shape*>(layer);
  transform_path(s, t);
  compute_shape_bounds(s);
}

bool duplicate_layer_transformed(cruiser* source) {
  canvas* document = get_current_picture();
  if (document == nullptr || source == nullptr) return false;
  if (source->kind == kFloaterPlugin) return true;
  invalidate_layer(document, source);
  cruiser* copy = copy_layer(source, nullptr);
  if (copy == nullptr) return false;
  source->selected = 0;
  copy->selected = 1;
  list_insert_after(&source->link, &copy->link);
  new_undo_change_record(copy, nullptr, document);
  transform_layer_points(copy, transform_about_centre(source));
  update_parent_group_bounds(copy);
  SetCurrentFloater(document, copy);
  const auto* pixels = dynamic_cast<const layer*>(copy);
  const bool masked_kind = copy->kind == kFloaterPixel || copy->kind == kFloaterWaterColour;
  document->current_layer_options[0] =
      masked_kind && pixels != nullptr ? pixels->masking_options[0] : uint8_t(0);
  document->current_layer_options[1] =
      masked_kind && pixels != nullptr ? pixels->masking_options[1] : uint8_t(0);
  invalidate_layer(document, copy);
  return true;
}

void duplicate_selected_shapes() {
  canvas* document = get_current_picture();
  if (document == nullptr || document->current_floater == nullptr) return;
  // Gathered first: each copy goes right after its source, selected, where
  // the selection walk would meet it again.
  std::vector<cruiser*> sources;
  apply_to_selected_layers([&](cruiser* f) { sources.push_back(f); });
  prepare_undo(kRecordDuplicateShapes, document);
  bool ok = true;
  for (cruiser* f : sources)
    if (!duplicate_layer_transformed(f)) ok = false;
  if (!ok) show_document_alert(kAlertOutOfMemory);
  mark_document_changed(document);
  rebuild_channel_list(document);
  update_layer_commands(true);
  record_duplicate_shapes();
  menus::update_menus();
}

DuplicateTransformDialog::DuplicateTransformDialog() {
  const layer_transform& t = duplicate_transform();
  transform_params p;
  transform_to_params(t, &p);
  values_[kDupItemHorizontalOffset] = t.words[kDestX];
  values_[kDupItemVerticalOffset] = t.words[kDestY];
  values_[kDupItemHorizontalScale] = p.h_scale;
  values_[kDupItemVerticalScale] = p.v_scale;
  values_[kDupItemAngle] = p.angle;
  values_[kDupItemSlant] = p.slant;
  proportional_ = p.h_scale == p.v_scale;
}

bool DuplicateTransformDialog::enter(int16_t item, double value) {
  const FieldRange* f = field_of(item);
  if (f == nullptr) return false;
  if (!(value >= f->lowest && value <= f->highest)) {
    Beep(1);
    return false;
  }
  switch (item) {
    case kDupItemHorizontalOffset:
    case kDupItemVerticalOffset:
      values_[item] = int32_t(std::trunc(value * 65536.0 + 0.5));
      break;
    case kDupItemHorizontalScale:
    case kDupItemVerticalScale:
      values_[item] = int32_t(std::trunc(value / 100.0 * 65536.0 + 0.5));
      if (proportional_)
        values_[item == kDupItemHorizontalScale ? kDupItemVerticalScale : kDupItemHorizontalScale] =
            values_[item];
      break;
    default:
      values_[item] = fixed_radians(value);
      break;
  }
  return true;
}

int32_t DuplicateTransformDialog::stored(int16_t item) const {
  return field_of(item) != nullptr ? values_[item] : 0;
}

double DuplicateTransformDialog::shown(int16_t item) const {
  switch (item) {
    case kDupItemHorizontalOffset:
    case kDupItemVerticalOffset:
      return values_[item] / 65536.0;
    case kDupItemHorizontalScale:
    case kDupItemVerticalScale:
      return values_[item] / 65536.0 * 100.0;
    case kDupItemAngle:
    case kDupItemSlant:
      return shown_degrees(values_[item]);
    default:
      return 0;
  }
}

void DuplicateTransformDialog::confirm() const {
  layer_transform& t = duplicate_transform();
  transform_params p;
  p.h_scale = values_[kDupItemHorizontalScale];
  p.v_scale = values_[kDupItemVerticalScale];
  p.angle = values_[kDupItemAngle];
  p.slant = values_[kDupItemSlant];
  // A degenerate matrix keeps the one the transform had; the offsets are
  // taken either way.
  params_to_transform(p, &t);
  t.words[kDestX] = values_[kDupItemHorizontalOffset];
  t.words[kDestY] = values_[kDupItemVerticalOffset];
  DuplicateTransformRecord r;
  r.h_offset = shown(kDupItemHorizontalOffset);
  r.v_offset = shown(kDupItemVerticalOffset);
  r.h_scale = p.h_scale;
  r.v_scale = p.v_scale;
  r.slant = shown(kDupItemSlant);
  r.angle = shown(kDupItemAngle);
  record_set_duplicate_transform(r);
}

int32_t run_duplicate_transform_dialog() {
  if (menus::menu_flags().menus_disabled) return 0;
  DuplicateTransformDialog model;
  bp::ModalDialog dialog = build_dialog(model);
  menus::disable_menus(true);
  const bp::ModalDialogResult result = bp::RunModalDialog(dialog);
  menus::disable_menus(false);
  if (result == bp::ModalDialogResult::kConfirmed) model.confirm();
  return 0;
}

void register_shape_duplicate_commands() {
  menus::register_command_record({"MenuShapes|Duplicate",
                                  kDuplicateShapesCommand,
                                  [](const menus::CommandCall&) { duplicate_selected_shapes(); },
                                  {}});
  menus::register_command_record(
      {"MenuShapes|Set_Duplicate_Transform",
       kSetDuplicateTransformCommand,
       [](const menus::CommandCall&) { run_duplicate_transform_dialog(); },
       {}});
}
