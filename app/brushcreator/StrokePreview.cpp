#include "app/brushcreator/StrokePreview.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/EngineHost.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineContext.h"
#include "BrushEngine/host/EngineState.h"
#include "app/brushcreator/BLBrushController.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/VariantFiles.h"
#include "app/brushes/VariantLists.h"
#include "app/document/commands/FloaterTreeWalk.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/effects/classic/FillCommand.h"
#include "app/scriptcore/PlaybackLoop.h"
#include "app/scriptcore/RecordStream.h"
#include "app/services/PixelMaps.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "app/tools/CapturedStroke.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/StrokeModes.h"
#include "app/views/Navigator.h"
#include "app/wetmedia/LiquidInkLayer.h"
#include "app/wetmedia/WaterColorCommands.h"
#include "app/wetmedia/WaterColorNewLayer.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/zeroed_buffer.h"
#include "rip/Random.h"
#include "rip/StartupRip.h"

namespace Quarn::Brushwerk::BrushCreator {

namespace {

using Tools::kPointListCapacity;
using Tools::StrokePoint;

constexpr uint32_t kStrokeType = bw::platform::FourCC("STRK");
constexpr int16_t kWaterColorKind = 4;
constexpr int16_t kLiquidInkKind = 5;
constexpr int16_t kPixelLayerKind = 0;
constexpr int16_t kEraserDabType = 4;

// The points a preview plays, made once for the run: the captured list's
// own buffer is lent out and must come back untouched.
bw::platform::ZeroedBuffer<StrokePoint>& preview_points() {
  static bw::platform::ZeroedBuffer<StrokePoint> points;
  return points;
}

// Everything a playback changes in the painting core, saved when made and
// put back when it goes, whatever way the render ends.
class CoreStateGuard {
 public:
  CoreStateGuard()
      : document_(get_current_picture()),
        count_(Tools::captured_point_list().count),
        playback_(Tools::stroke_mode_state().playback_mode),
        res_file_(CurResFile()),
        recording_(suspend_script_recording()),
        random_a_(random_state_a),
        random_b_(random_state_b) {
    if (engine_context* context = current_engine_context(); context && context->random)
      engine_random_ = *context->random;
    const Tools::PaintStrokeState& s = Tools::paint_stroke_state();
    stroke_picture_ = s.stroke_picture;
    target_ = s.target;
    channel_entry_ = s.channel_entry;
    channel_kind_ = s.channel_kind;
    live_display_ = s.live_display;
    const engine_host_variables& h = engine_host_store();
    stroke_canvas_ = h.stroke_canvas;
    stroke_layer_ = h.stroke_layer;
    stroke_channel_ = h.stroke_channel;
    stroke_plane_flag_ = h.stroke_plane_flag;
  }
  CoreStateGuard(const CoreStateGuard&) = delete;
  CoreStateGuard& operator=(const CoreStateGuard&) = delete;

  // Lends the preview's buffer to the point list with `count` points.
  void LendPoints(bw::platform::ZeroedBuffer<StrokePoint>& points, int16_t count) {
    Tools::CapturedPointList& list = Tools::captured_point_list();
    std::swap(list.points, points);
    lent_ = &points;
    list.count = count;
  }

  ~CoreStateGuard() {
    set_current_picture(document_);
    // The target is put back as it was rather than resolved anew: resolving
    // would run the impasto set-up for whatever variant is installed now.
    Tools::PaintStrokeState& s = Tools::paint_stroke_state();
    s.stroke_picture = stroke_picture_;
    s.target = target_;
    s.channel_entry = channel_entry_;
    s.channel_kind = channel_kind_;
    s.live_display = live_display_;
    engine_host_variables& h = engine_host_store();
    h.stroke_canvas = stroke_canvas_;
    h.stroke_layer = stroke_layer_;
    h.stroke_channel = stroke_channel_;
    h.stroke_plane_flag = stroke_plane_flag_;
    Tools::CapturedPointList& list = Tools::captured_point_list();
    if (lent_ != nullptr) std::swap(list.points, *lent_);
    list.count = count_;
    Tools::stroke_mode_state().playback_mode = playback_;
    UseResFile(res_file_);
    restore_script_recording(recording_);
    // The preview draws from the painting's random sequences: the user's
    // next stroke, and a script's replay of it, must draw what they would
    // have drawn without it.
    random_state_a = random_a_;
    random_state_b = random_b_;
    if (engine_context* context = current_engine_context();
        context && context->random && engine_random_)
      *context->random = *engine_random_;
  }

 private:
  canvas* document_;
  int16_t count_;
  bool playback_;
  ResFileRefNum res_file_;
  bool recording_;
  canvas* stroke_picture_ = nullptr;
  picture* target_ = nullptr;
  void* channel_entry_ = nullptr;
  int16_t channel_kind_ = 0;
  bool live_display_ = false;
  PaintTarget* stroke_canvas_ = nullptr;
  PaintTarget* stroke_layer_ = nullptr;
  void* stroke_channel_ = nullptr;
  uint8_t stroke_plane_flag_ = 0;
  bw::platform::ZeroedBuffer<StrokePoint>* lent_ = nullptr;
  RandomStateA random_a_;
  RandomStateB random_b_;
  std::optional<CRandom> engine_random_;
};

// A loaded resource, released when it goes.
struct ResourceHold {
  bw::platform::Handle handle = nullptr;
  ~ResourceHold() {
    if (handle != nullptr) ReleaseResource(handle);
  }
};

// Makes a wet layer of the kind current in the current document unless
// its current layer is one already; false when it could not be made.
bool ensure_wet_layer(canvas* document, int16_t kind) {
  if (document->current_floater != nullptr && document->current_floater->kind == kind) return true;
  LayerControlValues& controls = layer_control_values();
  const uint8_t suppressed = controls.update_suppressed;
  controls.update_suppressed = 1;
  bool made = false;
  if (kind == kWaterColorKind) {
    made = new_watercolor_layer(true, false).ok();
  } else {
    made = new_liquid_ink_layer(true, false).ok();
  }
  controls.update_suppressed = suppressed;
  return made;
}

}  // namespace

bool IsWetEraserVariant(const brush_variant& v) {
  return v.dab_type == kEraserDabType && v.pen_type >= 22 && v.pen_type <= 24;
}

StrokePreview::StrokePreview(int32_t width, int32_t height, float resolution, uint32_t paper_colour)
    : width_(width), height_(height), resolution_(resolution), paper_colour_(paper_colour) {}

StrokePreview::~StrokePreview() {
  DiscardDocument();
}

void StrokePreview::SetBackground(uint32_t colour_a, uint32_t colour_b, uint16_t checker_size) {
  colour_a_ = colour_a;
  colour_b_ = colour_b;
  checker_size_ = checker_size;
}

void StrokePreview::SetStroke(int16_t stroke_id, int16_t stroke_file, const QDPoint* origin,
                              bool play_as_recorded, int16_t point_step) {
  stroke_id_ = stroke_id;
  stroke_file_ = stroke_file;
  origin_ = origin != nullptr ? *origin : QDPoint{int16_t(height_ / 2), int16_t(width_ / 2)};
  play_as_recorded_ = play_as_recorded;
  point_step_ = point_step;
}

bw::platform::Handle StrokePreview::LoadStroke() const {
  const ResFileRefNum remembered = CurResFile();
  UseResFile(stroke_file_);
  bw::platform::Handle h = GetResource(kStrokeType, stroke_id_);
  const OSErr error = ResError();
  UseResFile(remembered);
  if (error != 0 && h != nullptr) {
    ReleaseResource(h);
    return nullptr;
  }
  return h;
}

int16_t StrokePreview::GetStrokePointCount() {
  ResourceHold stroke{LoadStroke()};
  if (stroke.handle == nullptr || bw::platform::GetHandleSize(stroke.handle) < 2) return 0;
  int16_t count = 0;
  std::memcpy(&count, *stroke.handle, sizeof count);
  return count;
}

void StrokePreview::Render() {
  CoreStateGuard core;
  CreateDocument();
  if (document_ == nullptr) return;
  set_current_picture(document_);
  Tools::resolve_stroke_target();
  ResourceHold stroke{LoadStroke()};
  if (stroke.handle != nullptr) {
    // A damaged or over-long resource is bounded by the buffer and by the
    // bytes it really holds (read_stroke_resource).
    bw::platform::ZeroedBuffer<StrokePoint>& points = preview_points();
    if (points.size() < size_t(kPointListCapacity) && !points.assign_zeroed(kPointListCapacity))
      return;
    int16_t count = 0;
    Tools::read_stroke_resource(*stroke.handle, bw::platform::GetHandleSize(stroke.handle), &count,
                                points.data(), kPointListCapacity);
    core.LendPoints(points, count);
  }
  if (Tools::captured_point_list().count <= 0) return;
  const brush_variant& v = *engine_host_store().current_variant;
  int16_t wet_kind = -1;
  if (needs_watercolor_layer(v) || IsWetEraserVariant(v))
    wet_kind = kWaterColorKind;
  else if (is_liquid_ink_dab_type(v))
    wet_kind = kLiquidInkKind;
  if (wet_kind != -1) {
    // A preview rendered as start-up builds its palettes comes before the
    // tables the watercolour layer is composited through.
    if (wet_kind == kWaterColorKind && !ensure_pigment_tables()) return;
    if (!ensure_wet_layer(document_, wet_kind)) return;
    Tools::resolve_stroke_target();
  }
  PaintBackground();
  brush_variant& current = *engine_host_store().current_variant;
  const uint8_t delayed = current.delayed_diffuse;
  // Watercolour diffuses at once, so the preview shows its final look.
  current.delayed_diffuse = 0;
  Tools::stroke_mode_state().playback_mode = true;
  painted_ =
      Tools::replay_stroke_at(LongPoint{int32_t(origin_.h) * 65536, int32_t(origin_.v) * 65536},
                              play_as_recorded_, true, point_step_, time_budget_);
  current.delayed_diffuse = delayed;
}

void StrokePreview::CreateDocument() {
  DiscardDocument();
  std::string name = "Brush Preview";
  TVXStringUTF8 text;
  if (localized_string(kBrushCreatorStrings, kPreviewDocumentName, &text))
    name = text.UTF8CString();
  const uint32_t paper = paper_colour_ & 0x00FFFFFFu;
  document_ = NewPicture(height_, width_, name.c_str(), 0xFF000000u | paper, false);
  if (document_ == nullptr) return;
  // A preview is never undone: its strokes save no tiles.
  document_->undo_disabled = 1;
  document_->paper_colour = paper;
  document_->resolution = resolution_;
  document_->picture_centre = LongPoint{width_ * 32768, height_ * 32768};
  document_->view_origin = document_->picture_centre;
  document_->view_scale = 0x10000;
  document_->view_matrix[0] = 0x10000;
  document_->view_matrix[1] = 0;
  document_->view_matrix[2] = 0;
  document_->view_matrix[3] = 0x10000;
  set_canvas_view_transform(document_);
}

void StrokePreview::DiscardDocument() {
  DiscardPixmap();
  if (document_ == nullptr) return;
  // Nothing may ever offer to save it.
  MarkDocumentChanged(document_, false);
  if (get_current_picture() == document_) set_current_picture(nullptr);
  release_picture(document_);
  document_ = nullptr;
}

void StrokePreview::DiscardPixmap() {
  if (pixmap_ == nullptr) return;
  pixmap_->color_table = nullptr;
  dispose_argb_pixmap(pixmap_);
  pixmap_ = nullptr;
}

void StrokePreview::PaintBackground() {
  cruiser* ink = find_layer_of_kind(document_, kLiquidInkKind, nullptr);
  if (auto* l = dynamic_cast<picture*>(ink)) {
    // A plane the layer has not made is passed over.
    for (int16_t plane : {0, 1, 4})
      bw::effectsclassic::fill_checkerboard(l, plane, colour_a_, colour_b_, checker_size_);
    return;
  }
  bw::effectsclassic::fill_checkerboard(document_, 0, colour_a_, colour_b_, checker_size_);
  if (find_layer_of_kind(document_, kWaterColorKind, nullptr) != nullptr)
    diffuse_watercolor_layer();
}

PixMap* StrokePreview::GetPixmap() {
  if (pixmap_ != nullptr) return pixmap_;
  if (document_ == nullptr) return nullptr;
  pixmap_ = bw::views::make_downsampled_pixmap(document_, 0.0, nullptr, nullptr, nullptr);
  if (pixmap_ == nullptr || painted_ || pixmap_->base_address == nullptr) return pixmap_;
  const int32_t w = pixmap_->bounds.right - pixmap_->bounds.left;
  const int32_t h = pixmap_->bounds.bottom - pixmap_->bounds.top;
  const int32_t row = pixmap_row_bytes(*pixmap_) / 4;
  auto* pixels = static_cast<uint32_t*>(pixmap_->base_address);
  for (int32_t x = 0; x < w; ++x) {
    const auto y = int32_t(double(h) * double(x) / double(w));
    pixels[size_t(y) * size_t(row) + size_t(x)] = kPreviewFailureColour;
    pixels[size_t(h - 1 - y) * size_t(row) + size_t(x)] = kPreviewFailureColour;
  }
  return pixmap_;
}

bool render_stroke_preview_file(const std::string& library_folder, const std::string& category,
                                const std::string& variant) {
  constexpr float kPreviewRadius = 3.5f;
  // A played script paints the same whether or not the previews of the
  // categories it chooses existed: none is rendered while one plays (the
  // list renders it when it is next built).
  if (script_is_playing()) return false;
  std::string path;
  if (!brush_category_file_path(library_folder, category, variant + ".stk", &path, kUserLocation))
    return false;
  // The variant is read on its own: listing a category must not change the
  // brush.
  brush_variant v;
  if (!read_library_variant(library_folder, category, variant, &v)) return false;
  v.radius = kPreviewRadius;
  StrokePreview preview(kStrokePreviewWidth, kStrokePreviewHeight, 72.0f, 0xFFFFFFFFu);
  preview.SetBackground(0xE6E6E6, 0xCCCCCC, 11);
  preview.SetStroke(kLibraryPreviewStroke, engine_host_store().app_resource_file, nullptr, true, 1);
  preview.SetPointStep(int16_t(preview.GetStrokePointCount() / 40));
  uint32_t colour = 0;
  uint32_t background = 0;
  current_colours(&colour, &background);
  set_current_colours(0x000000, background);
  bool built = true;
  {
    // Installing the variant and putting the user's back draw from the
    // random sequences too.
    CoreStateGuard untouched;
    BLUpdateBracket bracket;
    // A variant whose pen cannot be built here (a captured dab that is not
    // the current variant's) gets no preview file; listing a category must
    // not alert once per such variant.
    FailureScope quiet;
    BLBrushController::GetInstance().SetCurrentVariant(v, false, 0.0f);
    built = !quiet.failed();
    if (built) preview.Render();
    quiet.take();
  }
  set_current_colours(colour, background);
  if (!built) return false;
  const PixMap* map = preview.GetPixmap();
  if (map == nullptr || map->base_address == nullptr) return false;
  const int32_t w = map->bounds.right - map->bounds.left;
  const int32_t h = map->bounds.bottom - map->bounds.top;
  std::vector<uint32_t> pixels(size_t(w) * size_t(h));
  const int32_t row = pixmap_row_bytes(*map) / 4;
  for (int32_t y = 0; y < h; ++y)
    std::copy_n(static_cast<const uint32_t*>(map->base_address) + size_t(y) * size_t(row), w,
                pixels.begin() + ptrdiff_t(y) * w);
  return write_jpeg_companion(h, w, pixels.data(), path) == 0;
}

}  // namespace Quarn::Brushwerk::BrushCreator
