#include "app/document/selection/SelectionCommands.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/databinding/SharedNames.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/ShapeSeams.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/FrisketRaster.h"
#include "app/document/selection/FrisketScriptCommands.h"
#include "app/document/selection/FrisketWalks.h"
#include "app/document/selection/LayerDrop.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/MaskTracing.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selection/ShapeCreation.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextErrors.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"

using namespace bw::scriptcore;

namespace db = Quarn::Brushwerk::DataBinding;

namespace selection_commands {
namespace {

constexpr uint32_t kHeaderBytes = 8;
constexpr int16_t kTransformToolId = 10;
// Entry 393 of string table 1: the progress message of Invert.
constexpr int16_t kInvertMessageTable = 1;
constexpr int16_t kInvertMessageEntry = 393;
// Labels of string table 24 for the rectangle record's fields.
constexpr int16_t kLabelTop = 82;
constexpr int16_t kLabelAntialias = 409;
constexpr int16_t kLabelStyle = 430;

std::map<const canvas*, std::unique_ptr<SavedSelection>>& saved_selections() {
  static std::map<const canvas*, std::unique_ptr<SavedSelection>> copies;
  return copies;
}

QDRect whole_picture(const canvas* c) {
  return QDRect{0, 0, c->height, c->width};
}

void write_header_record(int16_t type, int16_t flags) {
  write_script_record_header(type, flags, int32_t(kHeaderBytes));
}

void map_target_rect_to_view(canvas* c) {
  c->marquee_view_rect = picture_rect_to_view(c->view_transform, c->target_rect);
}

// Undo for a selection change inside the rectangle: the mask there and the
// selection's flags and friskets.
void prepare_selection_change_undo(canvas* c, int16_t id, const QDRect& rect) {
  if (prepare_undo(id, c) == nullptr) return;
  const QDRect old = c->marquee_rect;
  const QDRect both = qd_rect_empty(old) ? rect : qd_rect_union(old, rect);
  save_rect_and_selection_for_undo(c, qd_rect_intersect(both, whole_picture(c)), id);
}

bool any_layer_kept_from_drop(canvas* c) {
  bool kept = false;
  for_each_layer_and_group(c, [&](cruiser* f) {
    if (f != c && (f->flags & kFloaterLocked) != 0) kept = true;
  });
  return kept;
}

}  // namespace
}  // namespace selection_commands

using namespace selection_commands;

SavedSelection::SavedSelection() {
  list_init(&friskets);
}

SavedSelection::~SavedSelection() {
  free_frisket_list(&friskets);
}

void save_selection(SavedSelection* saved, canvas* c, bool whole) {
  if (saved == nullptr || c == nullptr) return;
  saved->drawn = c->marquee_drawn;
  saved->shown = c->has_marquee;
  saved->is_rect = c->rect_selection;
  saved->bounds = c->marquee_rect;
  free_frisket_list(&saved->friskets);
  copy_frisket_list(&saved->friskets, &c->friskets);
  saved->region = qd_rect_intersect(whole ? whole_picture(c) : c->marquee_rect, whole_picture(c));
  saved->mask.clear();
  TilePicture* plane = c->colour_plane.GetPicture();
  if (plane == nullptr || qd_rect_empty(saved->region)) return;
  const QDRect& r = saved->region;
  const size_t w = size_t(r.right - r.left);
  std::vector<uint32_t> row(w);
  try {
    saved->mask.assign(w * size_t(r.bottom - r.top), 0xFF);
  } catch (const std::bad_alloc&) {
    saved->mask.clear();
    return;
  }
  for (int32_t y = r.top; y < r.bottom; ++y) {
    if (!GetPictureRow(plane, int16_t(y), r.left, int16_t(w), row.data())) continue;
    uint8_t* out = saved->mask.data() + size_t(y - r.top) * w;
    for (size_t x = 0; x < w; ++x) out[x] = uint8_t(row[x] >> 24);
  }
}

void restore_saved_selection(const SavedSelection& saved, canvas* c) {
  if (c == nullptr) return;
  c->marquee_drawn = saved.drawn;
  c->has_marquee = saved.shown;
  c->rect_selection = saved.is_rect;
  c->marquee_rect = saved.bounds;
  free_frisket_list(&c->friskets);
  copy_frisket_list(&c->friskets, &saved.friskets);
  TilePicture* plane = c->colour_plane.GetPicture();
  // The picture may have shrunk since the copy was made.
  const QDRect r = qd_rect_intersect(saved.region, whole_picture(c));
  if (plane == nullptr || qd_rect_empty(r) || saved.mask.empty()) return;
  const size_t stride = size_t(saved.region.right - saved.region.left);
  const size_t w = size_t(r.right - r.left);
  std::vector<uint32_t> row(w);
  for (int32_t y = r.top; y < r.bottom; ++y) {
    if (!GetPictureRow(plane, int16_t(y), r.left, int16_t(w), row.data())) continue;
    const uint8_t* in = saved.mask.data() + size_t(y - saved.region.top) * stride +
                        size_t(r.left - saved.region.left);
    for (size_t x = 0; x < w; ++x) row[x] = (row[x] & 0x00FFFFFFu) | (uint32_t(in[x]) << 24);
    PutPictureRow(plane, int16_t(y), r.left, int16_t(w), row.data());
  }
  invalidate_picture_rect(c, r);
}

bool saved_selection_has_content(const SavedSelection& saved) {
  return saved.drawn != 0 || saved.shown != 0 || saved.is_rect != 0 ||
         !list_is_empty(&saved.friskets);
}

const SavedSelection* document_saved_selection(const canvas* c) {
  auto& copies = saved_selections();
  const auto it = copies.find(c);
  return it != copies.end() ? it->second.get() : nullptr;
}

void free_saved_selection(const canvas* c) {
  saved_selections().erase(c);
}

bool reselect_available(const canvas* c) {
  if (c == nullptr || c->selection_active != 0) return false;
  if (const SavedSelection* saved = document_saved_selection(c))
    return saved_selection_has_content(*saved);
  return !list_is_empty(&c->friskets);
}

void invert_selection_mask(bool record) {
  canvas* c = get_current_picture();
  if (c == nullptr) return;
  const QDRect all = whole_picture(c);
  if (record && prepare_undo(kRecordInvertSelection, c) != nullptr)
    save_rect_and_selection_for_undo(c, all, kRecordInvertSelection);
  if (user_cancelled()) {
    clear_user_cancelled();
    return;
  }
  TilePicture* plane = c->colour_plane.GetPicture();
  std::vector<uint32_t> row;
  try {
    row.resize(size_t(std::max<int16_t>(c->width, 0)));
  } catch (const std::bad_alloc&) {
    show_document_alert(kAlertOutOfMemory);
    return;
  }
  if (plane == nullptr || row.empty()) return;
  begin_progress(GetIndString(kInvertMessageTable, kInvertMessageEntry));
  const float step = 1.0f / float(std::max<int16_t>(c->height, 1));
  float done = 0;
  for (int16_t y = 0; y < c->height; ++y) {
    if (GetPictureRow(plane, y, 0, c->width, row.data())) {
      for (uint32_t& p : row) p ^= 0xFF000000u;
      PutPictureRow(plane, y, 0, c->width, row.data());
    }
    done += step;
    if (update_progress(done)) break;
  }
  end_progress();
  if (user_cancelled()) {
    if (record) undo_command(false);
    clear_user_cancelled();
    return;
  }
  update_marquee_bounds(c, nullptr);
  c->rect_selection = 0;
  mark_document_changed(c);
  if (!list_is_empty(&c->friskets)) clear_document_shapes(c);
  invalidate_picture_rect(c, all);
  if (record) write_header_record(kRecordInvertSelection, 0);
  update_document_menus();
}

void select_all(bool drop_first) {
  EditArea* view = current_edit_area();
  canvas* c = view != nullptr ? view->document : nullptr;
  if (c == nullptr) {
    update_clipboard_commands();
    return;
  }
  if (drop_first && first_child(c) != nullptr && !any_layer_kept_from_drop(c)) {
    report_failure(drop_all_layers(c, true));
    rebuild_channel_list(c);
    update_layer_commands(true);
    update_document_menus();
  }
  // While the text tool edits the current text layer, its text is what
  // the user means.
  constexpr int16_t kTextTool = 15;
  if (auto* text = dynamic_cast<text_cruiser*>(c->current_floater);
      text != nullptr && text->selected != 0 && get_current_tool_id() == kTextTool &&
      text_kind().select_all_text(text))
    return;
  if (has_active_selection(c, nullptr)) deselect_document(c);
  make_rect_selection(c, whole_picture(c), 0, true);
  update_selection_info(false);
  map_target_rect_to_view(c);
  update_clipboard_commands();
}

void select_none(canvas* c) {
  if (c != nullptr && has_active_selection(c, nullptr)) {
    selection_changing(c);
    auto& slot = saved_selections()[c];
    slot = std::make_unique<SavedSelection>();
    save_selection(slot.get(), c, false);
    apply_frisket_draw_mode(c, 0);
    c->selection_active = 0;
    c->marquee_drawn = 0;
    c->has_marquee = 0;
    c->rect_selection = 0;
    update_selection_info(false);
    if (c->edit_area != nullptr) set_marquee_visible(c->edit_area, false);
    clear_mask_rect(c, c->marquee_rect);
    invalidate_picture_rect(c, c->marquee_rect);
    c->marquee_rect = QDRect{0, 0, 0, 0};
    clear_document_shapes(c);
    write_header_record(kRecordRemoveSelection, 0);
  }
  update_clipboard_commands();
}

namespace {

// Steps 1 to 3 of Reselect; false when there is nothing to give back.
bool give_back_saved_selection(canvas* c) {
  if (const SavedSelection* saved = document_saved_selection(c)) restore_saved_selection(*saved, c);
  if (draw_limited(c) || (c->marquee_drawn == 0 && c->has_marquee == 0)) return false;
  if (c->rect_selection != 0) c->target_rect = c->marquee_rect;
  return true;
}

}  // namespace

void reselect_selection(canvas* c) {
  if (c == nullptr) return;
  selection_changing(c);
  if (!give_back_saved_selection(c)) return;
  apply_frisket_draw_mode(c, 2);
  write_header_record(kRecordReselect, 0);
}

void restore_saved_selection_quietly(canvas* c) {
  if (c == nullptr) return;
  const uint8_t limit = c->selection_draw_mode;
  if (const SavedSelection* saved = document_saved_selection(c)) restore_saved_selection(*saved, c);
  if (limit == 0 && (c->marquee_drawn != 0 || c->has_marquee != 0)) {
    if (c->rect_selection != 0) c->target_rect = c->marquee_rect;
    apply_frisket_draw_mode(c, 2);
  }
  c->selection_draw_mode = limit;
}

Status start_selection_transform(EditArea* view) {
  canvas* c = view != nullptr ? view->document : nullptr;
  if (c == nullptr || !list_is_empty(&c->friskets) || c->has_marquee == 0) return Status::success();
  save_selection_for_undo(c, kRecordTransformSelection);
  Status incomplete;
  frisket* traced = trace_mask_to_friskets(c, c->marquee_rect, &incomplete);
  if (traced == nullptr) return incomplete;
  if (list_is_empty(&traced->children)) {
    free_frisket(traced);
  } else {
    traced->opacity = kFrisketFullOpacity;
    traced->flags |= kFrisketActive | kFrisketSelected;
    append_frisket(&c->friskets, traced);
    update_mask_from_friskets(c);
    if (auto choose = document_tool_services().choose_tool) choose(kTransformToolId);
    show_frisket_outlines(view, false);
  }
  write_header_record(kRecordTransformSelection, 0);
  return incomplete;
}

void set_marquee_visibility_recorded(EditArea* view, bool shown) {
  if (view == nullptr || view->document == nullptr) return;
  set_marquee_visible(view, shown);
  write_header_record(kRecordShowMarquee, shown ? 0 : 1);
}

void clear_layer_selection(canvas* c, bool update_menus) {
  if (c == nullptr) return;
  deselect_layer(c, false);
  SetCurrentFloater(c, nullptr);
  if (update_menus) update_document_menus();
  rebuild_channel_list(c);
  update_layer_commands(true);
}

void select_all_layers_or_points() {
  canvas* c = get_current_picture();
  if (c == nullptr) return;
  // The direct selection tool's two ids, the pen and the quick curve.
  constexpr int16_t kPointTools[] = {16, 34, 11, 12};
  const int16_t tool = get_current_tool_id();
  const bool point_tool =
      std::find(std::begin(kPointTools), std::end(kPointTools), tool) != std::end(kPointTools);
  if (auto select_points = document_shape_services().select_all_points_in_document;
      point_tool && select_points != nullptr) {
    select_points();
    return;
  }
  if (first_child(c) == nullptr) return;
  ListLinks* list = child_list(c);
  for (cruiser* f = first_child(c); f != nullptr; f = next_floater(f, list)) f->selected = 1;
  if (c->current_floater == nullptr) SetCurrentFloater(c, first_child(c));
  invalidate_picture_rect(c, whole_picture(c));
  update_layer_info(false);
  rebuild_channel_list(c);
  update_layer_commands(true);
}

frisket* shape_outline_frisket(const QDRect& rect, int16_t kind) {
  frisket* f = nullptr;
  try {
    f = frisket_init();
    const auto points = shape_outline_points(rect, kind);
    // The closing copy is not a control point of its own.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      const ShapeOutlinePoint& p = points[i];
      f->control_points.push_back(ShapeControlPoint{p.flags, p.x, p.y, p.c1x, p.c1y, p.c2x, p.c2y});
    }
  } catch (const std::bad_alloc&) {
    if (f != nullptr) free_frisket(f);
    return nullptr;
  }
  flatten_frisket(f);
  f->shape_kind = kind;
  f->opacity = kFrisketFullOpacity;
  // A rectangle or oval outline is closed, as the shape it stands for is:
  // only a closed path holds the points inside it, so that a press there
  // picks the selection (to move it) rather than starting a rubber band.
  f->flags |= kFrisketSelected | kFrisketBezierClosed;
  compute_frisket_bounds(f);
  set_frisket_orientation(f, 0);
  return f;
}

void frisket_to_selection(canvas* c, frisket* f, int16_t style) {
  if (c == nullptr || f == nullptr) return;
  if (style == 2) f->flags |= kFrisketInverted;
  if (style == 0) {
    clear_marquee_and_friskets(c);
    append_frisket(&c->friskets, f);
    const bool was_set = mark_frisket_tree(f);
    render_friskets_to_mask(c, &c->friskets);
    unmark_frisket_tree(f, was_set);
    c->frisket_outlines_shown = 0;
  } else {
    append_frisket(&c->friskets, f);
    update_mask_from_friskets(c);
  }
  // The ants are drawn from the traced outline, not from the friskets:
  // without it a rectangle, an oval or a lasso would show no marquee.
  update_marquee_bounds(c, nullptr);
  c->marquee_shown = 1;
  mark_document_changed(c);
  invalidate_picture_rect(c, c->marquee_rect);
}

db::DataSource<bool>& get_selection_antialias_source() {
  static db::DataSource<bool> source(db::kSourceSelectionsAntiAlias, true, true);
  return source;
}

bool selection_antialias_enabled() {
  return get_selection_antialias_source().GetValue();
}

namespace selection_commands_detail {
constexpr int32_t kSourceSelectionMode = 293;
constexpr int16_t kReplaceMode = 2;
int16_t g_selection_mode = kReplaceMode;
}  // namespace selection_commands_detail

int16_t get_selection_mode() {
  return selection_commands_detail::g_selection_mode;
}

void set_selection_mode(int16_t mode) {
  selection_commands_detail::g_selection_mode = mode;
  set_data_source_value(selection_commands_detail::kSourceSelectionMode, mode, true);
}

namespace {

void write_rect_selection_record(const QDRect& rect, int16_t style) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordRectangleSelection, 0, kRectangleSelectionRecordLength);
  const int16_t values[6] = {
      rect.top, rect.left, rect.bottom, rect.right, int16_t(selection_antialias_enabled() ? 1 : 0),
      style};
  write(values, int32_t(sizeof values), 1);
}

}  // namespace

bool make_rect_selection(canvas* c, const QDRect& rect, int16_t style, bool save_undo) {
  if (c == nullptr) return false;
  frisket* f = shape_outline_frisket(rect, kShapeKindRectangle);
  if (f == nullptr) return false;
  if (save_undo) prepare_selection_change_undo(c, kRecordRectangleSelection, rect);
  {
    // Only the rectangle's own record is written: played back, it does the
    // rest again.
    ScriptRecordingHold hold;
    if (c->edit_area != nullptr) set_marquee_visible(c->edit_area, false);
    deselect_document(c);
    frisket_to_selection(c, f, style);
    apply_frisket_draw_mode(c, 2);
  }
  if (style == 0) {
    c->target_rect = rect;
    c->rect_selection = 1;
  } else {
    c->rect_selection = 0;
  }
  write_rect_selection_record(rect, style);
  update_document_menus();
  return true;
}

bool select_rect_plain(canvas* c, const QDRect& rect, bool save_undo) {
  return make_rect_selection(c, rect, 0, save_undo);
}

bool select_oval_plain(canvas* c, const QDRect& rect) {
  if (c == nullptr) return false;
  frisket* f = shape_outline_frisket(rect, kShapeKindOval);
  if (f == nullptr) return false;
  {
    ScriptRecordingHold hold;
    deselect_document(c);
  }
  frisket_to_selection(c, f, 0);
  record_incremental_selection(f, 0, int16_t(selection_antialias_enabled() ? 1 : 0), false);
  apply_frisket_draw_mode(c, 2);
  return true;
}

void reselect_whole_picture(canvas* c) {
  if (c == nullptr) return;
  const QDRect all = whole_picture(c);
  frisket* f = shape_outline_frisket(all, kShapeKindRectangle);
  if (f == nullptr) return;
  {
    // Played before each frame: the frame's own records say what to keep.
    ScriptRecordingHold hold;
    if (c->edit_area != nullptr) set_marquee_visible(c->edit_area, false);
    deselect_document(c);
    frisket_to_selection(c, f, 0);
    apply_frisket_draw_mode(c, 2);
    if (c->edit_area != nullptr) set_marquee_visible(c->edit_area, true);
  }
  if (channel_entry* composite = get_channel_entry_at(c, 0)) select_channel(c, composite);
  c->target_rect = all;
  c->rect_selection = 1;
  update_selection_info(false);
  map_target_rect_to_view(c);
}

void reset_selection_commands_for_tests() {
  saved_selections().clear();
  selection_commands_detail::g_selection_mode = selection_commands_detail::kReplaceMode;
}

// --- Script commands ---

namespace selection_commands {
namespace {

constexpr uint32_t kRectOnly = 16;
constexpr uint32_t kRectAndStyle = 18;

void put_header(std::vector<uint8_t>* out, int16_t type, uint16_t flags, uint32_t length) {
  uint8_t h[kHeaderBytes];
  bw::platform::StoreBE16(h, uint16_t(type));
  bw::platform::StoreBE16(h + 2, flags);
  bw::platform::StoreBE32(h + 4, length);
  out->insert(out->end(), h, h + kHeaderBytes);
}

bool at_line_end(ScriptLineContext* line) {
  if (!next_line_word(line).empty()) return fail_script_line(line, ScriptTextError::kTextLeft);
  return true;
}

// A whole number within the bounds; values beyond them are held to them.
bool read_value(ScriptLineContext* line, long lowest, long highest, long* out) {
  const std::string word = next_line_word(line);
  if (word.empty()) return fail_script_line(line, ScriptTextError::kLineEndedEarly);
  size_t used = 0;
  long v = 0;
  try {
    v = std::stol(word, &used, 10);
  } catch (const std::exception&) {
    return fail_script_line(line, ScriptTextError::kNotANumber);
  }
  if (used != word.size()) return fail_script_line(line, ScriptTextError::kNotANumber);
  *out = std::clamp(v, lowest, highest);
  return true;
}

bool read_keyed(ScriptLineContext* line, const char* key, long lowest, long highest, long* out) {
  const std::string word = next_line_word(line);
  if (word.empty()) return fail_script_line(line, ScriptTextError::kLineEndedEarly);
  if (word != key) return fail_script_line(line, ScriptTextError::kOtherKeyword);
  return read_value(line, lowest, highest, out);
}

// An optional "key value": absent leaves `out` as it is.
bool read_optional(ScriptLineContext* line, const char* key, long lowest, long highest, long* out) {
  const size_t at = line->cursor;
  if (next_line_word(line) != key) {
    line->cursor = at;
    return true;
  }
  return read_value(line, lowest, highest, out);
}

bool parse_header_only(ScriptLineContext* line, int16_t type, int16_t variant,
                       std::vector<uint8_t>* records) {
  if (!at_line_end(line)) return false;
  put_header(records, type, variant != 0 ? 1 : 0, kHeaderBytes);
  return true;
}

bool parse_marquee(ScriptLineContext* line, int16_t variant, std::vector<uint8_t>* records) {
  return parse_header_only(line, kRecordShowMarquee, variant, records);
}

bool print_marquee(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (size < kHeaderBytes) return false;
  lines->push_back((bw::platform::LoadBE16(bytes + 2) & 1) != 0 ? "hide_marquee" : "show_marquee");
  return true;
}

bool play_marquee(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size < kHeaderBytes) return false;
  EditArea* view = current_edit_area();
  if (view == nullptr || view->document == nullptr) return false;
  set_marquee_visibility_recorded(view, (bw::platform::LoadBE16(bytes + 2) & 1) == 0);
  return true;
}

bool parse_rectangle(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  static const char* const kSides[4] = {"top", "left", "bottom", "right"};
  long side[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i)
    if (!read_keyed(line, kSides[i], -32767, 32767, &side[i])) return false;
  long style = 0, antialias = 1;
  if (!read_optional(line, "style", 0, 2, &style)) return false;
  if (!read_optional(line, "antialias", 0, 1, &antialias)) return false;
  if (!at_line_end(line)) return false;
  put_header(records, kRecordRectangleSelection, 0, kRectangleSelectionRecordLength);
  const long values[6] = {side[0], side[1], side[2], side[3], antialias, style};
  for (long v : values) {
    uint8_t b[2];
    bw::platform::StoreBE16(b, uint16_t(int16_t(v)));
    records->insert(records->end(), b, b + 2);
  }
  return true;
}

int16_t field(const uint8_t* bytes, size_t at) {
  return int16_t(bw::platform::LoadBE16(bytes + at));
}

bool print_rectangle(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (size < kRectOnly) return false;
  std::string text = "rectangle_selection top " + std::to_string(field(bytes, 8)) + " left " +
                     std::to_string(field(bytes, 10)) + " bottom " +
                     std::to_string(field(bytes, 12)) + " right " +
                     std::to_string(field(bytes, 14));
  if (size >= kRectangleSelectionRecordLength)
    text += " style " + std::to_string(field(bytes, 18)) + " antialias " +
            std::to_string(field(bytes, 16));
  else if (size >= kRectAndStyle)
    text += " style " + std::to_string(field(bytes, 16));
  lines->push_back(text);
  return true;
}

bool describe_rectangle(const uint8_t* bytes, size_t size, int32_t base_position) {
  (void)bytes;
  if (size < kRectOnly) return false;
  const auto describe = &describe_document_field;
  auto one = [&](int16_t label, int32_t offset, int32_t lowest, int32_t highest) {
    ScriptFieldDescription f;
    f.kind = kFieldInteger16;
    f.label = label;
    f.position = base_position + offset;
    f.size = 2;
    f.minimum = lowest;
    f.maximum = highest;
    describe(f);
  };
  for (int16_t i = 0; i < 4; ++i) one(int16_t(kLabelTop + i), 8 + 2 * i, -32767, 32767);
  if (size >= kRectangleSelectionRecordLength) {
    one(kLabelAntialias, 16, 0, 1);
    one(kLabelStyle, 18, 0, 2);
  } else if (size >= kRectAndStyle) {
    one(kLabelStyle, 16, 0, 2);
  }
  return true;
}

bool play_rectangle(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  if (size < kRectOnly) return false;
  EditArea* view = current_edit_area();
  if (view == nullptr || view->document == nullptr) return false;
  canvas* c = view->document;
  QDRect r{field(bytes, 8), field(bytes, 10), field(bytes, 12), field(bytes, 14)};
  int16_t antialias = 1, style = 0;
  if (size >= kRectangleSelectionRecordLength) {
    antialias = field(bytes, 16);
    style = field(bytes, 18);
  } else if (size >= kRectAndStyle) {
    style = field(bytes, 16);
  }
  if (playback.map_coordinates)
    if (auto map = document_script_services().map_playback_rect) map(&r);
  r = qd_rect_intersect(r, whole_picture(c));
  get_selection_antialias_source().SetValue(antialias != 0);
  if (!make_rect_selection(c, r, std::clamp<int16_t>(style, 0, 2), true)) return false;
  update_selection_info(false);
  map_target_rect_to_view(c);
  return true;
}

bool play_invert(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < kHeaderBytes) return false;
  invert_selection_mask(true);
  return true;
}

bool play_transform(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < kHeaderBytes) return false;
  // A trace short of memory keeps what it closed: the script goes on, and
  // the player's caller tells the shortage.
  report_failure(start_selection_transform(current_edit_area()));
  return true;
}

bool play_remove(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < kHeaderBytes) return false;
  select_none(get_current_picture());
  return true;
}

bool play_reselect(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < kHeaderBytes) return false;
  reselect_selection(get_current_picture());
  return true;
}

}  // namespace
}  // namespace selection_commands

void register_selection_command_scripts() {
  ScriptCommandDecl invert = script_command(kRecordInvertSelection);
  invert.entries = {.play = &play_invert};
  register_script_command_decl(invert);
  ScriptCommandDecl rectangle = script_command(kRecordRectangleSelection);
  rectangle.entries = {.parse = &parse_rectangle,
                       .print = &print_rectangle,
                       .describe = &describe_rectangle,
                       .play = &play_rectangle};
  register_script_command_decl(rectangle);
  ScriptCommandDecl transform = script_command(kRecordTransformSelection);
  transform.entries = {.play = &play_transform};
  register_script_command_decl(transform);
  ScriptCommandDecl marquee = script_command(kRecordShowMarquee);
  marquee.entries = {.parse = &parse_marquee, .print = &print_marquee, .play = &play_marquee};
  register_script_command_decl(marquee);
  ScriptCommandDecl remove = script_command(kRecordRemoveSelection);
  remove.entries = {.play = &play_remove};
  register_script_command_decl(remove);
  ScriptCommandDecl reselect = script_command(kRecordReselect);
  reselect.entries = {.play = &play_reselect};
  register_script_command_decl(reselect);
}
