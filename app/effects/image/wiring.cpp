#include "app/effects/image/FlipDocument.h"
#include "app/effects/image/effectsimage_wiring.h"

#include "app/brushes/VariantSaving.h"
#include "app/document/seams/ImageEffectSeams.h"
#include "app/effects/image/AutoVanGogh.h"
#include "app/effects/image/BrushTracking.h"
#include "app/effects/image/CameraMotionBlur.h"
#include "app/effects/image/ColorAffinity.h"
#include "app/effects/image/CustomTile.h"
#include "app/effects/image/DepthOfField.h"
#include "app/effects/image/DistortLayer.h"
#include "app/effects/image/Distress.h"
#include "app/effects/image/DropShadow.h"
#include "app/effects/image/FloatFilters.h"
#include "app/effects/image/GlassDistortion.h"
#include "app/effects/image/GlassDistortionCommand.h"
#include "app/effects/image/ImageProcessor.h"
#include "app/effects/image/ImageWarp.h"
#include "app/effects/image/InfoPalette.h"
#include "app/effects/image/NozzleScale.h"
#include "app/effects/image/PictureRects.h"
#include "app/effects/image/PixelFilters.h"
#include "app/effects/image/PlaceElements.h"
#include "app/effects/image/ResampleRows.h"
#include "app/effects/image/ReshadeLiquidInk.h"
#include "app/effects/image/ResizeImage.h"
#include "app/effects/image/RotateDocument.h"
#include "app/effects/image/ScaleLayers.h"
#include "app/effects/image/Serigraphy.h"
#include "app/effects/image/Sketch.h"
#include "app/effects/image/SurfaceTexture.h"
#include "app/effects/image/SurfaceTextureCommand.h"
#include "app/effects/image/TextFileReader.h"
#include "app/effects/image/VideoCapture.h"
#include "app/effects/image/VideoLegalColors.h"
#include "app/effects/image/Woodcut.h"
#include "app/effects/image/ZoomBlur.h"
#include "app/wetmedia/ImpastoLightingDialog.h"
#include "platform/os/seams.h"

namespace fximage_wiring_detail {

// The brush library's row callbacks around resample_rows: its reader names
// the row it is asked for and may fail, which stops the pass.
struct RowCalls {
  bool (*read_row)(void* user, int32_t row, uint32_t* pixels);
  void (*append_row)(void* user, const uint32_t* pixels);
  void* user;
  int32_t next = 0;
  bool failed = false;
};

void read_next(void* data, uint32_t* row) {
  auto* calls = static_cast<RowCalls*>(data);
  if (!calls->failed && !calls->read_row(calls->user, calls->next++, row)) calls->failed = true;
}

int16_t write_next(void* data, const uint32_t* row) {
  auto* calls = static_cast<RowCalls*>(data);
  if (calls->failed) return 1;
  calls->append_row(calls->user, row);
  return 0;
}

bool resample_for_brushes(int32_t src_width, int32_t src_height, int32_t dst_width,
                          int32_t dst_height, int16_t method,
                          bool (*read_row)(void* user, int32_t row, uint32_t* pixels),
                          void (*append_row)(void* user, const uint32_t* pixels), void* user) {
  if (read_row == nullptr || append_row == nullptr) return false;
  RowCalls calls{read_row, append_row, user};
  const int16_t result =
      resample_rows(false, src_height, src_width, dst_height, dst_width, &read_next, &calls,
                    &write_next, &calls, false, int8_t(method), 0.0, 0.0);
  return result == 0 && !calls.failed;
}

}  // namespace fximage_wiring_detail

void install_effectsimage_services() {
  bw::seams::install(BrushCaptureServices{&fximage_wiring_detail::resample_for_brushes});
  fximage::register_resize_image();
  fximage::register_rotate_commands();
  fximage::register_flip_document();
  fximage::register_image_processor();
  fximage::register_scale_selection();
  fximage::register_surface_texture_commands();
  fximage::register_glass_distortion_commands();
  fximage::register_camera_motion_blur();
  fximage::register_depth_of_field();
  fximage::register_zoom_blur();
  fximage::register_distress();
  fximage::register_serigraphy();
  fximage::register_image_warp();
  fximage::register_sketch();
  fximage::register_drop_shadow();
  fximage::register_brush_tracking_panel();
  fximage::register_custom_tile();
  fximage::register_woodcut();
  fximage::register_distort();
  fximage::register_place_elements();
  fximage::register_auto_vev_uver();
  fximage::register_video_legal();
  fximage::register_nozzle_scale();
  fximage::register_info_palette();
  fximage::register_video_capture();
  impasto_lighting_changed.connect(&fximage::reshade_liquid_ink_layers_of);
  // Trimming and making a layer of a picture belong to other owners; this
  // area fills only its own member.
  bw::seams::install(
      DocumentImageEffectServices{.resize_layer = &fximage::resize_layer_for_document});
}

void reset_effectsimage_for_tests() {
  fximage::reset_picture_rects_for_tests();
  fximage::reset_rotation_for_tests();
  fximage::reset_flip_document_for_tests();
  fximage::reset_pixel_filters_for_tests();
  fximage::reset_float_filters_for_tests();
  fximage::reset_color_affinity_for_tests();
  fximage::reset_distress_for_tests();
  fximage::reset_serigraphy_for_tests();
  fximage::reset_sketch_for_tests();
  fximage::reset_woodcut_for_tests();
  fximage::reset_image_processor_for_tests();
  fximage::reset_surface_texture_for_tests();
  fximage::reset_glass_distortion_for_tests();
  fximage::reset_camera_motion_blur_for_tests();
  fximage::reset_depth_of_field_for_tests();
  fximage::reset_zoom_blur_for_tests();
  fximage::reset_image_warp_for_tests();
  fximage::reset_drop_shadow_for_tests();
  fximage::free_text();
  fximage::reset_brush_tracking_for_tests();
  fximage::reset_custom_tile_for_tests();
  fximage::reset_place_elements_for_tests();
  fximage::reset_auto_vev_uver_for_tests();
  fximage::reset_video_legal_colors_for_tests();
  fximage::reset_info_palette_for_tests();
  fximage::reset_video_capture_for_tests();
}
