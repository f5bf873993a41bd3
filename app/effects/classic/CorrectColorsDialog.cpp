// Dialog 307 of Correct Colors: the four curves drawn over a 256 x 256
// graph, the channel swatches, and the controls of the four modes (1
// gamma and contrast sliders, 2 a bend of the grabbed curve with its width
// and the black and white points, 3 freehand drawing with a read-out of
// the levels, 4 a five-knot spline per colour channel with its fields).
// Every edit rebuilds the tone tables, so the document shows the result
// while the dialog is up; OK maps the paint target through them as one
// undo step and records "correct_colors", Cancel leaves the picture as it
// was and the tables the identity.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BrushEngine/host/ChannelKinds.h"
#include "app/colour/CurrentColours.h"
#include "app/controls/LegacySlider.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/BrightnessContrast.h"
#include "app/effects/classic/ColorCurves.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/classic/ToneTables.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "app/services/LegacyPort.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "platform/display/dialog_window.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/modal_updates.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace bw::effectsclassic {
namespace correct_colors_dialog_detail {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

constexpr int16_t kOkItem = 1;
constexpr int16_t kCancelItem = 2;
constexpr int16_t kGraphItem = 3;
constexpr int16_t kModeItem = 4;
constexpr int16_t kFirstSwatchItem = 5;  // red, green, blue, master
constexpr int16_t kChannelNameItem = 9;
constexpr int16_t kResetItem = 10;
constexpr int16_t kBendWidthItem = 11;
constexpr int16_t kAutoPointsItem = 12;
constexpr int16_t kBlackPointItem = 13;
constexpr int16_t kWhitePointItem = 14;
constexpr int16_t kReadoutItem = 15;
constexpr int16_t kUnitItem = 16;
constexpr int16_t kContrastItem = 17;
constexpr int16_t kGammaItem = 18;
constexpr int16_t kFirstLabelItem = 19;  // 19-21 the rows, 22-26 the knots' levels
constexpr int16_t kFirstKnotItem = 27;   // 27 + 5 x channel + knot

constexpr int32_t kContentWidth = 564;
constexpr int32_t kContentHeight = 330;
// The graph: 256 x 256 inside the item inset by 2.
constexpr bp::RegionRect kGraphBounds{16, 16, 276, 276};
constexpr int32_t kGraphLeft = kGraphBounds.left + 2;
constexpr int32_t kGraphBottom = kGraphBounds.bottom - 2;
constexpr bp::RegionRect kReadoutBounds{292, 110, 420, 150};
constexpr bp::RegionRect kUpperSlider{292, 110, 548, 132};
constexpr bp::RegionRect kLowerSlider{292, 140, 548, 162};

constexpr uint32_t kCurveColours[4] = {0xFF0000, 0x00DF00, 0x0000FF, 0x555555};
constexpr const char* kChannelNames[4] = {"Red", "Green", "Blue", "Master"};
constexpr const char* kModeNames[4] = {"Gamma/Contrast", "Curve", "Freehand", "Advanced"};
constexpr int16_t kKnotLevels[5] = {0, 64, 128, 192, 255};

bp::RegionRect swatch_bounds(int channel) {
  return {292 + 34 * channel, 16, 316 + 34 * channel, 40};
}
bp::RegionRect knot_bounds(int channel, int knot) {
  return {350 + 40 * knot, 132 + 26 * channel, 386 + 40 * knot, 152 + 26 * channel};
}

struct DialogState {
  std::unique_ptr<LegacyPort> port;
  LegacySlider* bend_width = nullptr;
  LegacySlider* contrast = nullptr;
  LegacySlider* gamma = nullptr;
  int32_t bend_width_value = 0, contrast_value = 0, gamma_value = 0;  // 16.16
  bool percent = false;  // the read-out in percent rather than levels
  int32_t readout_in = -1, readout_out = -1;
  bp::ModalDialog* dialog = nullptr;
  // Where each item was last drawn, to show it again during a drag.
  bp::DialogCanvas canvases[kFirstKnotItem] = {};
};

// Non-null while the dialog is open: the sliders' change procedures get no
// data of their own.
DialogState* g_open = nullptr;

CurveEditorState& editor() {
  return curve_editor_state();
}
ColorCurve& current_curve() {
  return color_curves()[std::clamp<int16_t>(editor().channel, 0, 3)];
}

// The document shows the curves as they stand.
void refresh_preview() {
  build_tone_tables_from_curves();
  if (canvas* document = get_current_picture())
    inval_picture_rect(document, QDRect{0, 0, document->height, document->width});
  bp::RouteModalUpdates(bp::shown_dialog_window());
}

void redraw(int16_t item) {
  if (g_open == nullptr || g_open->dialog == nullptr || item <= 0 || item >= kFirstKnotItem) return;
  bp::redraw_dialog_item(*g_open->dialog, item, g_open->canvases[item]);
}

// --- Drawing ---------------------------------------------------------------------

void dot(bp::DialogCanvas& canvas, int32_t input, int32_t output, uint32_t rgb,
         int32_t radius = 0) {
  const int32_t x = kGraphLeft + input, y = kGraphBottom - 1 - output;
  bp::FillDialogRect(canvas, {x - radius, y - radius, x + radius + 1, y + radius + 1}, rgb);
}

void draw_curve(bp::DialogCanvas& canvas, const ColorCurve& c, uint32_t rgb) {
  for (int32_t i = 0; i < 256; ++i) {
    // A column from the level before to this one, so steep parts stay joined.
    const int32_t from = i > 0 ? c.level[i - 1] : c.level[0];
    const int32_t lo = std::min<int32_t>(from, c.level[i]),
                  hi = std::max<int32_t>(from, c.level[i]);
    const int32_t x = kGraphLeft + i;
    bp::FillDialogRect(canvas, {x, kGraphBottom - 1 - hi, x + 1, kGraphBottom - lo}, rgb);
  }
}

void draw_graph(bp::DialogCanvas& canvas) {
  const int32_t top = kGraphBottom - 256;
  bp::FillDialogRect(canvas, kGraphBounds, 0xFFFFFF);
  bp::FrameDialogRect(canvas, kGraphBounds, 0x000000);
  bp::FillDialogRect(canvas, {kGraphLeft, top, kGraphLeft + 256, kGraphBottom}, 0xA0A0A0);
  for (int32_t level : {63, 127, 191, 64, 128, 192}) {
    const uint32_t rgb = level % 2 != 0 ? 0x808080 : 0xFFFFFF;
    bp::FillDialogRect(canvas, {kGraphLeft + level, top, kGraphLeft + level + 1, kGraphBottom},
                       rgb);
    bp::FillDialogRect(
        canvas, {kGraphLeft, kGraphBottom - 1 - level, kGraphLeft + 256, kGraphBottom - level},
        rgb);
  }
  for (int32_t i = 0; i < 256; ++i) dot(canvas, i, i, 0x000000);
  const int channel = std::clamp<int16_t>(editor().channel, 0, 3);
  for (int k = 0; k < 4; ++k)
    if (k != channel) draw_curve(canvas, color_curves()[k], kCurveColours[k]);
  draw_curve(canvas, color_curves()[channel], kCurveColours[channel]);
  if (channel == kCurveMaster) return;
  const ColorCurve& c = color_curves()[channel];
  if (editor().mode == kCurveModeSpline) {
    for (int16_t x : kKnotLevels) dot(canvas, x, c.level[x], 0x000000, 2);
    return;
  }
  // Where the current colour's component of this channel lies.
  const auto component = int32_t((current_colour_slot().rgb >> (16 - 8 * channel)) & 0xFF);
  dot(canvas, component, c.level[component], 0xFFFFFF, 2);
  dot(canvas, component, c.level[component], 0x000000, 1);
}

std::string level_text(int32_t level, bool percent) {
  if (level < 0) return "";
  return percent ? std::to_string(level * 100 / 255) + "%" : std::to_string(level);
}

void draw_readout(const DialogState& s, bp::DialogCanvas& canvas) {
  const bp::RegionRect& r = kReadoutBounds;
  const int32_t middle = (r.top + r.bottom) / 2;
  bp::FillDialogRect(canvas, r, 0xFFFFFF);
  bp::FrameDialogRect(canvas, r, 0x000000);
  bp::FillDialogRect(canvas, {r.left, middle, r.right, middle + 1}, 0x000000);
  const std::string in = localized_string_or(1, 477, "Input:").ToStdString();
  const std::string out = localized_string_or(1, 478, "Output:").ToStdString();
  bp::DrawDialogText(canvas, in + " " + level_text(s.readout_in, s.percent), r.left + 6, r.top + 3,
                     0x000000);
  bp::DrawDialogText(canvas, out + " " + level_text(s.readout_out, s.percent), r.left + 6,
                     middle + 3, 0x000000);
}

void draw_swatch(int channel, bp::DialogCanvas& canvas) {
  const bp::RegionRect r = swatch_bounds(channel);
  bp::FillDialogRect(canvas, r, kCurveColours[channel]);
  if (channel == editor().channel) {
    bp::FrameDialogRect(canvas, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, 0xFFFFFF);
    bp::FrameDialogRect(canvas, {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2}, 0xFFFFFF);
  }
}

// The knot labels are the dialog's own text boxes, in the dialog font
// rather than the runner's larger face for its static texts.
// Each sits level with the fields' text beside or below it.
void draw_label(const bp::DialogItem& item, bp::DialogCanvas& canvas) {
  const int16_t size = dialog_font().size;
  int32_t width = 0, height = 0;
  if (bp::GetThemeTextDimensions(UTF8ToWString(item.text), size, &width, &height) != bp::kNoErr)
    return;
  const int32_t top = item.bounds.top + (item.bounds.bottom - item.bounds.top - height) / 2;
  bp::DrawDialogText(canvas, item.text, item.bounds.left, top, 0x000000, size);
}

void draw_item(void* data, bp::ModalDialog& dialog, int16_t item, bp::DialogCanvas& canvas) {
  auto* s = static_cast<DialogState*>(data);
  if (s == nullptr) return;
  if (item > 0 && item < kFirstKnotItem) s->canvases[item] = canvas;
  if (item >= kFirstLabelItem && item < kFirstKnotItem) {
    if (const bp::DialogItem* label = dialog.Find(item)) draw_label(*label, canvas);
  } else if (item == kGraphItem) {
    draw_graph(canvas);
  } else if (item >= kFirstSwatchItem && item < kFirstSwatchItem + 4) {
    draw_swatch(item - kFirstSwatchItem, canvas);
  } else if (item == kReadoutItem) {
    draw_readout(*s, canvas);
  } else if (s->port != nullptr) {
    LegacySlider* slider = item == kBendWidthItem  ? s->bend_width
                           : item == kContrastItem ? s->contrast
                           : item == kGammaItem    ? s->gamma
                                                   : nullptr;
    if (slider != nullptr) draw_slider_on_dialog(slider, *s->port, canvas);
  }
}

// --- Items -----------------------------------------------------------------------

std::vector<int16_t> mode_items(int16_t mode) {
  switch (mode) {
    case kCurveModeGammaContrast:
      return {kContrastItem, kGammaItem};
    case kCurveModeBend:
      return {kBendWidthItem, kAutoPointsItem, kBlackPointItem, kWhitePointItem};
    case kCurveModeFreehand:
      return {kReadoutItem, kUnitItem};
    default: {
      std::vector<int16_t> out;
      for (int16_t i = kFirstLabelItem; i < kFirstKnotItem + 15; ++i) out.push_back(i);
      return out;
    }
  }
}

void fill_knot_fields(bp::ModalDialog& dialog) {
  for (int channel = 0; channel < 3; ++channel)
    for (int knot = 0; knot < 5; ++knot)
      if (bp::DialogItem* item = dialog.Find(int16_t(kFirstKnotItem + 5 * channel + knot)))
        item->text = std::to_string(color_curves()[channel].knots[knot]);
}

// The sliders of mode 1 show the current channel's gamma and contrast.
void sync_sliders() {
  if (g_open == nullptr) return;
  const ColorCurve& c = current_curve();
  slider_set_value(g_open->contrast, (c.contrast - 50) * 65536 / 50, false);
  slider_set_value(g_open->gamma, (c.gamma - 50) * 65536 / 50, false);
}

void sync_items(bp::ModalDialog& dialog) {
  const CurveEditorState& e = editor();
  for (int16_t mode = kCurveModeGammaContrast; mode <= kCurveModeSpline; ++mode)
    for (int16_t item : mode_items(mode))
      if (bp::DialogItem* it = dialog.Find(item)) it->hidden = mode != e.mode;
  if (bp::DialogChoice* c = dialog.FindChoice(kModeItem)) c->chosen = e.mode - 1;
  if (bp::DialogItem* name = dialog.Find(kChannelNameItem))
    name->text =
        localized_string_or(1, int16_t(473 + e.channel), kChannelNames[e.channel]).ToStdString();
  if (bp::DialogItem* unit = dialog.Find(kUnitItem))
    unit->text = g_open != nullptr && g_open->percent ? "Percent" : "Levels";
}

// The sliders' change: the value becomes the current channel's setting,
// its curve drawn again and shown on the document.
void gamma_contrast_moved() {
  if (g_open == nullptr) return;
  ColorCurve& c = current_curve();
  c.contrast = int16_t(((int64_t(g_open->contrast_value) * 50 + 32768) >> 16) + 50);
  c.gamma = int16_t(((int64_t(g_open->gamma_value) * 50 + 32768) >> 16) + 50);
  compute_gamma_contrast_curve(&c);
  refresh_preview();
  redraw(kGraphItem);
}

void bend_width_moved() {
  if (g_open == nullptr) return;
  editor().bend_width =
      int16_t(std::clamp<int32_t>((g_open->bend_width_value + 32768) >> 16, 1, 256));
  redraw(kGraphItem);
}

void press_slider(DialogState& s, LegacySlider* slider, const bp::ModalDialog& dialog) {
  if (slider == nullptr) return;
  const QDPoint at{int16_t(std::clamp<int32_t>(dialog.click_v, -32768, 32767)),
                   int16_t(std::clamp<int32_t>(dialog.click_h, -32768, 32767))};
  if (!slider_hit_test(at, slider)) return;
  s.port->window = bp::shown_dialog_window();
  slider_track(slider, &at);
}

int32_t input_at(int32_t h) {
  return h - kGraphLeft;
}
int32_t output_at(int32_t v) {
  return kGraphBottom - 1 - v;
}

// On the curve: an input within the graph (two levels of slack each side)
// whose output lies within 2 of the curve's level there.
bool on_curve(const ColorCurve& c, int32_t input, int32_t output) {
  if (input < -2 || input > 257) return false;
  return std::abs(output - c.level[std::clamp(input, 0, 255)]) <= 2;
}

// The knot a press on the curve grabs: within 3 levels of 0, 64, 128,
// 192, or from 253 for 255; -1 for none.
int knot_at(int32_t input) {
  for (int k = 0; k < 4; ++k)
    if (std::abs(input - kKnotLevels[k]) <= 3) return k;
  return input >= 253 ? 4 : -1;
}

void set_freehand_point(int channel, int32_t input, int32_t output) {
  ColorCurve& c = color_curves()[channel];
  c.level[input] = int16_t(output);
  c.fraction[input] = int32_t((int64_t(output) << 16) / 255);
}

// A press on the graph, followed to the release as the mode says. Escape
// during the drag gives back the curves of before the press.
void press_graph(DialogState& s, bp::ModalDialog& dialog) {
  CurveEditorState& e = editor();
  const int channel = std::clamp<int16_t>(e.channel, 0, 3);
  ColorCurve before[4];
  std::copy(color_curves(), color_curves() + 4, before);
  std::function<void(int32_t, int32_t)> follow;
  const int32_t press_in = input_at(dialog.click_h), press_out = output_at(dialog.click_v);
  if (e.mode == kCurveModeBend) {
    if (!on_curve(color_curves()[channel], press_in, press_out)) return;
    start_curve_bend(int16_t(std::clamp(press_in, 0, 255)), channel);
    follow = [](int32_t, int32_t v) {
      bend_curve(int16_t(std::clamp(output_at(v), 0, 255)));
      refresh_preview();
      redraw(kGraphItem);
    };
  } else if (e.mode == kCurveModeFreehand) {
    const bool shift = (dialog.click_modifiers & bp::kModifierShift) != 0;
    bool first = true;
    follow = [&s, &e, channel, shift, first](int32_t h, int32_t v) mutable {
      const int32_t in = std::clamp(input_at(h), 0, 255), out = std::clamp(output_at(v), 0, 255);
      // A Shift-press joins the last point, and so does every move to
      // another input; a move up or down only sets the point.
      const bool join = first ? shift && e.freehand_known : in != e.freehand_in;
      if (join) {
        set_curve_segment(channel, e.freehand_in, e.freehand_out, in, out);
      } else {
        set_freehand_point(channel, in, out);
      }
      first = false;
      e.freehand_known = true;
      e.freehand_in = int16_t(in);
      e.freehand_out = int16_t(out);
      s.readout_in = in;
      s.readout_out = out;
      refresh_preview();
      redraw(kGraphItem);
      redraw(kReadoutItem);
    };
  } else if (e.mode == kCurveModeSpline) {
    if (channel == kCurveMaster || !on_curve(color_curves()[channel], press_in, press_out)) return;
    const int knot = knot_at(press_in);
    if (knot < 0) return;
    follow = [&dialog, channel, knot](int32_t, int32_t v) {
      const auto value =
          int16_t(std::clamp((output_at(v) - kKnotLevels[knot]) * 25 / 64, -100, 100));
      ColorCurve& c = color_curves()[channel];
      if (value == c.knots[knot]) return;
      c.knots[knot] = value;
      compute_spline_curves(channel);
      if (bp::DialogItem* field = dialog.Find(int16_t(kFirstKnotItem + 5 * channel + knot)))
        field->text = std::to_string(value);
      refresh_preview();
      redraw(kGraphItem);
    };
  } else {
    return;  // gamma and contrast are the sliders'
  }
  if (!bp::track_dialog_press(dialog, follow)) std::copy(before, before + 4, color_curves());
  e.bend_level = -1;
  refresh_preview();
}

// The fifteen knot fields as typed: a field that is no whole number in
// -100..100 keeps its knot.
void read_knot_fields(const bp::ModalDialog& dialog) {
  for (int channel = 0; channel < 3; ++channel)
    for (int knot = 0; knot < 5; ++knot) {
      const bp::DialogItem* item = dialog.Find(int16_t(kFirstKnotItem + 5 * channel + knot));
      double value = 0;
      if (item == nullptr || !bp::ReadDialogNumber(item->text, &value)) continue;
      if (value != double(int32_t(value)) || value < -100 || value > 100) continue;
      color_curves()[channel].knots[knot] = int16_t(value);
    }
  compute_spline_curves(-1);
}

constexpr int32_t kOnCurveCursorId = 224;
constexpr int32_t kFreehandCursorId = 148;

bool contains(const bp::RegionRect& r, int32_t h, int32_t v) {
  return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

// The pointer resting over the dialog: the cursor tells what a press on
// the graph would do there, and in freehand mode the read-out follows the
// pointer. True when the read-out changed (the dialog is drawn again).
bool hover(DialogState& s, const bp::EventRecord& event) {
  int32_t h = event.h, v = event.v;
  if (bp::WindowRef window = bp::shown_dialog_window(); window != nullptr)
    bp::GlobalToLocal(window, &h, &v);
  if (!contains({0, 0, kContentWidth, kContentHeight}, h, v)) return false;
  const CurveEditorState& e = editor();
  const int channel = std::clamp<int16_t>(e.channel, 0, 3);
  const int32_t in = input_at(h), out = output_at(v);
  int32_t cursor = kArrowCursorId;
  bool changed = false;
  if (contains(kGraphBounds, h, v)) {
    if (e.mode == kCurveModeFreehand) {
      cursor = kFreehandCursorId;
      const int32_t shown_in = std::clamp(in, 0, 255), shown_out = std::clamp(out, 0, 255);
      changed = shown_in != s.readout_in || shown_out != s.readout_out;
      s.readout_in = shown_in;
      s.readout_out = shown_out;
    } else if (e.mode == kCurveModeBend) {
      cursor = on_curve(color_curves()[channel], in, out) ? kOnCurveCursorId : kCrossCursorId;
    } else if (e.mode == kCurveModeSpline) {
      // Only where a press grabs a knot.
      const bool grabs =
          channel != kCurveMaster && on_curve(color_curves()[channel], in, out) && knot_at(in) >= 0;
      cursor = grabs ? kOnCurveCursorId : kCrossCursorId;
    }
  }
  if (cursor != bp::CurrentCursorId()) SetCursorById(cursor, false, nullptr);
  return changed;
}

// Idle events are the hover's; every other event is the runner's.
bool dialog_filter(void* data, bp::ModalDialog&, const bp::EventRecord& event, int16_t* item) {
  if (event.what != bp::kNullEvent || data == nullptr) return false;
  *item = 0;
  return hover(*static_cast<DialogState*>(data), event);
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* s = static_cast<DialogState*>(data);
  CurveEditorState& e = editor();
  if (item == kGraphItem) {
    press_graph(*s, dialog);
  } else if (item == kModeItem) {
    if (const bp::DialogChoice* c = dialog.FindChoice(kModeItem); c != nullptr && c->chosen >= 0)
      e.mode =
          int16_t(std::clamp<int32_t>(c->chosen + 1, kCurveModeGammaContrast, kCurveModeSpline));
    if (e.mode == kCurveModeSpline) fill_knot_fields(dialog);
  } else if (item >= kFirstSwatchItem && item < kFirstSwatchItem + 4) {
    e.channel = int16_t(item - kFirstSwatchItem);
    sync_sliders();
  } else if (item == kResetItem) {
    reset_color_curves();
    fill_knot_fields(dialog);
    sync_sliders();
    refresh_preview();
  } else if (item == kBendWidthItem) {
    press_slider(*s, s->bend_width, dialog);
    bend_width_moved();
  } else if (item == kContrastItem || item == kGammaItem) {
    press_slider(*s, item == kContrastItem ? s->contrast : s->gamma, dialog);
    gamma_contrast_moved();
  } else if (item == kAutoPointsItem) {
    Status status;
    const bool found = find_black_white_points(&status);
    // The scan's watch gives way to the cursor over the button.
    set_arrow_cursor();
    if (found) {
      curves_from_black_white_points();
    } else if (!status.ok() && !status.cancelled()) {
      show_status(status);
    }
    refresh_preview();
  } else if (item == kBlackPointItem || item == kWhitePointItem) {
    uint32_t& point = item == kBlackPointItem ? e.black_point : e.white_point;
    if ((dialog.click_modifiers & bp::kModifierOption) != 0) {
      set_current_color(point, false);
    } else {
      point = current_colour_slot().rgb & 0x00FFFFFFu;
      curves_from_black_white_points();
      refresh_preview();
    }
  } else if (item == kUnitItem) {
    s->percent = !s->percent;
  } else if (item >= kFirstKnotItem && item < kFirstKnotItem + 15) {
    read_knot_fields(dialog);
    refresh_preview();
  }
  sync_items(dialog);
}

// --- Building the dialog -------------------------------------------------------

QDRect inset_by_one(const bp::RegionRect& r) {
  return QDRect{int16_t(r.top + 1), int16_t(r.left + 1), int16_t(r.bottom - 1),
                int16_t(r.right - 1)};
}

void two_decimals(int32_t value, unsigned char out[256], bool) {
  char text[32];
  std::snprintf(text, sizeof text, "%5.2f", double(value) / 65536.0);
  std_string_to_pstring(text, out);
}

void whole_number(int32_t value, unsigned char out[256], bool) {
  std_string_to_pstring(std::to_string((value + 32768) >> 16), out);
}

void dispose_sliders(DialogState& s) {
  dispose_slider(s.bend_width);
  dispose_slider(s.contrast);
  dispose_slider(s.gamma);
  s.bend_width = s.contrast = s.gamma = nullptr;
}

bool make_sliders(DialogState& s) {
  s.port = std::make_unique<LegacyPort>(kContentWidth, kContentHeight);
  s.bend_width_value = int32_t(editor().bend_width) << 16;
  const std::string width = localized_string_or(2, 135, "Width").ToStdString();
  const std::string contrast = localized_string_or(2, 136, "Contrast").ToStdString();
  const std::string gamma = localized_string_or(2, 137, "Gamma").ToStdString();
  s.bend_width =
      new_dialog_slider(inset_by_one(kUpperSlider), 1 << 16, 256 << 16, &s.bend_width_value,
                        s.port.get(), &bend_width_moved, width.c_str(), &whole_number, 1 << 16);
  // Steps of 0.01 rounded up: at 655 the first step's half unit fell just
  // short of rounding to a whole setting, so an arrow click did nothing.
  constexpr int32_t kStep = 656;
  s.contrast =
      new_dialog_slider(inset_by_one(kUpperSlider), -65536, 65536, &s.contrast_value, s.port.get(),
                        &gamma_contrast_moved, contrast.c_str(), &two_decimals, kStep);
  s.gamma =
      new_dialog_slider(inset_by_one(kLowerSlider), -65536, 65536, &s.gamma_value, s.port.get(),
                        &gamma_contrast_moved, gamma.c_str(), &two_decimals, kStep);
  align_dialog_slider_bars({s.contrast, s.gamma});
  return s.bend_width != nullptr && s.contrast != nullptr && s.gamma != nullptr;
}

bp::ModalDialog build_dialog(DialogState& s) {
  using Kind = bp::DialogItemKind;
  bp::ModalDialog dialog;
  dialog.resource_id = kCorrectColorsDialog;
  dialog.title = "Correct Colors";
  const auto add = [&](int16_t number, Kind kind, const bp::RegionRect& bounds, std::string text) {
    bp::DialogItem item = bp::make_dialog_item(number, kind, std::move(text));
    item.bounds = bounds;
    if (kind == Kind::kUserItem) item.draw = &draw_item;
    dialog.items.push_back(item);
  };
  dialog.items.push_back(bp::make_dialog_item(kOkItem, Kind::kButton, "OK"));
  dialog.items.push_back(bp::make_dialog_item(kCancelItem, Kind::kButton, "Cancel"));
  add(kGraphItem, Kind::kUserItem, kGraphBounds, "");
  add(kModeItem, Kind::kStaticText, {292, 76, 440, 98}, "");
  for (int channel = 0; channel < 4; ++channel)
    add(int16_t(kFirstSwatchItem + channel), Kind::kUserItem, swatch_bounds(channel), "");
  add(kChannelNameItem, Kind::kStaticText, {292, 48, 440, 66}, "");
  add(kResetItem, Kind::kButton, {468, 76, 548, 98}, "Reset");
  add(kBendWidthItem, Kind::kUserItem, kUpperSlider, "");
  add(kAutoPointsItem, Kind::kButton, {292, 170, 372, 192}, "Auto");
  add(kBlackPointItem, Kind::kButton, {380, 170, 460, 192}, "Black");
  add(kWhitePointItem, Kind::kButton, {468, 170, 548, 192}, "White");
  add(kReadoutItem, Kind::kUserItem, kReadoutBounds, "");
  add(kUnitItem, Kind::kButton, {430, 110, 510, 132}, "Levels");
  add(kContrastItem, Kind::kUserItem, kUpperSlider, "");
  add(kGammaItem, Kind::kUserItem, kLowerSlider, "");
  for (int channel = 0; channel < 3; ++channel)
    add(int16_t(kFirstLabelItem + channel), Kind::kUserItem,
        {292, 134 + 26 * channel, 346, 152 + 26 * channel},
        localized_string_or(1, int16_t(473 + channel), kChannelNames[channel]).ToStdString());
  for (int knot = 0; knot < 5; ++knot)
    add(int16_t(kFirstLabelItem + 3 + knot), Kind::kUserItem,
        {350 + 40 * knot, 110, 386 + 40 * knot, 128}, std::to_string(kKnotLevels[knot]));
  for (int channel = 0; channel < 3; ++channel)
    for (int knot = 0; knot < 5; ++knot)
      add(int16_t(kFirstKnotItem + 5 * channel + knot), Kind::kEditText, knot_bounds(channel, knot),
          "0");
  bp::DialogChoice modes{kModeItem, {}, {}, 0};
  for (const char* name : kModeNames) modes.texts.emplace_back(name);
  dialog.choices.push_back(modes);
  dialog.item_hit = &item_hit;
  dialog.item_hit_data = &s;
  dialog.filter = &dialog_filter;
  // The knot fields take the keyboard only in mode 4.
  dialog.focus = bp::kFocusOutsideText;
  return dialog;
}

}  // namespace correct_colors_dialog_detail

namespace ccdd = correct_colors_dialog_detail;

Status correct_colors_command() {
  EffectTarget target;
  Status status;
  if (!resolve_effect_target(true, &target, &status)) return status;
  if (ccdd::g_open != nullptr || ccdd::menus::menu_flags().menus_disabled)
    return Status::from_code(kVXErrUserCancelled);
  // Every run starts from the identity, in mode 1 on the master curve;
  // the bend width and the two points keep from the last run.
  reset_color_curves();
  CurveEditorState& e = curve_editor_state();
  e.mode = kCurveModeGammaContrast;
  e.channel = kCurveMaster;
  ccdd::DialogState state;
  if (!ccdd::make_sliders(state)) {
    ccdd::dispose_sliders(state);
    reset_color_curves();
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  // A mask channel is judged alone: the document shows only that channel
  // while the dialog is up.
  const bool isolate =
      target.mode == ChannelMode::kChannel && current_channel_kind(target.document) == kChannelMask;
  const QDRect whole{0, 0, target.document->height, target.document->width};
  if (isolate) {
    force_mask_display(target.document, true);
    inval_picture_rect(target.document, whole);
  }
  bw::platform::ModalDialog dialog = ccdd::build_dialog(state);
  state.dialog = &dialog;
  ccdd::g_open = &state;
  ccdd::sync_items(dialog);
  set_arrow_cursor();
  ccdd::menus::disable_menus(true);
  const bw::platform::ModalDialogResult result = bw::platform::RunModalDialog(dialog);
  ccdd::menus::disable_menus(false);
  ccdd::g_open = nullptr;
  ccdd::dispose_sliders(state);
  if (isolate) force_mask_display(target.document, false);
  if (result != bw::platform::ModalDialogResult::kConfirmed) {
    reset_color_curves();
    inval_picture_rect(target.document, whole);
    ccdd::menus::update_menus();
    return Status::from_code(kVXErrUserCancelled);
  }
  build_tone_tables_from_curves();
  // The tables as applied: the kernel's end puts them back to the identity.
  uint8_t tables[4 * 256];
  copy_correct_colors_tables(tables);
  // Mapping a large picture takes a while; the idle loop gives the tool's
  // cursor back afterwards.
  SetCursorById(kWatchCursorId, false, nullptr);
  Status done = brightness_contrast_kernel(bw::scriptcore::kRecordCorrectColors);
  // A cancelled run was undone by the kernel; it is not recorded, and the
  // request is spent.
  if (done.cancelled()) clear_user_cancelled();
  if (done.ok())
    write_effect_record(bw::scriptcore::kRecordCorrectColors, tables, int32_t(sizeof tables));
  reset_brightness_contrast();
  reset_color_curves();
  inval_picture_rect(target.document, whole);
  ccdd::menus::update_menus();
  return done;
}

}  // namespace bw::effectsclassic
