#include "app/shapes/ShapeHandleTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/document/commands/TransformHandles.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/shapes/ShapeData.h"
#include "app/shapes/ShapeFeedback.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeMarquee.h"
#include "app/shapes/ShapeTracking.h"
#include "app/tools/DocEventContext.h"
#include "app/tools/ToolInfo.h"
#include "foundation/Saturate.h"
#include "platform/os/endian.h"
#include "platform/os/trig.h"
#include "platform/toolbox/events.h"

using namespace bw::scriptcore;

namespace shape_handle_transform {
namespace {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;

constexpr int32_t kHeaderBytes = 8;
constexpr int32_t kAdjustBytes = kHeaderBytes + 20;
constexpr int32_t kMatrixBytes = kHeaderBytes + 24;
constexpr int16_t kSwapWord16 = 1;
constexpr int16_t kSwapWord32 = 2;
constexpr double kFracOne = 1073741824.0;  // 2^30

// Cursors of the drags.
constexpr int16_t kScaleCursors[8] = {120, 118, 117, 119, 116, 118, 121, 119};
constexpr int16_t kRotateCursor = 217;
constexpr int16_t kSkewSideCursor = 123;  // handles 1 and 5
constexpr int16_t kSkewTopCursor = 122;   // handles 3 and 7

constexpr int32_t kUpdateGrowPixels = 4;
constexpr int32_t kScaleGrowPixels = 5;

struct Snapshot {
  shape* s = nullptr;
  shape* copy = nullptr;
};

struct TransformState {
  ShapeTransformParams params;
  std::vector<Snapshot> nodes;
  std::vector<cruiser*> groups;
  IntRect bounds = empty_fixed_bounds();
};

TransformState& state() {
  static TransformState s;
  return s;
}

int32_t to_word(double v) {
  if (!(v > double(INT32_MIN))) return INT32_MIN;
  if (v >= double(INT32_MAX)) return INT32_MAX;
  return int32_t(std::trunc(v));
}

// trunc(a * b / unit), the product in double precision.
int32_t product(int64_t a, int64_t b, double unit) {
  return to_word(double(a) * double(b) / unit);
}

int32_t add_words(int64_t a, int64_t b, int64_t c) {
  return saturate_to_int32(a + b + c);
}

int32_t halved_sum(int32_t a, int32_t b) {
  return int32_t((int64_t(a) + b) / 2);
}

LongPoint routed(ShapePointRoutine routine, int32_t x, int32_t y) {
  return routine(LongPoint{x, y});
}

void transform_records(shape* s, const shape* copy, ShapePointRoutine routine) {
  if (!shape_has_points(copy)) return;
  if (s->point_count != copy->point_count || !shape_has_points(s)) {
    if (!resize_shape_points(s, copy->point_count)) return;
    s->point_count = copy->point_count;
  }
  ShapeUpdateLock lock(s);
  ShapeOutlinePoint* p = shape_points(s);
  const ShapeOutlinePoint* from = shape_points(copy);
  for (int16_t i = 0; i < copy->point_count; ++i) {
    ShapeOutlinePoint r = from[i];
    const LongPoint a = routed(routine, r.x, r.y);
    const LongPoint c1 = routed(routine, r.c1x, r.c1y);
    const LongPoint c2 = routed(routine, r.c2x, r.c2y);
    r.x = a.x;
    r.y = a.y;
    r.c1x = c1.x;
    r.c1y = c1.y;
    r.c2x = c2.x;
    r.c2y = c2.y;
    p[i] = r;
  }
  rewrite_closing_copy(s);
}

void add_snapshot(shape* s) {
  TransformState& t = state();
  // A shape that cannot be copied is left out of the transform.
  shape* copy = duplicate_shape(s);
  if (copy == nullptr) return;
  t.nodes.push_back({s, copy});
  IntRect r{s->outline_bounds[0], s->outline_bounds[1], s->outline_bounds[2], s->outline_bounds[3]};
  if (!fixed_bounds_empty(r)) unite_fixed_bounds(t.bounds, r);
}

void free_snapshots() {
  TransformState& t = state();
  for (const Snapshot& n : t.nodes) release_cruiser(n.copy);
  t.nodes.clear();
  t.groups.clear();
  t.bounds = empty_fixed_bounds();
}

void invalidate_selected_layers(canvas* document) {
  for_each_selected_layer([document](cruiser* l) { invalidate_layer(document, l); });
}

// Opens the undo entry, takes the copies and the bounds, and saves every
// selected path for undo.
undo_stack_entry* common_start(canvas* document, int16_t operation) {
  undo_stack_entry* entry = prepare_undo(operation, document);
  free_snapshots();
  TransformState& t = state();
  apply_to_selected_layers([&t](cruiser* l) {
    if (is_shape_layer(l)) {
      add_snapshot(static_cast<shape*>(l));
    } else if (l->kind == kFloaterGroup) {
      for_each_document_shape(l, [](shape* s) { add_snapshot(s); });
      t.groups.push_back(l);
    }
  });
  for (const Snapshot& n : t.nodes) for_each_path(n.s, [](shape* p) { save_shape_outline(p); });
  return entry;
}

void common_end(canvas* document) {
  std::vector<cruiser*> groups = state().groups;
  free_snapshots();
  for (cruiser* g : groups) update_group_bounds(g);
  invalidate_selected_layers(document);
}

QDRect united(const QDRect& a, const QDRect& b) {
  if (a.bottom <= a.top || a.right <= a.left) return b;
  if (b.bottom <= b.top || b.right <= b.left) return a;
  return QDRect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                std::max(a.right, b.right)};
}

int16_t grown(int32_t v, int32_t by) {
  return int16_t(std::clamp<int32_t>(v + by, INT16_MIN, INT16_MAX));
}

// Every shape from its copy through the routine; the union of the old and
// new layer areas, grown, is drawn again and shown in the Info palette.
void update_from_snapshots(canvas* document, ShapePointRoutine routine, int32_t grow) {
  QDRect changed{0, 0, 0, 0};
  for (const Snapshot& n : state().nodes) {
    changed = united(changed, n.s->bounds);
    restore_and_transform_shape(n.s, n.copy, routine);
    compute_shape_bounds(n.s);
    set_layer_needs_render(n.s, true);
    changed = united(changed, n.s->bounds);
  }
  if (changed.bottom <= changed.top || changed.right <= changed.left) return;
  const QDRect area{grown(changed.top, -grow), grown(changed.left, -grow),
                    grown(changed.bottom, grow), grown(changed.right, grow)};
  inval_picture_rect(document, area);
  update_info_for_shape_tools(
      InfoRect{.top = area.top, .left = area.left, .bottom = area.bottom, .right = area.right},
      true);
}

int32_t scale_grow_pixels(const EditArea* view) {
  const int32_t inverse = view != nullptr ? view->inverse_zoom : 0x10000;
  const double per_pixel = std::max(1.0, inverse / 65536.0);
  return int32_t(std::lround(kScaleGrowPixels * per_pixel));
}

// The eight handle points of the bounds, in handle order.
void handle_points(const IntRect& b, LongPoint out[8]) {
  const int32_t mx = halved_sum(b.left, b.right), my = halved_sum(b.top, b.bottom);
  out[0] = {b.left, b.bottom};
  out[1] = {b.left, my};
  out[2] = {b.left, b.top};
  out[3] = {mx, b.top};
  out[4] = {b.right, b.top};
  out[5] = {b.right, my};
  out[6] = {b.right, b.bottom};
  out[7] = {mx, b.bottom};
}

// The eight marks of the copy's bounds through the routine, drawn with the
// inverting pen, so that drawing them again takes them away.
void draw_transform_feedback(EditArea* view, const shape* copy, ShapePointRoutine routine) {
  if (view == nullptr || view->document == nullptr) return;
  const IntRect b{copy->outline_bounds[0], copy->outline_bounds[1], copy->outline_bounds[2],
                  copy->outline_bounds[3]};
  const int32_t mx = halved_sum(b.left, b.right), my = halved_sum(b.top, b.bottom);
  const LongPoint marks[8] = {{b.left, b.top},  {b.left, my},        {b.left, b.bottom},
                              {mx, b.bottom},   {b.right, b.bottom}, {b.right, my},
                              {b.right, b.top}, {mx, b.top}};
  for (const LongPoint m : marks) {
    const QDPoint at = canvas_picture_fixed_to_view(view->document, routine(m));
    const QDRect box{int16_t(at.v - 3), int16_t(at.h - 3), int16_t(at.v + 4), int16_t(at.h + 4)};
    shape_feedback_target().marker(view, box, kMarkerHandle, shape_handle_colour(), true);
  }
}

void draw_all_feedback(EditArea* view, ShapePointRoutine routine) {
  for (const Snapshot& n : state().nodes) draw_transform_feedback(view, n.copy, routine);
}

// The drag's end: its record when it changed anything, else its undo
// entry goes.
void finish_drag(canvas* document, undo_stack_entry* entry, bool updated) {
  common_end(document);
  if (!updated && entry != nullptr) discard_undo_entry(entry);
}

// --- Script records ---------------------------------------------------------------------

enum class Form { kFlag, kFixed, kFraction };
struct FieldForm {
  const char* keyword;
  Form form;
};

constexpr FieldForm kAdjustForms[] = {{"x_apply", Form::kFlag},   {"y_apply", Form::kFlag},
                                      {"x_factor", Form::kFixed}, {"y_factor", Form::kFixed},
                                      {"anchor_x", Form::kFixed}, {"anchor_y", Form::kFixed}};
constexpr FieldForm kRotateForms[] = {
    {"matrix_xx", Form::kFraction}, {"matrix_xy", Form::kFraction}, {"matrix_yx", Form::kFraction},
    {"matrix_yy", Form::kFraction}, {"anchor_x", Form::kFixed},     {"anchor_y", Form::kFixed}};
constexpr FieldForm kSkewForms[] = {{"matrix_xx", Form::kFixed}, {"matrix_xy", Form::kFixed},
                                    {"matrix_yx", Form::kFixed}, {"matrix_yy", Form::kFixed},
                                    {"anchor_x", Form::kFixed},  {"anchor_y", Form::kFixed}};

constexpr ScriptField kAdjustFields[] = {
    {.name = "x_apply", .type = ScriptFieldType::kInt16, .minimum = 0, .maximum = 1, .label = 816},
    {.name = "y_apply", .type = ScriptFieldType::kInt16, .minimum = 0, .maximum = 1, .label = 817},
    {.name = "x_factor", .type = ScriptFieldType::kFixed, .label = 818},
    {.name = "y_factor", .type = ScriptFieldType::kFixed, .label = 819},
    {.name = "anchor_x", .type = ScriptFieldType::kFixed, .label = 820},
    {.name = "anchor_y", .type = ScriptFieldType::kFixed, .label = 821},
};
constexpr ScriptField kSkewFields[] = {
    {.name = "matrix_xx", .type = ScriptFieldType::kFixed, .label = 822},
    {.name = "matrix_xy", .type = ScriptFieldType::kFixed, .label = 823},
    {.name = "matrix_yx", .type = ScriptFieldType::kFixed, .label = 824},
    {.name = "matrix_yy", .type = ScriptFieldType::kFixed, .label = 825},
    {.name = "anchor_x", .type = ScriptFieldType::kFixed, .label = 820},
    {.name = "anchor_y", .type = ScriptFieldType::kFixed, .label = 821},
};

size_t form_bytes(Form f) {
  return f == Form::kFlag ? 2 : 4;
}

template <size_t N>
size_t record_bytes(const FieldForm (&forms)[N]) {
  size_t n = kHeaderBytes;
  for (const FieldForm& f : forms) n += form_bytes(f.form);
  return n;
}

// The record as its line: five decimals tell every stored value from its
// neighbours, so the line reads back to the same record.
template <size_t N>
bool print_record(const char* name, const FieldForm (&forms)[N], const uint8_t* bytes, size_t size,
                  std::vector<std::string>* lines) {
  if (size < record_bytes(forms)) return false;
  std::string line = name;
  size_t at = kHeaderBytes;
  for (const FieldForm& f : forms) {
    char text[96];
    if (f.form == Form::kFlag) {
      std::snprintf(text, sizeof text, " %s %d", f.keyword, int(int16_t(LoadBE16(bytes + at))));
    } else {
      const double unit = f.form == Form::kFraction ? kFracOne : 65536.0;
      std::snprintf(text, sizeof text, " %s %8.5f", f.keyword,
                    int32_t(LoadBE32(bytes + at)) / unit);
    }
    line += text;
    at += form_bytes(f.form);
  }
  lines->push_back(line);
  return true;
}

bool print_adjust(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  return print_record("adjust_shape_handles", kAdjustForms, bytes, size, lines);
}
bool print_rotate(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  return print_record("rotate_shapes", kRotateForms, bytes, size, lines);
}
bool print_skew(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  return print_record("skew_shapes", kSkewForms, bytes, size, lines);
}

void put_be32(std::vector<uint8_t>* out, int32_t v) {
  uint8_t b[4];
  bw::platform::StoreBE32(b, uint32_t(v));
  out->insert(out->end(), b, b + 4);
}

// "rotate_shapes": the matrix entries as reals stored x 2^30 + 0.5,
// truncated; the anchor as the nearest 16.16 value.
bool parse_rotate(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const char* cursor = line->line.c_str() + line->cursor;
  std::vector<uint8_t> record;
  uint8_t header[8];
  bw::platform::StoreBE16(header, uint16_t(kRecordRotateShapes));
  bw::platform::StoreBE16(header + 2, 0);
  bw::platform::StoreBE32(header + 4, uint32_t(kMatrixBytes));
  record.assign(header, header + 8);
  for (const FieldForm& f : kRotateForms) {
    skip_blanks(&cursor);
    char word[kScriptWordMax + 1] = {};
    if (at_line_end(cursor)) return fail_script_line(line, ScriptTextError::kNoKeyword);
    if (!scan_word(&cursor, word)) return fail_script_line(line, ScriptTextError::kNoKeyword);
    if (std::strcmp(word, f.keyword) != 0)
      return fail_script_line(line, ScriptTextError::kOtherKeyword);
    skip_blanks(&cursor);
    if (at_line_end(cursor)) return fail_script_line(line, ScriptTextError::kLineEndedEarly);
    double real = 0;
    if (scan_real(&cursor, &real) != ScanResult::kOk)
      return fail_script_line(line, ScriptTextError::kNotANumber);
    int32_t value = 0;
    if (f.form == Form::kFraction) {
      const double stored = std::trunc(real * kFracOne + 0.5);
      if (!(stored >= double(INT32_MIN) && stored <= double(INT32_MAX)))
        return fail_script_line(line, ScriptTextError::kOutOfRange);
      value = int32_t(stored);
    } else if (!real_to_fixed(real, &value)) {
      return fail_script_line(line, ScriptTextError::kOutOfRange);
    }
    put_be32(&record, value);
  }
  skip_blanks(&cursor);
  if (!at_line_end(cursor)) return fail_script_line(line, ScriptTextError::kTextLeft);
  records->insert(records->end(), record.begin(), record.end());
  return true;
}

int32_t word_at(const uint8_t* bytes, size_t offset) {
  return int32_t(LoadBE32(bytes + offset));
}

bool play_adjust(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size < size_t(kAdjustBytes)) return false;
  const bool apply_x = int16_t(LoadBE16(bytes + 8)) != 0;
  const bool apply_y = int16_t(LoadBE16(bytes + 10)) != 0;
  const int32_t fx = word_at(bytes, 12), fy = word_at(bytes, 16);
  LongPoint anchor{word_at(bytes, 20), word_at(bytes, 24)};
  map_playback_point(&anchor.x, &anchor.y);
  scale_selected_shapes(apply_x, apply_y, fx, fy, anchor);
  record_adjust_shape_handles(apply_x, apply_y, fx, fy, anchor);
  return true;
}

bool read_matrix(const uint8_t* bytes, size_t size, int32_t m[4], LongPoint* anchor) {
  if (size < size_t(kMatrixBytes)) return false;
  for (size_t i = 0; i < 4; ++i) m[i] = word_at(bytes, 8 + 4 * i);
  *anchor = LongPoint{word_at(bytes, 24), word_at(bytes, 28)};
  map_playback_point(&anchor->x, &anchor->y);
  return true;
}

bool play_rotate(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  int32_t m[4];
  LongPoint anchor{0, 0};
  if (!read_matrix(bytes, size, m, &anchor)) return false;
  rotate_selected_shapes(m, anchor);
  record_rotate_shapes(m, anchor);
  return true;
}

bool play_skew(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  int32_t m[4];
  LongPoint anchor{0, 0};
  if (!read_matrix(bytes, size, m, &anchor)) return false;
  skew_selected_shapes(m, anchor);
  record_skew_shapes(m, anchor);
  return true;
}

void write_matrix_record(int16_t type, const int32_t m[4], LongPoint anchor) {
  const auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(type, 0, kMatrixBytes);
  const int32_t words[6] = {m[0], m[1], m[2], m[3], anchor.x, anchor.y};
  write(words, int32_t(sizeof words), kSwapWord32);
}

// The playback routines' shared body.
void transform_once(int16_t operation, ShapePointRoutine routine) {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  invalidate_selected_layers(document);
  common_start(document, operation);
  for (const Snapshot& n : state().nodes) {
    restore_and_transform_shape(n.s, n.copy, routine);
    compute_shape_bounds(n.s);
    set_layer_needs_render(n.s, true);
  }
  if (!state().nodes.empty()) mark_document_changed(document);
  common_end(document);
}

}  // namespace
}  // namespace shape_handle_transform

ShapeTransformParams& shape_transform_params() {
  return shape_handle_transform::state().params;
}

LongPoint scale_point(LongPoint p) {
  using shape_handle_transform::product;
  const ShapeTransformParams& t = shape_transform_params();
  if (t.apply_x)
    p.x = int32_t(int64_t(product(int64_t(p.x) - t.anchor.x, t.fx, 65536.0)) + t.anchor.x);
  if (t.apply_y)
    p.y = int32_t(int64_t(product(int64_t(p.y) - t.anchor.y, t.fy, 65536.0)) + t.anchor.y);
  return p;
}

LongPoint rotate_point(LongPoint p) {
  using namespace shape_handle_transform;
  const ShapeTransformParams& t = shape_transform_params();
  const int64_t dx = int64_t(p.x) - t.anchor.x, dy = int64_t(p.y) - t.anchor.y;
  const int32_t* r = t.rotation;  // r00, r10, r01, r11
  return LongPoint{add_words(product(r[0], dx, kFracOne), product(r[2], dy, kFracOne), t.anchor.x),
                   add_words(product(dx, r[1], kFracOne), product(dy, r[3], kFracOne), t.anchor.y)};
}

LongPoint skew_point(LongPoint p) {
  using namespace shape_handle_transform;
  const ShapeTransformParams& t = shape_transform_params();
  const int64_t dx = int64_t(p.x) - t.anchor.x, dy = int64_t(p.y) - t.anchor.y;
  const int32_t* m = t.skew;  // m00, m01, m10, m11
  return LongPoint{
      add_words(product(m[0], dx, 65536.0), product(m[1], dy, 65536.0), t.destination.x),
      add_words(product(dx, m[2], 65536.0), product(dy, m[3], 65536.0), t.destination.y)};
}

void restore_and_transform_shape(shape* s, const shape* copy, ShapePointRoutine routine) {
  shape_handle_transform::transform_records(s, copy, routine);
  // The members pair up by their places in the two lists.
  ListLinks* head = &s->compound_members;
  const ListLinks* copy_head = &copy->compound_members;
  ListLinks* l = head->next;
  const ListLinks* k = copy_head->next;
  for (; l != nullptr && l != head && k != nullptr && k != copy_head; l = l->next, k = k->next)
    restore_and_transform_shape(static_cast<shape*>(queue_of(l)),
                                static_cast<const shape*>(queue_of(const_cast<ListLinks*>(k))),
                                routine);
}

bool selected_shapes_bounds(IntRect* out) {
  IntRect b = empty_fixed_bounds();
  auto add = [&b](shape* s) {
    const IntRect r{s->outline_bounds[0], s->outline_bounds[1], s->outline_bounds[2],
                    s->outline_bounds[3]};
    if (!fixed_bounds_empty(r)) unite_fixed_bounds(b, r);
  };
  apply_to_selected_layers([&add](cruiser* l) {
    if (is_shape_layer(l)) {
      add(static_cast<shape*>(l));
    } else if (l->kind == kFloaterGroup) {
      for_each_document_shape(l, add);
    }
  });
  if (fixed_bounds_empty(b)) return false;
  *out = b;
  return true;
}

int shape_transform_handle_at(const EditArea* view, const IntRect& bounds, QDPoint view_point) {
  if (view == nullptr || view->document == nullptr) return -1;
  LongPoint points[8];
  shape_handle_transform::handle_points(bounds, points);
  for (const int h : {2, 4, 0, 6, 3, 1, 5, 7}) {
    const QDRect sq = handle_square(canvas_picture_fixed_to_view(view->document, points[h]));
    if (view_point.v >= sq.top && view_point.v < sq.bottom && view_point.h >= sq.left &&
        view_point.h < sq.right)
      return h;
  }
  return -1;
}

bool shape_transform_handle_click(const DocEventContext* event) {
  if (event == nullptr || event->document == nullptr || event->view == nullptr) return false;
  if (!shape_marquee_shown()) return false;
  cruiser* current = event->document->current_floater;
  if (current == nullptr || current->selected == 0) return false;
  if (current->kind == kFloaterGroup) {
    bool only_shapes = true, any = false;
    for_each_leaf_layer(current, [&](cruiser* l) {
      any = true;
      if (!is_shape_layer(l)) only_shapes = false;
    });
    if (!any || !only_shapes) return false;
  } else if (!is_shape_layer(current)) {
    return false;
  }
  IntRect b{};
  if (!selected_shapes_bounds(&b)) return false;
  const int h = shape_transform_handle_at(
      event->view, b, QDPoint{int16_t(event->where.v), int16_t(event->where.h)});
  if (h < 0) return false;
  if ((event->modifiers & kModifierCommand) == 0) {
    drag_shape_scale_handle(event, h);
  } else if (h % 2 == 0) {
    drag_shape_rotation(event);
  } else {
    drag_shape_skew(event, h);
  }
  return true;
}

void drag_shape_scale_handle(const DocEventContext* event, int handle) {
  using namespace shape_handle_transform;
  if (event == nullptr || event->document == nullptr || handle < 0 || handle > 7) return;
  canvas* document = event->document;
  const LongPoint p0 = shape_click_point(*event);
  const bool shift = (event->modifiers & kModifierShift) != 0;
  undo_stack_entry* entry = common_start(document, kRecordAdjustShapeHandles);
  TransformState& t = state();
  const IntRect b = t.bounds;
  if (t.nodes.empty()) {
    finish_drag(document, entry, false);
    return;
  }
  ShapeTransformParams& p = t.params;
  const int32_t mx = halved_sum(b.left, b.right), my = halved_sum(b.top, b.bottom);
  const LongPoint anchors[8] = {{b.right, b.top}, {b.right, my},      {b.right, b.bottom},
                                {mx, b.bottom},   {b.left, b.bottom}, {b.left, my},
                                {b.left, b.top},  {mx, b.top}};
  p.anchor = anchors[handle];
  p.apply_x = handle != 3 && handle != 7;
  p.apply_y = handle != 1 && handle != 5;
  p.fx = p.fy = 0x10000;
  set_document_cursor(kScaleCursors[handle]);
  const int64_t wx = int64_t(p0.x) - p.anchor.x, wy = int64_t(p0.y) - p.anchor.y;
  const bool wide = int64_t(b.right) - b.left > int64_t(b.bottom) - b.top;
  const int32_t grow = scale_grow_pixels(event->view);
  bool updated = false;
  track_shape_pointer(*event, {.modifiers = true, .moves_only = true},
                      [&](DocEventPosition now, uint32_t) {
                        const LongPoint q = shape_tracked_point(event->document, now);
                        if (same_point(q, p.anchor)) return;
                        // A press level with the anchor on an axis scales nothing there: the
                        // factor of that axis would divide by zero, so the position is passed
                        // over.
                        if ((p.apply_x && wx == 0) || (p.apply_y && wy == 0)) return;
                        if (p.apply_x)
                          p.fx = to_word(double(int64_t(q.x) - p.anchor.x) / double(wx) * 65536.0);
                        if (p.apply_y)
                          p.fy = to_word(65536.0 * double(int64_t(q.y) - p.anchor.y) / double(wy));
                        if (shift && p.apply_x && p.apply_y) {
                          if (!wide) {
                            p.fx = p.fx < 0 ? -std::abs(p.fy) : std::abs(p.fy);
                          } else {
                            p.fy = p.fy < 0 ? -std::abs(p.fx) : std::abs(p.fx);
                          }
                        }
                        update_from_snapshots(document, &scale_point, grow);
                        updated = true;
                      });
  if (updated) {
    mark_document_changed(document);
    record_adjust_shape_handles(p.apply_x, p.apply_y, p.fx, p.fy, p.anchor);
  }
  finish_drag(document, entry, updated);
}

void drag_shape_rotation(const DocEventContext* event) {
  using namespace shape_handle_transform;
  if (event == nullptr || event->document == nullptr) return;
  canvas* document = event->document;
  const LongPoint p0 = shape_click_point(*event);
  undo_stack_entry* entry = common_start(document, kRecordRotateShapes);
  TransformState& t = state();
  if (t.nodes.empty()) {
    finish_drag(document, entry, false);
    return;
  }
  ShapeTransformParams& p = t.params;
  const IntRect b = t.bounds;
  p.anchor = LongPoint{halved_sum(b.left, b.right), halved_sum(b.top, b.bottom)};
  const int32_t identity[4] = {0x40000000, 0, 0, 0x40000000};
  std::copy(identity, identity + 4, p.rotation);
  set_document_cursor(kRotateCursor);
  const int32_t start =
      FixATan2(int32_t(int64_t(p0.x) - p.anchor.x), int32_t(int64_t(p0.y) - p.anchor.y));
  bool updated = false, marks = false;
  track_shape_pointer(
      *event, {.modifiers = true, .moves_only = true}, [&](DocEventPosition now, uint32_t) {
        const LongPoint q = shape_tracked_point(event->document, now);
        if (same_point(q, p.anchor)) return;
        const int32_t angle =
            FixATan2(int32_t(int64_t(q.x) - p.anchor.x), int32_t(int64_t(q.y) - p.anchor.y)) -
            start;
        if (marks) draw_all_feedback(event->view, &rotate_point);
        const int32_t cosine = FracCos(angle), sine = FracSin(angle);
        p.rotation[0] = cosine;
        p.rotation[1] = sine;
        p.rotation[2] = -sine;
        p.rotation[3] = cosine;
        update_from_snapshots(document, &rotate_point, kUpdateGrowPixels);
        draw_all_feedback(event->view, &rotate_point);
        marks = true;
        updated = true;
      });
  if (updated) {
    mark_document_changed(document);
    record_rotate_shapes(p.rotation, p.anchor);
  }
  if (marks) draw_all_feedback(event->view, &rotate_point);
  finish_drag(document, entry, updated);
}

void drag_shape_skew(const DocEventContext* event, int handle) {
  using namespace shape_handle_transform;
  if (event == nullptr || event->document == nullptr || handle < 0 || handle > 7 || handle % 2 == 0)
    return;
  canvas* document = event->document;
  const LongPoint p0 = shape_click_point(*event);
  undo_stack_entry* entry = common_start(document, kRecordSkewShapes);
  TransformState& t = state();
  if (t.nodes.empty()) {
    finish_drag(document, entry, false);
    return;
  }
  ShapeTransformParams& p = t.params;
  const IntRect b = t.bounds;
  p.anchor = LongPoint{b.left, b.top};
  p.destination = p.anchor;
  const int32_t identity[4] = {0x10000, 0, 0, 0x10000};
  std::copy(identity, identity + 4, p.skew);
  set_document_cursor(handle == kHandleLeftEdge || handle == kHandleRightEdge ? kSkewSideCursor
                                                                              : kSkewTopCursor);
  const double w = double(int64_t(b.right) - b.left), h = double(int64_t(b.bottom) - b.top);
  const bool sideways = handle == kHandleLeftEdge || handle == kHandleRightEdge;
  bool updated = false, marks = false;
  // What the shapes show now: a singular position leaves them there, and
  // the record then holds this matrix, not the singular one.
  int32_t applied[4];
  std::copy(p.skew, p.skew + 4, applied);
  LongPoint applied_destination = p.destination;
  track_shape_pointer(
      *event, {.modifiers = true, .moves_only = true}, [&](DocEventPosition now, uint32_t) {
        const LongPoint q = shape_tracked_point(event->document, now);
        const int64_t dx = int64_t(q.x) - p0.x, dy = int64_t(q.y) - p0.y;
        if (marks) draw_all_feedback(event->view, &skew_point);
        marks = false;
        // A line with no width (or height) has no side to slant by: the
        // entries would divide by zero, so the shapes keep their last state.
        if ((sideways && w == 0) || (!sideways && h == 0)) return;
        int32_t* m = p.skew;  // m00, m01, m10, m11
        switch (handle) {
          case kHandleLeftEdge:
            p.destination = LongPoint{add_words(p.anchor.x, dx, 0), add_words(p.anchor.y, dy, 0)};
            m[0] = add_words(65536, -int64_t(to_word(double(dx) / w * 65536.0)), 0);
            m[2] = to_word(-std::trunc(double(dy) / w * 65536.0));
            break;
          case kHandleTopEdge:
            p.destination = LongPoint{add_words(p.anchor.x, dx, 0), add_words(p.anchor.y, dy, 0)};
            m[3] = add_words(65536, -int64_t(to_word(double(dy) / h * 65536.0)), 0);
            m[1] = to_word(-std::trunc(double(dx) / h * 65536.0));
            break;
          case kHandleRightEdge:
            m[0] = add_words(to_word(double(dx) / w * 65536.0), 65536, 0);
            m[2] = to_word(double(dy) / w * 65536.0);
            break;
          default:  // kHandleBottomEdge
            m[1] = to_word(double(dx) / h * 65536.0);
            m[3] = add_words(to_word(double(dy) / h * 65536.0), 65536, 0);
            break;
        }
        if (product(m[0], m[3], 65536.0) == product(m[1], m[2], 65536.0)) {
          std::copy(applied, applied + 4, m);
          p.destination = applied_destination;
          return;
        }
        std::copy(m, m + 4, applied);
        applied_destination = p.destination;
        update_from_snapshots(document, &skew_point, kUpdateGrowPixels);
        draw_all_feedback(event->view, &skew_point);
        marks = true;
        updated = true;
      });
  if (updated) {
    mark_document_changed(document);
    // Handles 1 and 3 move the anchor corner and keep the opposite corner
    // of that edge in place; the transform about that corner, taken to
    // itself, is the same, so the record's one anchor plays it back
    // exactly.
    const LongPoint kept = handle == kHandleLeftEdge  ? LongPoint{b.right, b.top}
                           : handle == kHandleTopEdge ? LongPoint{b.left, b.bottom}
                                                      : p.anchor;
    record_skew_shapes(p.skew, kept);
  }
  if (marks) draw_all_feedback(event->view, &skew_point);
  finish_drag(document, entry, updated);
}

void scale_selected_shapes(bool apply_x, bool apply_y, int32_t fx, int32_t fy, LongPoint anchor) {
  ShapeTransformParams& p = shape_transform_params();
  p.apply_x = apply_x;
  p.apply_y = apply_y;
  p.fx = fx;
  p.fy = fy;
  p.anchor = anchor;
  shape_handle_transform::transform_once(kRecordAdjustShapeHandles, &scale_point);
}

void rotate_selected_shapes(const int32_t matrix[4], LongPoint anchor) {
  ShapeTransformParams& p = shape_transform_params();
  std::copy(matrix, matrix + 4, p.rotation);
  p.anchor = anchor;
  shape_handle_transform::transform_once(kRecordRotateShapes, &rotate_point);
}

void skew_selected_shapes(const int32_t matrix[4], LongPoint anchor) {
  ShapeTransformParams& p = shape_transform_params();
  std::copy(matrix, matrix + 4, p.skew);
  p.anchor = anchor;
  p.destination = anchor;
  shape_handle_transform::transform_once(kRecordSkewShapes, &skew_point);
}

void record_adjust_shape_handles(bool apply_x, bool apply_y, int32_t fx, int32_t fy,
                                 LongPoint anchor) {
  using namespace shape_handle_transform;
  const auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordAdjustShapeHandles, 0, kAdjustBytes);
  const int16_t flags[2] = {int16_t(apply_x ? 1 : 0), int16_t(apply_y ? 1 : 0)};
  write(&flags[0], 2, kSwapWord16);
  write(&flags[1], 2, kSwapWord16);
  const int32_t words[4] = {fx, fy, anchor.x, anchor.y};
  write(words, int32_t(sizeof words), kSwapWord32);
}

void record_rotate_shapes(const int32_t matrix[4], LongPoint anchor) {
  shape_handle_transform::write_matrix_record(kRecordRotateShapes, matrix, anchor);
}

void record_skew_shapes(const int32_t matrix[4], LongPoint anchor) {
  shape_handle_transform::write_matrix_record(kRecordSkewShapes, matrix, anchor);
}

void register_shape_transform_commands() {
  using namespace shape_handle_transform;
  ScriptCommandDecl adjust = script_command(kRecordAdjustShapeHandles, kAdjustFields);
  adjust.entries.print = &print_adjust;
  adjust.entries.play = &play_adjust;
  register_script_command_decl(adjust);
  ScriptCommandDecl rotate = script_command(kRecordRotateShapes);
  rotate.entries.parse = &parse_rotate;
  rotate.entries.print = &print_rotate;
  rotate.entries.play = &play_rotate;
  register_script_command_decl(rotate);
  ScriptCommandDecl skew = script_command(kRecordSkewShapes, kSkewFields);
  skew.entries.print = &print_skew;
  skew.entries.play = &play_skew;
  register_script_command_decl(skew);
}

void reset_shape_transform_for_tests() {
  using namespace shape_handle_transform;
  free_snapshots();
  state() = TransformState{};
}
