#include "app/materials/Patterns.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/brushes/CloneState.h"
#include "app/brushes/VariantSaving.h"
#include "app/databinding/PendingUpdates.h"
#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/layers/DynamicLayerConfirm.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/selection/SelectionState.h"
#include "app/formats/MovieCloneSource.h"
#include "app/materials/FloaterRecords.h"
#include "app/materials/PatternCommands.h"
#include "app/materials/PatternItems.h"
#include "app/materials/PatternLibraries.h"
#include "app/materials/PatternSelectors.h"
#include "app/scriptcore/PlaybackLoop.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "app/wetmedia/ImpastoCommands.h"
#include "foundation/TextEncoding.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "rip/PicDB.h"

using namespace bw::scriptcore;
namespace bp = bw::platform;

namespace patterns_detail {

struct PatternsState {
  PatternCaptureSettings capture;
  void reset() { *this = {}; }
};

PatternsState& patterns_state() {
  static PatternsState s;
  return s;
}

// Floor division and a remainder brought into 0 .. d - 1.
int32_t tile_index(int32_t a, int32_t d) {
  const int32_t q = a / d;
  return (a % d != 0 && (a < 0) != (d < 0)) ? q - 1 : q;
}
int32_t wrap(int64_t a, int32_t d) {
  const int64_t r = a % d;
  return int32_t(r < 0 ? r + d : r);
}

int32_t fraction_of(double half_drop) {
  return int32_t(std::clamp(half_drop, 0.0, 1.0) * 65536.0 + 0.5);
}

std::string default_pattern_name() {
  TVXStringUTF8 text;
  if (!LoadIndexedStringWide(text, kDefaultPatternNameTable, kDefaultPatternNameIndex)) return {};
  return WStringToSystemString(UTF8ToWString(text.UTF8CString()));
}

bool movie_playback() {
  const PlaybackState* playback = player_state().current_playback;
  return playback != nullptr && playback->kind == PlaybackKind::kMovie;
}

// --- The capture source

// The picture to capture from, with its rectangle (in its own
// coordinates); null when nothing can be captured.
picture* capture_source(canvas* document, bool from_script, QDRect* rect) {
  get_paint_target_area(document, false);
  cruiser* current = document->current_floater;
  if (current == nullptr) {
    *rect = document->target_rect;
    return document;
  }
  if (current->kind == kFloaterGroup) return nullptr;
  if (current->kind != kFloaterPixel) {
    // Shapes, text and plug-in layers become pixels first.
    if (!confirm_commit_dynamic_layer(!from_script)) return nullptr;
    const auto commit = document_plugin_host_services().commit_dynamic_layers;
    if (commit == nullptr) return nullptr;
    commit(current);
    current = document->current_floater;
    if (current == nullptr || current->kind != kFloaterPixel) return nullptr;
  }
  auto* layer_picture = static_cast<picture*>(current);
  *rect = layer_picture->paint_target_rect;
  return layer_picture;
}

// Row `y` of the source's rectangle: the canvas with its visible layers,
// or the layer's own pixels.
bool read_capture_row(picture* source, const QDRect& r, int32_t i, uint32_t* out) {
  const auto y = int16_t(r.top + i);
  const auto w = int16_t(r.right - r.left);
  if (source->is_document != 0 || document_canvas(source) != nullptr) {
    composite_layer_row(source, y, r.left, w, out, false, false, true);
    // The canvas's top byte is its selection mask, not a transparency.
    for (int32_t x = 0; x < w; ++x) out[x] = (out[x] & 0xFFFFFF) | 0xFF000000u;
    return true;
  }
  return GetPictureRow(colour_plane_of(source), int16_t(source->content_v + y),
                       int16_t(source->content_h + r.left), w, out);
}

// --- The Capture Pattern dialog

enum : int16_t {
  kItemPreview = 3,
  kItemRectangular = 4,
  kItemRowsShifted = 5,
  kItemColumnsShifted = 6,
  kItemOffset = 7,
  kItemName = 8,
};
constexpr int32_t kSliderSteps = 256;

struct CaptureDialog {
  std::vector<uint32_t> sample;
  int32_t width = 0, height = 0;
  int16_t type = kPatternRectangular;
  int32_t slider = 0;  // 16.16
  // Where the preview's top-left corner lies in the tiled plane: a drag
  // in the preview moves it.
  int32_t pan_h = 0, pan_v = 0;
  int32_t shift() const { return pattern_offset_pixels(type, slider, width, height); }
};

void draw_preview(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  auto* d = static_cast<CaptureDialog*>(data);
  if (canvas.surface == nullptr) return;
  const bp::RegionRect& b = canvas.bounds;
  const int32_t w = b.right - b.left, h = b.bottom - b.top;
  if (item == kItemOffset) {
    bp::FillDialogRect(canvas, b, 0xFFFFFF);
    bp::FrameDialogRect(canvas, b, 0x000000);
    const int32_t x = b.left + int32_t(int64_t(d->slider) * (w - 1) / 65536);
    bp::FillDialogRect(canvas, {x - 1, b.top, x + 2, b.bottom}, 0x000000);
    return;
  }
  if (d->sample.empty() || w <= 0 || h <= 0) return;
  std::vector<uint32_t> row(size_t(w), 0);
  for (int32_t y = 0; y < h; ++y) {
    pattern_row(d->sample.data(), d->width, d->height, d->type, d->shift(), d->pan_h, d->pan_v + y,
                w, row.data());
    canvas.surface->Blit(row.data(), w * 4, b.left, b.top + y, w, 1);
  }
}

void capture_item_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* d = static_cast<CaptureDialog*>(data);
  if (item >= kItemRectangular && item <= kItemColumnsShifted) {
    d->type = int16_t(item - kItemRectangular + 1);
    for (int16_t i = kItemRectangular; i <= kItemColumnsShifted; ++i)
      dialog.Find(i)->checked = i == item;
  } else if (item == kItemOffset) {
    const bp::DialogItem* slider = dialog.Find(kItemOffset);
    const int32_t w = slider->bounds.right - slider->bounds.left;
    if (w > 1) {
      const int32_t at = std::clamp(dialog.click_h - slider->bounds.left, 0, w - 1);
      const int32_t step = (at * kSliderSteps + (w - 1) / 2) / (w - 1);
      d->slider = std::min(step * (65536 / kSliderSteps), 65536);
    }
  }
}

// A press in the preview drags the tiled pattern with the mouse, the point
// pressed staying under it until the button goes up; the preview is drawn
// again then. Any other event is the runner's.
bool filter_capture_event(void* data, bp::ModalDialog& dialog, const bp::EventRecord& event,
                          int16_t* item) {
  auto* d = static_cast<CaptureDialog*>(data);
  const bp::DialogItem* preview = dialog.Find(kItemPreview);
  if (event.what != bp::kMouseDownEvent || preview == nullptr) return false;
  const int32_t h = event.h - dialog.left, v = event.v - dialog.top;
  const bp::RegionRect& b = preview->bounds;
  if (h < b.left || h >= b.right || v < b.top || v >= b.bottom) return false;
  const int32_t start_h = d->pan_h, start_v = d->pan_v;
  const auto follow = [&] {
    QDPoint where{};
    bp::GetGlobalMouse(&where);
    d->pan_h = start_h - (where.h - event.h);
    d->pan_v = start_v - (where.v - event.v);
  };
  while (bp::StillDown()) follow();
  follow();
  *item = 0;
  return true;
}

// The sample: the rectangle resampled so its longer side is 48, from the
// source's own pixels (the canvas's without its layers).
bool build_sample(picture* source, const QDRect& r, CaptureDialog* d) {
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  preview_sample_size(w, h, &d->width, &d->height);
  if (d->width <= 0 || d->height <= 0) return false;
  try {
    d->sample.assign(size_t(d->width) * size_t(d->height), 0xFFFFFFFFu);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const auto resample = bw::seams::current<BrushCaptureServices>().resample_rows;
  if (resample == nullptr) return true;
  struct Job {
    TilePicture* plane;
    int16_t top, left, width;
    CaptureDialog* d;
    int32_t row = 0;
  } job{colour_plane_of(source), int16_t(source->content_v + r.top),
        int16_t(source->content_h + r.left), int16_t(w), d};
  return resample(
      w, h, d->width, d->height, 0,
      [](void* user, int32_t row, uint32_t* pixels) {
        auto* j = static_cast<Job*>(user);
        return GetPictureRow(j->plane, int16_t(j->top + row), j->left, j->width, pixels);
      },
      [](void* user, const uint32_t* pixels) {
        auto* j = static_cast<Job*>(user);
        if (j->row >= j->d->height) return;
        std::copy_n(pixels, j->d->width, j->d->sample.begin() + ptrdiff_t(j->row) * j->d->width);
        ++j->row;
      },
      &job);
}

// OK sets the capture settings; false for Cancel or no dialog.
bool run_capture_dialog(picture* source, const QDRect& r) {
  PatternCaptureSettings& s = patterns_state().capture;
  CaptureDialog d;
  if (!build_sample(source, r, &d)) return false;
  d.type = s.type;
  d.slider = fraction_of(s.half_drop_offset);
  bp::ModalDialog dialog;
  dialog.resource_id = kCapturePatternDialog;
  dialog.items.push_back(bp::make_dialog_item(1, bp::DialogItemKind::kButton));
  dialog.items.push_back(bp::make_dialog_item(2, bp::DialogItemKind::kButton));
  bp::DialogItem preview = bp::make_dialog_item(kItemPreview, bp::DialogItemKind::kUserItem);
  preview.draw = &draw_preview;
  dialog.items.push_back(preview);
  for (int16_t i = kItemRectangular; i <= kItemColumnsShifted; ++i) {
    bp::DialogItem radio = bp::make_dialog_item(i, bp::DialogItemKind::kCheckBox);
    radio.checked = d.type == i - kItemRectangular + kPatternRectangular;
    radio.radio = true;
    dialog.items.push_back(radio);
  }
  bp::DialogItem slider = bp::make_dialog_item(kItemOffset, bp::DialogItemKind::kUserItem);
  slider.draw = &draw_preview;
  dialog.items.push_back(slider);
  bp::DialogItem name =
      bp::make_dialog_item(kItemName, bp::DialogItemKind::kEditText,
                           WStringToUTF8(SystemStringToWString(default_pattern_name())));
  name.select_text = true;
  dialog.items.push_back(name);
  dialog.item_hit = &capture_item_hit;
  dialog.item_hit_data = &d;
  dialog.filter = &filter_capture_event;
  for (;;) {
    if (bp::RunModalDialog(dialog) != bp::ModalDialogResult::kConfirmed) return false;
    const std::string typed = WStringToSystemString(UTF8ToWString(dialog.Find(kItemName)->text));
    if (typed.size() > kLongestTypedItemName) {
      show_alert(kItemNameTooLongAlert);
      continue;
    }
    // A dialog answered without its live item hits (a scripted answer)
    // reads the radio buttons as they were left.
    for (int16_t i = kItemRectangular; i <= kItemColumnsShifted; ++i)
      if (dialog.Find(i)->checked) d.type = int16_t(i - kItemRectangular + 1);
    s.type = d.type;
    s.half_drop_offset = d.slider / 65536.0;
    s.name = typed;
    return true;
  }
}

// --- Script records

constexpr size_t kHeaderBytes = 8;

std::vector<uint8_t> capture_record() {
  const PatternCaptureSettings& s = patterns_state().capture;
  const std::string name = s.name.substr(0, 255);
  const size_t padded = (name.size() + 2) & ~size_t(1);
  std::vector<uint8_t> r(kHeaderBytes + 6 + padded, 0);
  bp::StoreBE16(r.data(), uint16_t(kRecordCapturePattern));
  bp::StoreBE32(r.data() + 4, uint32_t(r.size()));
  bp::StoreBE16(r.data() + 8, uint16_t(s.type - 1));
  const float offset = float(s.half_drop_offset);
  uint32_t bits = 0;
  std::memcpy(&bits, &offset, 4);
  bp::StoreBE32(r.data() + 10, bits);
  r[14] = uint8_t(name.size());
  std::memcpy(r.data() + 15, name.data(), name.size());
  return r;
}

std::vector<uint8_t> pattern_options_record() {
  std::vector<uint8_t> r(kHeaderBytes + 6, 0);
  bp::StoreBE16(r.data(), uint16_t(kRecordPatternOptions));
  bp::StoreBE32(r.data() + 4, uint32_t(r.size()));
  bp::StoreBE16(r.data() + 8, uint16_t(get_current_pattern_type()));
  bp::StoreBE32(r.data() + 10, uint32_t(get_pattern_offset()));
  return r;
}

bool play_capture(const uint8_t* bytes, size_t size) {
  PatternCaptureSettings& s = patterns_state().capture;
  if (size == kHeaderBytes) {
    s.name = default_pattern_name();
    s.type = kPatternRectangular;
    s.half_drop_offset = 0;
  } else {
    if (size < kHeaderBytes + 7 || kHeaderBytes + 7 + bytes[14] > size) return false;
    s.type = int16_t(std::clamp<int16_t>(int16_t(bp::LoadBE16(bytes + 8)), 0, 2) + 1);
    const uint32_t bits = bp::LoadBE32(bytes + 10);
    float offset = 0;
    std::memcpy(&offset, &bits, 4);
    s.half_drop_offset = std::isfinite(offset) ? std::clamp(double(offset), 0.0, 1.0) : 0.0;
    s.name.assign(reinterpret_cast<const char*>(bytes + 15), bytes[14]);
  }
  const Status captured = capture_pattern(true);
  if (!captured.ok() && !captured.cancelled()) report_failure(captured);
  return captured.ok();
}

bool play_define(const uint8_t* bytes, size_t, const ScriptPlayback&) {
  const bool toggle = int16_t(bp::LoadBE16(bytes)) == kRecordTogglePattern;
  const bool movie = movie_playback();
  // A movie's clone source follows its frames: a pattern defined while a
  // movie plays against another source is not the one painted with.
  if (movie && movie_clone_source() &&
      picture_globals().clone_source != static_cast<picture*>(get_current_picture()))
    return true;
  if (toggle)
    toggle_pattern(movie);
  else
    define_pattern(movie);
  return true;
}

bool play_pattern_commands(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  if (bytes == nullptr || size < kHeaderBytes) return false;
  switch (int16_t(bp::LoadBE16(bytes))) {
    case kRecordCapturePattern:
      return play_capture(bytes, size);
    case kRecordDefinePattern:
    case kRecordTogglePattern:
      return play_define(bytes, size, playback);
    case kRecordPatternOptions: {
      if (size != kHeaderBytes + 6) return false;
      const auto type = int16_t(bp::LoadBE16(bytes + 8));
      const auto fraction = int32_t(bp::LoadBE32(bytes + 10));
      if (type < 0 || type > 2 || fraction < 0 || fraction > 0x10000) return false;
      set_current_pattern_offset(fraction);
      set_current_pattern_type(type);
      return true;
    }
    default:
      return false;
  }
}

constexpr ScriptField kCaptureFields[] = {
    {.name = "wrap_around",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 2,
     .optional = true,
     .label = 440},
    {.name = "half_drop_offset",
     .type = ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = 1,
     .label = 443,
     .step = 256,
     .form = "%8.4f"},
    {.name = "name", .type = ScriptFieldType::kString, .label = 444},
};
constexpr ScriptField kOptionsFields[] = {
    {.name = "pattern_type",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 2,
     .label = 377},
    {.name = "offset",
     .type = ScriptFieldType::kFixed,
     .minimum = 0,
     .maximum = 1,
     .label = 380,
     .step = 655,
     .form = "%5.3f"},
};

constexpr ScriptCommandDecl kPatternCommands[] = {
    script_command(kRecordCapturePattern, kCaptureFields),
    script_command(kRecordDefinePattern),
    script_command(kRecordTogglePattern),
    script_command(kRecordPatternOptions, kOptionsFields),
};

void make_clone_source(canvas* document, bool same) {
  picture_globals().clone_source = document;
  set_pending_update_flags(kPendingUpdateCloneSource);
  inval_impasto(document);
  reset_clone_points();
  if (!same) set_movie_clone_source(false);
}

}  // namespace patterns_detail

using namespace patterns_detail;

int16_t pattern_offset_pixels(int16_t type, int32_t fraction, int32_t width, int32_t height) {
  const int64_t side = type == kPatternRowsShifted      ? width
                       : type == kPatternColumnsShifted ? height
                                                        : 0;
  return int16_t((int64_t(fraction) * side + 0x8000) >> 16);
}

PatternCell pattern_cell(int16_t type, int32_t width, int32_t height, int32_t shift, int32_t x,
                         int32_t y) {
  if (width <= 0 || height <= 0) return {};
  if (type == kPatternRowsShifted) {
    const int32_t k = tile_index(y, height);
    return {wrap(int64_t(y) - int64_t(k) * height, height),
            wrap(int64_t(x) - int64_t(k) * shift, width)};
  }
  if (type == kPatternColumnsShifted) {
    const int32_t k = tile_index(x, width);
    return {wrap(int64_t(y) - int64_t(k) * shift, height),
            wrap(int64_t(x) - int64_t(k) * width, width)};
  }
  return {wrap(y, height), wrap(x, width)};
}

void pattern_row(const uint32_t* tile, int32_t width, int32_t height, int16_t type, int32_t shift,
                 int32_t x, int32_t y, int32_t n, uint32_t* out) {
  if (tile == nullptr || width <= 0 || height <= 0) return;
  // Each run lies within one tile: its cell is where it starts.
  for (int32_t done = 0; done < n;) {
    const PatternCell c = pattern_cell(type, width, height, shift, x + done, y);
    const int32_t run = std::min(width - c.column, n - done);
    std::copy_n(tile + ptrdiff_t(c.row) * width + c.column, run, out + done);
    done += run;
  }
}

void preview_sample_size(int32_t w, int32_t h, int32_t* sample_w, int32_t* sample_h) {
  if (w <= 0 || h <= 0) {
    *sample_w = *sample_h = 0;
    return;
  }
  const int64_t longer = std::max(w, h), shorter = std::min(w, h);
  const auto scaled = int32_t((shorter * kPreviewSampleSide + longer / 2) / longer);
  *sample_w = w >= h ? kPreviewSampleSide : scaled;
  *sample_h = w >= h ? scaled : kPreviewSampleSide;
}

PatternCaptureSettings& pattern_capture_settings() {
  return patterns_state().capture;
}

Status capture_pattern(bool from_script) {
  canvas* document = get_current_picture();
  const auto nothing = [] { return Status::from_code(kVXErrUserCancelled); };
  if (document == nullptr) return nothing();
  LibraryRecordFile* user = get_user_pattern_library_file();
  if (user == nullptr) return nothing();
  if (library_file_is_read_only(*user))
    return Status::alert(kLibraryLockedMessage, kVXErrParameter, user->path);
  PatternCaptureSettings& s = patterns_state().capture;
  QDRect r{0, 0, 0, 0};
  picture* source = capture_source(document, from_script, &r);
  if (source == nullptr) return nothing();
  const int32_t h = r.bottom - r.top, w = r.right - r.left;
  if (h <= 0 || w <= 0) return nothing();
  s.source = source;
  s.rect = r;
  const PatternCaptureSettings before = s;
  if (!from_script && !run_capture_dialog(source, r)) {
    s.type = before.type;
    s.half_drop_offset = before.half_drop_offset;
    s.source = nullptr;
    return nothing();
  }
  s.source = nullptr;
  std::vector<uint32_t> row;
  try {
    row.resize(size_t(w));
  } catch (const std::bad_alloc&) {
    return Status::alert(kItemNoMemoryMessage, kVXErrNoMemory);
  }
  layer* made = new_layer(h, w, 0xFF000000u);
  if (made == nullptr) return Status::alert(kPatternLayerNoMemoryMessage, kVXErrNoMemory);
  made->bounds = {0, 0, int16_t(h), int16_t(w)};
  // The canvas's layers are composited from a fresh cache.
  if (source == document) reset_composite_cache();
  for (int32_t i = 0; i < h; ++i) {
    if (!read_capture_row(source, r, i, row.data())) std::fill(row.begin(), row.end(), 0xFF000000u);
    PutPictureRow(colour_plane_of(made), int16_t(i), 0, int16_t(w), row.data());
  }
  made->name = TVXStringUTF8(WStringToUTF8(SystemStringToWString(s.name)).c_str());
  made->wrap_on = 1;
  made->wrap_mode = s.type;
  made->wrap_shift = pattern_offset_pixels(s.type, fraction_of(s.half_drop_offset), w, h);
  if (!from_script) {
    std::vector<unsigned char> p(std::min<size_t>(s.name.size(), 255) + 1);
    p[0] = uint8_t(p.size() - 1);
    std::memcpy(p.data() + 1, s.name.data(), p.size() - 1);
    RecordLocation existing;
    if (find_item_location(*user, p.data(), &existing) &&
        run_caution_alert(kPatternNameTakenAlert) == 2) {
      release_cruiser(made);
      return nothing();
    }
  }
  Result<RecordLocation> added = add_floater_record(*user, made, s.name, true, 0, 0);
  if (!added.ok()) {
    release_cruiser(made);
    return added.status();
  }
  refresh_pattern_selector();
  select_pattern_in_selector(s.name);
  release_cruiser(made);
  record_capture_pattern();
  refresh_pattern_selectors(true);
  return Status::success();
}

void define_pattern(bool same_source_check) {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  const bool same =
      same_source_check && picture_globals().clone_source == static_cast<picture*>(document);
  make_clone_source(document, same);
  document->wrap_on = 1;
  document->wrap_mode = kPatternRectangular;
  record_simple_command(kRecordDefinePattern);
}

void toggle_pattern(bool same_source_check) {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  if (document->wrap_on != 0) {
    document->wrap_on = 0;
    return;
  }
  const bool same =
      same_source_check && picture_globals().clone_source == static_cast<picture*>(document);
  make_clone_source(document, same);
  document->wrap_on = 1;
  document->wrap_mode = kPatternRectangular;
  record_simple_command(kRecordTogglePattern);
}

void record_capture_pattern() {
  const std::vector<uint8_t> r = capture_record();
  WriteScriptField(r.data(), int32_t(r.size()), kSwapRaw);
}

void record_pattern_options() {
  if (get_current_pattern_picture() == nullptr) return;
  const std::vector<uint8_t> r = pattern_options_record();
  WriteScriptField(r.data(), int32_t(r.size()), kSwapRaw);
}

void record_pattern_options_to_session(record_stream* stream) {
  if (stream == nullptr || get_current_pattern_picture() == nullptr) return;
  const std::vector<uint8_t> r = pattern_options_record();
  write_session_record(stream, r.data(), int32_t(r.size()), kSwapRaw);
}

void set_current_pattern_offset(int32_t fraction) {
  fraction = std::clamp(fraction, 0, 0x10000);
  set_pattern_offset_value(fraction);
  picture* p = get_current_pattern_picture();
  if (p == nullptr || p->wrap_mode == kPatternRectangular) return;
  p->wrap_shift = pattern_offset_pixels(p->wrap_mode, fraction, p->bounds.right - p->bounds.left,
                                        p->bounds.bottom - p->bounds.top);
  notify_data_source(kDataSourcePatternOffset, fraction, false);
  notify_data_source_flag(kDataSourcePatternPreview, false);
}

void set_current_pattern_type(int16_t type_less_one) {
  picture* p = get_current_pattern_picture();
  if (p == nullptr) return;
  type_less_one = std::clamp<int16_t>(type_less_one, 0, 2);
  p->wrap_mode = int16_t(type_less_one + 1);
  if (canvas* document = document_canvas(p)) MarkDocumentChanged(document, true);
  notify_data_source_flag(kDataSourcePatternPreview, false);
  if (type_less_one == 0) {
    set_pattern_offset_value(0);
    notify_data_source(kDataSourcePatternOffset, 0, false);
  }
  notify_data_source(kDataSourcePatternType, type_less_one, false);
  record_pattern_options();
}

void select_pattern_in_selector(const std::string& name) {
  if (name.empty()) return;
  CPatternSelector& selector = GetPatternSelector();
  if (selector.SelectByName(name)) selector.OnItemChosen();
}

void register_pattern_commands() {
  register_script_commands(kPatternCommands, {.play = &play_pattern_commands});
}

void reset_patterns_for_tests() {
  patterns_state().reset();
}
