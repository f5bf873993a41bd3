#include "app/brushes/BrushDabPreview.h"

#include <cmath>
#include <string>
#include <vector>

#include "BrushEngine/dabs/DabPreview.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/BrushPublishing.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantFiles.h"
#include "app/brushes/VariantLists.h"
#include "app/document/compositing/PixelBlocks.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/services/DataSourceBridge.h"
#include "foundation/FixedPoint.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/overlay.h"

namespace {

constexpr int32_t kSourceBrushDabPreview = 23;
constexpr int32_t kSinglePixelDab = 1;
constexpr int32_t kFixedOne = 65536;
constexpr uint32_t kDabFlagsGhostShape = 0x1 | 0x4 | 0x8;  // SinglePixel, PenPicture, PenSpeckle
constexpr int16_t kMaxSizeSliderIndex = 105;

void hide_brush_ghost() {
  brush_ghost_outdated();
}

int32_t current_view_scale() {
  const EditArea* area = current_edit_area();
  if (area == nullptr || area->document == nullptr || area->document->view_scale <= 0)
    return kFixedOne;
  return area->document->view_scale;
}

}  // namespace

void render_brush_preview_image(bw::platform::Handle pixels, int16_t stage, uint32_t fill,
                                int32_t weight) {
  hide_brush_ghost();
  if (stage != 2) return;
  const PixelBlockRef block = pixel_block_of(pixels, 4);
  if (block.data == nullptr) return;
  const int32_t rows = block.bounds.bottom - block.bounds.top;
  const int32_t columns = block.bounds.right - block.bounds.left;
  if (rows <= 0 || columns <= 0) return;
  const QDRect whole{0, 0, int16_t(rows), int16_t(columns)};
  fill_pixel_rect(block, whole, fill);
  uint32_t* out = reinterpret_cast<uint32_t*>(block.data);
  const int32_t row_bytes = columns * 4;
  const brush_variant& v = current_brush_variant();
  const BrushControlState& s = brush_control_state();
  const int32_t scale = current_view_scale();
  if (s.preview_full_dab || v.dab_type == kSinglePixelDab) {
    int64_t size = int64_t(truncating_float_to_fixed(v.radius)) * scale / kFixedOne;
    if (is_flat_dab_type(v)) size = size * truncating_float_to_fixed(s.flat_dab_factor) / kFixedOne;
    const int32_t radius = int32_t(std::min<int64_t>(size, INT32_MAX));
    render_dab_preview(current_captured_dab_handle(), radius,
                       truncating_float_to_fixed(v.base_angle), out, rows, columns, row_bytes);
  } else if (s.preview_outline_style) {
    render_brush_outline_rings(out, rows, columns, row_bytes, scale);
  } else {
    render_brush_outline(out, rows, columns, row_bytes, scale);
  }
  if (weight != 0)
    if (auto blend = brush_framework_services().blend_color_into_pixel_handle) {
      const int16_t rect[4] = {0, 0, int16_t(rows), int16_t(columns)};
      blend(pixels, rect, 0x000000, weight);
    }
}

void render_brush_nib_image(bw::platform::Handle pixels, int16_t stage) {
  render_brush_preview_image(pixels, stage, 0x00FFFFFF, 0x2300);
}

bool render_nib_preview_file(const std::string& library_folder, const std::string& category,
                             const std::string& variant) {
  constexpr int32_t kSide = kNibPreviewSize;
  std::string path;
  if (!brush_category_file_path(library_folder, category, variant + ".nib", &path, kUserLocation))
    return false;
  // The variant is read on its own rather than made current: listing a
  // category must not change the brush.
  brush_variant v;
  if (!read_library_variant(library_folder, category, variant, &v)) return false;
  // A captured dab is the current variant's alone.
  const bool current = library_folder == current_library_folder_name() &&
                       category == current_brush_category_name() &&
                       variant == current_variant_name();
  std::vector<uint32_t> pixels(size_t(kSide) * kSide, 0x00FFFFFFu);
  render_variant_dab_preview(v, current ? current_captured_dab_handle() : nullptr, 10 * kFixedOne,
                             truncating_float_to_fixed(v.base_angle), pixels.data(), kSide, kSide,
                             kSide * 4);
  return write_jpeg_companion(kSide, kSide, pixels.data(), path) == 0;
}

bool ghost_variant_changed(const brush_variant& g, const brush_variant& v) {
  // Floats compared exactly; a NaN never equals anything.
  return g.min_radius_fraction != v.min_radius_fraction || g.radius != v.radius ||
         g.radius_log != v.radius_log || g.base_angle != v.base_angle ||
         g.delta_angle != v.delta_angle || g.min_angle != v.min_angle || g.thinness != v.thinness ||
         g.profile != v.profile ||
         (g.dab_flags & kDabFlagsGhostShape) != (v.dab_flags & kDabFlagsGhostShape) ||
         g.min_x_squeeze != v.min_x_squeeze || g.min_y_squeeze != v.min_y_squeeze ||
         g.max_x_squeeze != v.max_x_squeeze || g.max_y_squeeze != v.max_y_squeeze;
}

void refresh_brush_ghost(bool preview) {
  BrushControlState& s = brush_control_state();
  const int32_t scale = current_view_scale();
  const brush_variant& v = current_brush_variant();
  if (!s.has_ghost_copy || ghost_variant_changed(s.ghost_variant, v) ||
      s.ghost_view_scale != scale || s.ghost_full_dab != s.preview_full_dab) {
    copy_brush_variant(&s.ghost_variant, &v);
    s.ghost_view_scale = scale;
    s.ghost_full_dab = s.preview_full_dab;
    s.has_ghost_copy = true;
  }
  notify_data_source_flag(kSourceBrushDabPreview, preview);
  hide_brush_ghost();
}

void cycle_brush_preview_mode() {
  BrushControlState& s = brush_control_state();
  if (!s.preview_full_dab && !s.preview_outline_style) {
    s.preview_outline_style = true;
  } else if (s.preview_outline_style) {
    s.preview_outline_style = false;
    s.preview_full_dab = true;
  } else {
    s.preview_full_dab = false;
  }
  refresh_brush_ghost(false);
}

namespace {

// The circle of radius r around the centre as the overlay's polygon,
// inscribed in the rectangle (centre - r) .. (centre + r + 1).
bw::platform::OverlayOutline size_circle(int32_t h, int32_t v, int32_t r) {
  bw::platform::OverlayOutline outline;
  outline.kind = bw::platform::OverlayOutline::Kind::kPolygon;
  outline.frame = {h - r, v - r, h + r + 1, v + r + 1};
  const double cx = h + 0.5, cy = v + 0.5, radius = r + 0.5;
  const int points = std::max(8, std::min(256, 4 * (r + 1)));
  for (int i = 0; i < points; ++i) {
    const double a = 2.0 * 3.14159265358979323846 * i / points;
    outline.points.push_back({int32_t(std::lround(cx + radius * std::cos(a) - 0.5)),
                              int32_t(std::lround(cy + radius * std::sin(a) - 0.5))});
  }
  return outline;
}

}  // namespace

void track_brush_size_drag(void* window, const EditArea* view, int32_t h, int32_t v) {
  bw::platform::OutlineOverlay* overlay = bw::platform::GetOutlineOverlay();
  const bw::platform::OverlayRect clip{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
  double d = 0.0;
  bw::platform::MouseTrack track;
  track.h = h;
  track.v = v;
  while (bw::platform::track_mouse_location(&track) && !track.released) {
    const double dh = double(track.h) - h, dv = double(track.v) - v;
    d = std::sqrt(dh * dh + dv * dv);
    if (overlay != nullptr) overlay->Show(window, clip, size_circle(h, v, int32_t(d + 0.5)));
  }
  if (track.released) {
    const double dh = double(track.h) - h, dv = double(track.v) - v;
    d = std::sqrt(dh * dh + dv * dv);
  }
  if (overlay != nullptr) overlay->Clear(window);
  if (d == 0.0) return;

  int32_t inverse_zoom = kFixedOne;
  if (view != nullptr && view->inverse_zoom > 0) inverse_zoom = view->inverse_zoom;
  const double k = inverse_zoom / 65536.0;
  const double s = d * k;
  // A largest radius of 0 is a bundle without the default: no limit rather
  // than every circle collapsing to one pixel.
  if (auto max_radius = engine_state().callbacks.max_brush_radius) {
    const double largest = max_radius();
    if (largest > 0.0 && s > largest) d = largest / k;
  }
  if (s < 1.0) d = 1.0 / k;
  const double radius = std::trunc(k * 65536.0 * d + 0.5);
  set_variant_size(int32_t(std::min(radius, 2147483647.0)), substituted_variant() != nullptr);
  record_brush_parameter32(kMaxSizeSliderIndex,
                           truncating_float_to_fixed(current_brush_variant().radius));
  build_brush_if_needed(true);
}
