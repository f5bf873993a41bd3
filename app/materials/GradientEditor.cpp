#include "app/materials/GradientEditor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/colour/CurrentColours.h"
#include "app/document/compositing/SelectionRows.h"
#include "app/document/layers/DynamicLayerConfirm.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/materials/GradientLibrary.h"
#include "app/menus/CommandConditions.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/extended_number.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"

namespace bp = bw::platform;

namespace {

constexpr int16_t kGradientEditorDialog = 32;
constexpr int16_t kExpressInImageDialog = 38;
constexpr int16_t kEditorNoMemoryMessage = 11;
constexpr int16_t kExpressProgressTitle = 112;
constexpr int32_t kEditorFillPreviewSource = 138;
constexpr int32_t kEditorLinearSource = 140;
constexpr int32_t kEditorPreviewSource = 207;
// Keys of the editor.
constexpr uint8_t kEditorHomeKey = 1, kEditorEndKey = 4, kEditorDeleteKey = 8, kEditorTabKey = 9;
constexpr uint8_t kEditorLeftKey = 28, kEditorRightKey = 29, kEditorForwardDeleteKey = 127;
// Inner points lying this close beyond the first one are grabbed before it.
constexpr int32_t kStackedPointReach = 7;

struct ExpressInImageState {
  double bias = 0;
};

ExpressInImageState& express_state() {
  static ExpressInImageState s;
  return s;
}

// FixRatio of non-negative values: a / b in 16.16, truncated.
int32_t ramp_fix_ratio(int32_t a, int32_t b) {
  if (b == 0) return 0;
  return int32_t((int64_t(a) << 16) / b);
}

uint32_t editor_live_colour(bool current) {
  uint32_t main = 0, background = 0;
  current_colours(&main, &background);
  return (current ? main : background) & 0xFFFFFFu;
}

void notify_editor_previews() {
  notify_data_source_flag(kEditorPreviewSource, false);
  notify_data_source_flag(kEditorLinearSource, false);
  notify_data_source_flag(kEditorFillPreviewSource, false);
}

// Every change ends the same way: the ramp, its table and the previews.
void commit_editor_change() {
  store_ramp_points();
  rebuild_point_ramp_table();
  notify_editor_previews();
}

void default_editor_points(GradientEditorState& e) {
  e.count = 2;
  e.points[0] = RampPoint{0, 0, editor_live_colour(false), 0};
  e.points[1] = RampPoint{0, 0x10000, editor_live_colour(true), 0};
  e.segments[0] = RampSegment{kSegmentLinear, kBlendRgb, 0x8000};
}

void clear_editor_selections(GradientEditorState& e) {
  if (e.selected_point >= 0) e.points[size_t(e.selected_point)].flags &= ~kRampSelected;
  if (e.selected_segment >= 0) e.segments[size_t(e.selected_segment)].flags &= ~kRampSelected;
  e.selected_point = e.selected_segment = -1;
}

struct EditorDrag {
  bool active = false;
};

EditorDrag& editor_drag() {
  static EditorDrag d;
  return d;
}

}  // namespace

GradientEditorState& gradient_editor() {
  static GradientEditorState s;
  return s;
}

int32_t bias_from_slider(int32_t value) {
  return 0x30000 - 3 * value;
}

int32_t slider_from_bias(int32_t bias) {
  return 0x10000 - bias / 3;
}

int32_t bar_column_of(int32_t position) {
  return int32_t(std::lround(double(position) * kBarSpan / 65536.0));
}

int32_t bar_position_of(int32_t column) {
  return ramp_fix_ratio(column, kBarSpan);
}

void load_ramp_points() {
  GradientEditorState& e = gradient_editor();
  gradient_options().ramp_dirty = 1;
  build_gradient_ramp_table();
  e.selected_point = e.selected_segment = -1;
  const GradientRamp* ramp = current_gradient_ramp();
  if (ramp == nullptr) return;
  const int32_t n = ramp->count;
  // The editor makes up to 24 points, so a ramp of 24 is reopened as it is.
  const bool points = ramp->kind == kControlPointRamp && n >= 1 && n <= kMostRampPoints &&
                      ramp->points.size() >= size_t(n);
  const bool colours = ramp->kind != kControlPointRamp && n >= 2 && n <= kMostRampPoints &&
                       ramp->colours.size() >= size_t(n);
  if (!points && !colours) {
    default_editor_points(e);
  } else if (points) {
    e.count = n;
    for (int32_t i = 0; i < n; ++i) {
      e.points[size_t(i)] = ramp->points[size_t(i)];
      e.points[size_t(i)].flags &= ~kRampSelected;
    }
    for (int32_t i = 0; i + 1 < n; ++i) {
      e.segments[size_t(i)] =
          size_t(i) < ramp->segments.size() ? ramp->segments[size_t(i)] : RampSegment{};
      e.segments[size_t(i)].flags &= ~kRampSelected;
    }
  } else {
    e.count = n;
    for (int32_t i = 0; i < n; ++i) {
      e.points[size_t(i)] = RampPoint{0, ramp_fix_ratio(i, n - 1), ramp->colours[size_t(i)], 0};
      e.segments[size_t(i)] = RampSegment{kSegmentLinear, kBlendRgb, 0x8000};
    }
  }
  e.linear = (e.segments[0].flags & kSegmentLinear) != 0;
}

void store_ramp_points() {
  const GradientEditorState& e = gradient_editor();
  const GradientRamp* current = current_gradient_ramp();
  GradientRamp ramp;
  if (current != nullptr) {
    ramp.type = current->type;
    ramp.order = current->order;
    ramp.angle = current->angle;
    ramp.spirality = current->spirality;
  } else {
    ramp.type = kLinearGradient;
    ramp.order = kOrderForward;
    ramp.angle = 0;
    ramp.spirality = 0x10000;
  }
  ramp.kind = kControlPointRamp;
  ramp.count = int16_t(e.count);
  ramp.points.assign(e.points.begin(), e.points.begin() + e.count);
  ramp.segments.assign(e.segments.begin(), e.segments.begin() + std::max(e.count - 1, 0));
  const GradientOptions kept = gradient_options();
  set_current_gradient_ramp(std::move(ramp));
  gradient_options() = kept;
  gradient_options().ramp_dirty = 1;
}

void copy_ramp_points_from_current() {
  const GradientRamp* ramp = current_gradient_ramp();
  // The editor's arrays hold 24 points: a ramp of more is not copied.
  if (ramp == nullptr || ramp->kind != kControlPointRamp || ramp->count < 1 ||
      ramp->count > kMostRampPoints || ramp->points.size() < size_t(ramp->count))
    return;
  GradientEditorState& e = gradient_editor();
  e.count = ramp->count;
  std::copy(ramp->points.begin(), ramp->points.begin() + e.count, e.points.begin());
  for (int32_t i = 0; i + 1 < e.count; ++i)
    e.segments[size_t(i)] =
        size_t(i) < ramp->segments.size() ? ramp->segments[size_t(i)] : RampSegment{};
  gradient_options().ramp_dirty = 1;
}

uint32_t point_ramp_color_unfolded(int32_t position) {
  return point_ramp_color_at(position);
}

void editor_select_point(int32_t i) {
  GradientEditorState& e = gradient_editor();
  if (i < 0 || i >= e.count || i == e.selected_point) return;
  clear_editor_selections(e);
  e.points[size_t(i)].flags |= kRampSelected;
  e.selected_point = i;
  e.bias_value = slider_from_bias(e.points[size_t(i)].bias);
  if (e.open) set_current_color(e.points[size_t(i)].colour, false);
  commit_editor_change();
}

void editor_select_segment(int32_t i) {
  GradientEditorState& e = gradient_editor();
  if (i < 0 || i + 1 >= e.count || i == e.selected_segment) return;
  clear_editor_selections(e);
  e.segments[size_t(i)].flags |= kRampSelected;
  e.selected_segment = i;
  e.blend = e.segments[size_t(i)].blend;
  commit_editor_change();
}

bool editor_press_bar(int32_t h, int32_t v, bool option) {
  GradientEditorState& e = gradient_editor();
  editor_drag().active = false;
  // Point markers, from the first; inner points stacked on the first one
  // are grabbed before it, the last of them first.
  int32_t first_tried = 0;
  while (first_tried + 1 < e.count - 1 &&
         e.points[size_t(first_tried) + 1].position - e.points[0].position < kStackedPointReach)
    ++first_tried;
  for (int32_t i = first_tried; i < e.count; ++i) {
    const int32_t x = kBarLeft + bar_column_of(e.points[size_t(i)].position);
    if (v >= kBarBottom - 4 && v < kBarBottom + 3 && h >= x - 3 && h < x + 4) {
      editor_select_point(i);
      editor_drag().active = i > 0 && i < e.count - 1;
      return editor_drag().active;
    }
  }
  for (int32_t i = 0; i + 1 < e.count; ++i) {
    const int32_t p0 = e.points[size_t(i)].position, p1 = e.points[size_t(i) + 1].position;
    const int32_t mid =
        p0 + int32_t(std::trunc(double(p1 - p0) * e.segments[size_t(i)].midpoint / 65536.0));
    const int32_t x = kBarLeft + bar_column_of(mid);
    if (v >= kBarTop - 14 && v < kBarTop - 7 && h >= x - 3 && h < x + 4) {
      editor_select_segment(i);
      return false;
    }
  }
  if (v < kBarTop || v >= kBarBottom || h < kBarLeft || h >= kBarRight) return false;
  const int32_t t = bar_position_of(h - kBarLeft);
  if (t <= 0 || t >= 0x10000 || e.count >= kMostRampPoints) return false;
  int32_t i = 0;
  while (i + 1 < e.count - 1 && e.points[size_t(i) + 1].position <= t) ++i;
  clear_editor_selections(e);
  const uint32_t colour = option ? editor_live_colour(true) : point_ramp_color_unfolded(t);
  for (int32_t k = e.count; k > i + 1; --k) e.points[size_t(k)] = e.points[size_t(k) - 1];
  for (int32_t k = e.count - 1; k > i + 1; --k) e.segments[size_t(k)] = e.segments[size_t(k) - 1];
  e.points[size_t(i) + 1] = RampPoint{0, t, colour, 0};
  RampSegment& split = e.segments[size_t(i)];
  split.midpoint = 0x8000;
  e.segments[size_t(i) + 1] =
      RampSegment{uint16_t(split.flags & kSegmentLinear), split.blend, 0x8000};
  ++e.count;
  editor_select_point(i + 1);
  editor_drag().active = true;
  return true;
}

void editor_drag_to(int32_t h) {
  GradientEditorState& e = gradient_editor();
  int32_t i = e.selected_point;
  if (!editor_drag().active || i <= 0 || i >= e.count - 1) return;
  const int32_t column = std::clamp(h, kBarLeft, kBarRight - 1);
  e.points[size_t(i)].position = bar_position_of(column - kBarLeft);
  while (i + 1 < e.count - 1 && e.points[size_t(i)].position > e.points[size_t(i) + 1].position) {
    std::swap(e.points[size_t(i)], e.points[size_t(i) + 1]);
    ++i;
  }
  while (i - 1 > 0 && e.points[size_t(i)].position < e.points[size_t(i) - 1].position) {
    std::swap(e.points[size_t(i)], e.points[size_t(i) - 1]);
    --i;
  }
  e.selected_point = i;
  commit_editor_change();
}

bool editor_key(uint8_t key) {
  GradientEditorState& e = gradient_editor();
  const int32_t i = e.selected_point;
  if (i < 0) return false;
  const bool inner = i > 0 && i < e.count - 1;
  const int32_t step = ramp_fix_ratio(1, kBarSpan);
  switch (key) {
    case kEditorHomeKey:
      editor_select_point(0);
      return true;
    case kEditorEndKey:
      editor_select_point(e.count - 1);
      return true;
    case kEditorTabKey:
      editor_select_point(i + 1 < e.count ? i + 1 : 0);
      return true;
    case kEditorLeftKey:
      if (inner) e.points[size_t(i)].position = std::max(e.points[size_t(i)].position - step, 0);
      break;
    case kEditorRightKey:
      if (inner)
        e.points[size_t(i)].position = std::min(e.points[size_t(i)].position + step, 0x10000);
      break;
    case kEditorDeleteKey:
    case kEditorForwardDeleteKey:
      if (inner) {
        clear_editor_selections(e);
        for (int32_t k = i; k + 1 < e.count; ++k) e.points[size_t(k)] = e.points[size_t(k) + 1];
        for (int32_t k = i; k + 1 < e.count - 1; ++k)
          e.segments[size_t(k)] = e.segments[size_t(k) + 1];
        --e.count;
      }
      break;
    default:
      return false;
  }
  commit_editor_change();
  return true;
}

void editor_toggle_linear() {
  GradientEditorState& e = gradient_editor();
  e.linear = !e.linear;
  for (int32_t i = 0; i + 1 < e.count; ++i) {
    if (e.linear)
      e.segments[size_t(i)].flags |= kSegmentLinear;
    else
      e.segments[size_t(i)].flags &= ~kSegmentLinear;
  }
  if (!e.linear && e.selected_point >= 0)
    e.bias_value = slider_from_bias(e.points[size_t(e.selected_point)].bias);
  commit_editor_change();
}

void editor_set_bias_value(int32_t value) {
  GradientEditorState& e = gradient_editor();
  e.bias_value = std::clamp(value, 0, 0x10000);
  if (e.selected_point < 0 || e.linear) return;
  e.points[size_t(e.selected_point)].bias = bias_from_slider(e.bias_value);
  commit_editor_change();
}

void editor_set_blend(int16_t blend) {
  GradientEditorState& e = gradient_editor();
  if (e.selected_segment < 0 || blend < kBlendRgb || blend > kBlendHueDecreasing) return;
  e.blend = blend;
  e.segments[size_t(e.selected_segment)].blend = blend;
  commit_editor_change();
}

void editor_color_changed() {
  GradientEditorState& e = gradient_editor();
  if (!e.open || e.selected_point < 0) return;
  e.points[size_t(e.selected_point)].colour = editor_live_colour(true);
  commit_editor_change();
}

// --- The dialog ---------------------------------------------------------------

namespace {

constexpr int16_t kEditorBarItem = 3;
constexpr int16_t kEditorSliderItem = 4;
constexpr int16_t kEditorBlendLabel = 5;
constexpr int16_t kEditorBlendItem = 6;
constexpr int16_t kEditorLinearItem = 7;

constexpr int16_t kBlendPopupMenu = 176;

// The items of the blend pop-up's menu (blends 1 to 3 in order).
std::vector<std::string> blend_popup_texts() {
  std::vector<std::string> texts;
  TVXResource* menu = nullptr;
  if (GetResourceInChain(bp::FourCC("MENU"), kBlendPopupMenu, &menu, true) == kVXNoErr &&
      menu != nullptr) {
    const auto* p = static_cast<const uint8_t*>(menu->Data());
    const size_t size = menu->Size();
    // id, width, height, definition, filler, enable flags, then the title.
    size_t at = 16;
    if (p != nullptr && at < size) at += 1 + size_t(p[at]);
    while (p != nullptr && at < size && p[at] != 0 && at + 1 + p[at] + 4 <= size) {
      texts.emplace_back(reinterpret_cast<const char*>(p + at + 1), p[at]);
      at += 1 + size_t(p[at]) + 4;
    }
    menu->Release();
  }
  if (texts.size() != 3) texts = {"RGB", "Hue Increasing", "Hue Decreasing"};
  for (std::string& t : texts) t = WStringToUTF8(SystemStringToWString(t));
  return texts;
}

struct GradientEditorSession {
  uint32_t colour = 0;
};

// Draws the bar: each column in the unfolded ramp's colour, the point
// markers under it and the segment markers above it.
void draw_gradient_bar(void*, bp::ModalDialog&, int16_t, bp::DialogCanvas& canvas) {
  const GradientEditorState& e = gradient_editor();
  const bp::RegionRect& r = canvas.bounds;
  bp::FillDialogRect(canvas, r, 0xB0B0B0);
  for (int32_t c = 0; c <= kBarSpan; ++c) {
    const uint32_t colour = point_ramp_color_unfolded(bar_position_of(c));
    bp::FillDialogRect(canvas,
                       bp::RegionRect{r.left + kBarLeft + c, r.top + kBarTop,
                                      r.left + kBarLeft + c + 1, r.top + kBarBottom},
                       colour);
  }
  for (int32_t i = 0; i < e.count; ++i) {
    const int32_t x = r.left + kBarLeft + bar_column_of(e.points[size_t(i)].position);
    const bp::RegionRect marker{x - 3, r.top + kBarBottom - 4, x + 4, r.top + kBarBottom + 3};
    bp::FillDialogRect(canvas, marker, i == e.selected_point ? 0x434343 : 0xFFFFFF);
    bp::FrameDialogRect(canvas, marker, 0x606060);
  }
  for (int32_t i = 0; i + 1 < e.count; ++i) {
    const int32_t p0 = e.points[size_t(i)].position, p1 = e.points[size_t(i) + 1].position;
    const int32_t mid =
        p0 + int32_t(std::trunc(double(p1 - p0) * e.segments[size_t(i)].midpoint / 65536.0));
    const int32_t x = r.left + kBarLeft + bar_column_of(mid);
    const bp::RegionRect marker{x - 3, r.top + kBarTop - 14, x + 4, r.top + kBarTop - 7};
    bp::FillDialogRect(canvas, marker, i == e.selected_segment ? 0x434343 : 0xD2D2D2);
    bp::FrameDialogRect(canvas, marker, 0x606060);
  }
}

void show_editor_controls(bp::ModalDialog& dialog) {
  const GradientEditorState& e = gradient_editor();
  const bool slider = e.selected_point >= 0 && !e.linear;
  const bool blend = e.selected_segment >= 0;
  if (bp::DialogItem* s = dialog.Find(kEditorSliderItem); s != nullptr) {
    s->hidden = !slider;
    s->text = std::to_string(e.bias_value);
  }
  if (bp::DialogItem* l = dialog.Find(kEditorBlendLabel); l != nullptr) l->hidden = !blend;
  if (bp::DialogChoice* c = dialog.FindChoice(kEditorBlendItem); c != nullptr)
    c->chosen = e.blend - kBlendRgb;
  if (bp::DialogItem* b = dialog.Find(kEditorBlendItem); b != nullptr) b->hidden = !blend;
  if (bp::DialogItem* box = dialog.Find(kEditorLinearItem); box != nullptr) box->checked = e.linear;
}

void on_editor_item(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* session = static_cast<GradientEditorSession*>(data);
  switch (item) {
    case kEditorLinearItem:
      editor_toggle_linear();
      break;
    case kEditorBlendItem:
      if (const bp::DialogChoice* c = dialog.FindChoice(kEditorBlendItem); c != nullptr)
        editor_set_blend(int16_t(c->chosen + kBlendRgb));
      break;
    case kEditorSliderItem:
      if (const bp::DialogItem* s = dialog.Find(kEditorSliderItem); s != nullptr)
        editor_set_bias_value(std::atoi(s->text.c_str()));
      break;
    default:
      break;
  }
  session->colour = editor_live_colour(true);
  show_editor_controls(dialog);
}

bool filter_editor_event(void* data, bp::ModalDialog& dialog, const bp::EventRecord& event,
                         int16_t* item) {
  auto* session = static_cast<GradientEditorSession*>(data);
  // A colour the picker changed meanwhile goes to the selected point.
  if (editor_live_colour(true) != session->colour) {
    session->colour = editor_live_colour(true);
    editor_color_changed();
  }
  const bp::DialogItem* bar = dialog.Find(kEditorBarItem);
  if (bar == nullptr) return false;
  if (event.what == bp::kMouseDownEvent) {
    const int32_t h = event.h - dialog.left - bar->bounds.left;
    const int32_t v = event.v - dialog.top - bar->bounds.top;
    if (h < 0 || v < 0 || h >= bar->bounds.right - bar->bounds.left ||
        v >= bar->bounds.bottom - bar->bounds.top)
      return false;
    if (editor_press_bar(h, v, (event.modifiers & bp::kModifierOption) != 0)) {
      while (bp::StillDown()) {
        QDPoint where{};
        bp::GetGlobalMouse(&where);
        editor_drag_to(where.h - dialog.left - bar->bounds.left);
      }
    }
    session->colour = editor_live_colour(true);
    show_editor_controls(dialog);
    *item = 0;
    return true;
  }
  if (event.what == bp::kKeyDownEvent || event.what == bp::kAutoKeyEvent) {
    if (!editor_key(uint8_t(event.message & 0xFF))) return false;
    show_editor_controls(dialog);
    *item = 0;
    return true;
  }
  return false;
}

}  // namespace

Status edit_gradient() {
  load_ramp_points();
  store_ramp_points();
  rebuild_point_ramp_table();
  GradientEditorState& e = gradient_editor();
  // A copy: the palettes work while the dialog is up and may choose
  // another gradient.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const std::string name = current_gradient_name();
  bp::ModalDialog dialog;
  dialog.resource_id = kGradientEditorDialog;
  dialog.items.push_back(bp::make_dialog_item(1, bp::DialogItemKind::kButton));
  dialog.items.push_back(bp::make_dialog_item(2, bp::DialogItemKind::kButton));
  bp::DialogItem bar = bp::make_dialog_item(kEditorBarItem, bp::DialogItemKind::kUserItem);
  bar.draw = &draw_gradient_bar;
  dialog.items.push_back(bar);
  dialog.items.push_back(bp::make_dialog_item(kEditorSliderItem, bp::DialogItemKind::kEditText));
  dialog.items.push_back(bp::make_dialog_item(kEditorBlendLabel, bp::DialogItemKind::kStaticText));
  dialog.items.push_back(bp::make_dialog_item(kEditorBlendItem, bp::DialogItemKind::kUserItem));
  dialog.items.push_back(bp::make_dialog_item(kEditorLinearItem, bp::DialogItemKind::kCheckBox));
  bp::DialogChoice blends;
  blends.number = kEditorBlendItem;
  blends.texts = blend_popup_texts();
  dialog.choices.push_back(blends);
  GradientEditorSession session{editor_live_colour(true)};
  dialog.item_hit = &on_editor_item;
  dialog.item_hit_data = &session;
  dialog.filter = &filter_editor_event;
  e.open = true;
  show_editor_controls(dialog);
  const bp::ModalDialogResult result = bp::RunModalDialog(dialog);
  e.open = false;
  if (result == bp::ModalDialogResult::kConfirmed) {
    store_ramp_points();
    return Status::success();
  }
  // Cancel, or a dialog that could not be shown: the gradient of the name
  // again from the library (an edited gradient the library lacks stays).
  if (!name.empty() && select_gradient(name).ok()) {
    notify_editor_previews();
  }
  return Status::from_code(kVXErrUserCancelled);
}

// --- Express in Image ---------------------------------------------------------

double express_in_image_bias() {
  return express_state().bias;
}

void set_express_in_image_bias(double bias) {
  express_state().bias = std::clamp(bias, 0.0, 1.0);
}

void express_row(uint32_t* row, int32_t count, const uint32_t* table, int32_t b) {
  for (int32_t x = 0; x < count; ++x) {
    const uint32_t px = row[x];
    const uint32_t l = 30 * ((px >> 16) & 0xFF) + 59 * ((px >> 8) & 0xFF) + 11 * (px & 0xFF);
    const uint32_t p = l * 65536 / 25500;
    const uint32_t entry = b != 0 ? ((p + uint32_t(b)) & 0xFFFF) >> 4 : p >> 4;
    row[x] = (px & 0xFF000000u) | (table[entry] & 0x00FFFFFFu);
  }
}

namespace {

struct ExpressInImageTarget {
  canvas* document = nullptr;
  picture* target = nullptr;
  layer* as_layer = nullptr;
  QDRect rect{0, 0, 0, 0};
};

// A layer that draws itself or shows another picture holds no pixels of
// its own to map.
bool plain_pixel_layer(const layer* l) {
  return l->kind == kFloaterPixel && l->reference_kind == 0;
}

// The current layer (its bounds) or the canvas (its target rectangle); a
// layer that draws itself is turned into pixels first, when allowed.
bool find_express_target(bool ask, ExpressInImageTarget* t) {
  t->document = get_current_picture();
  if (t->document == nullptr) return false;
  t->as_layer = dynamic_cast<layer*>(get_paint_target());
  if (t->as_layer != nullptr) {
    if (!plain_pixel_layer(t->as_layer)) {
      const auto commit_layers = document_plugin_host_services().commit_dynamic_layers;
      if (commit_layers == nullptr || !confirm_commit_dynamic_layer(ask)) return false;
      commit_layers(t->as_layer);
      if (!plain_pixel_layer(t->as_layer)) return false;
    }
    t->target = t->as_layer;
    t->rect = {0, 0, t->as_layer->height, t->as_layer->width};
  } else {
    t->target = t->document;
    t->rect = t->document->target_rect;
    if (t->rect.right <= t->rect.left || t->rect.bottom <= t->rect.top)
      t->rect = {0, 0, t->document->height, t->document->width};
  }
  return colour_plane_of(t->target) != nullptr && t->rect.right > t->rect.left &&
         t->rect.bottom > t->rect.top;
}

void write_express_in_image_record(int16_t type, bool with_bias) {
  const RecordTypeEntry* entry = record_type_entry(type);
  if (entry == nullptr || entry->handler == nullptr) return;
  std::vector<uint8_t> record(with_bias ? 20 : 8, 0);
  bp::StoreBE16(record.data(), uint16_t(type));
  bp::StoreBE32(record.data() + 4, uint32_t(record.size()));
  if (with_bias) bw::platform::double_to_extended(express_state().bias, record.data() + 8);
  WriteScriptField(record.data(), int32_t(record.size()), bw::scriptcore::kSwapRaw);
}

// The pass: every row mapped through the table, blended through the
// selection and written back under progress; a cancel undoes it.
Status express_rows_of(const ExpressInImageTarget& t, int32_t b, int16_t undo_kind, bool progress) {
  const int32_t width = t.rect.right - t.rect.left;
  std::vector<uint32_t> row, old_row;
  try {
    row.resize(size_t(width));
    old_row.resize(size_t(width));
  } catch (const std::bad_alloc&) {
    return Status::alert(kEditorNoMemoryMessage, kVXErrNoMemory);
  }
  build_gradient_ramp_table();
  const uint32_t* table = gradient_ramp_table();
  if (table == nullptr) return Status::alert(kEditorNoMemoryMessage, kVXErrNoMemory);
  void* mark = current_undo_mark();
  if (t.as_layer != nullptr)
    save_layer_rect_for_undo(t.document, t.as_layer, nullptr, false, undo_kind);
  else
    save_rect_for_undo(t.document, t.rect, undo_kind);
  if (progress) begin_progress(localized_string_or(1, kExpressProgressTitle, "").UTF8CString());
  TilePicture* plane = colour_plane_of(t.target);
  const int32_t rows = t.rect.bottom - t.rect.top;
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t y = t.rect.top + i;
    if (ReadPictureRow(plane, y, t.rect.left, width, row.data())) {
      old_row = row;
      express_row(row.data(), width, table, b);
      put_layer_row_in_selection(t.target, int16_t(y), t.rect.left, int16_t(width), row.data(),
                                 old_row.data());
    }
    if (progress && update_progress_clamped(int32_t(int64_t(i) * 65536 / rows))) {
      end_progress();
      finish_undo_entry();
      revert_to_undo_mark(mark);
      inval_picture_rect(t.document, t.rect);
      return Status::from_code(kVXErrUserCancelled);
    }
  }
  if (progress) end_progress();
  finish_undo_entry();
  inval_picture_rect(t.document, t.rect);
  MarkDocumentChanged(t.document, true);
  return Status::success();
}

}  // namespace

Status express_in_image(bool ask) {
  ExpressInImageTarget t;
  if (!find_express_target(ask, &t)) return Status::from_code(kVXErrUserCancelled);
  ensure_current_gradient();
  build_gradient_ramp_table();
  if (ask) {
    const double before = express_state().bias;
    bp::ModalDialog dialog;
    dialog.resource_id = kExpressInImageDialog;
    dialog.items.push_back(bp::make_dialog_item(1, bp::DialogItemKind::kButton));
    dialog.items.push_back(bp::make_dialog_item(2, bp::DialogItemKind::kButton));
    dialog.items.push_back(bp::make_dialog_item(3, bp::DialogItemKind::kUserItem));
    dialog.items.push_back(bp::make_dialog_item(
        4, bp::DialogItemKind::kEditText,
        std::to_string(int32_t(std::trunc(express_state().bias * 65536 + 0.5)))));
    if (bp::RunModalDialog(dialog) != bp::ModalDialogResult::kConfirmed) {
      express_state().bias = before;
      return Status::from_code(kVXErrUserCancelled);
    }
    set_express_in_image_bias(std::atoi(dialog.Find(4)->text.c_str()) / 65536.0);
  }
  const auto b = int32_t(std::trunc(express_state().bias * 65536 + 0.5));
  if (Status done = express_rows_of(t, b, bw::scriptcore::kRecordNewExpressInImage, ask);
      !done.ok())
    return done;
  write_express_in_image_record(bw::scriptcore::kRecordNewExpressInImage, true);
  Quarn::Brushwerk::Menus::update_menus();
  return Status::success();
}

Status express_in_image_without_bias() {
  ExpressInImageTarget t;
  if (!find_express_target(false, &t)) return Status::from_code(kVXErrUserCancelled);
  ensure_current_gradient();
  if (Status done = express_rows_of(t, 0, bw::scriptcore::kRecordExpressInImage, false); !done.ok())
    return done;
  write_express_in_image_record(bw::scriptcore::kRecordExpressInImage, false);
  Quarn::Brushwerk::Menus::update_menus();
  return Status::success();
}

void reset_gradient_editor_for_tests() {
  gradient_editor() = GradientEditorState{};
  express_state() = ExpressInImageState{};
  editor_drag() = EditorDrag{};
}
