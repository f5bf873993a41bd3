#include "app/shapes/ShapeBlend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "app/document/layers/FloaterCopy.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "app/shapes/ShapeBlendDialog.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePointAdd.h"
#include "app/shapes/ShapePoints.h"
#include "platform/os/endian.h"
#include "rip/Lists.h"
#include "rip/PackedColour.h"

using namespace bw::scriptcore;

namespace shape_blend {
namespace {

namespace menus = Quarn::Brushwerk::Menus;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::LoadBEFloat;

constexpr int32_t kOne = 65536;
constexpr int32_t kFlatness = 4096;
constexpr int16_t kBlendNameEntry = 7;
// Swap kinds of the recording writer.
constexpr int16_t kWord16 = 1;
constexpr int16_t kWord32 = 3;

BlendSettings& settings_storage() {
  static BlendSettings s;
  return s;
}

// --- The selection and its compatibility ---

struct WorkNode {
  cruiser* layer;
  int depth;
};

// Depth first: a selected layer is taken whole, an unselected open group is
// entered.
void collect_selected(cruiser* container, int depth, std::vector<WorkNode>* out) {
  ListLinks* head = child_list(container);
  if (head == nullptr) return;
  for (ListLinks* l = head->next; l != nullptr && l != head; l = l->next) {
    cruiser* f = floater_of(l);
    if (f->selected != 0) {
      out->push_back({f, depth});
    } else if (f->kind == kFloaterGroup && f->expanded != 0) {
      collect_selected(f, depth + 1, out);
    }
  }
}

std::vector<cruiser*> children_of(cruiser* group) {
  std::vector<cruiser*> out;
  ListLinks* head = child_list(group);
  for (ListLinks* l = head != nullptr ? head->next : nullptr; l != nullptr && l != head;
       l = l->next)
    out.push_back(floater_of(l));
  return out;
}

std::vector<shape*> members_of(shape* s) {
  std::vector<shape*> out;
  for_each_compound_member(s, [&](shape* m) { out.push_back(m); });
  return out;
}

bool shapes_compatible(shape* a, shape* b) {
  if (shape_is_open(a) != shape_is_open(b)) return false;
  const std::vector<shape*> ma = members_of(a), mb = members_of(b);
  if (ma.size() != mb.size()) return false;
  for (size_t i = 0; i < ma.size(); ++i)
    if (!shapes_compatible(ma[i], mb[i])) return false;
  return true;
}

bool layers_compatible(cruiser* a, cruiser* b) {
  if (is_shape_layer(a) && is_shape_layer(b))
    return shapes_compatible(static_cast<shape*>(a), static_cast<shape*>(b));
  if (a->kind != kFloaterGroup || b->kind != kFloaterGroup) return false;
  const std::vector<cruiser*> ca = children_of(a), cb = children_of(b);
  if (ca.size() != cb.size()) return false;
  for (size_t i = 0; i < ca.size(); ++i)
    if (!layers_compatible(ca[i], cb[i])) return false;
  return true;
}

// --- Fixed arithmetic ---

// a x f, truncated towards zero as the older core's products are.
int32_t times(int32_t a, int32_t f) {
  return int32_t(int64_t(a) * f / kOne);
}

int32_t mix(int32_t from, int32_t to, int32_t f) {
  return times(to, f) + times(from, kOne - f);
}

int32_t rounded_channel(int32_t a, int32_t b, int32_t f) {
  return a + int32_t(std::lround(double(b - a) * f / kOne));
}

// --- Segments ---

// The anchor that ends the segment leaving record i (record n is the
// closing copy).
const ShapeOutlinePoint& segment_end(const shape* s, int16_t i) {
  return shape_points(s)[i + 1];
}

bool segment_straight(const shape* s, int16_t i) {
  const ShapeOutlinePoint& p = shape_points(s)[i];
  const ShapeOutlinePoint& q = segment_end(s, i);
  return same_point(c1_of(p), anchor_of(p)) && same_point(c2_of(p), anchor_of(q));
}

bool segment_straight_horizontal(const shape* s, int16_t i) {
  return segment_straight(s, i) && shape_points(s)[i].y == segment_end(s, i).y;
}

// --- Aligning a closed path's start ---

// The lowest flattened sample of the path: the index of its segment's start
// and its parameter (0 only when the first anchor is the lowest). The
// flattener is asked segment by segment, not through the path walker, so
// that no record pointer is held when the start is split off.
std::pair<int16_t, int32_t> lowest_sample(shape* s) {
  const ShapeOutlinePoint* p = shape_points(s);
  int16_t index = 0;
  int32_t t = 0;
  int32_t lowest = p[0].y;
  for (int16_t i = 0; i < s->point_count; ++i) {
    if (segment_kind(p[i]) != 1) continue;
    const int n =
        flatten_segment(anchor_of(p[i]), c1_of(p[i]), c2_of(p[i]), anchor_of(p[i + 1]), kFlatness);
    const FlattenedPoint* f = flattened_points();
    for (int k = 1; k < n; ++k) {
      if (f[k].y > lowest) {
        lowest = f[k].y;
        index = i;
        t = f[k].t;
      }
    }
  }
  return {index, t};
}

void rotate_path_start(shape* s) {
  if (!shape_has_points(s) || s->point_count < 2) return;
  auto [index, t] = lowest_sample(s);
  const int16_t n = s->point_count;
  if (t == 0) {
    const auto previous = int16_t(index == 0 ? n - 1 : index - 1);
    if (segment_straight_horizontal(s, index)) {
      t = kOne / 2;
    } else if (segment_straight_horizontal(s, previous)) {
      index = previous;
      t = kOne / 2;
    }
  }
  int16_t start = index;
  if (t > 65280) {
    start = int16_t((index + 1) % n);
  } else if (t > 256) {
    if (!split_shape_segment(s, index, t)) return;
    start = int16_t(index + 1);
  }
  ShapeUpdateLock lock(s);
  ShapeOutlinePoint* p = shape_points(s);
  std::rotate(p, p + start, p + s->point_count);
  rewrite_closing_copy(s);
}

// --- Arc-length matching of two paths (one path each, no members) ---

struct PathCursor {
  shape* s;
  double total;
  double done = 0;  // length before the current segment
  int16_t index = 0;
};

// The next segment from the cursor on (kind 0 starts none); false at the
// path's end.
bool next_segment(PathCursor& c) {
  const ShapeOutlinePoint* p = shape_points(c.s);
  while (c.index < c.s->point_count && segment_kind(p[c.index]) == 0) ++c.index;
  return c.index < c.s->point_count;
}

// The point blocks are int16-counted; matching stops short of their end.
constexpr int16_t kMostMatchedPoints = 32000;

void match_two_paths(shape* x, shape* y) {
  if (!shape_has_points(x) || !shape_has_points(y)) return;
  PathCursor a{x, path_length(x)}, b{y, path_length(y)};
  if (a.total <= 0 || b.total <= 0) return;
  while (next_segment(a) && next_segment(b)) {
    const double la = segment_length(a.s, a.index), lb = segment_length(b.s, b.index);
    const double da = (a.done + la) / a.total, db = (b.done + lb) / b.total;
    if (std::fabs(da - db) <= 0.01 ||
        std::max(x->point_count, y->point_count) >= kMostMatchedPoints) {
      a.done += la;
      b.done += lb;
    } else {
      // The segment that ends later is split where the other one ends.
      const bool split_b = da < db;
      PathCursor& longer = split_b ? b : a;
      PathCursor& shorter = split_b ? a : b;
      const double start = longer.done / longer.total;
      const double fraction = (std::min(da, db) - start) / (std::max(da, db) - start);
      const int32_t t = std::clamp(int32_t(fraction * kOne), 256, kOne - 1);
      if (!split_shape_segment(longer.s, longer.index, t)) return;
      longer.done += segment_length(longer.s, longer.index);
      shorter.done += split_b ? la : lb;
    }
    ++a.index;
    ++b.index;
  }
}

void match_shapes(shape* x, shape* y) {
  match_two_paths(x, y);
  const std::vector<shape*> mx = members_of(x), my = members_of(y);
  for (size_t i = 0; i < std::min(mx.size(), my.size()); ++i) match_shapes(mx[i], my[i]);
}

// --- Interpolating one path ---

void interpolate_path(shape* c, shape* t, int32_t s) {
  if (shape_has_points(c) && shape_has_points(t)) {
    ShapeUpdateLock lock(c);
    ShapeOutlinePoint* p = shape_points(c);
    const ShapeOutlinePoint* q = shape_points(t);
    // Paired over the smaller count: with arc length off the two paths may
    // differ, and the copy's block holds only its own points.
    const int16_t n = std::min(c->point_count, t->point_count);
    for (int16_t i = 0; i < n; ++i) {
      p[i].x = mix(p[i].x, q[i].x, s);
      p[i].y = mix(p[i].y, q[i].y, s);
      p[i].c1x = mix(p[i].c1x, q[i].c1x, s);
      p[i].c1y = mix(p[i].c1y, q[i].c1y, s);
      p[i].c2x = mix(p[i].c2x, q[i].c2x, s);
      p[i].c2y = mix(p[i].c2y, q[i].c2y, s);
    }
    rewrite_closing_copy(c);
  }
  const std::vector<shape*> mc = members_of(c), mt = members_of(t);
  for (size_t i = 0; i < std::min(mc.size(), mt.size()); ++i) interpolate_path(mc[i], mt[i], s);
}

uint16_t mixed_opacity(uint16_t from, uint16_t to, int32_t l) {
  const int32_t v = times(from, kOne - l) + times(to, l);
  return uint16_t(std::clamp(v, 0, 65535));
}

// --- Fill and stroke of the two ends ---

// What reconciling changed on one end, to be put back.
struct EndChange {
  shape* s = nullptr;
  uint32_t flags = 0;
  int32_t stroke_width = 0;
  uint32_t stroke_colour = 0;
  uint32_t fill_colour = 0;
  uint16_t fill_opacity = 0;
};

EndChange saved(shape* s) {
  return {s, s->flags, s->stroke_width, s->stroke_colour, s->fill_colour, s->fill_opacity};
}

void put_back(const EndChange& e) {
  if (e.s == nullptr) return;
  e.s->flags = e.flags;
  e.s->stroke_width = e.stroke_width;
  e.s->stroke_colour = e.stroke_colour;
  e.s->fill_colour = e.fill_colour;
  e.s->fill_opacity = e.fill_opacity;
}

// An end without a stroke gets an invisible one in the other's colour, an
// end without a fill a transparent one, so that both fade in or out.
void reconcile(shape* a, shape* b) {
  const bool sa = (a->flags & kFloaterShapeStroked) != 0;
  const bool sb = (b->flags & kFloaterShapeStroked) != 0;
  if (sa != sb) {
    shape* off = sa ? b : a;
    const shape* on = sa ? a : b;
    off->flags |= kFloaterShapeStroked;
    off->stroke_width = 0;
    off->stroke_colour = on->stroke_colour;
  }
  const bool fa = (a->flags & kFloaterShapeFilled) != 0;
  const bool fb = (b->flags & kFloaterShapeFilled) != 0;
  if (fa != fb) {
    shape* off = fa ? b : a;
    const shape* on = fa ? a : b;
    off->flags |= kFloaterShapeFilled;
    off->fill_opacity = 0;
    off->fill_colour = on->fill_colour;
  }
}

void orient_group_shapes(cruiser* group) {
  for_each_document_shape(group, [](shape* s) { set_shape_orientation(s, 1); });
}

std::string blend_group_name(int32_t number) {
  const std::string pattern =
      localized_string_or(kShapeNameTable, kBlendNameEntry, "Blend %d").UTF8CString();
  char name[256];
  // The table's text is a pattern with one %d; anything else is taken as is.
  if (std::count(pattern.begin(), pattern.end(), '%') == 1 &&
      pattern.find("%d") != std::string::npos)
    std::snprintf(name, sizeof name, pattern.c_str(), int(number));
  else
    std::snprintf(name, sizeof name, "%s", pattern.c_str());
  return name;
}

// --- The script command ---

bool decode(const uint8_t* bytes, size_t size, BlendSettings* out) {
  if (size != size_t(kBlendRecordBytes) || LoadBE32(bytes + 4) != uint32_t(kBlendRecordBytes))
    return false;
  const float perspective = LoadBEFloat(bytes + 8);
  if (!std::isfinite(perspective)) return false;
  BlendSettings s;
  s.perspective = std::clamp(double(perspective), 0.01, 100.0);
  const auto word = [&](size_t at, int lowest, int highest) {
    return int16_t(std::clamp(int(int16_t(LoadBE16(bytes + at))), lowest, highest));
  };
  s.steps = word(12, 1, 100);
  s.ramp_kind = word(14, 1, 4);
  s.colour_space = word(16, 1, 3);
  s.arc_length = word(18, 0, 1) != 0;
  s.align_starts = word(20, 0, 1) != 0;
  *out = s;
  return true;
}

bool print_blend(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  BlendSettings s;
  if (!decode(bytes, size, &s)) return false;
  char text[200];
  std::snprintf(text, sizeof text,
                "blend perspective %8.5f count %d ramp_kind %d color_space %d arc_length %d "
                "align_starts %d",
                s.perspective, int(s.steps), int(s.ramp_kind), int(s.colour_space),
                s.arc_length ? 1 : 0, s.align_starts ? 1 : 0);
  lines->emplace_back(text);
  return true;
}

bool play_blend(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  BlendSettings s;
  if (!decode(bytes, size, &s)) return false;
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  blend_settings() = s;
  const Status built = build_blend(document);
  record_blend();
  // The player's caller tells why the script stopped.
  report_failure(built);
  return built.ok();
}

constexpr ScriptField kBlendFields[] = {
    {.name = "perspective",
     .type = ScriptFieldType::kFloat,
     .minimum = 0.01,
     .maximum = 100,
     .label = 352},
    {.name = "count", .type = ScriptFieldType::kInt16, .minimum = 1, .maximum = 100, .label = 353},
    {.name = "ramp_kind",
     .type = ScriptFieldType::kInt16,
     .minimum = 1,
     .maximum = 4,
     .label = 354},
    {.name = "color_space",
     .type = ScriptFieldType::kInt16,
     .minimum = 1,
     .maximum = 3,
     .label = 355},
    {.name = "arc_length",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 1,
     .label = 356},
    {.name = "align_starts",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 1,
     .label = 357},
};

}  // namespace
}  // namespace shape_blend

BlendSettings& blend_settings() {
  using namespace shape_blend;
  return settings_storage();
}

int32_t check_blend_selection(canvas* document) {
  using namespace shape_blend;
  if (document == nullptr) return 1;
  std::vector<WorkNode> nodes;
  collect_selected(document, 1, &nodes);
  if (nodes.size() < 2) return 1;
  if (!is_shape_layer(nodes[0].layer) && nodes[0].layer->kind != kFloaterGroup) return 2;
  for (size_t i = 1; i < nodes.size(); ++i)
    if (nodes[i].depth != nodes[i - 1].depth ||
        !layers_compatible(nodes[i - 1].layer, nodes[i].layer))
      return 2;
  return 0;
}

int32_t blend_spacing(double x) {
  using namespace shape_blend;
  const BlendSettings& s = blend_settings();
  const double p = s.perspective;
  if (p != 1.0) x = std::log((p - 1.0) * x + 1.0) / std::log(p);
  switch (s.ramp_kind) {
    case kBlendRampEaseIn:
      x = x * x;
      break;
    case kBlendRampEaseOut:
      x = 1.0 - (1.0 - x) * (1.0 - x);
      break;
    case kBlendRampEaseInOut:
      x = x * x * (3.0 - 2.0 * x);
      break;
    default:
      break;
  }
  return int32_t(x * 65536.0 + 0.5);
}

uint32_t interpolate_colour(uint32_t a, uint32_t b, int32_t f) {
  using namespace shape_blend;
  const auto channel = [](uint32_t c, int shift) { return int32_t((c >> shift) & 0xFF); };
  const int16_t space = blend_settings().colour_space;
  if (space != kBlendSpaceHueUp && space != kBlendSpaceHueDown) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0})
      out |= uint32_t(rounded_channel(channel(a, shift), channel(b, shift), f)) << shift;
    return out;
  }
  const uint32_t ha = rgb_to_hls(a & 0xFFFFFF), hb = rgb_to_hls(b & 0xFFFFFF);
  const int32_t from = channel(ha, 24);
  int32_t to = channel(hb, 24);
  if (space == kBlendSpaceHueUp && to < from) to += 256;
  if (space == kBlendSpaceHueDown && to > from) to -= 256;
  const int32_t hue = ((rounded_channel(from, to, f) % 256) + 256) % 256;
  const uint32_t hls = (uint32_t(hue) << 24) |
                       (uint32_t(rounded_channel(channel(ha, 16), channel(hb, 16), f)) << 16) |
                       (uint32_t(rounded_channel(channel(ha, 8), channel(hb, 8), f)) << 8);
  return hls_to_rgb(hls) & 0xFFFFFF;
}

double segment_length(const shape* s, int16_t i) {
  using namespace shape_blend;
  const ShapeOutlinePoint* p = shape_points(s);
  if (p == nullptr || i < 0 || i >= s->point_count) return 0;
  const int n =
      flatten_segment(anchor_of(p[i]), c1_of(p[i]), c2_of(p[i]), anchor_of(p[i + 1]), kFlatness);
  const FlattenedPoint* f = flattened_points();
  double length = 0;
  for (int k = 1; k < n; ++k)
    length += std::hypot(double(f[k].x - f[k - 1].x), double(f[k].y - f[k - 1].y)) / kOne;
  return length;
}

double path_length(const shape* s) {
  using namespace shape_blend;
  if (!shape_has_points(s)) return 0;
  double length = 0;
  for (int16_t i = 0; i < s->point_count; ++i)
    if (segment_kind(shape_points(s)[i]) != 0) length += segment_length(s, i);
  return length;
}

void align_path_start(cruiser* layer) {
  using namespace shape_blend;
  if (layer == nullptr) return;
  if (layer->kind == kFloaterGroup) {
    for (cruiser* child : children_of(layer)) align_path_start(child);
    return;
  }
  if (!is_shape_layer(layer)) return;
  auto* s = static_cast<shape*>(layer);
  if (shape_is_open(s)) return;
  for_each_path(s, [](shape* path) { rotate_path_start(path); });
}

void match_arc_lengths(cruiser* x, cruiser* y) {
  using namespace shape_blend;
  if (x == nullptr || y == nullptr) return;
  if (x->kind == kFloaterGroup && y->kind == kFloaterGroup) {
    const std::vector<cruiser*> cx = children_of(x), cy = children_of(y);
    for (size_t i = 0; i < std::min(cx.size(), cy.size()); ++i) match_arc_lengths(cx[i], cy[i]);
    return;
  }
  if (is_shape_layer(x) && is_shape_layer(y))
    match_shapes(static_cast<shape*>(x), static_cast<shape*>(y));
}

void interpolate_blend_layer(cruiser* copy, cruiser* target, int32_t shaped, int32_t linear) {
  using namespace shape_blend;
  if (copy == nullptr || target == nullptr) return;
  if (copy->kind == kFloaterGroup && target->kind == kFloaterGroup) {
    const std::vector<cruiser*> cc = children_of(copy), ct = children_of(target);
    for (size_t i = 0; i < std::min(cc.size(), ct.size()); ++i)
      interpolate_blend_layer(cc[i], ct[i], shaped, linear);
    update_group_bounds(copy);
    return;
  }
  if (!is_shape_layer(copy) || !is_shape_layer(target)) return;
  auto* c = static_cast<shape*>(copy);
  const auto* t = static_cast<const shape*>(target);
  c->fill_colour = interpolate_colour(c->fill_colour, t->fill_colour, linear);
  c->stroke_colour = interpolate_colour(c->stroke_colour, t->stroke_colour, linear);
  c->stroke_width = mix(c->stroke_width, t->stroke_width, shaped);
  c->fill_opacity = mixed_opacity(c->fill_opacity, t->fill_opacity, linear);
  c->stroke_opacity = mixed_opacity(c->stroke_opacity, t->stroke_opacity, linear);
  interpolate_path(c, static_cast<shape*>(target), shaped);
  compute_shape_bounds(c);
}

cruiser_group* make_blend_group(canvas* document, cruiser* b, cruiser* a) {
  using namespace shape_blend;
  if (document == nullptr || b == nullptr || a == nullptr) return nullptr;
  const BlendSettings& settings = blend_settings();
  cruiser* first = b;
  cruiser* second = a;
  if (settings.arc_length) {
    first = copy_layer(b, nullptr);
    second = copy_layer(a, nullptr);
    if (first == nullptr || second == nullptr) {
      release_cruiser(first);
      release_cruiser(second);
      return nullptr;
    }
    if (settings.align_starts) {
      align_path_start(first);
      align_path_start(second);
    }
    match_arc_lengths(first, second);
  }
  const auto release_ends = [&] {
    if (!settings.arc_length) return;
    release_cruiser(first);
    release_cruiser(second);
  };
  cruiser_group* group = new_layer_group();
  if (group == nullptr) {
    release_ends();
    return nullptr;
  }
  group->name.AssignUTF8(blend_group_name(++document->blend_counter).c_str());
  EndChange first_change, second_change;
  if (is_shape_layer(first) && is_shape_layer(second)) {
    first_change = saved(static_cast<shape*>(first));
    second_change = saved(static_cast<shape*>(second));
    reconcile(static_cast<shape*>(first), static_cast<shape*>(second));
  }
  bool ok = true;
  const int steps = settings.steps;
  for (int i = 1; i <= steps && ok; ++i) {
    const double u = double(i) / double(steps + 1);
    const int32_t shaped = blend_spacing(u);
    const auto linear = int32_t(u * 65536.0 + 0.5);
    cruiser* step = copy_layer(first, nullptr);
    if (step == nullptr) {
      ok = false;
      break;
    }
    // The group is selected as a whole; its steps are not.
    step->selected = 0;
    append_child(group, step);
    interpolate_blend_layer(step, second, shaped, linear);
  }
  // Without arc length the ends are the user's own layers: every attribute
  // reconciling touched is put back, not only the fill and stroke bits.
  if (!settings.arc_length) {
    put_back(first_change);
    put_back(second_change);
  }
  release_ends();
  if (!ok) {
    release_cruiser(group);
    return nullptr;
  }
  return group;
}

Status build_blend(canvas* document) {
  using namespace shape_blend;
  if (document == nullptr) return Status::from_code(kVXErrUserCancelled);
  std::vector<WorkNode> nodes;
  collect_selected(document, 1, &nodes);
  prepare_undo(kRecordBlend, document);
  Status built;
  for (size_t i = 0; i + 1 < nodes.size(); ++i) {
    cruiser* a = nodes[i].layer;
    cruiser* b = nodes[i + 1].layer;
    invalidate_layer(document, a);
    cruiser_group* group = make_blend_group(document, b, a);
    if (group == nullptr) {
      built = Status::alert(kAlertOutOfMemory);
      break;
    }
    list_insert_after(a->link.previous, &group->link);
    orient_group_shapes(group);
    new_undo_change_record(group, nullptr, document);
    group->selected = 1;
    update_group_bounds(group);
    invalidate_layer(document, group);
  }
  mark_document_changed(document);
  rebuild_channel_list(document);
  update_layer_commands(true);
  menus::update_menus();
  return built;
}

int32_t run_blend_command(canvas* document) {
  using namespace shape_blend;
  const int32_t check = check_blend_selection(document);
  if (check != 0) return check;
  if (!blend_dialog()) return 0;
  const Status built = build_blend(document);
  record_blend();
  report_failure(built);
  return 0;
}

std::vector<uint8_t> encode_blend_record() {
  using namespace shape_blend;
  const BlendSettings& s = blend_settings();
  std::vector<uint8_t> out(size_t(kBlendRecordBytes), 0);
  bw::platform::StoreBE16(out.data(), uint16_t(kRecordBlend));
  bw::platform::StoreBE32(out.data() + 4, uint32_t(kBlendRecordBytes));
  bw::platform::StoreBEFloat(out.data() + 8, float(s.perspective));
  const int16_t words[5] = {s.steps, s.ramp_kind, s.colour_space, int16_t(s.arc_length ? 1 : 0),
                            int16_t(s.align_starts ? 1 : 0)};
  for (size_t i = 0; i < 5; ++i)
    bw::platform::StoreBE16(out.data() + 12 + 2 * i, uint16_t(words[i]));
  return out;
}

void record_blend() {
  using namespace shape_blend;
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  const BlendSettings& s = blend_settings();
  write_script_record_header(kRecordBlend, 0, kBlendRecordBytes);
  const auto perspective = float(s.perspective);
  write(&perspective, 4, kWord32);
  const int16_t words[5] = {s.steps, s.ramp_kind, s.colour_space, int16_t(s.arc_length ? 1 : 0),
                            int16_t(s.align_starts ? 1 : 0)};
  write(words, int32_t(sizeof words), kWord16);
}

void register_shape_blend_commands() {
  using namespace shape_blend;
  ScriptCommandDecl decl = script_command(kRecordBlend, kBlendFields);
  decl.entries = {.print = &print_blend, .play = &play_blend};
  register_script_command_decl(decl);
  menus::register_command_record(
      {"MenuShapes|Blend",
       kBlendCommand,
       [](const menus::CommandCall&) { run_blend_command(get_current_picture()); },
       {}});
}

void reset_shape_blend_for_tests() {
  using namespace shape_blend;
  blend_settings() = BlendSettings{};
}
