#include "app/effects/image/DropShadow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/document/layers/DynamicLayerConfirm.h"
#include "app/document/layers/Flatten.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/FieldDescriptions.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/DialogFields.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"

namespace fximage {
namespace drop_shadow_detail {

using namespace bw::scriptcore;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

constexpr int16_t kUndoDropShadow = 130;
constexpr int32_t kRecordBytes = 28;
constexpr uint32_t kEmpty = 0xFF000000u;  // fully transparent black
// The dialog's range alerts: opacity, radius, thinness.
constexpr int16_t kAlertOpacityRange = 327;
constexpr int16_t kAlertRadiusRange = 328;
constexpr int16_t kAlertThinnessRange = 329;

DropShadowSettings& settings() {
  static DropShadowSettings s;
  return s;
}

bool plain_image_layer(const cruiser* f) {
  const auto* l = dynamic_cast<const layer*>(f);
  return l != nullptr && l->kind == kFloaterPixel && l->reference_kind == 0;
}

// A row of the layer's colour plane, the row held within the plane and the
// columns outside it empty.
void read_row_padded(layer* l, int32_t row, int32_t column, int32_t count, uint32_t* out) {
  std::fill(out, out + count, kEmpty);
  const int32_t y = std::clamp<int32_t>(row, 0, l->height - 1);
  const int32_t from = std::max(column, 0), to = std::min<int32_t>(column + count, l->width);
  if (to > from) ReadPictureRow(colour_plane_of(l), y, from, to - from, out + (from - column));
}

// --- The shadow group ---------------------------------------------------------------

// Links the new shadow layer and group in the source's place, every change
// in the open undo entry: G after S, S into G, L into G ahead of S.
void link_group(canvas* document, layer* s, layer* shadow, cruiser_group* g) {
  new_undo_change_record(g, nullptr, document);
  list_insert_after(&s->link, &g->link);
  new_undo_insert_record(s);
  list_remove(&s->link);
  insert_child_after(g, nullptr, s);
  QDRect united{0, 0, 0, 0};
  get_layer_bounds(s, &united);
  new_undo_change_record(shadow, nullptr, document);
  insert_child_after(g, nullptr, shadow);
  QDRect b{0, 0, 0, 0};
  get_layer_bounds(shadow, &b);
  united = QDRect{std::min(united.top, b.top), std::min(united.left, b.left),
                  std::max(united.bottom, b.bottom), std::max(united.right, b.right)};
  g->origin_h = united.left;
  g->origin_v = united.top;
  g->bounds = united;
}

std::string group_name(const cruiser* s) {
  // The table's entry names the layer where it says "%s"; nothing else of
  // it is taken as a format.
  std::string text = localized_string_or(1, 258, "%s Shadow Group").UTF8String();
  const std::string name = s->name.UTF8String();
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
  if (text.size() > 32) text.resize(32);
  return text;
}

Status make_drop_shadow_group(canvas* document, layer* s) {
  const DropShadowSettings& set = settings();
  std::vector<ShadowSpan> spans;
  QDRect k{0, 0, 0, 0};
  int32_t points = 0;
  if (!shadow_kernel(set.radius, set.angle, set.thinness, &spans, &k, &points))
    return Status::alert(kAlertUndoFailed, kVXErrParameter);
  const QDRect sb = s->bounds;
  const int32_t h = sb.bottom - sb.top, w = sb.right - sb.left;
  if (h <= 0 || w <= 0) return Status::success();
  layer* shadow = new_layer(h + k.bottom - k.top, w + k.right - k.left, kEmpty);
  if (shadow == nullptr) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  std::vector<uint32_t> row;
  try {
    row.resize(size_t(w));
  } catch (const std::bad_alloc&) {
    release_cruiser(shadow);
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  for (int32_t i = 0; i < h; ++i) {
    ReadPictureRow(colour_plane_of(s), sb.top - s->origin_v + i, sb.left - s->origin_h, w,
                   row.data());
    // Black, keeping the layer's transparency.
    for (uint32_t& p : row) p &= 0xFF000000u;
    WritePictureRow(colour_plane_of(shadow), -k.top + i, -k.left, w, row.data());
  }
  Status blurred = blur_transparency_elliptic(shadow, QDRect{0, 0, shadow->height, shadow->width},
                                              set.radius, set.angle, set.thinness);
  if (!blurred.ok()) {
    clear_user_cancelled();
    release_cruiser(shadow);
    return blurred;
  }
  shadow->bounds =
      QDRect{int16_t(sb.top + k.top + set.dy), int16_t(sb.left + k.left + set.dx),
             int16_t(sb.bottom + k.bottom + set.dy), int16_t(sb.right + k.right + set.dx)};
  shadow->origin_h = shadow->bounds.left;
  shadow->origin_v = shadow->bounds.top;
  shadow->selected = 0;
  shadow->name = localized_string_or(1, 259, "Shadow");
  shadow->layer_opacity = set.opacity;
  shadow->composite_method = s->composite_method;
  shadow->depth_method = s->depth_method;
  shadow->masking_options[0] = s->masking_options[0];
  shadow->masking_options[1] = 1;
  shadow->expanded = s->expanded;
  shadow->marquee_rect = QDRect{0, 0, shadow->height, shadow->width};
  inval_picture_rect(document, shadow->bounds);

  cruiser_group* g = new_layer_group();
  if (g == nullptr) {
    release_cruiser(shadow);
    return Status::alert(kAlertUndoFailed, kVXErrNoMemory);
  }
  g->expanded = 0;
  g->selected = s->selected;
  s->selected = 0;
  g->name.SetUTF8(group_name(s).c_str());
  const bool was_current = document->current_floater == s;
  link_group(document, s, shadow, g);
  if (was_current) SetCurrentFloater(document, g);
  invalidate_floater(document, g);
  MarkDocumentChanged(document, true);
  rebuild_channel_list(document);
  update_layer_commands(true);
  if (!settings().collapse) return Status::success();
  const Result<layer*> one = collapse_group_to_layer(g, 0, 0, true, 0xFFFF, true);
  // The caller undoes the entry, which gives the source its place back.
  if (!one.ok()) return Status::alert(kAlertUndoFailed, kVXErrGeneral);
  return Status::success();
}

// Every layer that draws itself, under `f` (itself included).
void dynamic_layers(cruiser* f, std::vector<cruiser*>* out) {
  if (f->kind == kFloaterGroup) {
    for (cruiser* c = first_child(f); c != nullptr;) {
      cruiser* next = next_floater(c, &static_cast<cruiser_group*>(f)->children);
      dynamic_layers(c, out);
      c = next;
    }
    return;
  }
  if (!plain_image_layer(f)) out->push_back(f);
}

Status shadow_each(canvas* document, cruiser* f) {
  if (f->kind == kFloaterGroup) {
    auto* group = static_cast<cruiser_group*>(f);
    for (cruiser* c = first_child(group); c != nullptr;) {
      // Taken first: handling a child puts a new group in its place.
      cruiser* next = next_floater(c, &group->children);
      Status done = shadow_each(document, c);
      if (!done.ok()) return done;
      c = next;
    }
    update_group_bounds(group);
    if (document->current_floater == group) invalidate_floater(document, group);
    return Status::success();
  }
  auto* l = dynamic_cast<layer*>(f);
  if (l == nullptr || !plain_image_layer(l))
    return Status::alert(bw::effectsclassic::kAlertLayerNotConverted);
  return make_drop_shadow_group(document, l);
}

// --- The dialog --------------------------------------------------------------------

namespace bp = bw::platform;
using Kind = bp::DialogItemKind;

constexpr int16_t kDxItem = 3, kDyItem = 4, kOpacityItem = 5, kRadiusItem = 6, kAngleItem = 7,
                  kThinnessItem = 8, kCollapseItem = 9;

std::string one_decimal(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

// A click on a label selects the whole text of its field, ready to be typed
// over.
void label_hit(void*, bp::ModalDialog& dialog, int16_t item) {
  struct LabelField {
    int16_t label, field;
  };
  static constexpr LabelField kLabels[] = {
      {10, kDxItem},    {12, kDxItem},       {11, kDyItem},
      {13, kDyItem},    {14, kRadiusItem},   {15, kRadiusItem},
      {16, kAngleItem}, {17, kThinnessItem}, {18, kOpacityItem}};
  for (const LabelField& l : kLabels) {
    if (l.label != item) continue;
    if (bp::DialogItem* field = dialog.Find(l.field); field != nullptr && field->enabled) {
      dialog.focus = l.field;
      field->select_text = true;
    }
    return;
  }
}

// The settings from the dialog, each field read into a copy: only when all
// of them pass do the settings change, so Cancel after a refused field
// keeps what they were.
bool run_dialog() {
  DropShadowSettings& s = settings();
  bp::ModalDialog dialog;
  dialog.resource_id = 161;
  dialog.title = "Drop Shadow";
  const std::string degrees = one_decimal(double(s.angle) * 180.0 / M_PI);
  dialog.items = {
      {1, Kind::kButton, "OK"},
      {2, Kind::kButton, "Cancel"},
      {10, Kind::kStaticText, "X-Offset:"},
      {kDxItem, Kind::kEditText, std::to_string(s.dx), false, true},
      {11, Kind::kStaticText, "Y-Offset:"},
      {kDyItem, Kind::kEditText, std::to_string(s.dy)},
      {18, Kind::kStaticText, "Opacity (%):"},
      {kOpacityItem, Kind::kEditText, std::to_string(shadow_opacity_percent(s.opacity))},
      {14, Kind::kStaticText, "Radius:"},
      {kRadiusItem, Kind::kEditText, one_decimal(s.radius)},
      {16, Kind::kStaticText, "Angle:"},
      {kAngleItem, Kind::kEditText, degrees},
      {17, Kind::kStaticText, "Thinness (%):"},
      {kThinnessItem, Kind::kEditText,
       std::to_string(int32_t(std::trunc(double(s.thinness) * 100.0 + 0.5)))},
      {kCollapseItem, Kind::kCheckBox, "Collapse to one layer", s.collapse}};
  dialog.item_hit = &label_hit;
  for (;;) {
    if (bp::RunModalDialog(dialog) != bp::ModalDialogResult::kConfirmed) return false;
    DropShadowSettings next = s;
    int16_t percent = 0;
    double radius = 0, angle = 0;
    if (!get_dialog_item_short(dialog.Find(kDxItem), &next.dx, -32768, 32767) ||
        !get_dialog_item_short(dialog.Find(kDyItem), &next.dy, -32768, 32767) ||
        !get_dialog_item_short(dialog.Find(kOpacityItem), &percent, -32768, 32767))
      continue;
    if (percent < 0 || percent > 100) {
      show_status(Status::alert(kAlertOpacityRange));
      continue;
    }
    next.opacity = shadow_opacity_from_percent(percent);
    if (!get_dialog_item_float(dialog.Find(kRadiusItem), &radius, 1, 0, true)) continue;
    if (radius < 0 || radius > 100) {
      show_status(Status::alert(kAlertRadiusRange));
      continue;
    }
    next.radius = float(radius);
    if (!get_dialog_item_float(dialog.Find(kAngleItem), &angle, 1, 0, true)) continue;
    next.angle = float(angle * M_PI / 180.0);
    if (!get_dialog_item_short(dialog.Find(kThinnessItem), &percent, -32768, 32767)) continue;
    if (percent < 1 || percent > 100) {
      show_status(Status::alert(kAlertThinnessRange));
      continue;
    }
    next.thinness = float(percent) / 100.0f;
    next.collapse = dialog.Find(kCollapseItem)->checked;
    s = next;
    return true;
  }
}

// --- The script command ------------------------------------------------------------

void store_record(const DropShadowSettings& s, uint8_t* r) {
  StoreBE16(r, uint16_t(kRecordCreateDropShadow));
  StoreBE16(r + 2, 0);
  StoreBE32(r + 4, uint32_t(kRecordBytes));
  StoreBE16(r + 8, uint16_t(s.dx));
  StoreBE16(r + 10, uint16_t(s.dy));
  StoreBE16(r + 12, s.collapse ? 1 : 0);
  StoreBE16(r + 14, s.opacity);
  StoreBE32(r + 16, std::bit_cast<uint32_t>(s.radius));
  StoreBE32(r + 20, std::bit_cast<uint32_t>(s.angle));
  StoreBE32(r + 24, std::bit_cast<uint32_t>(s.thinness));
}

bool load_record(const uint8_t* r, size_t size, DropShadowSettings* s) {
  if (r == nullptr || size != size_t(kRecordBytes)) return false;
  s->dx = int16_t(LoadBE16(r + 8));
  s->dy = int16_t(LoadBE16(r + 10));
  s->collapse = LoadBE16(r + 12) != 0;
  s->opacity = LoadBE16(r + 14);
  s->radius = std::bit_cast<float>(LoadBE32(r + 16));
  s->angle = std::bit_cast<float>(LoadBE32(r + 20));
  s->thinness = std::bit_cast<float>(LoadBE32(r + 24));
  // A record no line could give (a damaged one) is no record.
  return std::isfinite(s->radius) && s->radius >= 0 && s->radius <= 1000 &&
         std::isfinite(s->angle) && std::isfinite(s->thinness) && s->thinness >= 0.01f &&
         s->thinness <= 1.0f;
}

void record_drop_shadow() {
  uint8_t r[kRecordBytes] = {};
  store_record(settings(), r);
  WriteScriptField(r, kRecordBytes, kSwapRaw);
}

bool parse_drop_shadow(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  script_parse_state().error = 0;
  const std::string text = line->line + '\r';
  const char* c = text.c_str() + line->cursor;
  DropShadowSettings s;
  int16_t collapse = 0;
  double opacity = 0, radius = 0, angle = 0, thinness = 0;
  if (!read_short_arg(&c, "dx", &s.dx, -32767, 32767) ||
      !read_short_arg(&c, "dy", &s.dy, -32767, 32767) ||
      !read_short_arg(&c, "collapse", &collapse, 0, 1) ||
      !read_double_arg(&c, "opacity", &opacity, 0.0, 1.0) ||
      !read_double_arg(&c, "radius", &radius, 0.0, 1000.0) ||
      !read_double_arg(&c, "angle", &angle, 0.0, 2.0 * M_PI) ||
      !read_double_arg(&c, "thinness", &thinness, 0.01, 1.0) || !expect_end_of_line(&c)) {
    const int16_t code = script_parse_state().error;
    line->error = code != 0 ? code : int16_t(ScriptTextError::kTextLeft);
    return false;
  }
  s.collapse = collapse != 0;
  s.opacity = uint16_t(std::min(65535.0, std::trunc(opacity * 65536.0 + 0.5)));
  s.radius = float(radius);
  s.angle = float(angle);
  s.thinness = float(thinness);
  if (records != nullptr) {
    uint8_t r[kRecordBytes] = {};
    store_record(s, r);
    records->insert(records->end(), r, r + kRecordBytes);
  }
  return true;
}

bool print_drop_shadow(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  DropShadowSettings s;
  if (!load_record(bytes, size, &s)) return false;
  char text[160];
  std::snprintf(text, sizeof text,
                "create_drop_shadow dx %d dy %d collapse %d opacity %5.3f radius %6.3f angle "
                "%7.2f thinness %5.3f",
                s.dx, s.dy, s.collapse ? 1 : 0, double(s.opacity) / 65536.0, double(s.radius),
                double(s.angle), double(s.thinness));
  lines->push_back(text);
  return true;
}

bool play_drop_shadow(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  DropShadowSettings s;
  if (!load_record(bytes, size, &s)) return false;
  settings() = s;
  return played_ok(run_drop_shadow(false));
}

// The record's fields for the script editor; the offsets have no range
// (any placement is a shadow) and the opacity is the stored 16-bit share.
bool describe_drop_shadow(const uint8_t* bytes, size_t size, int32_t base) {
  DropShadowSettings s;
  if (!load_record(bytes, size, &s)) return false;
  namespace sc = bw::scriptcore;
  sc::describe_integer16(259, base + 8, 1, 0);
  sc::describe_integer16(260, base + 10, 1, 0);
  sc::describe_boolean16(261, base + 12);
  sc::describe_integer16(262, base + 14, 1, 0);
  sc::describe_float(263, base + 16, 0.0, 1000.0);
  sc::describe_float(264, base + 20, 0.0, 2.0 * 3.14159265358979323846);
  sc::describe_float(265, base + 24, 0.01, 1.0);
  return true;
}

constexpr ScriptCommandDecl kDropShadowDecl = script_command(kRecordCreateDropShadow, {},
                                                             {.parse = &parse_drop_shadow,
                                                              .print = &print_drop_shadow,
                                                              .describe = &describe_drop_shadow,
                                                              .play = &play_drop_shadow});

}  // namespace drop_shadow_detail

DropShadowSettings& drop_shadow_settings() {
  return drop_shadow_detail::settings();
}

int32_t shadow_opacity_percent(uint16_t opacity) {
  return (int32_t(opacity) * 100 + 32767) / 65535;
}

uint16_t shadow_opacity_from_percent(int32_t percent) {
  return uint16_t((std::clamp(percent, 0, 100) * 65535 + 50) / 100);
}

bool shadow_kernel(float radius, float angle, float thinness, std::vector<ShadowSpan>* spans,
                   QDRect* bounds, int32_t* points) {
  spans->clear();
  *points = 0;
  if (!(radius >= 0.0f) || !(thinness > 0.0f) || !std::isfinite(angle)) return false;
  const auto r = int32_t(std::floor(radius));
  const float c = std::cos(angle), s = std::sin(angle), t2 = thinness * thinness;
  const float a = c * c + s * s / t2;
  if (!(a > 0.0f) || !std::isfinite(a)) return false;
  const float d = radius * radius / a;
  const float b = 1.0f / (t2 * a * a);
  const float m = -c * s * (1.0f / t2 - 1.0f) / a;
  int32_t lo_min = INT32_MAX, hi_max = INT32_MIN;
  for (int32_t y = -r; y <= r; ++y) {
    const float fy = float(y);
    const float e = d - b * fy * fy;
    if (!(e >= 0.0f)) continue;
    const float q = std::sqrt(e);
    const auto lo = int32_t(std::floor(m * fy - q));
    const auto hi = int32_t(std::floor(m * fy + q));
    spans->push_back({int16_t(y), int16_t(lo), int16_t(hi - lo + 1)});
    lo_min = std::min(lo_min, lo);
    hi_max = std::max(hi_max, hi);
    *points += hi - lo + 1;
  }
  if (spans->empty()) return false;
  *bounds = QDRect{spans->front().row, int16_t(lo_min), int16_t(spans->back().row + 1),
                   int16_t(hi_max + 1)};
  return true;
}

Status blur_transparency_elliptic(layer* l, const QDRect& rect, float radius, float angle,
                                  float thinness) {
  using namespace drop_shadow_detail;
  std::vector<ShadowSpan> spans;
  QDRect k{0, 0, 0, 0};
  int32_t n = 0;
  if (!shadow_kernel(radius, angle, thinness, &spans, &k, &n)) return Status::success();
  const int32_t h = rect.bottom - rect.top, w = rect.right - rect.left;
  if (h <= 0 || w <= 0) return Status::success();
  const int32_t first = k.top, last = k.bottom - 1, kh = last - first + 1;
  const int32_t lo_min = k.left, bw = w - lo_min + k.right;
  // The window holds as many rows as the kernel, whatever the radius.
  std::vector<std::vector<uint32_t>> window;
  std::vector<uint32_t> out;
  std::vector<int32_t> sums(spans.size(), 0);
  try {
    window.assign(size_t(kh), std::vector<uint32_t>(size_t(bw) + 16, kEmpty));
    out.resize(size_t(w));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  begin_progress(localized_string_or(1, 188, "Blurring").UTF8CString());
  for (int32_t j = 0; j < kh; ++j)
    read_row_padded(l, rect.top + first + j, rect.left + lo_min, bw, window[size_t(j)].data());
  int32_t oldest = 0;
  const auto slot = [&](int32_t kernel_row) { return size_t((oldest + kernel_row - first) % kh); };
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    for (size_t j = 0; j < spans.size(); ++j) {
      const uint32_t* p = window[slot(spans[j].row)].data() + (spans[j].lo - lo_min);
      int32_t sum = 0;
      for (int32_t i = 0; i < spans[j].count; ++i) sum += int32_t(p[i] >> 24);
      sums[j] = sum;
    }
    const uint32_t* centre = window[slot(0)].data() - lo_min;
    bool stale = true;
    int32_t total = 0;
    for (int32_t x = 0; x < w; ++x) {
      if (stale) {
        total = 0;
        for (int32_t v : sums) total += v;
        stale = false;
      }
      out[size_t(x)] = (centre[x] & 0x00FFFFFFu) | uint32_t((total + n / 2) / n) << 24;
      for (size_t j = 0; j < spans.size(); ++j) {
        const uint32_t* row = window[slot(spans[j].row)].data() + (spans[j].lo - lo_min) + x;
        const uint32_t leaving = row[0], entering = row[spans[j].count];
        if (((leaving ^ entering) & 0xFF000000u) != 0) {
          sums[j] += int32_t(entering >> 24) - int32_t(leaving >> 24);
          stale = true;
        }
      }
    }
    WritePictureRow(colour_plane_of(l), y, rect.left, w, out.data());
    // The oldest row is never read again: the row below the window takes
    // its slot.
    read_row_padded(l, y + last + 1, rect.left + lo_min, bw, window[size_t(oldest)].data());
    oldest = (oldest + 1) % kh;
    if (update_progress_clamped(int32_t((int64_t(y - rect.top) << 16) / h), true)) {
      end_progress();
      return Status::from_code(kVXErrUserCancelled);
    }
  }
  end_progress();
  return Status::success();
}

Status apply_drop_shadow(canvas* document, cruiser* target, bool ask) {
  using namespace drop_shadow_detail;
  if (document == nullptr || target == nullptr) return Status::from_code(kVXErrUserCancelled);
  std::vector<cruiser*> dynamic;
  dynamic_layers(target, &dynamic);
  if (!dynamic.empty()) {
    const auto commit = document_plugin_host_services().commit_dynamic_layers;
    if (commit == nullptr) return Status::alert(bw::effectsclassic::kAlertLayerNotConverted);
    if (ask && !confirm_commit_dynamic_layer(true)) return Status::from_code(kVXErrUserCancelled);
    const bool current = document->current_floater == target;
    for (cruiser* f : dynamic) commit(f);
    if (current && target->kind != kFloaterGroup) target = document->current_floater;
    if (target == nullptr) return Status::alert(bw::effectsclassic::kAlertLayerNotConverted);
  }
  if (prepare_undo(kUndoDropShadow, document) == nullptr && document->undo_disabled == 0)
    return Status::alert(kAlertUndoFailed, kVXErrGeneral);
  Status done = shadow_each(document, target);
  if (!done.ok()) {
    // Every group made so far, and a failed collapse's source, go back.
    undo_command(true);
    inval_picture_rect(document, QDRect{0, 0, document->height, document->width});
    return done;
  }
  finish_undo_entry();
  Quarn::Brushwerk::Menus::update_menus();
  return Status::success();
}

Status run_drop_shadow(bool interactive) {
  using namespace drop_shadow_detail;
  canvas* document = get_current_picture();
  if (document == nullptr || !has_current_layer(document))
    return Status::from_code(kVXErrUserCancelled);
  if (interactive && !run_dialog()) return Status::from_code(kVXErrUserCancelled);
  clear_user_cancelled();
  const bool recording = suspend_script_recording();
  Status done = apply_drop_shadow(document, document->current_floater, interactive);
  restore_script_recording(recording);
  clear_user_cancelled();
  if (done.ok()) record_drop_shadow();
  return done;
}

void register_drop_shadow() {
  using namespace drop_shadow_detail;
  using Quarn::Brushwerk::Menus::EffectArguments;
  using Quarn::Brushwerk::Menus::EntryOutcome;
  register_script_command_decl(kDropShadowDecl);
  Quarn::Brushwerk::Menus::register_effect_entry_point("create_drop_shadow_command",
                                                       [](const EffectArguments&) {
                                                         const Status done = run_drop_shadow(true);
                                                         if (done.cancelled())
                                                           return EntryOutcome::kCancelled;
                                                         if (!done.ok()) show_status(done);
                                                         return EntryOutcome::kDone;
                                                       });
}

void reset_drop_shadow_for_tests() {
  drop_shadow_detail::settings() = {};
}

}  // namespace fximage
