#include "app/effects/image/ImageProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/controls/LegacySlider.h"
#include "app/document/compositing/SelectionRows.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/dialogs/FocusFilter.h"
#include "app/effects/image/PixelFilters.h"
#include "app/effects/image/StylisePasses.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/services/CursorManager.h"
#include "app/services/EffectPreview.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/InterfaceState.h"
#include "app/services/LegacyPort.h"
#include "app/services/Progress.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "platform/display/dialog_window.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "rip/TilePictureRef.h"

namespace fximage {
namespace image_processor_detail {

using bw::effectsclassic::ChannelMode;
using bw::effectsclassic::EffectTarget;

// The undo operations of the three operations (save_*_rect_for_undo_ex).
constexpr int16_t kUndoSharpen = 20;
constexpr int16_t kUndoSoften = 21;
constexpr int16_t kUndoHighPass = 22;
// The operations, as the menus, the dialogs and the record number them.
constexpr int16_t kSoften = 0;
constexpr int16_t kSharpen = 1;
constexpr int16_t kHighPass = 2;
constexpr int16_t kProgressTable = 1;
constexpr int16_t kProgressMessage = 608;

ImageProcessorSettings& settings() {
  static ImageProcessorSettings s;
  return s;
}

int16_t undo_kind(int16_t operation) {
  switch (operation) {
    case kSharpen:
      return kUndoSharpen;
    case kHighPass:
      return kUndoHighPass;
    default:
      return kUndoSoften;
  }
}

QDRect grown(const QDRect& r, int32_t by, int32_t height, int32_t width) {
  return QDRect{int16_t(std::max(0, r.top - by)), int16_t(std::max(0, r.left - by)),
                int16_t(std::min(height, r.bottom + by)), int16_t(std::min(width, r.right + by))};
}

// The kernels' progress onto the bar; a cancel is remembered (the kernels
// cannot stop), and the run undoes itself afterwards.
struct Bar {
  bool shown = false;
  bool cancelled = false;
  float base = 0.0f;
  float scale = 1.0f;
};
Bar& bar() {
  static Bar b;
  return b;
}
void report(float fraction) {
  Bar& b = bar();
  if (!b.shown || b.cancelled) return;
  const float f = std::clamp(b.base + b.scale * fraction, 0.0f, 1.0f);
  if (update_progress(f, true)) b.cancelled = true;
}

// The rows of R through the pictures a kernel works on: the target's
// pixels, or the channel's samples (four a word), in their own coordinates.
struct Work {
  bool channel = false;
  TilePicture* source = nullptr;
  FilterBounds bounds;
  QDRect rect{0, 0, 0, 0};  // in the source's coordinates
  TilePictureRef scratch, keep;
};

bool make_work(const EffectTarget& t, const QDRect& r, Work* w) {
  w->channel = t.mode == ChannelMode::kChannel;
  if (w->channel) {
    w->source = t.channel_plane;
    w->bounds = FilterBounds{
        int16_t(GetTilesDown(t.channel_plane) * kTileSize),
        int16_t(std::min<int32_t>(GetTilesAcross(t.channel_plane) * kTileSize * 4, 0x7FFF)), false};
    w->rect = QDRect{int16_t(r.top - t.channel_v), int16_t(r.left - t.channel_h),
                     int16_t(r.bottom - t.channel_v), int16_t(r.right - t.channel_h)};
    w->rect = grown(w->rect, 0, w->bounds.height, w->bounds.width);
    const auto words = int16_t((w->bounds.width + 3) / 4);
    w->scratch.Create(nullptr, words, w->bounds.height, -1, kPixelARGB, 0, 0.0, 0.0);
    w->keep.Create(nullptr, words, w->bounds.height, -1, kPixelARGB, 0, 0.0, 0.0);
  } else {
    w->source = colour_plane_of(t.target);
    w->bounds = filter_bounds_of(t.target);
    w->rect = r;
    w->scratch.Create(nullptr, t.target->width, t.target->height, int32_t(kTransparentFill),
                      kPixelARGB, 0, 0.0, 0.0);
    w->keep.Create(nullptr, t.target->width, t.target->height, int32_t(kTransparentFill),
                   kPixelARGB, 0, 0.0, 0.0);
  }
  return w->source != nullptr && w->scratch.IsValid() && w->keep.IsValid();
}

// Row by row, R's pixels (or samples) into another picture of the same
// kind and coordinates.
bool copy_rows(const Work& w, TilePicture* from, TilePicture* to) {
  const int32_t n = w.rect.right - w.rect.left;
  std::vector<uint32_t> row;
  try {
    row.resize(size_t(std::max(n, 1)));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t y = w.rect.top; y < w.rect.bottom; ++y) {
    if (w.channel) {
      ReadByteRowIntoChannel(from, int16_t(y), w.rect.left, int16_t(n), row.data(), 0, false);
      WriteByteRowFromChannel(to, int16_t(y), w.rect.left, int16_t(n), row.data(), 0, false);
    } else {
      ReadPictureRow(from, y, w.rect.left, n, row.data());
      WritePictureRow(to, y, w.rect.left, n, row.data());
    }
  }
  return true;
}

// A soften blurs a layer's transparency with its colour (and grows the
// layer) unless the layer is told to keep it or the preference keeps every
// mask byte.
bool transparency_changes(const EffectTarget& t) {
  return t.as_layer != nullptr && t.mode == ChannelMode::kColour &&
         layer_switches().preserve_transparency == 0 && !keep_mask_byte_flag();
}

bool run_kernel(const ImageProcessorSettings& s, const EffectTarget& t, Work& w, bool soft_layer) {
  PixelFilterState state;
  TilePicture* scratch = w.scratch.GetPicture();
  TilePicture* keep = w.keep.GetPicture();
  const float amount = s.amount;
  if (w.channel) {
    switch (s.operation) {
      case kSharpen:
        return sharpen_channel_plane(&state, w.bounds, w.source, scratch, keep, w.rect, amount,
                                     s.highlight, s.shadow, &report);
      case kHighPass:
        return highpass_channel_plane(&state, w.bounds, w.source, scratch, keep, w.rect, amount,
                                      &report);
      default:
        return soften_channel_plane(&state, w.bounds, w.source, scratch, w.rect, amount, &report);
    }
  }
  if (t.mode == ChannelMode::kTransparency) {
    switch (s.operation) {
      case kSharpen:
        return sharpen_transparency_byte(&state, w.bounds, w.source, scratch, keep, w.rect, amount,
                                         s.highlight, s.shadow, &report);
      case kHighPass:
        return highpass_transparency_byte(&state, w.bounds, w.source, scratch, keep, w.rect, amount,
                                          &report);
      default:
        return soften_transparency_byte(&state, w.bounds, w.source, scratch, w.rect, amount,
                                        &report);
    }
  }
  switch (s.operation) {
    case kSharpen: {
      const SharpenAmounts a{s.highlight, s.shadow, s.sharpen_red, s.sharpen_green, s.sharpen_blue};
      return sharpen_color_pixels(&state, w.bounds, w.source, scratch, keep, w.rect, amount, a,
                                  &report, false);
    }
    case kHighPass:
      return highpass_color_pixels(&state, w.bounds, w.source, scratch, keep, w.rect, amount,
                                   &report, false);
    default:
      return soft_layer ? soften_color_and_transparency(&state, w.bounds, w.source, scratch, w.rect,
                                                        amount, &report)
                        : soften_color_pixels(&state, w.bounds, w.source, scratch, w.rect, amount,
                                              &report, false);
  }
}

// Through a mask selection: each row of R mixed with the kept one by the
// selection mask (a channel's samples travel in lane 0 of the own row).
bool blend_through_selection(const EffectTarget& t, const Work& w, const QDRect& r,
                             bool all_bytes) {
  const int32_t n = r.right - r.left;
  std::vector<uint32_t> row, old;
  try {
    row.resize(size_t(n));
    old.resize(size_t(n));
  } catch (const std::bad_alloc&) {
    return false;
  }
  TilePicture* own = colour_plane_of(t.target);
  TilePicture* keep = w.keep.GetPicture();
  for (int32_t y = r.top; y < r.bottom; ++y) {
    if (w.channel) {
      const auto cy = int16_t(y - t.channel_v), cx = int16_t(r.left - t.channel_h);
      ReadPictureRow(own, y, r.left, n, row.data());
      old = row;
      ReadByteRowIntoChannel(w.source, cy, cx, int16_t(n), row.data(), 0, false);
      ReadByteRowIntoChannel(keep, cy, cx, int16_t(n), old.data(), 0, false);
      blend_row_in_selection(t.target, int16_t(y), r.left, int16_t(n), row.data(), old.data(),
                             all_bytes);
      WriteByteRowFromChannel(w.source, cy, cx, int16_t(n), row.data(), 0, false);
    } else {
      ReadPictureRow(w.source, y, r.left, n, row.data());
      ReadPictureRow(keep, y, r.left, n, old.data());
      blend_row_in_selection(t.target, int16_t(y), r.left, int16_t(n), row.data(), old.data(),
                             all_bytes);
      WritePictureRow(w.source, y, r.left, n, row.data());
    }
  }
  return true;
}

// A soft layer's bounds grow by the soften's margin, within its planes.
void grow_layer(EffectTarget& t, int16_t margin, QDRect* work) {
  layer* l = t.as_layer;
  const QDRect planes{0, 0, l->height, l->width};
  *work = grown(*work, margin, planes.bottom, planes.right);
  const QDRect placed{l->origin_v, l->origin_h, int16_t(l->origin_v + l->height),
                      int16_t(l->origin_h + l->width)};
  l->bounds = grown(l->bounds, margin, placed.bottom, placed.right);
  l->bounds.top = std::max(l->bounds.top, placed.top);
  l->bounds.left = std::max(l->bounds.left, placed.left);
  if (l->plane_rect.bottom > l->plane_rect.top && l->plane_rect.right > l->plane_rect.left)
    l->plane_rect = grown(l->plane_rect, margin, planes.bottom, planes.right);
}

Status apply(const ImageProcessorSettings& s, EffectTarget& t) {
  QDRect rect = t.rect;
  const bool soft_layer = transparency_changes(t);
  if (s.operation == kSoften && (soft_layer || t.mode == ChannelMode::kTransparency) &&
      t.as_layer != nullptr) {
    grow_layer(t, blur_margin(s.amount), &rect);
  }
  const QDRect r = grown(rect, int32_t(s.amount), t.target->height, t.target->width);
  if (r.bottom <= r.top || r.right <= r.left) return Status::success();
  Work w;
  if (!make_work(t, r, &w)) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  const bool channel = w.channel;
  const bool opened =
      t.as_layer != nullptr
          ? save_floater_rect_for_undo_ex(t.document, &r, channel, undo_kind(s.operation))
          : save_rect_for_undo_ex(t.document, r, channel, undo_kind(s.operation));
  if (!opened && t.document->undo_disabled == 0)
    return Status::alert(kAlertUndoFailed, kVXErrGeneral);
  const auto undo = [&]() {
    if (opened) undo_command(true);
  };
  if (s.aperture_type == 1) {
    // The focus filter reads around the rows it writes by itself and
    // shows its own progress.
    const int16_t mode = s.operation == kSoften     ? bw::effectsdialogs::kFocusSoften
                         : s.operation == kHighPass ? bw::effectsdialogs::kFocusHighPass
                                                    : bw::effectsdialogs::kFocusSharpen;
    Status done = bw::effectsdialogs::apply_focus_filter(mode, t.target, rect, s.amount,
                                                         s.highlight, s.shadow, !t.whole);
    if (!done.ok()) {
      undo();
      clear_user_cancelled();
      inval_picture_rect(t.document, t.canvas_rect);
      return done;
    }
    if (opened) finish_undo_entry();
    inval_picture_rect(t.document, t.as_layer != nullptr ? t.as_layer->bounds : t.canvas_rect);
    MarkDocumentChanged(t.document, true);
    return Status::success();
  }
  Bar& b = bar();
  b = Bar{};
  begin_progress(localized_string_or(kProgressTable, kProgressMessage, "Processing").UTF8CString());
  b.shown = true;
  b.scale = 1.0f / 3.0f;
  bool ok = copy_rows(w, w.source, w.keep.GetPicture());
  b.base = 1.0f / 3.0f;
  ok = ok && run_kernel(s, t, w, soft_layer);
  b.base = 2.0f / 3.0f;
  if (ok && !t.whole)
    ok = blend_through_selection(
        t, w, r, (s.operation == 0 && soft_layer) || t.mode == ChannelMode::kTransparency);
  end_progress();
  const bool cancelled = b.cancelled;
  b = Bar{};
  if (!ok || cancelled) {
    undo();
    if (cancelled) return Status::from_code(kVXErrUserCancelled);
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  if (opened) finish_undo_entry();
  if (channel && !t.whole)
    inval_picture_rect(t.document, QDRect{0, 0, t.document->height, t.document->width});
  else
    inval_picture_rect(t.document, t.as_layer != nullptr
                                       ? t.as_layer->bounds
                                       : QDRect{r.top, r.left, r.bottom, r.right});
  MarkDocumentChanged(t.document, true);
  return Status::success();
}

// --- The preview -------------------------------------------------------------------

// The settings' result over a square of the target's rectangle, computed
// on copies: the target is never written. Colour comes
// back as it is; a transparency or a channel as grey.
bool preview_pixels(const ImageProcessorSettings& s, const EffectTarget& t, const QDRect& square,
                    ImageProcessorPreview* out) {
  const int32_t w = square.right - square.left;
  const int32_t h = square.bottom - square.top;
  if (w <= 0 || h <= 0) return false;
  const int32_t left = square.left;
  const int32_t top = square.top;
  // The kernels read around what they write: copy that much more.
  const int32_t margin = int32_t(s.amount) + blur_margin(s.amount) + 2;
  const QDRect around =
      grown(QDRect{int16_t(top), int16_t(left), int16_t(top + h), int16_t(left + w)}, margin,
            t.target->height, t.target->width);
  const int32_t cw = around.right - around.left, ch = around.bottom - around.top;
  const bool channel = t.mode == ChannelMode::kChannel;
  Work work;
  work.channel = channel;
  TilePictureRef copy;
  copy.Create(nullptr, int16_t(channel ? (cw + 3) / 4 : cw), int16_t(ch),
              channel ? -1 : int32_t(kTransparentFill), kPixelARGB, 0, 0.0, 0.0);
  work.scratch.Create(nullptr, int16_t(channel ? (cw + 3) / 4 : cw), int16_t(ch),
                      channel ? -1 : int32_t(kTransparentFill), kPixelARGB, 0, 0.0, 0.0);
  work.keep.Create(nullptr, int16_t(channel ? (cw + 3) / 4 : cw), int16_t(ch),
                   channel ? -1 : int32_t(kTransparentFill), kPixelARGB, 0, 0.0, 0.0);
  if (!copy.IsValid() || !work.scratch.IsValid() || !work.keep.IsValid()) return false;
  std::vector<uint32_t> row(static_cast<size_t>(cw));
  TilePicture* own = colour_plane_of(t.target);
  for (int32_t y = 0; y < ch; ++y) {
    if (channel) {
      ReadByteRowIntoChannel(t.channel_plane, int16_t(around.top + y - t.channel_v),
                             int16_t(around.left - t.channel_h), int16_t(cw), row.data(), 0, false);
      WriteByteRowFromChannel(copy.GetPicture(), int16_t(y), 0, int16_t(cw), row.data(), 0, false);
    } else {
      ReadPictureRow(own, around.top + y, around.left, cw, row.data());
      WritePictureRow(copy.GetPicture(), y, 0, cw, row.data());
    }
  }
  work.source = copy.GetPicture();
  work.bounds = FilterBounds{int16_t(ch), int16_t(cw), false};
  work.rect = QDRect{int16_t(top - around.top), int16_t(left - around.left),
                     int16_t(top - around.top + h), int16_t(left - around.left + w)};
  const bool soft_layer = transparency_changes(t);
  if (!copy_rows(work, work.source, work.keep.GetPicture()) || !run_kernel(s, t, work, soft_layer))
    return false;
  out->width = w;
  out->height = h;
  out->pixels.assign(size_t(w) * size_t(h), 0);
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* line = out->pixels.data() + size_t(y) * size_t(w);
    if (channel) {
      ReadByteRowIntoChannel(work.source, int16_t(work.rect.top + y), work.rect.left, int16_t(w),
                             line, 0, false);
      for (int32_t x = 0; x < w; ++x) line[x] = (line[x] & 0xFFu) * 0x010101u;
    } else {
      ReadPictureRow(work.source, work.rect.top + y, work.rect.left, w, line);
      if (t.mode == ChannelMode::kTransparency)
        for (int32_t x = 0; x < w; ++x) line[x] = (line[x] >> 24) * 0x010101u;
    }
  }
  return true;
}

// --- The dialog --------------------------------------------------------------------

constexpr int16_t kAmountItem = 4;
constexpr int16_t kPyramidItem = 5;
constexpr int16_t kFocusItem = 6;
constexpr int16_t kHighlightItem = 7;
constexpr int16_t kShadowItem = 8;
constexpr int16_t kRedItem = 9;
constexpr int16_t kGreenItem = 10;
constexpr int16_t kBlueItem = 11;

constexpr int16_t kPreviewItem = 3;
constexpr int32_t kPreviewSide = 128;
constexpr bw::platform::RegionRect kPreviewBounds{16, 16, 16 + kPreviewSide, 16 + kPreviewSide};
// The three values are sliders to the right of the preview, 16.16 values
// over the ranges the fields had (amount 0..100, highlight and shadow 0..1).
constexpr bw::platform::RegionRect kAmountBounds{160, 16, 480, 38};
constexpr bw::platform::RegionRect kHighlightBounds{160, 50, 480, 72};
constexpr bw::platform::RegionRect kShadowBounds{160, 84, 480, 106};
constexpr int32_t kSliderPortWidth = 496;
constexpr int32_t kSliderPortHeight = 160;
constexpr int32_t kOne = 65536;

// What the dialog's callbacks share: the settings as the fields stand, and
// the preview made from them (remade when they change).
struct DialogState {
  ImageProcessorSettings pending;
  ImageProcessorPreview shown;
  bool stale = true;
  int32_t pan_h = 0, pan_v = 0;  // the preview square's move from the middle
  bw::platform::DialogCanvas preview_canvas{};
  // The sliders, bound to the three values as 16.16 numbers.
  std::unique_ptr<LegacyPort> port;
  LegacySlider* amount = nullptr;
  LegacySlider* highlight = nullptr;
  LegacySlider* shadow = nullptr;
  int32_t amount_value = 0, highlight_value = 0, shadow_value = 0;
  bw::platform::ModalDialog* dialog = nullptr;
  bw::platform::DialogCanvas last_canvas{};
  DialogState() = default;
  DialogState(const DialogState&) = delete;
  DialogState& operator=(const DialogState&) = delete;
  ~DialogState() {
    dispose_slider(amount);
    dispose_slider(highlight);
    dispose_slider(shadow);
  }
};

// Non-null while the dialog is open: the sliders' change procedure gets no
// data of its own.
DialogState* g_open = nullptr;

LegacySlider* slider_of(DialogState& s, int16_t item) {
  return item == kAmountItem      ? s.amount
         : item == kHighlightItem ? s.highlight
         : item == kShadowItem    ? s.shadow
                                  : nullptr;
}

const bw::platform::RegionRect& slider_bounds(int16_t item) {
  return item == kAmountItem      ? kAmountBounds
         : item == kHighlightItem ? kHighlightBounds
                                  : kShadowBounds;
}

void value_text(int32_t value, unsigned char out[256], bool) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(value) / kOne);
  std_string_to_pstring(text, out);
}

QDRect inset_by_one(const bw::platform::RegionRect& r) {
  return QDRect{int16_t(r.top + 1), int16_t(r.left + 1), int16_t(r.bottom - 1),
                int16_t(r.right - 1)};
}

void draw_slider_item(DialogState& s, int16_t item, bw::platform::DialogCanvas& canvas) {
  LegacySlider* slider = slider_of(s, item);
  if (slider != nullptr && s.port != nullptr) draw_slider_on_dialog(slider, *s.port, canvas);
}

void take_slider_values(DialogState& s) {
  s.pending.amount = float(double(s.amount_value) / kOne);
  s.pending.highlight = float(double(s.highlight_value) / kOne);
  s.pending.shadow = float(double(s.shadow_value) / kOne);
}

// Every move remakes the preview while the thumb is still down.
void slider_moved() {
  DialogState* s = g_open;
  if (s == nullptr) return;
  take_slider_values(*s);
  s->stale = true;
  if (s->last_canvas.surface != nullptr)
    for (int16_t item : {kAmountItem, kHighlightItem, kShadowItem}) {
      bw::platform::DialogCanvas canvas = s->last_canvas;
      canvas.bounds = slider_bounds(item);
      draw_slider_item(*s, item, canvas);
    }
  if (s->dialog != nullptr && s->preview_canvas.surface != nullptr)
    bw::platform::redraw_dialog_item(*s->dialog, kPreviewItem, s->preview_canvas);
}

void press_slider(DialogState& s, int16_t item, int32_t h, int32_t v) {
  LegacySlider* slider = slider_of(s, item);
  if (slider == nullptr) return;
  const QDPoint at{int16_t(std::clamp<int32_t>(v, -32768, 32767)),
                   int16_t(std::clamp<int32_t>(h, -32768, 32767))};
  if (!slider_hit_test(at, slider)) return;
  // The port answers mouse locations in the dialog window's coordinates.
  s.port->window = bw::platform::shown_dialog_window();
  slider_track(slider, &at);
}

bool make_sliders(DialogState& s, int16_t operation) {
  s.port = std::make_unique<LegacyPort>(kSliderPortWidth, kSliderPortHeight);
  const std::string amount = localized_string_or(2, 159, "Amount").ToStdString();
  s.amount = new_dialog_slider(inset_by_one(kAmountBounds), 0, 100 * kOne, &s.amount_value,
                               s.port.get(), &slider_moved, amount.c_str(), &value_text, kOne / 10);
  if (s.amount == nullptr) return false;
  if (operation != kSharpen) return true;
  s.highlight =
      new_dialog_slider(inset_by_one(kHighlightBounds), 0, kOne, &s.highlight_value, s.port.get(),
                        &slider_moved, "Highlight", &value_text, kOne / 100);
  s.shadow = new_dialog_slider(inset_by_one(kShadowBounds), 0, kOne, &s.shadow_value, s.port.get(),
                               &slider_moved, "Shadow", &value_text, kOne / 100);
  align_dialog_slider_bars({s.amount, s.highlight, s.shadow});
  return s.highlight != nullptr && s.shadow != nullptr;
}

void track_preview_pan(bw::platform::ModalDialog& dialog, DialogState& state);

// The boxes as they stand (the values come from the sliders).
void read_fields(bw::platform::ModalDialog& dialog, ImageProcessorSettings* s) {
  s->aperture_type = dialog.Find(kFocusItem)->checked ? 1 : 0;
  if (const bw::platform::DialogItem* i = dialog.Find(kRedItem); i != nullptr)
    s->sharpen_red = i->checked;
  if (const bw::platform::DialogItem* i = dialog.Find(kGreenItem); i != nullptr)
    s->sharpen_green = i->checked;
  if (const bw::platform::DialogItem* i = dialog.Find(kBlueItem); i != nullptr)
    s->sharpen_blue = i->checked;
}

void dialog_hit(void* data, bw::platform::ModalDialog& dialog, int16_t item) {
  auto* state = static_cast<DialogState*>(data);
  if (item == kPyramidItem || item == kFocusItem) {
    // The two boxes act as one choice.
    dialog.Find(kPyramidItem)->checked = item == kPyramidItem;
    dialog.Find(kFocusItem)->checked = item == kFocusItem;
    const bool focus = item == kFocusItem;
    for (int16_t box : {kRedItem, kGreenItem, kBlueItem})
      if (bw::platform::DialogItem* i = dialog.Find(box); i != nullptr) {
        i->enabled = !focus;
        if (focus) i->checked = true;
      }
  }
  if (state == nullptr) return;
  if (item == kPreviewItem) {
    track_preview_pan(dialog, *state);
    return;
  }
  if (item == kAmountItem || item == kHighlightItem || item == kShadowItem) {
    press_slider(*state, item, dialog.click_h, dialog.click_v);
    return;
  }
  const ImageProcessorSettings before = state->pending;
  read_fields(dialog, &state->pending);
  const ImageProcessorSettings& now = state->pending;
  if (before.amount != now.amount || before.highlight != now.highlight ||
      before.shadow != now.shadow || before.aperture_type != now.aperture_type ||
      before.sharpen_red != now.sharpen_red || before.sharpen_green != now.sharpen_green ||
      before.sharpen_blue != now.sharpen_blue)
    state->stale = true;
}

void draw_preview(void* data, bw::platform::ModalDialog&, int16_t item,
                  bw::platform::DialogCanvas& canvas) {
  auto* state = static_cast<DialogState*>(data);
  if (state == nullptr) return;
  state->last_canvas = canvas;
  if (item == kAmountItem || item == kHighlightItem || item == kShadowItem) {
    draw_slider_item(*state, item, canvas);
    return;
  }
  if (item != kPreviewItem) return;
  const bw::platform::RegionRect& r = kPreviewBounds;
  state->preview_canvas = canvas;
  if (state->stale) {
    state->shown = {};
    image_processor_preview(state->pending, kPreviewSide, &state->pan_h, &state->pan_v,
                            &state->shown);
    state->stale = false;
  }
  bw::platform::FillDialogRect(canvas, r, 0x808080);
  const ImageProcessorPreview& p = state->shown;
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x)
      bw::platform::FillDialogRect(canvas, {r.left + x, r.top + y, r.left + x + 1, r.top + y + 1},
                                   p.pixels[size_t(y) * size_t(p.width) + size_t(x)] & 0xFFFFFFu);
  bw::platform::FrameDialogRect(canvas, r, 0x000000);
}

// A press in the preview moves the part of the target it shows, the
// effect worked out again as the pointer goes (the square is small enough
// for that). Escape puts the square back.
void track_preview_pan(bw::platform::ModalDialog& dialog, DialogState& state) {
  SetCursorById(kPreviewDragCursorId, false, nullptr);
  const bool kept = bw::platform::track_dialog_pan(dialog, &state.pan_h, &state.pan_v, [&] {
    state.stale = true;
    bw::platform::redraw_dialog_item(dialog, kPreviewItem, state.preview_canvas);
  });
  if (!kept) state.stale = true;
  SetCursorById(kArrowCursorId, false, nullptr);
}

// The settings from the dialog; false (nothing changed) on Cancel.
bool run_dialog(int16_t operation) {
  namespace bp = bw::platform;
  using Kind = bp::DialogItemKind;
  ImageProcessorSettings& s = settings();
  if (g_open != nullptr) return false;
  DialogState state;
  state.pending = s;
  state.pending.operation = operation;
  state.amount_value = int32_t(std::lround(double(s.amount) * kOne));
  state.highlight_value = int32_t(std::lround(double(s.highlight) * kOne));
  state.shadow_value = int32_t(std::lround(double(s.shadow) * kOne));
  if (!make_sliders(state, operation)) return false;
  bp::ModalDialog dialog;
  dialog.resource_id = int16_t(534 + operation);
  static const char* const kTitles[] = {"Soften", "Sharpen", "High Pass"};
  dialog.title = kTitles[std::clamp<int16_t>(operation, 0, 2)];
  dialog.items = {{1, Kind::kButton, "OK"},
                  {2, Kind::kButton, "Cancel"},
                  {kPyramidItem, Kind::kCheckBox, "Gaussian", s.aperture_type == 0},
                  {kFocusItem, Kind::kCheckBox, "Circular", s.aperture_type == 1}};
  if (operation == kSharpen) {
    dialog.items.push_back({kRedItem, Kind::kCheckBox, "Red", s.sharpen_red});
    dialog.items.push_back({kGreenItem, Kind::kCheckBox, "Green", s.sharpen_green});
    dialog.items.push_back({kBlueItem, Kind::kCheckBox, "Blue", s.sharpen_blue});
  }
  std::vector<std::pair<int16_t, bp::RegionRect>> user{{kPreviewItem, kPreviewBounds},
                                                       {kAmountItem, kAmountBounds}};
  if (operation == kSharpen) {
    user.emplace_back(kHighlightItem, kHighlightBounds);
    user.emplace_back(kShadowItem, kShadowBounds);
  }
  for (const auto& [number, bounds] : user) {
    bp::DialogItem item = bp::make_dialog_item(number, Kind::kUserItem);
    item.bounds = bounds;
    item.draw = &draw_preview;
    dialog.items.push_back(item);
  }
  state.dialog = &dialog;
  dialog.item_hit = &dialog_hit;
  dialog.item_hit_data = &state;
  for (int16_t aperture : {kPyramidItem, kFocusItem}) dialog.Find(aperture)->radio = true;
  dialog_hit(nullptr, dialog, s.aperture_type == 1 ? kFocusItem : kPyramidItem);
  g_open = &state;
  const bool confirmed = bp::RunModalDialog(dialog) == bp::ModalDialogResult::kConfirmed;
  g_open = nullptr;
  if (!confirmed) return false;
  take_slider_values(state);
  s.amount = state.pending.amount;
  s.aperture_type = dialog.Find(kFocusItem)->checked ? 1 : 0;
  if (operation == kSharpen) {
    s.highlight = state.pending.highlight;
    s.shadow = state.pending.shadow;
    if (s.aperture_type == 0) {
      s.sharpen_red = dialog.Find(kRedItem)->checked;
      s.sharpen_green = dialog.Find(kGreenItem)->checked;
      s.sharpen_blue = dialog.Find(kBlueItem)->checked;
    }
  }
  return true;
}

// --- The script command ------------------------------------------------------------

// Older recorders declared 32 bytes and wrote 30.
constexpr size_t kOldRecordBytes = 30;

int16_t record_word(const uint8_t* bytes, size_t at) {
  return int16_t(bw::platform::LoadBE16(bytes + at));
}

// A stored real held to its range; one that is no number reads as the
// range's start.
float record_real(const uint8_t* bytes, size_t at, float low, float high) {
  const float v = std::bit_cast<float>(bw::platform::LoadBE32(bytes + at));
  return !(v >= low) ? low : std::min(v, high);
}

// The record's operation, aperture and three reals into the settings;
// false (nothing changed) for a record of another length or operation.
bool read_main_values(const uint8_t* bytes, size_t size, ImageProcessorSettings* s) {
  if (size != size_t(kImageProcessorRecordBytes) && size != kOldRecordBytes) return false;
  const int16_t operation = record_word(bytes, 8);
  if (operation < kSoften || operation > kHighPass) return false;
  s->operation = operation;
  s->aperture_type = record_word(bytes, 10) != 0 ? 1 : 0;
  s->amount = record_real(bytes, 12, 0.0f, 100.0f);
  s->highlight = record_real(bytes, 16, 0.0f, 1.0f);
  s->shadow = record_real(bytes, 20, 0.0f, 1.0f);
  return true;
}

bool play_image_processor(const uint8_t* bytes, size_t size,
                          const bw::scriptcore::ScriptPlayback&) {
  ImageProcessorSettings& s = settings();
  if (!read_main_values(bytes, size, &s)) return false;
  s.sharpen_red = record_word(bytes, 24) != 0;
  s.sharpen_green = record_word(bytes, 26) != 0;
  s.sharpen_blue = record_word(bytes, 28) != 0;
  return played_ok(run_image_processor(s.operation, false));
}

using bw::scriptcore::ScriptFieldType;
constexpr bw::scriptcore::ScriptField kFields[] = {
    {.name = "operation",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 2,
     .label = 460},
    {.name = "aperture_type",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 1,
     .label = 472},
    {.name = "amount",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 100,
     .label = 459,
     .form = "%8.5f"},
    {.name = "highlight",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 1,
     .label = 466,
     .form = "%8.5f"},
    {.name = "shadow",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 1,
     .label = 467,
     .form = "%8.5f"},
    {.name = "sharpen_red",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 1,
     .label = 473},
    {.name = "sharpen_green",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 1,
     .label = 474},
    {.name = "sharpen_blue",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 1,
     .label = 475},
    // The record's length says 32: two zero bytes make it so, so that the
    // record after it starts where the length says.
    {.type = ScriptFieldType::kUnwrittenInt16, .shown = bw::scriptcore::ScriptFieldShown::kHidden},
};

constexpr bw::scriptcore::ScriptCommandDecl kDescribedFields =
    bw::scriptcore::script_command(bw::scriptcore::kRecordImageProcessor, kFields);

// Describing a record in the script list also makes its operation,
// aperture, amount, highlight and shadow the current settings, so that the
// dialog opened from the list starts from them; the channel flags stay.
bool describe_image_processor(const uint8_t* bytes, size_t size, int32_t base_position) {
  if (!bw::scriptcore::describe_script_fields(kDescribedFields, bytes, size, base_position))
    return false;
  read_main_values(bytes, size, &settings());
  return true;
}

constexpr bw::scriptcore::ScriptCommandDecl kImageProcessorDecl = bw::scriptcore::script_command(
    bw::scriptcore::kRecordImageProcessor, kFields,
    {.describe = &describe_image_processor, .play = &play_image_processor});

}  // namespace image_processor_detail

ImageProcessorSettings& image_processor_settings() {
  return image_processor_detail::settings();
}

bool image_processor_preview(const ImageProcessorSettings& settings, int32_t side,
                             ImageProcessorPreview* out) {
  int32_t pan_h = 0, pan_v = 0;
  return image_processor_preview(settings, side, &pan_h, &pan_v, out);
}

bool image_processor_preview(const ImageProcessorSettings& settings, int32_t side, int32_t* pan_h,
                             int32_t* pan_v, ImageProcessorPreview* out) {
  using namespace image_processor_detail;
  EffectTarget t;
  Status ignored;
  if (out == nullptr || !bw::effectsclassic::resolve_effect_target(false, &t, &ignored))
    return false;
  const QDRect square = preview_square(t.rect, side, pan_h, pan_v);
  if (settings.aperture_type == 1) {
    namespace fxd = bw::effectsdialogs;
    fxd::FocusPreview p;
    const int16_t mode = settings.operation == kSoften     ? fxd::kFocusSoften
                         : settings.operation == kHighPass ? fxd::kFocusHighPass
                                                           : fxd::kFocusSharpen;
    if (!fxd::focus_filter_preview(mode, t.target, square, settings.amount, settings.highlight,
                                   settings.shadow, side, &p))
      return false;
    out->width = p.width;
    out->height = p.height;
    out->pixels = std::move(p.pixels);
    return true;
  }
  return preview_pixels(settings, t, square, out);
}

Status run_image_processor(int16_t operation, bool interactive) {
  using namespace image_processor_detail;
  if (operation < kSoften || operation > kHighPass)
    return Status::alert(kAlertUndoFailed, kVXErrParameter);
  EffectTarget t;
  Status status;
  if (!bw::effectsclassic::resolve_effect_target(interactive, &t, &status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  ImageProcessorSettings& s = settings();
  const ImageProcessorSettings before = s;
  if (interactive && !run_dialog(operation)) {
    s = before;
    return Status::from_code(kVXErrUserCancelled);
  }
  s.operation = operation;
  clear_user_cancelled();
  const bool recording = suspend_script_recording();
  Status done = apply(s, t);
  restore_script_recording(recording);
  clear_user_cancelled();
  if (done.ok()) {
    record_image_processor();
    // The operation is the command's for its length only.
    s.operation = before.operation;
  }
  Quarn::Brushwerk::Menus::update_menus();
  return done;
}

void record_image_processor() {
  const ImageProcessorSettings& s = image_processor_detail::settings();
  uint8_t record[kImageProcessorRecordBytes] = {};
  bw::platform::StoreBE16(record, uint16_t(bw::scriptcore::kRecordImageProcessor));
  bw::platform::StoreBE32(record + 4, uint32_t(kImageProcessorRecordBytes));
  bw::platform::StoreBE16(record + 8, uint16_t(s.operation));
  bw::platform::StoreBE16(record + 10, uint16_t(s.aperture_type));
  bw::platform::StoreBE32(record + 12, std::bit_cast<uint32_t>(s.amount));
  bw::platform::StoreBE32(record + 16, std::bit_cast<uint32_t>(s.highlight));
  bw::platform::StoreBE32(record + 20, std::bit_cast<uint32_t>(s.shadow));
  bw::platform::StoreBE16(record + 24, s.sharpen_red ? 1 : 0);
  bw::platform::StoreBE16(record + 26, s.sharpen_green ? 1 : 0);
  bw::platform::StoreBE16(record + 28, s.sharpen_blue ? 1 : 0);
  WriteScriptField(record, kImageProcessorRecordBytes, bw::scriptcore::kSwapRaw);
}

void register_image_processor() {
  using namespace image_processor_detail;
  using Quarn::Brushwerk::Menus::EffectArguments;
  using Quarn::Brushwerk::Menus::EntryOutcome;
  bw::scriptcore::register_script_command_decl(kImageProcessorDecl);
  Quarn::Brushwerk::Menus::register_effect_entry_point(
      "image_processor_command", [](const EffectArguments& a) {
        const auto operation = int16_t(a.count > 0 ? a.values[0] : 0.0);
        const bool replay = a.count > 1 && a.values[1] != 0;
        const Status done = run_image_processor(operation, !replay);
        if (done.cancelled()) return EntryOutcome::kCancelled;
        if (!done.ok()) show_status(done);
        return EntryOutcome::kDone;
      });
}

void reset_image_processor_for_tests() {
  image_processor_detail::settings() = {};
  image_processor_detail::bar() = {};
}

}  // namespace fximage
