#include "app/effects/image/ImageWarp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/document/compositing/SelectionRows.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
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
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/DialogFields.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/modal_updates.h"
#include "platform/toolbox/window.h"
#include "rip/PicDB.h"
#include "rip/SubpixelSampling.h"
#include "rip/TilePictureRef.h"

namespace fximage {
namespace image_warp_detail {

using bw::effectsclassic::EffectTarget;
using namespace bw::scriptcore;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

constexpr int16_t kUndoImageWarp = 113;  // the record type, as the undo kind
constexpr size_t kFieldBytes = 22;
constexpr int16_t kProgressEntry = 274;

ImageWarpSettings& settings() {
  static ImageWarpSettings s;
  return s;
}

// --- The pass ----------------------------------------------------------------------

// The target's pixels before the pass, which every sample reads: the rows
// already written must not feed the rows after them.
struct Snapshot {
  TilePictureRef copy;
  SampleLayer source;
};

bool take_snapshot(const EffectTarget& t, Snapshot* s) {
  picture* p = t.target;
  s->copy.Create(nullptr, p->width, p->height, int32_t(kTransparentFill), kPixelARGB, 0, 0.0, 0.0);
  if (!s->copy.IsValid()) return false;
  // A bilinear sample reaches one pixel past the rectangle.
  const QDRect& r = t.rect;
  const int32_t top = std::max(0, r.top - 2), bottom = std::min<int32_t>(p->height, r.bottom + 2);
  const int32_t left = std::max(0, r.left - 2), right = std::min<int32_t>(p->width, r.right + 2);
  std::vector<uint32_t> row;
  try {
    row.resize(size_t(std::max(right - left, 1)));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t y = top; y < bottom; ++y) {
    ReadPictureRow(colour_plane_of(p), y, left, right - left, row.data());
    WritePictureRow(s->copy.GetPicture(), y, left, right - left, row.data());
  }
  s->source = SampleLayer{};
  s->source.width = p->width;
  s->source.height = p->height;
  s->source.colour = s->copy.GetPicture();
  return true;
}

Status warp_pass(const EffectTarget& t, const std::vector<WarpField>& fields) {
  const QDRect& rect = t.rect;
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  const WarpFrame f = warp_frame(w, h);
  std::vector<uint32_t> row, old;
  Snapshot snapshot;
  try {
    row.resize(size_t(w));
    old.resize(size_t(w));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  if (!take_snapshot(t, &snapshot)) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  TilePicture* plane = colour_plane_of(t.target);
  const bool on_layer = t.as_layer != nullptr;
  const double step_u = f.sx / w, step_v = f.sy / h;
  begin_progress(localized_string_or(1, kProgressEntry, "Warping").UTF8CString());
  double v = f.y_max;
  for (int32_t r = 0; r < h; ++r, v -= step_v) {
    const int32_t y = rect.top + r;
    ReadPictureRow(plane, y, rect.left, w, row.data());
    old = row;
    double u = f.x_min;
    for (int32_t c = 0; c < w; ++c, u += step_u) {
      double mu = u, mv = v;
      if (!warp_point(fields, &mu, &mv)) continue;
      uint32_t& px = row[size_t(c)];
      if (mu < f.x_min || mu >= f.x_max || mv < f.y_min || mv >= f.y_max) {
        px = on_layer ? 0xFFFFFFFFu : (px & 0xFF000000u) | 0x00FFFFFFu;
        continue;
      }
      const int32_t sx = (int32_t(rect.left) << 16) +
                         int32_t(std::trunc((mu - f.x_min) * 65536.0 * w / f.sx + 0.5)) + 0x8000;
      const int32_t sy = (int32_t(rect.top) << 16) +
                         int32_t(std::trunc((f.y_max - mv) * 65536.0 * h / f.sy + 0.5)) + 0x8000;
      const uint32_t s = sample_tile_store(&snapshot.source, sx, sy);
      px = on_layer ? s : (px & 0xFF000000u) | (s & 0x00FFFFFFu);
    }
    if (!t.whole)
      blend_row_in_selection(t.target, int16_t(y), rect.left, int16_t(w), row.data(), old.data(),
                             false);
    WritePictureRow(plane, y, rect.left, w, row.data());
    if (update_progress_clamped(int32_t((int64_t(r) << 16) / h), true)) {
      end_progress();
      return Status::from_code(kVXErrUserCancelled);
    }
  }
  end_progress();
  return Status::success();
}

void record_image_warp(const std::vector<WarpField>& fields) {
  std::vector<uint8_t> record(10 + kFieldBytes * fields.size(), 0);
  StoreBE16(record.data(), uint16_t(kRecordImageWarp));
  StoreBE32(record.data() + 4, uint32_t(record.size()));
  StoreBE16(record.data() + 8, uint16_t(fields.size()));
  uint8_t* at = record.data() + 10;
  for (const WarpField& f : fields) {
    StoreBE16(at, uint16_t(f.type));
    const double values[5] = {f.x, f.y, f.dx, f.dy, f.r};
    for (size_t i = 0; i < 5; ++i) StoreBE32(at + 2 + 4 * i, uint32_t(warp_to_fixed(values[i])));
    at += kFieldBytes;
  }
  WriteScriptField(record.data(), int32_t(record.size()), kSwapRaw);
}

Status apply_warp(const EffectTarget& t, const std::vector<WarpField>& fields) {
  const QDRect& r = t.rect;
  if (r.bottom <= r.top || r.right <= r.left) return Status::success();
  clear_user_cancelled();
  const bool opened = t.as_layer != nullptr
                          ? save_floater_rect_for_undo(t.document, &r, kUndoImageWarp)
                          : save_rect_for_undo(t.document, r, kUndoImageWarp);
  if (!opened && t.document->undo_disabled == 0)
    return Status::alert(kAlertUndoFailed, kVXErrGeneral);
  Status done = warp_pass(t, fields);
  if (!done.ok()) {
    if (opened) undo_command(true);
    inval_picture_rect(t.document, QDRect{0, 0, t.document->height, t.document->width});
    return done;
  }
  // The layer's outlines stay: undo keeps no copy of them, and dropping
  // them would lose them for good.
  if (opened) finish_undo_entry();
  inval_picture_rect(t.document, QDRect{0, 0, t.document->height, t.document->width});
  MarkDocumentChanged(t.document, true);
  return Status::success();
}

// --- The dialog --------------------------------------------------------------------

namespace bp = bw::platform;
using Kind = bp::DialogItemKind;

constexpr int16_t kPreviewItem = 3;
constexpr int16_t kScaleItem = 4;
constexpr int16_t kFirstTypeItem = 5;  // 5, 6, 7: linear, smooth, round
constexpr int16_t kScaleLabel = 8;
constexpr int32_t kPreviewSide = 160;
constexpr bp::RegionRect kPreviewItemBounds{16, 16, 16 + kPreviewSide, 16 + kPreviewSide};

// One warped frame position per preview pixel, moved by each new field.
struct DialogState {
  EffectTarget target;
  WarpFrame frame;
  bp::RegionRect preview{};  // centred in the item, as wide and high as the target's shape
  int32_t columns = 0, rows = 0;
  std::vector<float> grid;  // x, y pairs
  // The feedback circle of a drag in progress (radius 0: none).
  int32_t circle_h = 0, circle_v = 0, circle_radius = 0;
  bp::DialogCanvas last_canvas;
};

void draw_preview(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  auto* s = static_cast<DialogState*>(data);
  if (item != kPreviewItem || s == nullptr) return;
  s->last_canvas = canvas;
  bp::FillDialogRect(canvas, kPreviewItemBounds, 0x808080);
  const WarpFrame& f = s->frame;
  const QDRect& r = s->target.rect;
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  TilePicture* plane = colour_plane_of(s->target.target);
  for (int32_t i = 0; i < s->rows; ++i)
    for (int32_t j = 0; j < s->columns; ++j) {
      const size_t at = 2 * (size_t(i) * size_t(s->columns) + size_t(j));
      const double x = s->grid[at], y = s->grid[at + 1];
      uint32_t px = 0x00FFFFFF;
      if (x >= f.x_min && x < f.x_max && y >= f.y_min && y < f.y_max) {
        const auto ph = int16_t(r.left + int32_t(std::trunc((x - f.x_min) * w / f.sx)));
        const auto pv = int16_t(r.top + int32_t(std::trunc((f.y_max - y) * h / f.sy)));
        px = GetPicturePixel(plane, std::min<int16_t>(pv, int16_t(r.bottom - 1)),
                             std::min<int16_t>(ph, int16_t(r.right - 1)));
      }
      const int32_t left = s->preview.left + j, top = s->preview.top + i;
      bp::FillDialogRect(canvas, {left, top, left + 1, top + 1}, px & 0x00FFFFFFu);
    }
  if (s->circle_radius > 0) {
    // The drag's circle, a dot every few degrees.
    for (int a = 0; a < 360; a += 3) {
      const double t = a * M_PI / 180.0;
      const auto ch = int32_t(std::lround(s->circle_h + s->circle_radius * std::cos(t)));
      const auto cv = int32_t(std::lround(s->circle_v + s->circle_radius * std::sin(t)));
      bp::FillDialogRect(canvas, {ch, cv, ch + 1, cv + 1}, 0x808080);
    }
  }
  bp::FrameDialogRect(canvas, kPreviewItemBounds, 0x000000);
}

void redraw(DialogState& s, bp::ModalDialog& dialog) {
  if (s.last_canvas.surface == nullptr) return;
  bp::DialogCanvas canvas = s.last_canvas;
  draw_preview(&s, dialog, kPreviewItem, canvas);
  bp::RouteModalUpdates(bp::FrontWindow());
}

// A drag in the preview from (h0, v0) to where the button goes up adds a
// field there, moving the content by the drag scale times the drag.
void track_drag(DialogState& s, bp::ModalDialog& dialog, int32_t h0, int32_t v0) {
  ImageWarpSettings& w = settings();
  const double scale = w.drag_scale;
  if (scale <= 0.001) return;
  const WarpFrame& f = s.frame;
  const bp::RegionRect& p = s.preview;
  const double across = std::max(1, p.right - p.left - 1);
  const double down = std::max(1, p.bottom - p.top - 1);
  const auto x0 = float((h0 - p.left) * f.sx / across + f.x_min);
  const auto y0 = float(f.y_max - (v0 - p.top) * f.sy / down);
  int32_t h1 = h0, v1 = v0;
  bp::MouseTrack track;
  bp::WindowRef window = bp::FrontWindow();
  while (bp::track_mouse_location(&track)) {
    int32_t h = track.h, v = track.v;
    if (window != nullptr) bp::GlobalToLocal(window, &h, &v);
    h1 = h;
    v1 = v;
    const double d = std::hypot(double(h0 - h1), double(v0 - v1));
    s.circle_h = h1;
    s.circle_v = v1;
    s.circle_radius = int32_t(std::trunc(d / scale + 0.5));
    redraw(s, dialog);
    if (track.released) break;
  }
  s.circle_radius = 0;
  const double d = std::hypot(double(h0 - h1), double(v0 - v1));
  const double radius = (d / scale) * f.sx / across;
  if (radius > 0) {
    const double x1 = (h1 - p.left) * f.sx / across + f.x_min;
    const double y1 = f.y_max - (v1 - p.top) * f.sy / down;
    // Through the record's form, so that the replay is this warp exactly.
    const WarpField field = new_warp_field(w.type, warp_to_fixed(x1), warp_to_fixed(y1),
                                           warp_to_fixed((x0 - x1) * scale),
                                           warp_to_fixed((y0 - y1) * scale), warp_to_fixed(radius));
    w.fields.push_back(field);
    warp_grid_apply_field(&s.grid, field);
  }
  redraw(s, dialog);
}

void select_type(bp::ModalDialog& dialog, int16_t type) {
  for (int16_t k = 0; k < 3; ++k)
    if (bp::DialogItem* i = dialog.Find(int16_t(kFirstTypeItem + k))) i->checked = k == type;
}

void dialog_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* s = static_cast<DialogState*>(data);
  ImageWarpSettings& w = settings();
  if (item >= kFirstTypeItem && item < kFirstTypeItem + 3) {
    w.type = int16_t(item - kFirstTypeItem);
    select_type(dialog, w.type);
  } else if (item == kScaleItem) {
    double v = 0;
    if (const bp::DialogItem* i = dialog.Find(kScaleItem);
        i != nullptr && parse_number_in_range(i->text, &v, 0, 1, false))
      w.drag_scale = std::max(0.001, v);
  } else if (item == kPreviewItem && s != nullptr) {
    track_drag(*s, dialog, dialog.click_h, dialog.click_v);
  }
}

std::string scale_text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// The fields from the dialog's drags; false on Cancel (no fields, the
// target as it was).
bool run_dialog(const EffectTarget& t) {
  ImageWarpSettings& w = settings();
  w.fields.clear();
  DialogState s;
  s.target = t;
  const int32_t tw = t.rect.right - t.rect.left, th = t.rect.bottom - t.rect.top;
  s.frame = warp_frame(tw, th);
  s.columns = kPreviewSide;
  s.rows = kPreviewSide;
  if (th > tw) s.columns = std::max(1, (tw * kPreviewSide) / th);
  if (tw > th) s.rows = std::max(1, (th * kPreviewSide) / tw);
  const int32_t spare_h = kPreviewSide - s.columns, spare_v = kPreviewSide - s.rows;
  s.preview = {kPreviewItemBounds.left + (spare_h + 1) / 2,
               kPreviewItemBounds.top + (spare_v + 1) / 2,
               kPreviewItemBounds.left + (spare_h + 1) / 2 + s.columns,
               kPreviewItemBounds.top + (spare_v + 1) / 2 + s.rows};
  try {
    s.grid = warp_preview_grid(s.frame, settings().fields, s.columns, s.rows);
  } catch (const std::bad_alloc&) {
    show_status(Status::alert(kAlertOutOfMemory, kVXErrNoMemory));
    return false;
  }
  bp::ModalDialog dialog;
  dialog.resource_id = 148;
  dialog.title = localized_string_or(2, 1, "Image Warp").ToStdString();
  dialog.items = {
      {1, Kind::kButton, "OK"},
      {2, Kind::kButton, "Cancel"},
      {kScaleLabel, Kind::kStaticText, localized_string_or(2, 2, "Drag Scale").ToStdString()},
      {kScaleItem, Kind::kEditText, scale_text(w.drag_scale)},
      {kFirstTypeItem, Kind::kCheckBox, "Linear"},
      {kFirstTypeItem + 1, Kind::kCheckBox, "Smooth"},
      {kFirstTypeItem + 2, Kind::kCheckBox, "Round"}};
  select_type(dialog, w.type);
  bp::DialogItem preview = bp::make_dialog_item(kPreviewItem, Kind::kUserItem);
  preview.bounds = kPreviewItemBounds;
  preview.draw = &draw_preview;
  dialog.items.push_back(preview);
  dialog.item_hit = &dialog_hit;
  dialog.item_hit_data = &s;
  for (;;) {
    if (bp::RunModalDialog(dialog) != bp::ModalDialogResult::kConfirmed) {
      w.fields.clear();
      return false;
    }
    double scale = 0;
    if (!get_dialog_item_float(dialog.Find(kScaleItem), &scale, 0, 1, true)) continue;
    w.drag_scale = std::max(0.001, scale);
    return true;
  }
}

// --- The script command ------------------------------------------------------------

bool fail_line(ScriptLineContext* line, ScriptTextError fallback) {
  const int16_t code = script_parse_state().error;
  line->error = code != 0 ? code : int16_t(fallback);
  return false;
}

// The count is the record's 16 bits: a dialog may add more fields than an
// 8-bit count would hold, and its scripts must read back.
constexpr int16_t kMaxFields = 32767;

// What a "vector_field" line takes for x, y, dx, dy and radius.
constexpr double kLow[5] = {-1.0, -1.0, -2.0, -2.0, 0.0};
constexpr double kHigh[5] = {2.0, 2.0, 2.0, 2.0, 3.0};

bool parse_image_warp(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  script_parse_state().error = 0;
  const std::string first = line->line + '\r';
  const char* c = first.c_str() + line->cursor;
  int16_t count = 0;
  if (!read_short_arg(&c, "fields", &count, 0, kMaxFields) || !expect_end_of_line(&c))
    return fail_line(line, ScriptTextError::kTextLeft);
  std::vector<uint8_t> r(10, 0);
  StoreBE16(r.data(), uint16_t(kRecordImageWarp));
  StoreBE32(r.data() + 4, uint32_t(10 + kFieldBytes * size_t(count)));
  StoreBE16(r.data() + 8, uint16_t(count));
  static constexpr const char* kKeys[5] = {"x", "y", "dx", "dy", "radius"};
  std::string text;
  for (int16_t i = 0; i < count; ++i) {
    if (!line->next_line || !line->next_line(&text))
      return fail_script_line(line, ScriptTextError::kScriptEnded);
    text += '\r';
    const char* p = text.c_str();
    skip_blanks(&p);
    if (!expect_keyword(&p, "vector_field")) return fail_line(line, ScriptTextError::kWrongKeyword);
    int16_t type = 0;
    if (!read_short_arg(&p, "type", &type, 0, 255))
      return fail_line(line, ScriptTextError::kTextLeft);
    uint8_t field[kFieldBytes] = {};
    StoreBE16(field, uint16_t(type));
    for (int k = 0; k < 5; ++k) {
      double v = 0;
      if (!read_double_arg(&p, kKeys[k], &v, kLow[k], kHigh[k]))
        return fail_line(line, ScriptTextError::kTextLeft);
      StoreBE32(field + 2 + 4 * size_t(k), uint32_t(warp_to_fixed(v)));
    }
    if (!expect_end_of_line(&p)) return fail_line(line, ScriptTextError::kTextLeft);
    r.insert(r.end(), field, field + kFieldBytes);
  }
  if (!line->next_line || !line->next_line(&text))
    return fail_script_line(line, ScriptTextError::kScriptEnded);
  text += '\r';
  const char* p = text.c_str();
  skip_blanks(&p);
  if (!expect_keyword(&p, "end_image_warp")) return fail_line(line, ScriptTextError::kWrongKeyword);
  if (!expect_end_of_line(&p)) return fail_line(line, ScriptTextError::kTextLeft);
  if (records != nullptr) records->insert(records->end(), r.begin(), r.end());
  return true;
}

// The record's fields; false for a record that is not one.
bool read_fields(const uint8_t* bytes, size_t size, std::vector<WarpField>* out) {
  if (bytes == nullptr || size < 10) return false;
  const auto count = int16_t(LoadBE16(bytes + 8));
  if (count < 0 || size != 10 + kFieldBytes * size_t(count)) return false;
  out->clear();
  for (int16_t i = 0; i < count; ++i) {
    const uint8_t* at = bytes + 10 + kFieldBytes * size_t(i);
    const auto word = [at](int k) { return int32_t(LoadBE32(at + 2 + 4 * size_t(k))); };
    out->push_back(
        new_warp_field(int16_t(LoadBE16(at)), word(0), word(1), word(2), word(3), word(4)));
  }
  return true;
}

bool print_image_warp(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  std::vector<WarpField> fields;
  if (!read_fields(bytes, size, &fields)) return false;
  char text[192];
  std::snprintf(text, sizeof text, "image_warp fields %d", int(fields.size()));
  lines->push_back(text);
  for (size_t i = 0; i < fields.size(); ++i) {
    const uint8_t* at = bytes + 10 + kFieldBytes * i;
    const auto value = [at](int k) {
      return warp_from_fixed(int32_t(LoadBE32(at + 2 + 4 * size_t(k))));
    };
    std::snprintf(text, sizeof text,
                  "  vector_field type %d x %7.5f y %7.5f dx %7.5f dy %7.5f radius %7.5f",
                  int(int16_t(LoadBE16(at))), value(0), value(1), value(2), value(3), value(4));
    lines->push_back(text);
  }
  lines->push_back("end_image_warp");
  return true;
}

bool play_image_warp(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  std::vector<WarpField> fields;
  if (!read_fields(bytes, size, &fields)) return false;
  settings().fields = std::move(fields);
  return played_ok(run_image_warp(false));
}

// The count, then each field's falloff type (one of four) and its five values,
// offered over the ranges a "vector_field" line takes.
bool describe_image_warp(const uint8_t* bytes, size_t size, int32_t base) {
  std::vector<WarpField> fields;
  if (!read_fields(bytes, size, &fields)) return false;
  namespace sc = bw::scriptcore;
  sc::describe_integer16(148, base + 8, 0, kMaxFields);
  for (size_t i = 0; i < fields.size(); ++i) {
    const int32_t at = base + 10 + int32_t(kFieldBytes * i);
    sc::describe_integer16(149, at, 0, 3);
    for (int k = 0; k < 5; ++k)
      sc::describe_integer32(int16_t(152 + k), at + 2 + 4 * k, warp_to_fixed(kLow[k]),
                             warp_to_fixed(kHigh[k]));
  }
  return true;
}

constexpr ScriptCommandDecl kImageWarpDecl = script_command(kRecordImageWarp, {},
                                                            {.parse = &parse_image_warp,
                                                             .print = &print_image_warp,
                                                             .describe = &describe_image_warp,
                                                             .play = &play_image_warp});

}  // namespace image_warp_detail

WarpFrame warp_frame(int32_t width, int32_t height) {
  WarpFrame f;
  if (height > width && height > 0) {
    f.sx = double(width) / double(height);
    f.x_min = (1.0 - f.sx) / 2.0;
  } else if (width > height && width > 0) {
    f.sy = double(height) / double(width);
    // As the records were made: the range sits above the middle, not on it.
    f.y_min = 1.0 - (1.0 - f.sy) / 2.0;
  }
  f.x_max = f.x_min + f.sx;
  f.y_max = f.y_min + f.sy;
  return f;
}

std::vector<float> warp_preview_grid(const WarpFrame& f, const std::vector<WarpField>& fields,
                                     int32_t columns, int32_t rows) {
  std::vector<float> grid(size_t(std::max(columns, 0)) * size_t(std::max(rows, 0)) * 2, 0.0f);
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) {
      double x = f.x_min + j * f.sx / columns, y = f.y_max - i * f.sy / rows;
      warp_point(fields, &x, &y);
      const size_t at = 2 * (size_t(i) * size_t(columns) + size_t(j));
      grid[at] = float(x);
      grid[at + 1] = float(y);
    }
  return grid;
}

void warp_grid_apply_field(std::vector<float>* grid, const WarpField& field) {
  for (size_t at = 0; at + 1 < grid->size(); at += 2) {
    double ox = 0, oy = 0;
    if (!warp_field_offset(field, (*grid)[at], (*grid)[at + 1], &ox, &oy)) continue;
    (*grid)[at] = float((*grid)[at] + ox);
    (*grid)[at + 1] = float((*grid)[at + 1] + oy);
  }
}

int32_t warp_to_fixed(double v) {
  // 2.30 holds [-2, 2): a value beyond it would wrap to the other sign.
  const double scaled = std::trunc(v * 1073741824.0);
  if (!(scaled > -2147483648.0)) return INT32_MIN;
  if (scaled > 2147483647.0) return INT32_MAX;
  return int32_t(scaled);
}

WarpField new_warp_field(int16_t type, int32_t x, int32_t y, int32_t dx, int32_t dy,
                         int32_t radius) {
  WarpField f;
  f.type = type;
  f.x = warp_from_fixed(x);
  f.y = warp_from_fixed(y);
  f.dx = warp_from_fixed(dx);
  f.dy = warp_from_fixed(dy);
  f.r = warp_from_fixed(radius);
  f.r2 = f.r * f.r;
  f.inv_r = f.r != 0 ? 1.0 / f.r : 0.0;
  f.inv_r2 = f.r2 != 0 ? 1.0 / f.r2 : 0.0;
  return f;
}

bool warp_field_offset(const WarpField& f, double x, double y, double* ox, double* oy) {
  const double a = x - f.x, b = y - f.y;
  const double q = a * a + b * b;
  if (q >= f.r2) return false;
  double w = q;
  switch (f.type) {
    case kWarpLinear:
      w = 1.0 - std::sqrt(q) * f.inv_r;
      break;
    case kWarpSmooth: {
      const double e = 1.0 - std::sqrt(q) * f.inv_r;
      w = 3.0 * e * e - 2.0 * e * e * e;
      break;
    }
    case kWarpRound:
      w = std::sqrt(1.0 - q * f.inv_r2);
      break;
    default:
      break;
  }
  *ox = f.dx * w;
  *oy = f.dy * w;
  return true;
}

bool warp_point(const std::vector<WarpField>& fields, double* x, double* y) {
  bool moved = false;
  for (const WarpField& f : fields) {
    double ox = 0, oy = 0;
    if (!warp_field_offset(f, *x, *y, &ox, &oy)) continue;
    *x += ox;
    *y += oy;
    moved = true;
  }
  return moved;
}

ImageWarpSettings& image_warp_settings() {
  return image_warp_detail::settings();
}

Status run_image_warp(bool interactive) {
  using namespace image_warp_detail;
  EffectTarget t;
  Status status;
  ImageWarpSettings& s = settings();
  if (!bw::effectsclassic::resolve_effect_target(interactive, &t, &status)) {
    s.fields.clear();
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  }
  if (interactive && !run_dialog(t)) return Status::from_code(kVXErrUserCancelled);
  const std::vector<WarpField> fields = std::move(s.fields);
  s.fields.clear();
  const bool recording = suspend_script_recording();
  Status done = apply_warp(t, fields);
  restore_script_recording(recording);
  clear_user_cancelled();
  if (done.ok()) record_image_warp(fields);
  Quarn::Brushwerk::Menus::update_menus();
  return done;
}

void register_image_warp() {
  using namespace image_warp_detail;
  using Quarn::Brushwerk::Menus::EffectArguments;
  using Quarn::Brushwerk::Menus::EntryOutcome;
  register_script_command_decl(kImageWarpDecl);
  Quarn::Brushwerk::Menus::register_effect_entry_point(
      "image_warp_command", [](const EffectArguments& a) {
        const bool replay = a.count > 0 && a.values[0] != 0;
        const Status done = run_image_warp(!replay);
        if (done.cancelled()) return EntryOutcome::kCancelled;
        if (!done.ok()) show_status(done);
        return EntryOutcome::kDone;
      });
}

void reset_image_warp_for_tests() {
  image_warp_detail::settings() = {};
}

}  // namespace fximage
