#include "app/document/selection/ShapeCreation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/Rulers.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/os/memory.h"

using namespace bw::scriptcore;

namespace shape_creation {
namespace {

constexpr int32_t kRectangleFlags = 0x110000;
constexpr int32_t kOvalFlags = 0x10000;
constexpr uint32_t kShapePartBits = 2 | 4 | 8;
constexpr uint32_t kDefaultFillBit = 2;
constexpr uint32_t kDefaultStrokeBit = 4;

struct NewShapeServices {
  NewShapeDefaultsSource defaults = nullptr;
  NewShapeFinisher finish = nullptr;
};
NewShapeServices& new_shape_services() {
  static NewShapeServices services;
  return services;
}

NewShapeDefaults current_defaults() {
  const NewShapeDefaultsSource source = new_shape_services().defaults;
  return source != nullptr ? source() : NewShapeDefaults{};
}

// The shapes made so far in each document, numbering their default names.
std::map<const canvas*, int32_t>& shape_counters() {
  static std::map<const canvas*, int32_t> counters;
  return counters;
}

// A coordinate k = 36162 / 65536 of the way from `from` to `corner`, as
// the two truncated products in doubles; an unchanged coordinate stays.
int32_t toward(int32_t from, int32_t corner) {
  if (from == corner) return from;
  return int32_t(std::trunc(double(from) * 29374.0 / 65536.0)) +
         int32_t(std::trunc(double(corner) * 36162.0 / 65536.0));
}

}  // namespace
}  // namespace shape_creation

std::array<ShapeOutlinePoint, 5> shape_outline_points(const QDRect& rect, int16_t kind) {
  using shape_creation::toward;
  const int32_t left = int32_t(rect.left) << 16, top = int32_t(rect.top) << 16;
  const int32_t right = int32_t(rect.right) << 16, bottom = int32_t(rect.bottom) << 16;
  std::array<ShapeOutlinePoint, 5> out{};
  if (kind == kShapeKindOval) {
    const int32_t mx = (left + right) / 2, my = (top + bottom) / 2;
    const LongPoint anchors[4] = {{mx, bottom}, {right, my}, {mx, top}, {left, my}};
    const LongPoint corners[4] = {{right, bottom}, {right, top}, {left, top}, {left, bottom}};
    for (int i = 0; i < 4; ++i) {
      const LongPoint a = anchors[i], b = anchors[(i + 1) % 4], k = corners[i];
      out[size_t(i)] = ShapeOutlinePoint{shape_creation::kOvalFlags,
                                         a.x,
                                         a.y,
                                         toward(a.x, k.x),
                                         toward(a.y, k.y),
                                         toward(b.x, k.x),
                                         toward(b.y, k.y)};
    }
  } else {
    const LongPoint anchors[4] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}};
    for (int i = 0; i < 4; ++i) {
      const LongPoint a = anchors[i], b = anchors[(i + 1) % 4];
      out[size_t(i)] =
          ShapeOutlinePoint{shape_creation::kRectangleFlags, a.x, a.y, a.x, a.y, b.x, b.y};
    }
  }
  out[4] = out[0];
  return out;
}

QDRect shape_drag_rect(QDPoint start, QDPoint current, bool constrain,
                       int32_t pixels_per_screen_pixel, int16_t width, int16_t height) {
  int32_t dx = int32_t(current.h) - start.h, dy = int32_t(current.v) - start.v;
  if (constrain) {
    // A square on the longer side, cut to what the picture leaves in the
    // drag's directions.
    int32_t side = std::max(std::abs(dx), std::abs(dy));
    side = std::min(side, dx < 0 ? int32_t(start.h) : width - 1 - start.h);
    side = std::min(side, dy < 0 ? int32_t(start.v) : height - 1 - start.v);
    side = std::max(side, 0);
    dx = dx < 0 ? -side : side;
    dy = dy < 0 ? -side : side;
  }
  const int32_t x0 = start.h, y0 = start.v, x1 = start.h + dx, y1 = start.v + dy;
  const int32_t c = std::max(pixels_per_screen_pixel, 1);
  return QDRect{int16_t(std::min(y0, y1)), int16_t(std::min(x0, x1)), int16_t(std::max(y0, y1) + c),
                int16_t(std::max(x0, x1) + c)};
}

int32_t document_shape_counter(const canvas* document) {
  const auto& counters = shape_creation::shape_counters();
  const auto found = counters.find(document);
  return found == counters.end() ? 0 : found->second;
}

void lower_document_shape_counter(const canvas* document) {
  auto& counters = shape_creation::shape_counters();
  const auto found = counters.find(document);
  if (found != counters.end() && found->second > 0) --found->second;
}

void forget_document_shape_counter(const canvas* document) {
  shape_creation::shape_counters().erase(document);
}

void set_new_shape_services(NewShapeDefaultsSource defaults, NewShapeFinisher finish) {
  shape_creation::new_shape_services() = {defaults, finish};
}

void finish_new_shape(shape* s, bool orient) {
  if (const NewShapeFinisher finish = shape_creation::new_shape_services().finish)
    finish(s, orient);
}

void reset_shape_creation_for_tests() {
  shape_creation::new_shape_services() = {};
  shape_creation::shape_counters().clear();
}

shape* make_shape_object(canvas* document, const QDRect& rect, int16_t kind, int16_t point_count,
                         int32_t flags) {
  if (document == nullptr) return nullptr;
  auto* s = new (std::nothrow) shape();
  if (s == nullptr) return nullptr;
  const NewShapeDefaults defaults = shape_creation::current_defaults();
  s->flags = defaults.flags;
  s->fill_colour = defaults.fill_colour;
  s->stroke_colour = defaults.stroke_colour;
  s->fill_opacity = defaults.fill_opacity;
  s->stroke_opacity = defaults.stroke_opacity;
  s->miter_limit = defaults.miter_limit;
  s->stroke_width = defaults.stroke_width;
  s->flatness = defaults.flatness;
  s->cap_join = defaults.cap_join;
  const int32_t number = ++shape_creation::shape_counters()[document];
  const int16_t entry = kind == kShapeKindRectangle ? 2
                        : kind == kShapeKindOval    ? 3
                        : kind == 103               ? 4
                                                    : 1;
  const std::string pattern =
      localized_string_or(kShapeNameTable, entry,
                          kind == kShapeKindOval ? "Oval %d" : "Rectangle %d")
          .UTF8CString();
  char name[256];
  // The table's text is a pattern with one %d; anything else is taken as is.
  if (std::count(pattern.begin(), pattern.end(), '%') == 1 &&
      pattern.find("%d") != std::string::npos)
    std::snprintf(name, sizeof name, pattern.c_str(), int(number));
  else
    std::snprintf(name, sizeof name, "%s", pattern.c_str());
  s->name.SetUTF8(name);
  if (flags != -1) s->flags = uint32_t(flags);
  s->flags |= defaults.flags & shape_creation::kShapePartBits;
  const auto points = shape_outline_points(rect, kind);
  const size_t count =
      std::max<size_t>(size_t(std::max<int16_t>(point_count, 0)) + 1, points.size());
  s->outline = bw::platform::NewHandleClear(bw::platform::Size(count * sizeof(ShapeOutlinePoint)));
  if (s->outline == nullptr) {
    release_cruiser(s);
    return nullptr;
  }
  std::memcpy(*s->outline, points.data(), points.size() * sizeof(ShapeOutlinePoint));
  s->point_count = point_count;
  s->bounds = rect;
  return s;
}

shape* create_shape_layer(canvas* document, const QDRect& rect, int16_t kind, int16_t record_flags,
                          bool orient) {
  if (document == nullptr) return nullptr;
  shape* s = make_shape_object(document, rect, kind, 4, -1);
  if (s == nullptr) {
    update_document_menus();
    show_document_alert(kAlertShapeNotMade);
    return nullptr;
  }
  const NewShapeDefaults defaults = shape_creation::current_defaults();
  if ((defaults.flags & shape_creation::kDefaultFillBit) != 0)
    s->fill_colour = defaults.fill_colour;
  if ((defaults.flags & shape_creation::kDefaultStrokeBit) != 0)
    s->stroke_colour = defaults.stroke_colour;
  if (const NewShapeFinisher finish = shape_creation::new_shape_services().finish)
    finish(s, orient);
  record_make_shape(kind, rect, record_flags);
  cruiser* current = document->current_floater;
  cruiser* parent = current != nullptr ? find_layer_parent(document, current) : nullptr;
  if (parent == nullptr || current == nullptr)
    append_child(document, s);
  else
    insert_child_after(static_cast<cruiser_group*>(parent), current, s);
  if (current != nullptr) current->selected = 0;
  s->selected = 1;
  SetCurrentFloater(document, s);
  // The entry takes the new layer back out on undo.
  if (push_undo_entry(document, kUndoFloaterAdded, kRecordMakeShape, false)) {
    if (undo_stack_entry* entry = top_undo_entry(document)) {
      entry->held_floater = nullptr;
      entry->floater_link = s;
    }
  }
  mark_document_changed(document);
  update_document_menus();
  rebuild_channel_list(document);
  update_layer_commands(true);
  invalidate_layer(document, s);
  set_document_cursor(kArrowCursor);
  return s;
}

void record_make_shape(int16_t kind, const QDRect& rect, int16_t flags) {
  const auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  const int16_t values[6] = {kind, rect.top, rect.left, rect.bottom, rect.right, flags};
  write_script_record_header(kRecordMakeShape, 0, 20);
  write(values, 12, 1);
}

namespace shape_creation {
namespace {

constexpr ScriptField kMakeShapeFields[] = {
    {.name = "type",
     .minimum = kShapeKindRectangle,
     .maximum = kShapeKindOval,
     .label = 351,
     .shown = ScriptFieldShown::kChoices,
     .choices = 2},
    {.name = "top", .minimum = -32768, .maximum = 32767, .label = 82},
    {.name = "left", .minimum = -32768, .maximum = 32767, .label = 83},
    {.name = "bottom", .minimum = -32768, .maximum = 32767, .label = 84},
    {.name = "right", .minimum = -32768, .maximum = 32767, .label = 85},
    {.name = "flags", .minimum = -32768, .maximum = 32767, .label = 95},
};

bool play_make_shape(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size < 20) return false;
  int16_t v[6];
  for (size_t i = 0; i < 6; ++i) v[i] = int16_t(bw::platform::LoadBE16(bytes + 8 + 2 * i));
  EditArea* view = current_edit_area();
  canvas* c = view != nullptr ? view->document : nullptr;
  if (c == nullptr) return false;
  const int16_t kind = std::clamp<int16_t>(v[0], kShapeKindRectangle, kShapeKindOval);
  return create_shape_layer(c, QDRect{v[1], v[2], v[3], v[4]}, kind, v[5], false) != nullptr;
}

}  // namespace
}  // namespace shape_creation

void register_shape_creation_commands() {
  ScriptCommandDecl d = script_command(kRecordMakeShape, shape_creation::kMakeShapeFields);
  d.entries.play = &shape_creation::play_make_shape;
  register_script_command_decl(d);
}
