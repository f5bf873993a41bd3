#include "app/effects/classic/ColourEffectDialog.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/colour/CurrentColours.h"
#include "app/controls/LegacySlider.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/classic/HlsShift.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuResources.h"
#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "app/services/LegacyPort.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocEventContexts.h"
#include "app/views/EventDelegate.h"
#include "platform/display/dialog_window.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/modal_updates.h"
#include "rip/PicDB.h"

namespace bw::effectsclassic {
namespace colour_effect_dialog_detail {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

constexpr int16_t kOkItem = 1;
constexpr int16_t kCancelItem = 2;
constexpr int16_t kLabelTable = 2;

// The layout: sliders down the left, the preview box at the right, the
// pop-up, check box and radio buttons under the sliders.
constexpr int32_t kSliderLeft = 16;
constexpr int32_t kLabelWidth = 124;
constexpr int32_t kSliderWidth = 260;
// The sliders' titles are static texts of these numbers on, clear of the
// effects' own items.
constexpr int16_t kFirstTitleItem = 200;
constexpr int32_t kSliderHeight = 22;
constexpr int32_t kSliderPitch = 30;
constexpr int32_t kPreviewWidth = 160;
constexpr int32_t kPreviewHeight = 120;
constexpr int32_t kPreviewLeft = kSliderLeft + kLabelWidth + kSliderWidth + 16;

struct SliderState {
  const ColourDialogSlider* spec = nullptr;
  LegacySlider* slider = nullptr;
  bp::RegionRect bounds{};
  std::string title;
};

struct DialogState {
  const ColourDialogSpec* spec = nullptr;
  std::unique_ptr<LegacyPort> port;
  std::vector<SliderState> sliders;
  bp::RegionRect preview_bounds{};
  // How far the user dragged the previewed area from the target's middle.
  int32_t offset_h = 0;
  int32_t offset_v = 0;
  bp::DialogCanvas last_canvas;
  bp::ModalDialog* dialog = nullptr;
};

DialogState* g_open = nullptr;

void value_text(int32_t value, unsigned char out[256], bool) {
  char text[32];
  std::snprintf(text, sizeof text, "%5.2f", double(value) / 65536.0);
  std_string_to_pstring(text, out);
}

QDRect inset_by_one(const bp::RegionRect& r) {
  return QDRect{int16_t(r.top + 1), int16_t(r.left + 1), int16_t(r.bottom - 1),
                int16_t(r.right - 1)};
}

// The middle of the target, kPreviewWidth x kPreviewHeight at most, through
// the effect, one dialog pixel per target pixel.
void draw_preview(DialogState& s, bp::DialogCanvas& canvas) {
  const bp::RegionRect& r = s.preview_bounds;
  bp::FillDialogRect(canvas, r, 0x808080);
  EffectTarget t;
  Status ignored;
  if (s.spec->preview_row != nullptr && resolve_effect_target(false, &t, &ignored)) {
    const int32_t width = std::min<int32_t>(t.rect.right - t.rect.left, kPreviewWidth - 2);
    const int32_t height = std::min<int32_t>(t.rect.bottom - t.rect.top, kPreviewHeight - 2);
    // The middle of the target, moved by the drags, kept inside it.
    s.offset_h = std::clamp<int32_t>(s.offset_h, -(t.rect.right - t.rect.left - width) / 2,
                                     (t.rect.right - t.rect.left - width + 1) / 2);
    s.offset_v = std::clamp<int32_t>(s.offset_v, -(t.rect.bottom - t.rect.top - height) / 2,
                                     (t.rect.bottom - t.rect.top - height + 1) / 2);
    const auto left = int16_t((t.rect.left + t.rect.right - width) / 2 + s.offset_h);
    const auto top = int16_t((t.rect.top + t.rect.bottom - height) / 2 + s.offset_v);
    std::vector<uint32_t> row(size_t(std::max(width, 1)));
    TilePicture* pixels = colour_plane_of(t.target);
    for (int32_t i = 0; i < height && pixels != nullptr; ++i) {
      const auto y = int16_t(top + i);
      if (!ReadPictureRow(pixels, y, left, int16_t(width), row.data())) break;
      s.spec->preview_row(row.data(), width, y, left);
      for (int32_t x = 0; x < width; ++x)
        bp::FillDialogRect(canvas, {r.left + 1 + x, r.top + 1 + i, r.left + 2 + x, r.top + 2 + i},
                           row[size_t(x)] & 0xFFFFFF);
    }
  }
  bp::FrameDialogRect(canvas, r, 0x000000);
}

void draw_item(void*, bp::ModalDialog& dialog, int16_t item, bp::DialogCanvas& canvas) {
  if (g_open == nullptr) return;
  g_open->last_canvas = canvas;
  if (item == g_open->spec->preview_item) {
    draw_preview(*g_open, canvas);
    return;
  }
  for (const ColourDialogSwatch& swatch : g_open->spec->swatches)
    if (swatch.item == item && swatch.colour != nullptr) {
      const bp::DialogItem* box = dialog.Find(item);
      if (box == nullptr) return;
      bp::FillDialogRect(canvas, box->bounds, *swatch.colour & 0xFFFFFF);
      bp::FrameDialogRect(canvas, box->bounds, 0x000000);
      return;
    }
  for (SliderState& slider : g_open->sliders)
    if (slider.spec->item == item && slider.slider != nullptr && g_open->port != nullptr)
      draw_slider_on_dialog(slider.slider, *g_open->port, canvas);
}

void redraw_live_items() {
  if (g_open == nullptr || g_open->last_canvas.surface == nullptr) return;
  for (SliderState& slider : g_open->sliders) {
    bp::DialogCanvas canvas = g_open->last_canvas;
    canvas.bounds = slider.bounds;
    if (slider.slider != nullptr) draw_slider_on_dialog(slider.slider, *g_open->port, canvas);
  }
  if (g_open->spec->preview_item != 0) {
    bp::DialogCanvas canvas = g_open->last_canvas;
    canvas.bounds = g_open->preview_bounds;
    draw_preview(*g_open, canvas);
  }
  for (const ColourDialogSwatch& swatch : g_open->spec->swatches)
    if (g_open->dialog != nullptr) {
      bp::DialogCanvas canvas = g_open->last_canvas;
      if (const bp::DialogItem* box = g_open->dialog->Find(swatch.item))
        canvas.bounds = box->bounds;
      draw_item(nullptr, *g_open->dialog, swatch.item, canvas);
    }
}

void values_changed() {
  if (g_open == nullptr) return;
  if (g_open->spec->changed != nullptr) g_open->spec->changed();
  redraw_live_items();
  bp::RouteModalUpdates(bp::shown_dialog_window());
}

void sync_items_from_values(DialogState& s, bp::ModalDialog& dialog) {
  for (SliderState& slider : s.sliders)
    if (slider.slider != nullptr) slider_set_value(slider.slider, *slider.spec->value, false);
  const ColourDialogSpec& spec = *s.spec;
  if (spec.using_item != 0)
    if (bp::DialogChoice* c = dialog.FindChoice(spec.using_item))
      c->chosen = int32_t(*spec.using_value) - spec.using_first;
  if (spec.check_item != 0)
    if (bp::DialogItem* item = dialog.Find(spec.check_item)) item->checked = *spec.check_value != 0;
  if (spec.radio_item != 0)
    for (int16_t k = 0; k < 2; ++k)
      if (bp::DialogItem* item = dialog.Find(int16_t(spec.radio_item + k)))
        item->checked = *spec.radio_value == k;
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* s = static_cast<DialogState*>(data);
  const ColourDialogSpec& spec = *s->spec;
  for (SliderState& slider : s->sliders) {
    if (slider.spec->item != item || slider.slider == nullptr) continue;
    const QDPoint at{int16_t(std::clamp<int32_t>(dialog.click_v, -32768, 32767)),
                     int16_t(std::clamp<int32_t>(dialog.click_h, -32768, 32767))};
    if (!slider_hit_test(at, slider.slider)) return;
    s->port->window = bp::shown_dialog_window();
    slider_track(slider.slider, &at);
    values_changed();
    return;
  }
  if (item == spec.preview_item && spec.preview_item != 0) {
    // Dragging the preview moves the area it shows, the picture following
    // the pointer.
    // The tracked points are global and the press was local: the moves
    // count from the first tracked point.
    bp::MouseTrack track;
    bool first = true;
    int32_t last_h = 0;
    int32_t last_v = 0;
    while (bp::track_mouse_location(&track)) {
      if (!first) {
        s->offset_h -= track.h - last_h;
        s->offset_v -= track.v - last_v;
      }
      first = false;
      last_h = track.h;
      last_v = track.v;
      redraw_live_items();
      bp::RouteModalUpdates(bp::shown_dialog_window());
      if (track.released) break;
    }
    return;
  }
  for (const ColourDialogSwatch& swatch : spec.swatches) {
    if (swatch.item != item || swatch.colour == nullptr) continue;
    uint32_t chosen = 0;
    int16_t script = 0;
    const bool switched = force_roman_keyboard(&script);
    const bool picked = run_system_color_picker(*swatch.colour, &chosen, swatch.prompt);
    if (switched) restore_keyboard_script(script);
    if (!picked) return;
    *swatch.colour = chosen & 0x00FFFFFFu;
    values_changed();
    return;
  }
  if (item == spec.using_item && spec.using_item != 0) {
    const bp::DialogChoice* c = dialog.FindChoice(item);
    if (c != nullptr && c->chosen >= 0) *spec.using_value = int16_t(c->chosen + spec.using_first);
  } else if (item == spec.check_item && spec.check_item != 0) {
    const bp::DialogItem* box = dialog.Find(item);
    *spec.check_value = box != nullptr && box->checked ? 1 : 0;
  } else if (spec.radio_item != 0 && (item == spec.radio_item || item == spec.radio_item + 1)) {
    *spec.radio_value = int16_t(item - spec.radio_item);
  } else if (item == spec.reset_item && spec.reset_item != 0) {
    if (spec.reset != nullptr) spec.reset();
  } else {
    return;
  }
  sync_items_from_values(*s, dialog);
  values_changed();
}

// A press on the document the delegate is attached to is the delegate's
// (a colour pick); the dialog's own presses go on to its items.
bool document_click_filter(void* data, bp::ModalDialog&, const bp::EventRecord& event,
                           int16_t* item) {
  auto* s = static_cast<DialogState*>(data);
  IEventDelegate* delegate = s->spec->delegate;
  if (!DeliverDocumentPress(delegate, event)) return false;
  *item = 0;
  return true;
}

void slider_moved() {
  values_changed();
}

bool make_sliders(DialogState& s, int32_t width, int32_t height) {
  s.port = std::make_unique<LegacyPort>(width, height);
  int32_t top = 16;
  for (const ColourDialogSlider& spec : s.spec->sliders) {
    SliderState state;
    state.spec = &spec;
    const int32_t left = kSliderLeft + kLabelWidth;
    state.bounds = {left, top, left + kSliderWidth, top + kSliderHeight};
    state.title = localized_string_or(kLabelTable, spec.label, spec.fallback).ToStdString();
    // The title is the static text in the label column: a slider title as
    // well showed it twice and started each bar after its own title, so
    // the bars did not line up. Untitled, every bar starts at the column.
    state.slider =
        new_dialog_slider(inset_by_one(state.bounds), spec.minimum, spec.maximum, spec.value,
                          s.port.get(), &slider_moved, nullptr, &value_text, spec.step);
    s.sliders.push_back(state);
    if (state.slider == nullptr) return false;
    top += kSliderPitch;
  }
  return true;
}

void dispose_sliders(DialogState& s) {
  for (SliderState& slider : s.sliders) dispose_slider(slider.slider);
  s.sliders.clear();
}

bp::ModalDialog build_dialog(DialogState& s, int32_t controls_top) {
  using Kind = bp::DialogItemKind;
  const ColourDialogSpec& spec = *s.spec;
  bp::ModalDialog dialog;
  dialog.resource_id = spec.resource_id;
  dialog.title = spec.title;
  dialog.items.push_back(bp::make_dialog_item(kOkItem, Kind::kButton, "OK"));
  dialog.items.push_back(bp::make_dialog_item(kCancelItem, Kind::kButton, "Cancel"));
  int16_t title_item = kFirstTitleItem;
  for (const SliderState& slider : s.sliders) {
    bp::DialogItem item = bp::make_dialog_item(slider.spec->item, Kind::kUserItem);
    item.bounds = slider.bounds;
    item.draw = &draw_item;
    dialog.items.push_back(item);
    bp::DialogItem title = bp::make_dialog_item(title_item++, Kind::kStaticText, slider.title);
    title.bounds = {kSliderLeft, slider.bounds.top + 2, kSliderLeft + kLabelWidth - 4,
                    slider.bounds.bottom};
    dialog.items.push_back(title);
  }
  if (spec.preview_item != 0) {
    bp::DialogItem item = bp::make_dialog_item(spec.preview_item, Kind::kUserItem);
    item.bounds = s.preview_bounds;
    item.draw = &draw_item;
    dialog.items.push_back(item);
  }
  int32_t top = controls_top;
  if (spec.using_item != 0) {
    bp::DialogChoice choice;
    choice.number = spec.using_item;
    colour_effect_using_items(&choice.texts, &choice.enabled, spec.using_first, spec.using_menu,
                              spec.using_clone, spec.using_separator);
    dialog.choices.push_back(choice);
    bp::DialogItem item = bp::make_dialog_item(spec.using_item, Kind::kStaticText, "Using");
    item.bounds = {kSliderLeft + kLabelWidth, top, kSliderLeft + kLabelWidth + kSliderWidth,
                   top + 20};
    dialog.items.push_back(item);
    bp::DialogItem title = bp::make_dialog_item(title_item++, Kind::kStaticText, "Using:");
    title.bounds = {kSliderLeft, top + 2, kSliderLeft + kLabelWidth - 4, top + 20};
    dialog.items.push_back(title);
    top += 28;
  }
  if (!spec.swatches.empty()) {
    int32_t left = kSliderLeft;
    for (const ColourDialogSwatch& swatch : spec.swatches) {
      bp::DialogItem item = bp::make_dialog_item(swatch.item, Kind::kUserItem);
      item.bounds = {left, top, left + 40, top + 24};
      item.draw = &draw_item;
      dialog.items.push_back(item);
      left += 52;
    }
    top += 32;
  }
  if (spec.check_item != 0) {
    bp::DialogItem item = bp::make_dialog_item(spec.check_item, Kind::kCheckBox, spec.check_text);
    item.bounds = {kSliderLeft, top, kSliderLeft + kSliderWidth, top + 20};
    dialog.items.push_back(item);
    top += 28;
  }
  if (spec.radio_item != 0) {
    for (int16_t k = 0; k < 2; ++k) {
      bp::DialogItem item =
          bp::make_dialog_item(int16_t(spec.radio_item + k), Kind::kCheckBox, spec.radio_texts[k]);
      item.radio = true;
      item.bounds = {kSliderLeft + k * 190, top, kSliderLeft + k * 190 + 180, top + 20};
      dialog.items.push_back(item);
    }
  }
  if (spec.reset_item != 0)
    dialog.items.push_back(bp::make_dialog_item(spec.reset_item, Kind::kButton, "Reset"));
  dialog.item_hit = &item_hit;
  dialog.item_hit_data = &s;
  if (spec.delegate != nullptr) dialog.filter = &document_click_filter;
  return dialog;
}

}  // namespace colour_effect_dialog_detail

namespace ced = colour_effect_dialog_detail;

void colour_effect_using_items(std::vector<std::string>* texts, std::vector<bool>* enabled,
                               int16_t first, int16_t menu_id, int16_t clone, int16_t separator) {
  texts->clear();
  enabled->clear();
  // The sources' texts are the shipped menu's; a missing one still leaves
  // each source its place, named by its number.
  bw::platform::MenuRef menu = ced::menus::GetMenu(menu_id);
  for (int16_t i = std::max<int16_t>(first, 1); i <= separator; ++i) {
    std::string text = menu != nullptr ? bw::platform::GetMenuItemText(menu, uint16_t(i)) : "";
    if (i == separator) text = "-";
    texts->push_back(text.empty() ? std::to_string(i) : text);
    enabled->push_back(i != separator && (i != clone || clone_source_available()));
  }
  if (menu != nullptr) bw::platform::DisposeMenu(menu);
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  for (int32_t n = 1;; ++n) {
    channel_entry* entry = get_channel_by_index(document, n, false);
    if (entry == nullptr) break;
    texts->push_back(entry->name.ToStdString());
    enabled->push_back(true);
  }
}

void colour_effect_dialog_changed() {
  ced::values_changed();
}

bool run_colour_effect_dialog(const ColourDialogSpec& spec, Status* status) {
  *status = Status::success();
  if (ced::g_open != nullptr || ced::menus::menu_flags().menus_disabled) return false;
  // What Cancel puts back.
  std::vector<int32_t> saved_sliders;
  for (const ColourDialogSlider& s : spec.sliders) saved_sliders.push_back(*s.value);
  std::vector<int32_t> saved_also;
  for (int32_t* v : spec.also_saved) saved_also.push_back(*v);
  const int16_t saved_using = spec.using_value != nullptr ? *spec.using_value : 0;
  std::vector<uint32_t> saved_colours;
  for (const ColourDialogSwatch& s : spec.swatches)
    saved_colours.push_back(s.colour != nullptr ? *s.colour : 0);
  const int16_t saved_check = spec.check_value != nullptr ? *spec.check_value : 0;
  const int16_t saved_radio = spec.radio_value != nullptr ? *spec.radio_value : 0;
  auto restore = [&] {
    for (size_t i = 0; i < spec.sliders.size(); ++i) *spec.sliders[i].value = saved_sliders[i];
    for (size_t i = 0; i < spec.also_saved.size(); ++i) *spec.also_saved[i] = saved_also[i];
    if (spec.using_value != nullptr) *spec.using_value = saved_using;
    for (size_t i = 0; i < spec.swatches.size(); ++i)
      if (spec.swatches[i].colour != nullptr) *spec.swatches[i].colour = saved_colours[i];
    if (spec.check_value != nullptr) *spec.check_value = saved_check;
    if (spec.radio_value != nullptr) *spec.radio_value = saved_radio;
  };

  ced::DialogState state;
  state.spec = &spec;
  const auto slider_rows = int32_t(spec.sliders.size());
  const int32_t controls_top = 16 + slider_rows * ced::kSliderPitch;
  const int32_t height = std::max(controls_top + 100 + (spec.swatches.empty() ? 0 : 32),
                                  16 + ced::kPreviewHeight + 60);
  const int32_t width = ced::kPreviewLeft + ced::kPreviewWidth + 16;
  state.preview_bounds = {ced::kPreviewLeft, 16, ced::kPreviewLeft + ced::kPreviewWidth,
                          16 + ced::kPreviewHeight};
  if (!ced::make_sliders(state, width, height)) {
    ced::dispose_sliders(state);
    *status = Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
    return false;
  }
  bw::platform::ModalDialog dialog = ced::build_dialog(state, controls_top);
  ced::sync_items_from_values(state, dialog);
  state.dialog = &dialog;
  ced::g_open = &state;
  if (spec.changed != nullptr) spec.changed();
  if (spec.delegate != nullptr) {
    canvas* document = get_current_picture();
    auto* area = document != nullptr ? AsBwrkEditArea(document->edit_area) : nullptr;
    spec.delegate->Attach(area, reinterpret_cast<uintptr_t>(&dialog));
  }
  set_arrow_cursor();
  ced::menus::disable_menus(true);
  const bw::platform::ModalDialogResult result = bw::platform::RunModalDialog(dialog);
  ced::menus::disable_menus(false);
  if (spec.delegate != nullptr) spec.delegate->Attach(nullptr, 0);
  ced::g_open = nullptr;
  ced::dispose_sliders(state);
  if (result == bw::platform::ModalDialogResult::kConfirmed) return true;
  restore();
  ced::menus::update_menus();
  return false;
}

}  // namespace bw::effectsclassic
