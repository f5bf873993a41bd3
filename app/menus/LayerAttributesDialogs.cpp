#include "app/menus/LayerAttributesDialogs.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/document/layers/LayerAttributes.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerScripts.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/services/Alerts.h"
#include "app/services/NumberedDialogs.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "app/wetmedia/LiquidInkLayer.h"
#include "platform/toolbox/modal_dialog.h"

namespace Quarn::Brushwerk::Menus {
namespace {

namespace bp = bw::platform;

enum Item : int16_t {
  kName = 3,
  kTop = 4,
  kLeft = 5,
  kLink = 6,
  kInMap = 7,
  kRectangle = 8,
  kOval = 9,
  kPolygon = 10,
  kLinkLabel = 14,
  kMaskOff = 18,
  kMaskOn = 19,
  kMaskShown = 20,
  kThreshold = 22,
  kAmount = 24,
};

constexpr size_t kLongestName = 31;
constexpr int16_t kLinkLabelTable = 25;
constexpr int16_t kLinkLabelPlain = 9;
constexpr int16_t kLinkLabelInMap = 10;
// The liquid-ink settings' ranges, those its script record takes.
constexpr double kThresholdRange[2] = {-0.5, 2.0};
constexpr double kAmountRange[2] = {0.0, 10.0};

// The mask-mode items give the document's three values 0, 2 and 1 (off, on
// without showing, shown): tri_state's reading of the mask flags.
int16_t mask_item_of(int16_t value) {
  return value == 0 ? kMaskOff : value == 2 ? kMaskOn : kMaskShown;
}
int16_t mask_value_of(int16_t item) {
  return item == kMaskOff ? 0 : item == kMaskOn ? 2 : 1;
}

bool takes_mask_modes(const cruiser* f) {
  return f->mask_entry != nullptr && f->kind != kFloaterGroup && f->kind != kFloaterShape &&
         f->kind != kFloaterText;
}

struct DialogState {
  bool shape = false;
  bool mask_modes = false;
};

size_t character_count(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char ch : utf8)
    if ((ch & 0xC0) != 0x80) ++n;
  return n;
}

void set_enabled(bp::ModalDialog& d, int16_t item, bool on) {
  if (bp::DialogItem* i = d.Find(item)) i->enabled = on;
}

// What follows every hit: OK only with a name, the region's shapes only
// for a region, the radio groups exclusive, the link's label by the box.
void follow(void* data, bp::ModalDialog& d, int16_t item) {
  const auto& state = *static_cast<const DialogState*>(data);
  if (item >= kRectangle && item <= kPolygon) set_radio_group(d, kRectangle, kPolygon, item);
  if (item >= kMaskOff && item <= kMaskShown) set_radio_group(d, kMaskOff, kMaskShown, item);
  const bp::DialogItem* name = d.Find(kName);
  set_enabled(d, 1, name != nullptr && !name->text.empty());
  const bp::DialogItem* box = d.Find(kInMap);
  const bool in_map = box != nullptr && box->checked;
  set_enabled(d, kRectangle, in_map);
  set_enabled(d, kOval, in_map);
  set_enabled(d, kPolygon, in_map && state.shape);
  for (int16_t i = kMaskOff; i <= kMaskShown; ++i) set_enabled(d, i, state.mask_modes);
  if (bp::DialogItem* label = d.Find(kLinkLabel))
    label->text = localized_string_or(kLinkLabelTable, in_map ? kLinkLabelInMap : kLinkLabelPlain,
                                      in_map ? "Link (URL):" : "Note:")
                      .ToStdString();
}

void set_text(bp::ModalDialog& d, int16_t item, std::string text) {
  if (bp::DialogItem* i = d.Find(item)) i->text = std::move(text);
}

std::string float_text(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", double(v));
  return buffer;
}

bool read_short(const bp::ModalDialog& d, int16_t item, int16_t* out) {
  const bp::DialogItem* i = d.Find(item);
  double v = 0;
  if (i == nullptr || !bp::ReadDialogNumber(i->text, &v) || v != std::trunc(v) || v < -32768 ||
      v > 32767)
    return false;
  *out = int16_t(v);
  return true;
}

bool read_in_range(const bp::ModalDialog& d, int16_t item, const double (&range)[2], float* out) {
  const bp::DialogItem* i = d.Find(item);
  double v = 0;
  if (i == nullptr || !bp::ReadDialogNumber(i->text, &v) || v < range[0] || v > range[1])
    return false;
  *out = float(v);
  return true;
}

// A field the user must mend gets the keyboard with its text selected.
void refocus(bp::ModalDialog& d, int16_t item) {
  d.focus = item;
  if (bp::DialogItem* i = d.Find(item)) i->select_text = true;
}

struct Answer {
  std::string name;
  int16_t top = 0, left = 0;
  std::string link;
  uint32_t map_flags = 0;
  int16_t mask_value = 0;
  float threshold = 0, amount = 0;
};

// Runs the dialog until it is cancelled or holds values that can be taken.
bool ask(int16_t id, cruiser* f, const liquid_ink_layer_record* ink, Answer* answer) {
  bp::ModalDialog d;
  if (!load_numbered_dialog(id, &d)) {
    run_stop_alert(kAlertDialogNotLoaded);
    return false;
  }
  DialogState state;
  state.shape = f->kind == kFloaterShape;
  state.mask_modes = takes_mask_modes(f);
  set_text(d, kName, f->name.ToStdString());
  if (bp::DialogItem* name = d.Find(kName)) name->select_text = true;
  d.focus = kName;
  set_text(d, kTop, std::to_string(f->bounds.top));
  set_text(d, kLeft, std::to_string(f->bounds.left));
  set_text(d, kLink, f->url.ToStdString());
  if (bp::DialogItem* box = d.Find(kInMap)) box->checked = (f->flags & kFloaterInImageMap) != 0;
  const int16_t shape = (f->flags & kFloaterMapRectangle) != 0 ? kRectangle
                        : (f->flags & kFloaterMapOval) != 0    ? kOval
                        : (f->flags & kFloaterMapPolygon) != 0 ? kPolygon
                                                               : kRectangle;
  set_radio_group(d, kRectangle, kPolygon, shape);
  const int16_t mask_value = tri_state(floater_mask_enabled(f) != 0, floater_mask_shown(f) != 0);
  set_radio_group(d, kMaskOff, kMaskShown, mask_item_of(mask_value));
  if (ink != nullptr) {
    set_text(d, kThreshold, float_text(ink->threshold));
    set_text(d, kAmount, float_text(ink->relief));
  }
  d.item_hit = &follow;
  d.item_hit_data = &state;
  follow(&state, d, 0);
  for (;;) {
    if (bp::RunModalDialog(d) != bp::ModalDialogResult::kConfirmed) return false;
    answer->name = d.Find(kName) != nullptr ? d.Find(kName)->text : std::string();
    if (answer->name.empty()) continue;
    if (character_count(answer->name) > kLongestName) {
      run_stop_alert(kAlertNameTooLong);
      refocus(d, kName);
      continue;
    }
    if (!read_short(d, kTop, &answer->top)) {
      refocus(d, kTop);
      continue;
    }
    if (!read_short(d, kLeft, &answer->left)) {
      refocus(d, kLeft);
      continue;
    }
    if (ink != nullptr && !read_in_range(d, kThreshold, kThresholdRange, &answer->threshold)) {
      refocus(d, kThreshold);
      continue;
    }
    if (ink != nullptr && !read_in_range(d, kAmount, kAmountRange, &answer->amount)) {
      refocus(d, kAmount);
      continue;
    }
    break;
  }
  answer->link = d.Find(kLink) != nullptr ? d.Find(kLink)->text : std::string();
  const bp::DialogItem* box = d.Find(kInMap);
  if (box != nullptr && box->checked) {
    const int16_t chosen = radio_group_choice(d, kRectangle, kPolygon, kRectangle);
    answer->map_flags = kFloaterInImageMap | (chosen == kOval      ? kFloaterMapOval
                                              : chosen == kPolygon ? kFloaterMapPolygon
                                                                   : kFloaterMapRectangle);
  } else {
    // Out of the map, the layer keeps its shape for a later return.
    answer->map_flags = f->flags & (kFloaterMapBits & ~kFloaterInImageMap);
  }
  answer->mask_value = state.mask_modes
                           ? mask_value_of(radio_group_choice(d, kMaskOff, kMaskShown, kMaskOff))
                           : mask_value;
  return true;
}

// Applies what the dialog answered: the mask mode (its own entry), then the
// name, the move and the link as one entry, and the record.
bool apply(cruiser* f, const Answer& answer, int16_t old_mask_value) {
  if (answer.mask_value != old_mask_value && takes_mask_modes(f) &&
      !set_mask_view_mode(f, int16_t(answer.mask_value + 1))) {
    report_failure(Status::alert(kAlertUndoFailed));
    return false;
  }
  const auto dv = int16_t(answer.top - f->bounds.top);
  const auto dh = int16_t(answer.left - f->bounds.left);
  auto* pixels = is_pixel_kind(f) ? dynamic_cast<layer*>(f) : nullptr;
  const int16_t mode = pixels != nullptr ? pixels->composite_method : 0;
  TVXStringUTF8 name;
  name.AssignUTF8(answer.name.c_str());
  LayerMapLink link;
  link.url.AssignUTF8(answer.link.c_str());
  link.map_flags = answer.map_flags;
  if (!set_layer_name_and_options(f, name, dv, dh, mode, &link)) {
    report_failure(Status::alert(kAlertUndoFailed));
    return false;
  }
  record_layer_attributes(dv, dh, mode, answer.name);
  return true;
}

int16_t mask_value_now(const cruiser* f) {
  return tri_state(floater_mask_enabled(f) != 0, floater_mask_shown(f) != 0);
}

}  // namespace

bool run_layer_attributes(canvas* document, cruiser* floater) {
  if (document == nullptr || floater == nullptr) return false;
  Answer answer;
  const int16_t mask_value = mask_value_now(floater);
  return ask(kLayerAttributesDialog, floater, nullptr, &answer) &&
         apply(floater, answer, mask_value);
}

bool run_watercolor_layer_attributes(canvas* document, cruiser* floater) {
  if (document == nullptr || floater == nullptr) return false;
  Answer answer;
  const int16_t mask_value = mask_value_now(floater);
  if (!ask(kWatercolourAttributesDialog, floater, nullptr, &answer) ||
      !apply(floater, answer, mask_value))
    return false;
  // The display follows the wet planes at the layer's new place.
  wet_layer_kind(kFloaterWaterColour).shade_rect(floater, nullptr);
  invalidate_floater(document, floater);
  return true;
}

bool run_liquid_ink_layer_attributes(canvas* document, cruiser* floater) {
  liquid_ink_layer_record* ink = as_liquid_ink_layer(floater);
  if (document == nullptr || ink == nullptr) return false;
  Answer answer;
  const int16_t mask_value = mask_value_now(floater);
  if (!ask(kLiquidInkAttributesDialog, floater, ink, &answer) ||
      !apply(floater, answer, mask_value))
    return false;
  set_liquid_ink_options(floater, answer.threshold, answer.amount);
  record_liquid_ink_options(answer.threshold, answer.amount);
  shade_liquid_ink_rect(ink, nullptr);
  invalidate_floater(document, floater);
  return true;
}

bool run_attributes_dialog_for(canvas* document, cruiser* floater) {
  if (floater == nullptr) return false;
  if (floater->kind == kFloaterWaterColour)
    return run_watercolor_layer_attributes(document, floater);
  if (floater->kind == kFloaterLiquidInk) return run_liquid_ink_layer_attributes(document, floater);
  return run_layer_attributes(document, floater);
}

void register_layer_attribute_dialogs() {
  using Run = bool (*)(canvas*, cruiser*);
  const auto bind = [](const char* name, Run run) {
    register_named_entry_point(name, [run](const EntryArguments& a) {
      return run(a.document, a.layer) ? 1 : kEntryCancelled;
    });
  };
  bind("run_layer_attributes", &run_layer_attributes);
  bind("run_watercolor_layer_attributes", &run_watercolor_layer_attributes);
  bind("run_liquid_ink_layer_attributes", &run_liquid_ink_layer_attributes);
  bind("liquid_ink_layer_options", &run_liquid_ink_layer_attributes);
}

}  // namespace Quarn::Brushwerk::Menus
