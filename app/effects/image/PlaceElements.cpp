#include "app/effects/image/PlaceElements.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "BrushEngine/dabs/PlaceDab.h"
#include "BrushEngine/host/PaintContext.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/FieldDescriptions.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/DialogFields.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "app/tools/PaintStroke.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/os/extended_number.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/Random.h"
#include "rip/SortRecords.h"
#include "rip/Tiles.h"

namespace fximage {
namespace place_elements_detail {

using namespace bw::scriptcore;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

constexpr int16_t kUndoPlaceElements = 261;  // the record type, as the undo kind
constexpr int32_t kRecordFixedBytes = 62;
constexpr int32_t kMaxRecordData = 100000000;
// Raw data goes to the stream in pieces no larger than this.
constexpr int32_t kWritePiece = 32000;
constexpr int16_t kAlertNoStrokeTarget = 606;
constexpr int16_t kDialogId = 403;

PlaceElementsSettings& settings() {
  static PlaceElementsSettings s;
  return s;
}

std::vector<PlacedDabFactors>*& dab_watch() {
  static std::vector<PlacedDabFactors>* into = nullptr;
  return into;
}

Vec3 sub(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot3(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 cross3(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// False for a vector of length 0 (left as it is).
bool normalize3(Vec3* v) {
  const double length = std::sqrt(dot3(*v, *v));
  if (length == 0.0) return false;
  v->x /= length;
  v->y /= length;
  v->z /= length;
  return true;
}

double random_unit_interval() {
  return double(random_next()) / 2147483647.0;
}

Vec3 random_unit_vector() {
  for (;;) {
    Vec3 v{2.0 * random_unit_interval() - 1.0, 2.0 * random_unit_interval() - 1.0,
           2.0 * random_unit_interval() - 1.0};
    const double d2 = dot3(v, v);
    if (d2 < 0.25 || d2 > 1.0) continue;
    normalize3(&v);
    return v;
  }
}

// A projected coordinate as an int16; a window size of 0 (allowed in a
// script) makes the scale infinite, which must not reach the cast.
int16_t to_pixel(double v) {
  const double r = std::trunc(v + 0.5);
  if (!(r >= -32768.0)) return std::isnan(r) ? 0 : -32768;
  return r > 32767.0 ? 32767 : int16_t(r);
}

struct Sphere {
  float cx = 0, cy = 0, cz = 0;
  float radius = 1;
};

// Places the unit configuration on sphere `s` at `level`, recursing below
// the last level; false once the list could not grow.
bool place_on_spheres(const PlacementView& view, const std::vector<float>& unit, int32_t level,
                      const Sphere& s, const Sphere* parent, std::vector<SphereElement>* out) {
  const PlaceElementsSettings& st = settings();
  const auto count = int32_t(unit.size() / 3);
  for (int32_t i = 0; i < count; ++i) {
    const float qx = unit[3 * size_t(i)], qy = unit[3 * size_t(i) + 1],
                qz = unit[3 * size_t(i) + 2];
    const float px = s.cx + qx * s.radius, py = s.cy + qy * s.radius, pz = s.cz + qz * s.radius;
    if (st.cull_interiors != 0 && parent != nullptr) {
      const float dx = px - parent->cx, dy = py - parent->cy, dz = pz - parent->cz;
      if (dx * dx + dy * dy + dz * dz <= parent->radius * parent->radius) continue;
    }
    if (level + 1 < st.nlevels) {
      const Sphere child{
          px, py, pz,
          float(double(st.radius_fraction) * 2.0 / std::sqrt(double(count)) * double(s.radius))};
      if (!place_on_spheres(view, unit, level + 1, child, &s, out)) return false;
      continue;
    }
    const Vec3 p = project_point(view, Vec3{px, py, pz});
    try {
      out->push_back(SphereElement{to_pixel(p.y), to_pixel(p.x), float(p.z), qx, qy, qz});
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  return true;
}

bool element_depth_less(const void* a, const void* b) {
  return static_cast<const SphereElement*>(b)->depth > static_cast<const SphereElement*>(a)->depth;
}

// --- The record --------------------------------------------------------------------

struct RecordFields {
  PlaceElementsSettings s;
  double radius_fraction = 0, win_oversizing = 0, ambient_amt = 0;
  int32_t size = 0;
};

void store_fixed(const RecordFields& f, uint8_t* r) {
  StoreBE16(r, uint16_t(kRecordPlaceElements));
  StoreBE16(r + 2, 0);
  StoreBE32(r + 4, uint32_t(kRecordFixedBytes + f.size));
  StoreBE16(r + 8, uint16_t(f.s.niterations));
  StoreBE16(r + 10, uint16_t(f.s.npoints));
  StoreBE16(r + 12, uint16_t(f.s.nlevels));
  bw::platform::double_to_extended(f.radius_fraction, r + 14);
  bw::platform::double_to_extended(f.win_oversizing, r + 26);
  bw::platform::double_to_extended(f.ambient_amt, r + 38);
  StoreBE16(r + 50, uint16_t(f.s.dot_power));
  StoreBE16(r + 52, f.s.display_iterations != 0 ? 1 : 0);
  StoreBE16(r + 54, uint16_t(f.s.delay_time));
  StoreBE16(r + 56, f.s.cull_interiors != 0 ? 1 : 0);
  StoreBE32(r + 58, uint32_t(f.size));
}

// The record's fields; false for a record that is not one (a short or
// inconsistent length, a size of no whole elements).
bool read_fixed(const uint8_t* r, size_t size, RecordFields* f) {
  if (r == nullptr || size < size_t(kRecordFixedBytes)) return false;
  f->s.niterations = int16_t(LoadBE16(r + 8));
  f->s.npoints = int16_t(LoadBE16(r + 10));
  f->s.nlevels = int16_t(LoadBE16(r + 12));
  f->radius_fraction = bw::platform::extended_to_double(r + 14);
  f->win_oversizing = bw::platform::extended_to_double(r + 26);
  f->ambient_amt = bw::platform::extended_to_double(r + 38);
  f->s.dot_power = int16_t(LoadBE16(r + 50));
  f->s.display_iterations = LoadBE16(r + 52) != 0 ? 1 : 0;
  f->s.delay_time = int16_t(LoadBE16(r + 54));
  f->s.cull_interiors = LoadBE16(r + 56) != 0 ? 1 : 0;
  f->size = int32_t(LoadBE32(r + 58));
  f->s.radius_fraction = float(f->radius_fraction);
  f->s.win_oversizing = float(f->win_oversizing);
  f->s.ambient_amt = float(f->ambient_amt);
  return f->size >= 0 && f->size % kSphereElementBytes == 0 &&
         size_t(f->size) == size - size_t(kRecordFixedBytes);
}

void record_place_elements(const std::vector<SphereElement>& list) {
  const PlaceElementsSettings& s = settings();
  RecordFields f;
  f.s = s;
  f.radius_fraction = s.radius_fraction;
  f.win_oversizing = s.win_oversizing;
  f.ambient_amt = s.ambient_amt;
  const std::vector<uint8_t> data = pack_sphere_elements(list);
  f.size = int32_t(data.size());
  uint8_t fixed[kRecordFixedBytes] = {};
  store_fixed(f, fixed);
  WriteScriptField(fixed, kRecordFixedBytes, kSwapRaw);
  for (size_t at = 0; at < data.size(); at += size_t(kWritePiece))
    WriteScriptField(data.data() + at, int32_t(std::min(data.size() - at, size_t(kWritePiece))),
                     kSwapRaw);
}

bool fail_with_parse_error(ScriptLineContext* line, ScriptTextError fallback) {
  const int16_t code = script_parse_state().error;
  line->error = code != 0 ? code : int16_t(fallback);
  return false;
}

bool parse_place_elements(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const std::string text = line->line + '\r';
  const char* c = text.c_str() + line->cursor;
  RecordFields f;
  int16_t display = 0, cull = 0;
  script_parse_state().error = 0;
  if (!read_short_arg(&c, "niterations", &f.s.niterations, 0, 1000) ||
      !read_short_arg(&c, "npoints", &f.s.npoints, 4, 1000) ||
      !read_short_arg(&c, "nlevels", &f.s.nlevels, 1, 3) ||
      !read_double_arg(&c, "radius_fraction", &f.radius_fraction, 0.0, 2.0) ||
      !read_double_arg(&c, "win_oversizing", &f.win_oversizing, 0.0, 10.0) ||
      !read_double_arg(&c, "ambient_amt", &f.ambient_amt, 0.0, 2.0) ||
      !read_short_arg(&c, "dot_power", &f.s.dot_power, 0, 10) ||
      !read_short_arg(&c, "display_iterations", &display, 0, 1) ||
      !read_short_arg(&c, "delay_time", &f.s.delay_time, 0, 30) ||
      !read_short_arg(&c, "cull_interiors", &cull, 0, 1) ||
      !read_int32_arg(&c, "size", &f.size, 0, kMaxRecordData) || !expect_end_of_line(&c))
    return fail_with_parse_error(line, ScriptTextError::kTextLeft);
  if (f.size % kSphereElementBytes != 0) {
    line->detail = "size";
    return fail_script_line(line, ScriptTextError::kOutOfRange);
  }
  f.s.display_iterations = uint8_t(display);
  f.s.cull_interiors = uint8_t(cull);
  std::vector<uint8_t> data;
  if (f.size > 0 && !read_hex_data_lines(line, size_t(f.size), &data)) return false;
  if (records == nullptr) return true;
  std::vector<uint8_t> r(size_t(kRecordFixedBytes), 0);
  store_fixed(f, r.data());
  r.insert(r.end(), data.begin(), data.end());
  records->insert(records->end(), r.begin(), r.end());
  return true;
}

bool print_place_elements(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  RecordFields f;
  if (!read_fixed(bytes, size, &f)) return false;
  char text[512];
  std::snprintf(text, sizeof text,
                "place_elements niterations %d npoints %d nlevels %d \t\t\t\t\t\t\t\t\t\t "
                "radius_fraction %8.5f win_oversizing %8.5f ambient_amt %8.5f dot_power %d "
                "\t\t\t\t\t\t\t\t\t\t display_iterations %d delay_time %d cull_interiors %d "
                "size %" PRId32,
                f.s.niterations, f.s.npoints, f.s.nlevels, f.radius_fraction, f.win_oversizing,
                f.ambient_amt, f.s.dot_power, f.s.display_iterations, f.s.delay_time,
                f.s.cull_interiors, f.size);
  lines->push_back(text);
  write_hex_data_lines(bytes + kRecordFixedBytes, size_t(f.size), lines, 64);
  return true;
}

bool play_place_elements(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  RecordFields f;
  if (!read_fixed(bytes, size, &f)) return false;
  std::vector<SphereElement> list;
  try {
    if (!unpack_sphere_elements(bytes + kRecordFixedBytes, f.size, &list)) return false;
  } catch (const std::bad_alloc&) {
    return played_ok(Status::alert(kAlertOutOfMemory, kVXErrNoMemory));
  }
  settings() = f.s;
  // The run records itself once; the record is not written here as well.
  return played_ok(run_place_elements(true, std::move(list)));
}

// The settings; the size and the element bytes are not the editor's.
bool describe_place_elements(const uint8_t* bytes, size_t size, int32_t base) {
  namespace sc = bw::scriptcore;
  RecordFields f;
  if (!read_fixed(bytes, size, &f)) return false;
  sc::describe_integer16(392, base + 8, 0, 1000);
  sc::describe_integer16(393, base + 10, 4, 1000);
  sc::describe_integer16(394, base + 12, 1, 3);
  sc::describe_extended(395, base + 14, 0.0, 2.0);
  sc::describe_extended(396, base + 26, 0.0, 10.0);
  sc::describe_extended(397, base + 38, 0.0, 2.0);
  sc::describe_integer16(398, base + 50, 0, 10);
  sc::describe_boolean16(399, base + 52);
  sc::describe_integer16(400, base + 54, 0, 30);
  sc::describe_boolean16(401, base + 56);
  return true;
}

constexpr ScriptCommandDecl kPlaceElementsDecl =
    script_command(kRecordPlaceElements, {},
                   {.parse = &parse_place_elements,
                    .print = &print_place_elements,
                    .describe = &describe_place_elements,
                    .play = &play_place_elements});

// --- The dialog --------------------------------------------------------------------

namespace bp = bw::platform;
using Kind = bp::DialogItemKind;

constexpr int16_t kIterationsItem = 3, kShowItem = 4, kCullItem = 5, kPointsItem = 8,
                  kRadiusItem = 9, kWindowItem = 10, kAmbientItem = 11, kDelayItem = 12,
                  kLevelsItem = 13;

std::string two_decimals(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// The settings from dialog 403, each field read into a copy: only when all
// of them pass do the settings change.
bool run_dialog() {
  PlaceElementsSettings& s = settings();
  bp::ModalDialog dialog;
  dialog.resource_id = kDialogId;
  dialog.title = localized_string_or(400, 9, "Place Elements").ToStdString();
  const auto label = [](int16_t index, const char* fallback) {
    return localized_string_or(2, index, fallback).ToStdString();
  };
  dialog.items = {{1, Kind::kButton, "OK"},
                  {2, Kind::kButton, "Cancel"},
                  {6, Kind::kStaticText, "Iterations:"},
                  {kIterationsItem, Kind::kEditText, std::to_string(s.niterations), false, true},
                  {20, Kind::kStaticText, label(145, "Points")},
                  {kPointsItem, Kind::kEditText, std::to_string(s.npoints)},
                  {21, Kind::kStaticText, label(146, "Radius")},
                  {kRadiusItem, Kind::kEditText, two_decimals(s.radius_fraction)},
                  {22, Kind::kStaticText, label(147, "Window")},
                  {kWindowItem, Kind::kEditText, two_decimals(s.win_oversizing)},
                  {23, Kind::kStaticText, label(148, "Ambient")},
                  {kAmbientItem, Kind::kEditText, two_decimals(s.ambient_amt)},
                  {24, Kind::kStaticText, label(149, "Delay")},
                  {kDelayItem, Kind::kEditText, std::to_string(s.delay_time)},
                  {25, Kind::kStaticText, "Levels (1-3):"},
                  {kLevelsItem, Kind::kEditText, std::to_string(s.nlevels)},
                  {kShowItem, Kind::kCheckBox, "Show iterations", s.display_iterations != 0},
                  {kCullItem, Kind::kCheckBox, "Cull interiors", s.cull_interiors != 0}};
  // Each value beside its label, the two switches below them: the runner
  // would stack the items in number order, every label after the fields.
  constexpr int32_t kTop = 16, kPitch = 26, kHeight = 20;
  const std::pair<int16_t, int16_t> rows[] = {
      {6, kIterationsItem}, {20, kPointsItem}, {21, kRadiusItem}, {22, kWindowItem},
      {23, kAmbientItem},   {24, kDelayItem},  {25, kLevelsItem}};
  int32_t y = kTop;
  for (const auto& [label_item, field_item] : rows) {
    dialog.Find(label_item)->bounds = {16, y, 136, y + kHeight};
    dialog.Find(field_item)->bounds = {144, y, 264, y + kHeight};
    y += kPitch;
  }
  for (const int16_t item : {kShowItem, kCullItem}) {
    dialog.Find(item)->bounds = {16, y, 264, y + kHeight};
    y += kPitch;
  }
  for (;;) {
    if (bp::RunModalDialog(dialog) != bp::ModalDialogResult::kConfirmed) return false;
    PlaceElementsSettings next = s;
    double radius = 0, window = 0, ambient = 0;
    if (!get_dialog_item_short(dialog.Find(kIterationsItem), &next.niterations, 0, 1000) ||
        !get_dialog_item_short(dialog.Find(kPointsItem), &next.npoints, 4, 100) ||
        !get_dialog_item_float(dialog.Find(kRadiusItem), &radius, 0, 2, true) ||
        !get_dialog_item_float(dialog.Find(kWindowItem), &window, 2, 10, true) ||
        !get_dialog_item_float(dialog.Find(kAmbientItem), &ambient, 0, 1, true) ||
        !get_dialog_item_short(dialog.Find(kDelayItem), &next.delay_time, 0, 10) ||
        !get_dialog_item_short(dialog.Find(kLevelsItem), &next.nlevels, 1, 3))
      continue;
    next.radius_fraction = float(radius);
    next.win_oversizing = float(window);
    next.ambient_amt = float(ambient);
    next.display_iterations = dialog.Find(kShowItem)->checked ? 1 : 0;
    next.cull_interiors = dialog.Find(kCullItem)->checked ? 1 : 0;
    s = next;
    return true;
  }
}

// --- The painting ------------------------------------------------------------------

// One dab per element of the sorted list, far to near, under one undo
// entry; a cancel undoes the dabs already painted.
Status paint_elements(canvas* document, const std::vector<SphereElement>& list) {
  using Quarn::Brushwerk::Tools::finish_paint_undo;
  using Quarn::Brushwerk::Tools::push_paint_undo;
  const std::vector<PlacedDabFactors> dabs = placed_dab_factors(list, settings().ambient_amt);
  if (!push_paint_undo(kUndoPlaceElements) && document->undo_disabled == 0)
    return Status::alert(kAlertUndoFailed, kVXErrGeneral);
  begin_progress(localized_string_or(400, 8, "Placing Elements"));
  const auto count = int64_t(dabs.size());
  bool cancelled = false;
  for (int64_t i = 0; i < count && !cancelled; ++i) {
    const PlacedDabFactors& d = dabs[size_t(i)];
    plot_dab_values values;
    values.size = d.size;
    values.angle = random16();
    values.opacity = d.opacity;
    values.grain = 0x10000;
    values.rank[0] = random16();
    values.rank[1] = random16();
    values.rank[2] = random16();
    if (dab_watch() != nullptr) dab_watch()->push_back(d);
    QDRect painted{};
    plot_dab(engine_paint_context(), d.x, d.y, &painted, values, nullptr);
    cancelled = update_progress_clamped(int32_t(i * 65536 / std::max<int64_t>(count, 1)), true);
  }
  end_progress();
  if (cancelled || user_cancelled()) {
    undo_command(true);
    clear_user_cancelled();
    inval_picture_view(document);
    return Status::from_code(kVXErrUserCancelled);
  }
  finish_paint_undo();
  return Status::success();
}

}  // namespace place_elements_detail

namespace ped = place_elements_detail;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

PlaceElementsSettings& place_elements_settings() {
  return ped::settings();
}

void record_placed_element_dabs(std::vector<PlacedDabFactors>* into) {
  ped::dab_watch() = into;
}

std::vector<uint8_t> pack_sphere_elements(const std::vector<SphereElement>& list) {
  std::vector<uint8_t> out(list.size() * size_t(kSphereElementBytes));
  uint8_t* at = out.data();
  for (const SphereElement& e : list) {
    StoreBE16(at, uint16_t(e.row));
    StoreBE16(at + 2, uint16_t(e.column));
    StoreBE32(at + 4, std::bit_cast<uint32_t>(e.depth));
    StoreBE32(at + 8, std::bit_cast<uint32_t>(e.nx));
    StoreBE32(at + 12, std::bit_cast<uint32_t>(e.ny));
    StoreBE32(at + 16, std::bit_cast<uint32_t>(e.nz));
    at += kSphereElementBytes;
  }
  return out;
}

bool unpack_sphere_elements(const uint8_t* bytes, int32_t size, std::vector<SphereElement>* list) {
  if (size < 0 || size % kSphereElementBytes != 0 || (size > 0 && bytes == nullptr)) return false;
  std::vector<SphereElement> out(size_t(size / kSphereElementBytes));
  for (size_t i = 0; i < out.size(); ++i) {
    const uint8_t* at = bytes + i * size_t(kSphereElementBytes);
    out[i] = SphereElement{int16_t(LoadBE16(at)),
                           int16_t(LoadBE16(at + 2)),
                           std::bit_cast<float>(LoadBE32(at + 4)),
                           std::bit_cast<float>(LoadBE32(at + 8)),
                           std::bit_cast<float>(LoadBE32(at + 12)),
                           std::bit_cast<float>(LoadBE32(at + 16))};
  }
  *list = std::move(out);
  return true;
}

PlacementView setup_placement_view(Vec3 eye, Vec3 target, Vec3 up, double window_size, int32_t left,
                                   int32_t top, int32_t right, int32_t bottom) {
  PlacementView v;
  v.target = target;
  v.forward = ped::sub(eye, target);
  if (!ped::normalize3(&v.forward)) return v;
  v.right = ped::cross3(up, v.forward);
  if (!ped::normalize3(&v.right)) return v;
  v.up = ped::cross3(v.forward, v.right);
  v.scale_x = double(right - left) / window_size;
  v.scale_y = double(bottom - top) / window_size;
  v.cx = (double(left) + double(right)) / 2.0;
  v.cy = (double(top) + double(bottom)) / 2.0;
  v.valid = true;
  return v;
}

Vec3 project_point(const PlacementView& view, Vec3 p) {
  const Vec3 d = ped::sub(p, view.target);
  return Vec3{ped::dot3(d, view.right) * view.scale_x + view.cx,
              view.cy - ped::dot3(d, view.up) * view.scale_y, -ped::dot3(d, view.forward)};
}

std::vector<float> random_sphere_points(int32_t n) {
  if (n < 4) return {};
  const auto ticks = int32_t(TickCount());
  random_state_a.state = ticks != 0 ? ticks : kRandomFallbackSeed;
  random_state_a.seeded = 1;
  std::vector<float> points(size_t(n) * 3);
  for (int32_t i = 0; i < n; ++i) {
    const Vec3 v = ped::random_unit_vector();
    points[3 * size_t(i)] = float(v.x);
    points[3 * size_t(i) + 1] = float(v.y);
    points[3 * size_t(i) + 2] = float(v.z);
  }
  return points;
}

void relax_sphere_points(int32_t n, float* points, int16_t dot_power) {
  std::vector<float> next(size_t(n) * 3);
  // Each point reads only the previous step's positions and sums its
  // neighbours in index order, so the threads cannot change the result.
#pragma omp parallel for schedule(static)
  for (int32_t a = 0; a < n; ++a) {
    const double ax = points[3 * size_t(a)], ay = points[3 * size_t(a) + 1],
                 az = points[3 * size_t(a) + 2];
    double sx = 0, sy = 0, sz = 0;
    for (int32_t b = 0; b < n; ++b) {
      if (b == a) continue;
      const double bx = points[3 * size_t(b)], by = points[3 * size_t(b) + 1],
                   bz = points[3 * size_t(b) + 2];
      double g = ax * bx + ay * by + az * bz;
      if (!(g > 0.0)) continue;
      for (int16_t k = 0; k < dot_power; ++k) g *= g;
      sx += (bx - ax) * g;
      sy += (by - ay) * g;
      sz += (bz - az) * g;
    }
    next[3 * size_t(a)] = float(ax - 0.2 * sx);
    next[3 * size_t(a) + 1] = float(ay - 0.2 * sy);
    next[3 * size_t(a) + 2] = float(az - 0.2 * sz);
  }
  for (int32_t a = 0; a < n; ++a) {
    const double x = next[3 * size_t(a)], y = next[3 * size_t(a) + 1], z = next[3 * size_t(a) + 2];
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0) continue;
    points[3 * size_t(a)] = float(x / length);
    points[3 * size_t(a) + 1] = float(y / length);
    points[3 * size_t(a) + 2] = float(z / length);
  }
}

int64_t place_elements_bound(const PlaceElementsSettings& s) {
  int64_t n = 1;
  for (int16_t i = 0; i < s.nlevels; ++i) n *= std::max<int64_t>(s.npoints, 0);
  return n;
}

bool place_sphere_elements(const PlacementView& view, std::vector<SphereElement>* out) {
  const PlaceElementsSettings& s = ped::settings();
  std::vector<float> unit;
  try {
    unit = random_sphere_points(s.npoints);
    for (int16_t i = 0; i < s.niterations && !unit.empty(); ++i)
      relax_sphere_points(int32_t(unit.size() / 3), unit.data(), s.dot_power);
    out->clear();
    out->reserve(size_t(place_elements_bound(s) / 4));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (unit.empty()) return true;
  return ped::place_on_spheres(view, unit, 0, ped::Sphere{}, nullptr, out);
}

void sort_sphere_elements(std::vector<SphereElement>* list) {
  // The sort is not stable: a replayed list, already far to near, is left
  // as it is so that elements of equal depth keep their recorded order.
  const bool ordered = std::is_sorted(
      list->begin(), list->end(),
      [](const SphereElement& a, const SphereElement& b) { return a.depth > b.depth; });
  if (!ordered && list->size() > 1)
    sort_records(list->data(), int32_t(list->size()), int32_t(sizeof(SphereElement)),
                 &ped::element_depth_less);
}

std::vector<PlacedDabFactors> placed_dab_factors(const std::vector<SphereElement>& sorted,
                                                 float ambient) {
  std::vector<PlacedDabFactors> out;
  if (sorted.empty()) return out;
  float dmin = sorted[0].depth, dmax = sorted[0].depth;
  for (const SphereElement& e : sorted) {
    dmin = std::min(dmin, e.depth);
    dmax = std::max(dmax, e.depth);
  }
  const double range = double(dmax) - double(dmin);
  out.reserve(sorted.size());
  for (const SphereElement& e : sorted) {
    // All elements at one depth (one element, a flat arrangement) leave the
    // range 0: they are all nearest, painted at full size.
    const double k = range > 0.0 ? 1.0 - (double(e.depth) - double(dmin)) / range : 1.0;
    const double shade =
        e.nz >= 0.0f ? double(ambient) + double(e.nz) * (1.0 - double(ambient)) : double(ambient);
    out.push_back(PlacedDabFactors{
        int32_t(uint32_t(uint16_t(e.column)) << 16), int32_t(uint32_t(uint16_t(e.row)) << 16),
        int32_t(std::trunc(k * 65536.0 + 0.5)), int32_t(std::trunc(shade * 65536.0 + 0.5))});
  }
  return out;
}

Status run_place_elements(bool replay, std::vector<SphereElement> recorded) {
  using bw::effectsclassic::EffectTarget;
  canvas* document = get_current_picture();
  if (document == nullptr) return Status::success();
  if (!replay && !ped::run_dialog()) return Status::from_code(kVXErrUserCancelled);
  EffectTarget t;
  Status status;
  if (!bw::effectsclassic::resolve_effect_target(!replay, &t, &status)) {
    if (!status.ok()) return status;
    // A script played on a document without a view paints its recorded
    // elements all the same: only the placement needs the view's rectangle.
    const cruiser* f = document->current_floater;
    const bool viewless = document->edit_area == nullptr && colour_plane_of(document) != nullptr &&
                          (f == nullptr || f->kind != kFloaterGroup);
    if (!replay || !viewless) return Status::from_code(kVXErrUserCancelled);
  }
  if (!Quarn::Brushwerk::Tools::resolve_stroke_target())
    return Status::alert(ped::kAlertNoStrokeTarget, kVXErrGeneral);
  std::vector<SphereElement> list = std::move(recorded);
  if (!replay) {
    const PlaceElementsSettings& s = ped::settings();
    // npoints^nlevels reaches 10^9 from a script: counted in 64 bits and
    // held to the tile memory before anything is allocated.
    const int64_t bytes = place_elements_bound(s) * kSphereElementBytes;
    if (bytes > GetTileMemoryLimit()) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
    const QDRect& r = t.rect;
    const PlacementView view =
        setup_placement_view(Vec3{3, 4, 2}, Vec3{0, 0, 0}, Vec3{0, 0, 1}, double(s.win_oversizing),
                             r.left, r.top, r.right, r.bottom);
    if (!place_sphere_elements(view, &list)) {
      clear_user_cancelled();
      inval_picture_view(document);
      return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
    }
  }
  sort_sphere_elements(&list);
  clear_user_cancelled();
  const bool recording = suspend_script_recording();
  Status done = ped::paint_elements(document, list);
  restore_script_recording(recording);
  if (!done.ok()) return done;
  ped::record_place_elements(list);
  MarkDocumentChanged(document, true);
  Quarn::Brushwerk::Menus::update_menus();
  inval_picture_rect(document, QDRect{0, 0, document->height, document->width});
  return Status::success();
}

void register_place_elements() {
  using Quarn::Brushwerk::Menus::EffectArguments;
  using Quarn::Brushwerk::Menus::EntryOutcome;
  register_script_command_decl(ped::kPlaceElementsDecl);
  Quarn::Brushwerk::Menus::register_effect_entry_point(
      "place_elements_command", [](const EffectArguments& a) {
        const bool replay = a.count > 0 && a.values[0] != 0;
        const Status done = run_place_elements(replay);
        if (done.cancelled()) return EntryOutcome::kCancelled;
        if (!done.ok()) show_status(done);
        return EntryOutcome::kDone;
      });
}

void reset_place_elements_for_tests() {
  ped::settings() = {};
  ped::dab_watch() = nullptr;
}

}  // namespace fximage
