#include "app/effects/image/Serigraphy.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "app/colour/CurrentColours.h"
#include "app/document/compositing/PointCompositing.h"
#include "app/document/compositing/SelectionRows.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/image/ColorAffinity.h"
#include "app/effects/image/FloatFilters.h"
#include "app/effects/image/PictureRects.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/Alerts.h"
#include "app/services/CursorManager.h"
#include "app/services/EffectPreview.h"
#include "app/services/InterfaceState.h"
#include "app/services/StringTables.h"
#include "app/tools/DocEventContext.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocEventContexts.h"
#include "app/views/EventDelegate.h"
#include "platform/display/dialog_window.h"
#include "platform/os/endian.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"

namespace fximage {
namespace serigraphy_detail {

using bw::effectsclassic::EffectTarget;

constexpr int16_t kUndoSpotColor = 306;
constexpr int16_t kAlertSpotApplied = 531;
constexpr int16_t kAlertNotApplied = 537;
constexpr int16_t kAlertNoLayer = 590;
constexpr size_t kAppliedListLimit = 256;

SpotColorSettings& settings() {
  static SpotColorSettings s;
  return s;
}

AffinityWeights weights_of(const SpotColorSettings& s) {
  return {s.dist_weighting, s.hue_weighting, s.sat_weighting, s.lum_weighting};
}

// The target's top-left corner on the canvas (a layer's plane origin).
int32_t origin_h(const EffectTarget& t) {
  return t.as_layer != nullptr ? t.as_layer->origin_h : 0;
}
int32_t origin_v(const EffectTarget& t) {
  return t.as_layer != nullptr ? t.as_layer->origin_v : 0;
}

// --- One pass ----------------------------------------------------------------------

// A new ink layer (not yet in the document) over the target's rectangle,
// or the whole canvas when a selection limits the canvas.
layer* new_spot_color_layer(const EffectTarget& t) {
  const SpotColorSettings& s = settings();
  const QDRect rect = t.as_layer == nullptr && !t.whole
                          ? QDRect{0, 0, t.document->height, t.document->width}
                          : t.canvas_rect;
  layer* l = new_layer_for_rect(t.document, rect, s.ink | 0xFF000000u);
  if (l == nullptr) return nullptr;
  l->kind = kFloaterPixel;
  l->nesting_depth = 1;
  l->bounds = rect;
  l->layer_opacity = 0xFFFF;
  l->masking_options[1] = 1;
  const int16_t entry = spot_color_layer_template(s.ink);
  const std::string text = localized_string_or(1, entry, "Ink %d").ToStdString();
  unsigned char name_template[256];
  const size_t n = std::min<size_t>(text.size(), 255);
  name_template[0] = uint8_t(n);
  std::copy_n(text.begin(), n, name_template + 1);
  make_unique_layer_name(t.document, name_template, l->name);
  return l;
}

// One pass: the layer is made and filled first and joins the document (and
// the undo entry, prepared on the first pass) only when its pixels are
// all there, so a failed or cancelled pass leaves nothing behind.
// *prepared says whether the entry exists. With `held` the pass's record
// is kept there instead of written: the dialog writes its passes' records
// when OK keeps them, and drops them when Cancel undoes the passes, so a
// script never replays a layer the user took back.
Status spot_color_pass(const EffectTarget& t, bool* prepared,
                       std::vector<std::vector<uint8_t>>* held) {
  clear_user_cancelled();
  layer* l = new_spot_color_layer(t);
  if (l == nullptr) return Status::alert(kAlertNoLayer, kVXErrNoMemory);
  const bool recording = suspend_script_recording();
  const bool done = spot_color_apply(t, l, t.rect, nullptr);
  restore_script_recording(recording);
  const bool cancelled = user_cancelled();
  clear_user_cancelled();
  if (!done || cancelled) {
    release_layer(l);
    if (cancelled) return Status::from_code(kVXErrUserCancelled);
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  if (!*prepared) *prepared = prepare_undo(kUndoSpotColor, t.document) != nullptr;
  append_child(t.document, l);
  new_undo_change_record(l, nullptr, t.document);
  set_floater_note(l, TVXStringUTF8(spot_color_line().substr(0, 255).c_str()));
  // The record of the settings this pass ran with.
  const SpotColorSettings& s = settings();
  uint8_t record[kSpotColorRecordBytes] = {};
  bw::platform::StoreBE16(record, uint16_t(bw::scriptcore::kRecordSpotColor));
  bw::platform::StoreBE32(record + 4, uint32_t(kSpotColorRecordBytes));
  const float reals[] = {s.edge,          s.threshold,     s.dist_weighting,
                         s.hue_weighting, s.sat_weighting, s.lum_weighting};
  for (size_t i = 0; i < 6; ++i)
    bw::platform::StoreBE32(record + 8 + 4 * i, std::bit_cast<uint32_t>(reals[i]));
  bw::platform::StoreBE32(record + 32, s.spot & 0x00FFFFFFu);
  bw::platform::StoreBE32(record + 36, s.ink & 0x00FFFFFFu);
  if (held != nullptr)
    held->emplace_back(record, record + kSpotColorRecordBytes);
  else
    WriteScriptField(record, kSpotColorRecordBytes, bw::scriptcore::kSwapRaw);
  update_layer_commands(true);
  invalidate_layer(t.document, l);
  MarkDocumentChanged(t.document, true);
  Quarn::Brushwerk::Menus::update_menus();
  return Status::success();
}

// --- The script command ------------------------------------------------------------

struct Keyword {
  const char* name;
  double minimum, maximum;
};
constexpr Keyword kReals[] = {{"edge", 0, 100},         {"threshold", 0, 3},
                              {"dist_weighting", 0, 1}, {"hue_weighting", 0, 1},
                              {"sat_weighting", 0, 1},  {"lum_weighting", 0, 1}};
constexpr const char* kChannels[] = {"red1", "green1", "blue1", "red2", "green2", "blue2"};

bool fail_with_parse_error(bw::scriptcore::ScriptLineContext* line,
                           bw::scriptcore::ScriptTextError fallback) {
  const int16_t code = bw::scriptcore::script_parse_state().error;
  line->error = code != 0 ? code : int16_t(fallback);
  return false;
}

bool parse_spot_color(bw::scriptcore::ScriptLineContext* line, int16_t,
                      std::vector<uint8_t>* records) {
  namespace sc = bw::scriptcore;
  const std::string text = line->line + '\r';
  const char* c = text.c_str() + line->cursor;
  sc::script_parse_state().error = 0;
  std::vector<uint8_t> r(size_t(kSpotColorRecordBytes), 0);
  bw::platform::StoreBE16(r.data(), uint16_t(sc::kRecordSpotColor));
  bw::platform::StoreBE32(r.data() + 4, uint32_t(kSpotColorRecordBytes));
  for (size_t i = 0; i < 6; ++i) {
    double v = 0;
    if (!sc::read_double_arg(&c, kReals[i].name, &v, kReals[i].minimum, kReals[i].maximum)) {
      line->detail = kReals[i].name;
      return fail_with_parse_error(line, sc::ScriptTextError::kTextLeft);
    }
    bw::platform::StoreBE32(r.data() + 8 + 4 * i, std::bit_cast<uint32_t>(float(v)));
  }
  uint32_t colours[2] = {0, 0};
  for (size_t i = 0; i < 6; ++i) {
    int16_t v = 0;
    if (!sc::read_short_arg(&c, kChannels[i], &v, 0, 255)) {
      line->detail = kChannels[i];
      return fail_with_parse_error(line, sc::ScriptTextError::kTextLeft);
    }
    colours[i / 3] |= uint32_t(v) << (8 * (2 - i % 3));
  }
  if (!sc::expect_end_of_line(&c))
    return fail_with_parse_error(line, sc::ScriptTextError::kTextLeft);
  line->cursor = line->line.size();
  bw::platform::StoreBE32(r.data() + 32, colours[0]);
  bw::platform::StoreBE32(r.data() + 36, colours[1]);
  if (records != nullptr) records->insert(records->end(), r.begin(), r.end());
  return true;
}

bool read_record(const uint8_t* bytes, size_t size, SpotColorSettings* s) {
  if (bytes == nullptr || size != size_t(kSpotColorRecordBytes)) return false;
  float* reals[] = {&s->edge,          &s->threshold,     &s->dist_weighting,
                    &s->hue_weighting, &s->sat_weighting, &s->lum_weighting};
  for (size_t i = 0; i < 6; ++i)
    *reals[i] = std::bit_cast<float>(bw::platform::LoadBE32(bytes + 8 + 4 * i));
  s->spot = bw::platform::LoadBE32(bytes + 32) & 0x00FFFFFFu;
  s->ink = bw::platform::LoadBE32(bytes + 36) & 0x00FFFFFFu;
  return true;
}

std::string line_of(const SpotColorSettings& s) {
  char text[400];
  std::snprintf(text, sizeof text,
                "spot_color edge %8.5f threshold %8.5f dist_weighting %8.5f hue_weighting %8.5f "
                "sat_weighting %8.5f lum_weighting %8.5f red1 %d green1 %d blue1 %d red2 %d "
                "green2 %d blue2 %d",
                double(s.edge), double(s.threshold), double(s.dist_weighting),
                double(s.hue_weighting), double(s.sat_weighting), double(s.lum_weighting),
                int((s.spot >> 16) & 0xFF), int((s.spot >> 8) & 0xFF), int(s.spot & 0xFF),
                int((s.ink >> 16) & 0xFF), int((s.ink >> 8) & 0xFF), int(s.ink & 0xFF));
  return text;
}

bool print_spot_color(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  SpotColorSettings s;
  if (!read_record(bytes, size, &s)) return false;
  lines->push_back(line_of(s));
  return true;
}

bool play_spot_color(const uint8_t* bytes, size_t size, const bw::scriptcore::ScriptPlayback&) {
  if (!read_record(bytes, size, &settings())) return false;
  return played_ok(run_spot_color(false));
}

// The script editor's view of the stored fields.
using bw::scriptcore::ScriptFieldType;
constexpr bw::scriptcore::ScriptField kFields[] = {
    {.name = "edge", .type = ScriptFieldType::kFloat, .minimum = 0, .maximum = 100, .label = 461},
    {.name = "threshold",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 3,
     .label = 463},
    {.name = "dist_weighting",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 1,
     .label = 469},
    {.name = "hue_weighting",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 1,
     .label = 468},
    {.name = "sat_weighting",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 1,
     .label = 470},
    {.name = "lum_weighting",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 1,
     .label = 471},
    {.name = "spot", .type = ScriptFieldType::kColour, .label = 481},
    {.name = "ink", .type = ScriptFieldType::kColour, .label = 482},
};

constexpr bw::scriptcore::ScriptCommandDecl kSpotColorDecl = bw::scriptcore::script_command(
    bw::scriptcore::kRecordSpotColor, kFields,
    {.parse = &parse_spot_color, .print = &print_spot_color, .play = &play_spot_color});

// --- The dialog --------------------------------------------------------------------

constexpr int16_t kPreviewItem = 3;
constexpr int16_t kSpotSwatchItem = 10;
constexpr int16_t kInkSwatchItem = 11;
constexpr int16_t kApplyItem = 12;
constexpr int32_t kPreviewSide = 128;
constexpr bw::platform::RegionRect kPreviewBounds{16, 16, 16 + kPreviewSide, 16 + kPreviewSide};
constexpr bw::platform::RegionRect kSpotBounds{160, 16, 200, 40};
constexpr bw::platform::RegionRect kInkBounds{160, 48, 200, 72};

ValueField* dialog_fields() {
  SpotColorSettings& s = settings();
  static ValueField fields[6];
  fields[0] = {4, 14, 160, "Edge", 0, 100, &s.edge};
  fields[1] = {5, 15, 162, "Threshold", 0, 3, &s.threshold};
  fields[2] = {6, 16, 166, "Distance Weighting", 0, 1, &s.dist_weighting};
  fields[3] = {7, 17, 165, "Hue Weighting", 0, 1, &s.hue_weighting};
  fields[4] = {8, 18, 167, "Saturation Weighting", 0, 1, &s.sat_weighting};
  fields[5] = {9, 19, 168, "Lightness Weighting", 0, 1, &s.lum_weighting};
  return fields;
}

// What the dialog's callbacks and the document picks share while it runs.
struct DialogState {
  EffectTarget target;
  EffectPreview shown;
  bool stale = true;
  bool changed = false;
  bool prepared = false;  // the undo entry of the passes exists
  int passes = 0;
  std::vector<uint32_t> applied;              // the inks applied since the dialog opened
  std::vector<std::vector<uint8_t>> records;  // the passes', written on OK
  IEventDelegate* delegate = nullptr;         // takes the presses on the document
  bw::platform::ModalDialog* dialog = nullptr;
  // Where the preview and the swatches were last drawn, to show them again
  // while a press on the document is dragged.
  bw::platform::DialogCanvas preview_canvas{}, spot_canvas{}, ink_canvas{};
};

DialogState*& open_dialog() {
  static DialogState* state = nullptr;
  return state;
}

void apply_pass(DialogState& state) {
  const Status done = spot_color_pass(state.target, &state.prepared, &state.records);
  if (!done.ok()) {
    if (!done.cancelled()) show_status(done);
    return;
  }
  ++state.passes;
  if (state.applied.size() < kAppliedListLimit)
    state.applied.push_back(settings().ink & 0x00FFFFFFu);
  state.changed = false;
}

void dialog_hit(void* data, bw::platform::ModalDialog& dialog, int16_t item) {
  auto* state = static_cast<DialogState*>(data);
  SpotColorSettings& s = settings();
  if (read_value_fields(dialog, dialog_fields(), 6)) {
    state->stale = true;
    state->changed = true;
  }
  if (item == kSpotSwatchItem || item == kInkSwatchItem) {
    uint32_t& colour = item == kSpotSwatchItem ? s.spot : s.ink;
    uint32_t chosen = 0;
    if (run_system_color_picker(colour, &chosen,
                                localized_string_or(1, 385, "Choose a color").ToStdString())) {
      colour = chosen & 0x00FFFFFFu;
      state->stale = true;
      state->changed = true;
    }
  } else if (item == kApplyItem) {
    const uint32_t spot = s.spot & 0x00FFFFFFu;
    if (std::find(state->applied.begin(), state->applied.end(), spot) != state->applied.end() &&
        run_caution_alert(kAlertSpotApplied) == 1) {
      state->changed = false;
      return;
    }
    apply_pass(*state);
    state->stale = true;
  }
}

void draw_item(void* data, bw::platform::ModalDialog&, int16_t item,
               bw::platform::DialogCanvas& canvas) {
  auto* state = static_cast<DialogState*>(data);
  if (state == nullptr) return;
  const SpotColorSettings& s = settings();
  if (item == kSpotSwatchItem || item == kInkSwatchItem) {
    (item == kSpotSwatchItem ? state->spot_canvas : state->ink_canvas) = canvas;
    const bw::platform::RegionRect& r = item == kSpotSwatchItem ? kSpotBounds : kInkBounds;
    bw::platform::FrameDialogRect(canvas, r, 0x000000);
    bw::platform::FillDialogRect(canvas, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
                                 item == kSpotSwatchItem ? s.spot : s.ink);
    return;
  }
  if (item != kPreviewItem) return;
  state->preview_canvas = canvas;
  if (state->stale) {
    state->shown = {};
    spot_color_apply(state->target, nullptr, preview_square(state->target.rect, kPreviewSide),
                     &state->shown);
    state->stale = false;
  }
  draw_preview_pixels(canvas, kPreviewBounds, state->shown);
}

// One sample of a press on the document: the colour there becomes the
// spot, the ink and the current colour, shown at once in the dialog.
void pick_document_colour(DialogState& state, canvas* document, DocEventPosition where) {
  if (where.h < 0 || where.v < 0 || where.h >= document->width || where.v >= document->height)
    return;
  const uint32_t rgb =
      get_composite_pixel(document, int16_t(where.h), int16_t(where.v)) & 0x00FFFFFFu;
  state.changed = true;
  if (rgb == settings().spot && rgb == settings().ink && !state.stale) return;
  set_current_color(rgb, false);
  settings().spot = settings().ink = rgb;
  state.stale = true;
  if (state.dialog == nullptr) return;
  bw::platform::redraw_dialog_item(*state.dialog, kSpotSwatchItem, state.spot_canvas);
  bw::platform::redraw_dialog_item(*state.dialog, kInkSwatchItem, state.ink_canvas);
  bw::platform::redraw_dialog_item(*state.dialog, kPreviewItem, state.preview_canvas);
}

// A press on the document picks both colours (the delegate); a press on
// another window goes to it, and a current colour it changed there (a
// colour palette) becomes the ink. Either way the dialog's items are not
// hit; the runner draws the swatches and the preview again.
bool dialog_filter(void* data, bw::platform::ModalDialog&, const bw::platform::EventRecord& event,
                   int16_t* item) {
  auto* state = static_cast<DialogState*>(data);
  if (DeliverDocumentPress(state->delegate, event)) {
    *item = 0;
    return true;
  }
  const uint32_t before = current_colour_slot().rgb & 0x00FFFFFFu;
  if (!RouteOtherWindowPress(event)) return false;
  const uint32_t now = current_colour_slot().rgb & 0x00FFFFFFu;
  if (now != before) {
    settings().ink = now;
    state->stale = true;
    state->changed = true;
  }
  *item = 0;
  return true;
}

// The passes of one dialog run; the status the command ends with.
Status run_dialog(const EffectTarget& t) {
  namespace bp = bw::platform;
  using Kind = bp::DialogItemKind;
  SpotColorSettings& s = settings();
  ColorAffinityEventDelegate delegate;
  s.spot = s.ink = current_colour_slot().rgb & 0x00FFFFFFu;
  const SpotColorSettings before = s;
  bp::ModalDialog dialog;
  dialog.resource_id = 533;
  dialog.title = "Serigraphy";
  dialog.items = {{1, Kind::kButton, "OK"}, {2, Kind::kButton, "Cancel"}};
  add_value_fields(dialog, dialog_fields(), 6);
  for (const auto& [item, bounds] :
       {std::pair{kPreviewItem, kPreviewBounds}, std::pair{kSpotSwatchItem, kSpotBounds},
        std::pair{kInkSwatchItem, kInkBounds}}) {
    bp::DialogItem user = bp::make_dialog_item(item, Kind::kUserItem);
    user.bounds = bounds;
    user.draw = &draw_item;
    dialog.items.push_back(user);
  }
  dialog.items.push_back({kApplyItem, Kind::kButton, "Apply"});
  DialogState state;
  state.target = t;
  dialog.item_hit = &dialog_hit;
  dialog.item_hit_data = &state;
  dialog.filter = &dialog_filter;
  state.delegate = &delegate;
  state.dialog = &dialog;
  const uint32_t current = current_colour_slot().rgb & 0x00FFFFFFu;
  open_dialog() = &state;
  canvas* document = t.document;
  delegate.Attach(document != nullptr ? AsBwrkEditArea(document->edit_area) : nullptr,
                  reinterpret_cast<uintptr_t>(&dialog));
  bool confirmed = false;
  for (;;) {
    if (bp::RunModalDialog(dialog) != bp::ModalDialogResult::kConfirmed) break;
    read_value_fields(dialog, dialog_fields(), 6);
    if (!state.changed) {
      confirmed = true;
      break;
    }
    const int16_t answer = run_stop_alert(kAlertNotApplied);
    if (answer == 2) continue;
    if (answer == 1) apply_pass(state);
    confirmed = true;
    break;
  }
  delegate.Attach(nullptr, 0);
  open_dialog() = nullptr;
  if (!confirmed) {
    s.edge = before.edge;
    s.threshold = before.threshold;
    s.dist_weighting = before.dist_weighting;
    s.hue_weighting = before.hue_weighting;
    s.sat_weighting = before.sat_weighting;
    s.lum_weighting = before.lum_weighting;
    // The colour picked on the document or in a palette meanwhile goes
    // back with the rest.
    set_current_color(current, false);
    if (state.prepared) {
      undo_command(true);
      update_layer_commands(true);
      inval_picture_rect(t.document, QDRect{0, 0, t.document->height, t.document->width});
    }
    Quarn::Brushwerk::Menus::update_menus();
    return Status::from_code(kVXErrUserCancelled);
  }
  if (state.prepared) finish_undo_entry();
  for (const std::vector<uint8_t>& record : state.records)
    WriteScriptField(record.data(), int32_t(record.size()), bw::scriptcore::kSwapRaw);
  Quarn::Brushwerk::Menus::update_menus();
  return Status::success();
}

}  // namespace serigraphy_detail

void ColorAffinityEventDelegate::HandleEvent(const DocEventContext& context) {
  using namespace serigraphy_detail;
  DialogState* state = open_dialog();
  canvas* document = context.document != nullptr ? context.document : get_current_picture();
  if (document == nullptr || state == nullptr) return;
  SetCursorById(kPreviewPickCursorId, false, nullptr);
  SpotColorSettings& s = settings();
  const uint32_t spot = s.spot, ink = s.ink;
  const uint32_t current = current_colour_slot().rgb & 0x00FFFFFFu;
  const bool changed = state->changed;
  pick_document_colour(*state, document, context.picture_where);
  DocEventContext at = context;
  bw::platform::MouseTrack track;
  while (bw::platform::track_mouse_location(&track)) {
    if (bw::platform::drag_cancel_pending()) {
      while (!track.released && bw::platform::track_mouse_location(&track)) {
      }
      s.spot = spot;
      s.ink = ink;
      set_current_color(current, false);
      state->changed = changed;
      state->stale = true;
      return;
    }
    DocEventSetPoints(&at, DocEventPosition{track.v, track.h}, false);
    pick_document_colour(*state, document, at.picture_where);
    if (track.released) break;
  }
}

SpotColorSettings& spot_color_settings() {
  return serigraphy_detail::settings();
}

int16_t spot_color_layer_template(uint32_t ink) {
  const uint32_t hls = rgb_to_hls(ink & 0x00FFFFFFu);
  const uint32_t hue = hls >> 24, saturation = (hls >> 16) & 0xFF, lightness = (hls >> 8) & 0xFF;
  if (lightness < 25) return 620;
  if (lightness > 230) return 619;
  if (saturation < 50) return 612;
  if (hue < 23) return 615;
  if (hue < 64) return 618;
  if (hue < 108) return 613;
  if (hue < 151) return 616;
  if (hue < 192) return 614;
  if (hue < 235) return 617;
  return 615;
}

std::string spot_color_line() {
  return serigraphy_detail::line_of(serigraphy_detail::settings());
}

bool spot_color_apply(const bw::effectsclassic::EffectTarget& t, layer* into, const QDRect& r,
                      EffectPreview* preview) {
  using namespace serigraphy_detail;
  const SpotColorSettings& s = settings();
  if (r.bottom <= r.top || r.right <= r.left) return true;
  const AffinityWeights w = weights_of(s);
  const float cut =
      (((s.dist_weighting + s.hue_weighting) + s.sat_weighting) + s.lum_weighting) * s.threshold;
  TilePictureRef a, b;
  TilePictureRef* const pictures[] = {&a, &b};
  if (!make_work_pictures(t.target, pictures, 2)) return false;
  const int32_t n = r.right - r.left;
  std::vector<uint32_t> row, own;
  try {
    row.resize(size_t(n));
    own.resize(size_t(n));
  } catch (const std::bad_alloc&) {
    return false;
  }
  FloatFilterState filter;
  StagedBar bar;
  if (preview == nullptr) bar.begin(1, 611, "Separating the spot color", 5);
  const auto finish = [&](bool ok) {
    bar.end();
    return ok;
  };
  set_affinity_reference(s.spot);
  CopyPictureRect(t.target->colour_plane, a, r, bar.rect_progress(), false);
  bar.next_stage();
  if (!color_affinity_plane(a.GetPicture(), r, w, bar.rect_progress())) return finish(false);
  bar.next_stage();
  if (!float_pyramid_blur(&filter, a.GetPicture(), b.GetPicture(), r, s.edge,
                          bar.filter_progress()))
    return finish(false);
  bar.next_stage();
  ThresholdFloatRectToMask(a, r, cut, s.ink & 0x00FFFFFFu, bar.rect_progress());
  bar.next_stage();
  TilePicture* source = colour_plane_of(t.target);
  if (preview != nullptr) {
    preview->width = n;
    preview->height = r.bottom - r.top;
    preview->pixels.assign(size_t(n) * size_t(preview->height), 0);
  }
  // From the target's rows to the layer's.
  const int32_t dx = into != nullptr ? origin_h(t) - into->origin_h : 0;
  const int32_t dy = into != nullptr ? origin_v(t) - into->origin_v : 0;
  TilePicture* destination = into != nullptr ? colour_plane_of(into) : nullptr;
  if (preview == nullptr && destination == nullptr) return finish(false);
  for (int32_t y = r.top; y < r.bottom; ++y) {
    if (!ReadPictureRow(a.GetPicture(), y, r.left, n, row.data())) return finish(false);
    if (!t.whole) {
      if (preview == nullptr) {
        if (!ReadPictureRow(destination, y + dy, r.left + dx, n, own.data())) return finish(false);
      } else if (!ReadPictureRow(source, y, r.left, n, own.data())) {
        return finish(false);
      }
      if (!blend_row_in_selection(t.target, int16_t(y), r.left, int16_t(n), row.data(), own.data(),
                                  true))
        return finish(false);
    }
    if (preview == nullptr) {
      if (!WritePictureRow(destination, y + dy, r.left + dx, n, row.data())) return finish(false);
      bar.row_done(y, r);
      continue;
    }
    if (!ReadPictureRow(source, y, r.left, n, own.data())) return finish(false);
    uint32_t* line = preview->pixels.data() + size_t(y - r.top) * size_t(n);
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t ink = row[size_t(i)], d = own[size_t(i)];
      const int32_t cover = 255 - int32_t(ink >> 24);
      uint32_t out = d;
      if (cover > 0) {
        out = d & 0xFF000000u;
        for (int k = 0; k < 3; ++k) {
          const auto dk = int32_t((d >> (8 * k)) & 0xFF), sk = int32_t((ink >> (8 * k)) & 0xFF);
          out |= uint32_t(dk + (((sk - dk) * cover) >> 8)) << (8 * k);
        }
      }
      line[i] = out & 0x00FFFFFFu;
    }
  }
  return finish(true);
}

Status run_spot_color(bool interactive) {
  using namespace serigraphy_detail;
  EffectTarget t;
  Status status;
  if (!bw::effectsclassic::resolve_effect_target(interactive, &t, &status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  if (interactive) return run_dialog(t);
  bool prepared = false;
  Status done = spot_color_pass(t, &prepared, nullptr);
  if (prepared) finish_undo_entry();
  Quarn::Brushwerk::Menus::update_menus();
  return done;
}

void register_serigraphy() {
  using namespace serigraphy_detail;
  using Quarn::Brushwerk::Menus::EffectArguments;
  using Quarn::Brushwerk::Menus::EntryOutcome;
  bw::scriptcore::register_script_command_decl(kSpotColorDecl);
  Quarn::Brushwerk::Menus::register_effect_entry_point(
      "serigraphy_command", [](const EffectArguments& a) {
        const bool replay = a.count > 0 && a.values[0] != 0;
        const Status done = run_spot_color(!replay);
        if (done.cancelled()) return EntryOutcome::kCancelled;
        if (!done.ok()) show_status(done);
        return EntryOutcome::kDone;
      });
}

void reset_serigraphy_for_tests() {
  serigraphy_detail::settings() = {};
  serigraphy_detail::open_dialog() = nullptr;
}

}  // namespace fximage
