#include "app/tools/MagicWandClick.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/FrisketWalks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionDrawModes.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selectionops/MagicWand.h"
#include "app/document/selectionops/PressTracking.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/services/InterfaceState.h"
#include "app/tools/FillRegion.h"
#include "app/tools/PaintBucketFill.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"

using namespace bw::scriptcore;

namespace Quarn::Brushwerk::Tools {

namespace {

// How a click comes by its samples.
enum class WandSampling : uint8_t {
  kTrack,    // at the click and under the pointer until the release
  kAtClick,  // at the click only (a played click)
  kReuse,    // those of the last click
};

// The target's colours, a row at a time: the searches walk rows.
struct WandTargetRows {
  TilePicture* plane = nullptr;
  int32_t width = 0;
  int32_t cached = -1;
  std::vector<uint32_t> row;
};

uint32_t read_wand_target_colour(void* context, int32_t x, int32_t y) {
  auto* t = static_cast<WandTargetRows*>(context);
  if (t->cached != y) {
    if (!GetPictureRow(t->plane, int16_t(y), 0, int16_t(t->width), t->row.data()))
      std::fill(t->row.begin(), t->row.end(), 0u);
    t->cached = y;
  }
  return t->row[size_t(x)];
}

// Where the fill's mask bytes go: the canvas under the target.
struct WandMaskWriter {
  TilePicture* plane = nullptr;
  int32_t dh = 0, dv = 0;  // the target's origin on the canvas
  int32_t width = 0, height = 0;
  std::vector<uint32_t> row;
};

void write_wand_mask(void* context, int32_t x, int32_t y, int32_t n, const uint8_t* bytes) {
  auto* w = static_cast<WandMaskWriter*>(context);
  const int32_t cy = y + w->dv;
  if (cy < 0 || cy >= w->height) return;
  const int32_t from = std::max(x + w->dh, 0), to = std::min(x + w->dh + n, w->width);
  if (from >= to) return;
  for (int32_t cx = from; cx < to; ++cx)
    w->row[size_t(cx - from)] = uint32_t(bytes[cx - w->dh - x]) << 24;
  PutPictureRowTopByte(w->plane, int16_t(cy), int16_t(from), int16_t(to - from), w->row.data());
}

bool wand_point_inside(const picture* target, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x < target->width && y < target->height;
}

void wand_origin_of(const canvas* document, const picture* target, int32_t* dh, int32_t* dv) {
  *dh = target != document ? target->origin_h : 0;
  *dv = target != document ? target->origin_v : 0;
}

void write_wand_options_record() {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  const WandOptions& o = wand_options();
  write_script_record_header(kRecordMagicWandOptions, 0, kMagicWandOptionsLength);
  const int32_t values[2] = {o.tolerance, o.feather};
  write(&values[0], 4, 3);
  write(&values[1], 4, 3);
  const int16_t bits = int16_t(o.antialias + 2 * o.contiguous);
  write(&bits, 2, 1);
  write(&o.sel_style, 2, 1);
}

void write_wand_down_record(int32_t h, int32_t v) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordMagicWandDown, 0, kMagicWandDownLength);
  write(&h, 4, 3);
  write(&v, 4, 3);
}

// Fills the mask from the samples; the rectangle filled (canvas
// coordinates) goes to `filled`. False when the fill could not start.
bool wand_fill_from_samples(canvas* document, picture* target, int32_t x, int32_t y,
                            bool contiguous, FillRegion* region, QDRect* filled) {
  const WandClickState& click = wand_click_state();
  FillRect area{0, 0, target->height, target->width};
  if (click.use_limit)
    area = {click.limit.top, click.limit.left, click.limit.bottom, click.limit.right};
  if (contiguous) {
    FillMatch match;
    match.kind = FillMatchKind::kColourRange;
    match.limit_rect = area;
    if (region->search_by_colour(x, y, match) < 0 && !user_cancelled())
      show_document_alert(kAlertOutOfMemory);
  } else {
    region->mark_by_colour_range(area);
  }
  WandMaskWriter mask;
  mask.plane = colour_plane_of(document);
  wand_origin_of(document, target, &mask.dh, &mask.dv);
  mask.width = document->width;
  mask.height = document->height;
  mask.row.assign(size_t(std::max<int32_t>(document->width, 1)), 0u);
  FillSelectionWriter writer;
  writer.selection_value = [](void*, uint32_t pixel) { return wand_match_value(pixel); };
  writer.write_mask = &write_wand_mask;
  writer.context = &mask;
  if (!region->apply_to_selection(writer)) return false;
  const FillRect& b = region->bounds();
  const QDRect moved{int16_t(b.top + mask.dv), int16_t(b.left + mask.dh),
                     int16_t(b.bottom + mask.dv), int16_t(b.right + mask.dh)};
  *filled = qd_rect_intersect(moved, QDRect{0, 0, document->height, document->width});
  return true;
}

bool wand_click(canvas* document, EditArea* view, picture* target, int32_t x, int32_t y,
                int16_t style, uint32_t modifiers, WandSampling sampling, PointerTrack* track) {
  if (document == nullptr || target == nullptr || colour_plane_of(target) == nullptr) return false;
  if (!wand_point_inside(target, x, y)) return false;
  set_wand_sel_style(style);
  WandClickState& click = wand_click_state();
  if (sampling != WandSampling::kReuse) {
    clear_wand_samples();
    click.target = target;
    click.h = x;
    click.v = y;
    click.use_limit = false;
    enter_wand_samples_around(target, x, y);
    LongPoint at{};
    int32_t dh = 0, dv = 0;
    wand_origin_of(document, target, &dh, &dv);
    while (track != nullptr && track->next(&at)) {
      const QDPoint p =
          view_int_to_picture_int(document->view_transform, QDPoint{int16_t(at.y), int16_t(at.x)});
      enter_wand_samples_around(target, p.h - dh, p.v - dv);
    }
    click.sample_pending = true;
  }
  if (!click.sample_pending || click.target != target) return false;

  // The fill's memory comes first: a click that cannot fill leaves the old
  // selection, and records nothing.
  FillRegion region;
  WandTargetRows rows;
  rows.plane = colour_plane_of(target);
  rows.width = target->width;
  rows.row.assign(size_t(target->width), 0u);
  FillTarget fill;
  fill.width = target->width;
  fill.height = target->height;
  fill.read_colour = &read_wand_target_colour;
  fill.colour_in_range = [](void*, uint32_t pixel) { return wand_colour_matches(pixel); };
  fill.context = &rows;
  if (!region.allocate(fill)) {
    show_document_alert(kAlertOutOfMemory);
    return false;
  }

  save_rect_and_selection_for_undo(document, QDRect{0, 0, document->height, document->width},
                                   kUndoMagicWand);
  if (has_active_selection(document, nullptr)) document->rect_selection = 0;
  write_wand_options_record();
  write_wand_down_record(x, y);

  const WandOptions& o = wand_options();
  // Command and shift together make this one click contiguous.
  const bool contiguous = o.contiguous != 0 || (modifiers & (kModifierCommand | kModifierShift)) ==
                                                   (kModifierCommand | kModifierShift);
  rebuild_wand_match_table();
  if (o.sel_style == kWandStyleNew) clear_marquee_and_friskets(document);
  set_document_cursor(kCursorFillBusy);
  QDRect filled{0, 0, 0, 0};
  const bool ok =
      wand_fill_from_samples(document, target, click.h, click.v, contiguous, &region, &filled);
  region.release();
  if (!ok) show_document_alert(kAlertOutOfMemory);
  if (ok && o.antialias != 0) soften_wand_edge(document, filled);

  invalidate_picture_rect(document, filled);
  update_marquee_bounds(document, &filled);
  rebuild_channel_list(document);
  if (view != nullptr) set_marquee_visible(view, true);
  set_frisket_draw_mode(document, 2);
  clear_document_shapes(document);
  document->selection_active = 1;
  finish_undo_entry();
  mark_document_changed(document);
  set_document_cursor(kCursorFillReset);
  command_states_changed();
  return ok;
}

// --- Script commands ---

int16_t wand_be16(const uint8_t* p) {
  return int16_t(bw::platform::LoadBE16(p));
}
int32_t wand_be32(const uint8_t* p) {
  return int32_t(bw::platform::LoadBE32(p));
}
int32_t wand_rounded(int32_t fixed) {
  return (fixed + 0x8000) >> 16;
}

bool read_wand_real(ScriptLineContext* line, const char* key, double lowest, double highest,
                    double* out) {
  const std::string k = next_line_word(line);
  if (k.empty()) return fail_script_line(line, ScriptTextError::kNoKeyword);
  if (k != key) return fail_script_line(line, ScriptTextError::kOtherKeyword);
  const std::string w = next_line_word(line);
  if (w.empty()) return fail_script_line(line, ScriptTextError::kLineEndedEarly);
  double v = 0;
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (ec != std::errc() || end != w.data() + w.size())
    return fail_script_line(line, ScriptTextError::kNotANumber);
  *out = std::clamp(v, lowest, highest);
  return true;
}

void wand_put_header(std::vector<uint8_t>* out, int16_t type, int32_t length) {
  uint8_t h[8];
  bw::platform::StoreBE16(h, uint16_t(type));
  bw::platform::StoreBE16(h + 2, 0);
  bw::platform::StoreBE32(h + 4, uint32_t(length));
  out->insert(out->end(), h, h + 8);
}

bool parse_wand_options(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  double tolerance = 0, feather = 0, bits = 0, style = 0;
  if (!read_wand_real(line, "tolerance", 0, 255, &tolerance) ||
      !read_wand_real(line, "feather", 0, 255, &feather) ||
      !read_wand_real(line, "antialias", 0, 3, &bits) ||
      !read_wand_real(line, "sel_style", 0, 2, &style))
    return false;
  if (!next_line_word(line).empty()) return fail_script_line(line, ScriptTextError::kTextLeft);
  wand_put_header(records, kRecordMagicWandOptions, kMagicWandOptionsLength);
  uint8_t p[12];
  bw::platform::StoreBE32(p, uint32_t(int32_t(tolerance * 65536.0 + 0.5)));
  bw::platform::StoreBE32(p + 4, uint32_t(int32_t(feather * 65536.0 + 0.5)));
  bw::platform::StoreBE16(p + 8, uint16_t(int16_t(bits)));
  bw::platform::StoreBE16(p + 10, uint16_t(int16_t(style)));
  records->insert(records->end(), p, p + sizeof p);
  return true;
}

bool print_wand_options(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (size < size_t(kMagicWandOptionsLength)) return false;
  char text[128];
  std::snprintf(text, sizeof text,
                "magic_wand_options tolerance %d feather %d antialias %d sel_style %d",
                wand_rounded(wand_be32(bytes + 8)), wand_rounded(wand_be32(bytes + 12)),
                int(wand_be16(bytes + 16)), int(wand_be16(bytes + 18)));
  lines->emplace_back(text);
  return true;
}

bool play_wand_options(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size < size_t(kMagicWandOptionsLength)) return false;
  set_wand_tolerance(wand_be32(bytes + 8));
  set_wand_feather(wand_be32(bytes + 12));
  const int16_t bits = wand_be16(bytes + 16);
  set_wand_antialias((bits & 1) != 0);
  set_wand_contiguous((bits & 2) != 0);
  set_wand_sel_style(wand_be16(bytes + 18));
  return true;
}

bool play_wand_down(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size < size_t(kMagicWandDownLength)) return false;
  play_magic_wand_down(wand_be32(bytes + 8), wand_be32(bytes + 12));
  return true;
}

constexpr ScriptField kWandOptionsFields[] = {
    {.name = "tolerance", .type = ScriptFieldType::kFixed, .maximum = 255, .label = 407},
    {.name = "feather", .type = ScriptFieldType::kFixed, .maximum = 255, .label = 408},
    {.name = "antialias", .maximum = 3, .label = 409},
    {.name = "sel_style", .maximum = 2, .label = 426},
};
constexpr ScriptField kWandDownFields[] = {
    {.name = "h", .type = ScriptFieldType::kInt32, .maximum = 100000000, .label = 810},
    {.name = "v", .type = ScriptFieldType::kInt32, .maximum = 100000000, .label = 811},
};

}  // namespace

picture* magic_wand_target(canvas* document) {
  if (document == nullptr) return nullptr;
  cruiser* f = document->current_floater;
  auto* l = dynamic_cast<layer*>(f);
  if (l != nullptr && f != document &&
      (f->kind == kFloaterPixel || f->kind == kFloaterWaterColour ||
       f->kind == kFloaterLiquidInk) &&
      colour_plane_of(l) != nullptr)
    return l;
  return document;
}

bool magic_wand_select(const DocEventContext& event, int16_t mode, bool from_click) {
  canvas* document = event.document;
  if (document == nullptr) return false;
  EditArea* view = event.view != nullptr ? event.view : document->edit_area;
  if (!from_click) {
    WandClickState& click = wand_click_state();
    picture* target = click.target != nullptr ? click.target : magic_wand_target(document);
    return wand_click(document, view, target, click.h, click.v, mode, event.modifiers,
                      WandSampling::kReuse, nullptr);
  }
  picture* target = magic_wand_target(document);
  const bool playback = (event.flags & kToolEventPlayback) != 0;
  // A played event's point is the picture point itself.
  const QDPoint p = playback ? QDPoint{int16_t(event.where.v), int16_t(event.where.h)}
                             : tool_event_picture_point(event);
  int32_t dh = 0, dv = 0;
  wand_origin_of(document, target, &dh, &dv);
  AdjusterPress press;
  press.view_point = {event.where.h, event.where.v};
  press.global_point = {event.global_where.h, event.global_where.v};
  press.modifiers = event.modifiers;
  PointerTrack track(press);
  return wand_click(document, view, target, p.h - dh, p.v - dv, mode, event.modifiers,
                    WandSampling::kTrack, playback || event.view == nullptr ? nullptr : &track);
}

void set_wand_sample(cruiser* source, const QDRect& rect, bool use_rectangle) {
  WandClickState& click = wand_click_state();
  if (auto* p = dynamic_cast<picture*>(source)) click.target = p;
  click.limit = rect;
  click.use_limit = use_rectangle;
}

bool play_magic_wand_down(int32_t h, int32_t v) {
  EditArea* view = current_edit_area();
  canvas* document = view != nullptr ? view->document : nullptr;
  if (document == nullptr) return false;
  const WandOptions o = wand_options();
  set_wand_tolerance(o.tolerance);
  set_wand_feather(o.feather);
  set_wand_antialias(o.antialias != 0);
  set_wand_contiguous(o.contiguous != 0);
  return wand_click(document, view, magic_wand_target(document), h, v, o.sel_style, 0,
                    WandSampling::kAtClick, nullptr);
}

void register_magic_wand_script_commands() {
  register_script_command_decl({.name = "magic_wand_options",
                                .type = kRecordMagicWandOptions,
                                .flags = kRecordNeedsDocument,
                                .fields = kWandOptionsFields,
                                .entries = {.parse = &parse_wand_options,
                                            .print = &print_wand_options,
                                            .play = &play_wand_options}});
  register_script_command_decl({.name = "magic_wand_down",
                                .type = kRecordMagicWandDown,
                                .flags = kRecordNeedsDocument,
                                .fields = kWandDownFields,
                                .entries = {.play = &play_wand_down}});
}

}  // namespace Quarn::Brushwerk::Tools
