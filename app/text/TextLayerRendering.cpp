#include "app/text/TextLayerRendering.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include <omp.h>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/render/CanvasComposite.h"
#include "app/services/Alerts.h"
#include "app/services/StringTables.h"
#include "app/text/TextAttributes.h"
#include "rip/PicDB.h"
#include "rip/PixelView.h"

namespace text_layer_rendering_detail {

constexpr int16_t kShadowNameTable = 1;
constexpr int16_t kShadowNameEntry = 259;
constexpr uint32_t kTransparentBlack = 0xFF000000u;

IntRect int_rect_of(const QDRect& r) {
  return IntRect{r.left, r.top, r.right, r.bottom};
}

QDRect qd_rect_of(const IntRect& r) {
  return QDRect{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

layer* new_set_layer(TextAttributes* a, const IntRect& r) {
  layer* l = new_layer_for_rect(a->picture, qd_rect_of(r), kTransparentBlack);
  if (l != nullptr) l->bounds = qd_rect_of(r);
  return l;
}

}  // namespace text_layer_rendering_detail

void render_text_layer(TextAttributes* attributes, const DTMatrix& transform, uint32_t* pixels,
                       int16_t rows, int16_t width, const QDRect& clip, bool flag) {
  assert(!omp_in_parallel());
  if (attributes == nullptr || attributes->placement == nullptr || pixels == nullptr) return;
  if (attributes->opacity <= kTextOpacityGate) return;
  if (rows <= 0 || width <= 0) return;
  RasterBitmap view;
  init_pixmap(&view, pixels, int32_t(width) * 4, width, rows, 32, 4, true, 0);
  attributes->placement->RenderEffects(view, text_layer_rendering_detail::int_rect_of(clip),
                                       transform, flag);
}

void draw_text_edit_decorations(TextAttributes* attributes, const DTMatrix& transform,
                                uint32_t* pixels, int16_t rows, int16_t width, const QDRect& clip) {
  assert(!omp_in_parallel());
  if (attributes == nullptr || attributes->placement == nullptr || pixels == nullptr) return;
  if (attributes->opacity <= kTextOpacityGate) return;
  if (rows <= 0 || width <= 0) return;
  RasterBitmap view;
  init_pixmap(&view, pixels, int32_t(width) * 4, width, rows, 32, 4, true, 0);
  attributes->placement->DrawEditDecorations(view, text_layer_rendering_detail::int_rect_of(clip),
                                             transform);
}

void text_coverage_at(TextAttributes* attributes, const DTMatrix& transform, uint8_t* text,
                      uint8_t* shadow, bool* separate) {
  assert(!omp_in_parallel());
  *text = 0;
  *shadow = 0;
  if (attributes == nullptr || attributes->placement == nullptr) return;
  if (attributes->opacity <= kTextOpacityGate && attributes->shadowOpacity <= kTextOpacityGate)
    return;
  uint8_t text_byte = 0;
  uint8_t shadow_byte = 0;
  RasterBitmap text_view;
  RasterBitmap shadow_view;
  init_pixmap(&text_view, &text_byte, 1, 1, 1, 8, 1, true, 0);
  init_pixmap(&shadow_view, &shadow_byte, 1, 1, 1, 8, 1, true, 0);
  bool apart = true;
  attributes->placement->RenderEffectCoverage(text_view, shadow_view, IntRect{0, 0, 1, 1},
                                              transform, &apart);
  if (separate != nullptr) *separate = apart;
  *text = uint8_t(std::lround(float(text_byte) * attributes->opacity));
  *shadow = uint8_t(std::lround(float(shadow_byte) * attributes->shadowOpacity));
}

void text_layer_coverage_at(const fixed_xform& layer_transform, text_cruiser* layer, uint8_t* text,
                            uint8_t* shadow, bool* separate, QDPoint point, bool flag) {
  *text = 0;
  *shadow = 0;
  if (layer == nullptr) return;
  fixed_xform xf = layer_transform;
  // The point lands on the sample's one pixel.
  fixed_xform_offset_dest(&xf, LongPoint{-int32_t(point.h) * 0x10000, -int32_t(point.v) * 0x10000});
  if (flag || layer->selected != 0) {
    const CompositeGlobals& g = composite_globals();
    fixed_xform_offset_origin(
        &xf, LongPoint{-int32_t(g.drag_offset_h) * 0x10000, -int32_t(g.drag_offset_v) * 0x10000});
  }
  DTMatrix m{};
  dt_matrix_from_fixed_xform(&m, xf);
  text_coverage_at(layer->text_attributes, m, text, shadow, separate);
}

bool text_layer_hit_test(TextAttributes* attributes, LongPoint point) {
  if (attributes == nullptr || attributes->placement == nullptr) return false;
  return attributes->placement->ContainsPoint(
      DTPoint{float(point.x) / 65536.0f, float(point.y) / 65536.0f});
}

uint16_t rasterised_layer_opacity(float opacity) {
  if (opacity == 1.0f) return 0xFFFF;
  const double v = std::trunc(double(opacity) * 65536.0 + 0.5);
  return uint16_t(std::clamp(v, 0.0, 65535.0));
}

void rasterize_text_into_layer(TextAttributes* attributes, layer* target, uint32_t colour,
                               float opacity, const TVXStringUTF8& name, bool shadow) {
  assert(!omp_in_parallel());
  if (attributes == nullptr || target == nullptr || attributes->placement == nullptr) return;
  TilePicture* plane = colour_plane_of(target);
  const QDRect& b = target->bounds;
  const int32_t oh = target->origin_h;
  const int32_t ov = target->origin_v;
  const IntRect local{b.left - oh, b.top - ov, b.right - oh, b.bottom - ov};
  if (plane != nullptr && local.right > local.left && local.bottom > local.top) {
    const int32_t t = kRasterTileSize;
    std::vector<uint32_t> tile(size_t(t) * size_t(t));
    const uint32_t clear = colour | 0xFF000000u;
    for (int32_t row = local.top / t; row <= (local.bottom - 1) / t; ++row) {
      for (int32_t column = local.left / t; column <= (local.right - 1) / t; ++column) {
        const int32_t tile_left = column * t;
        const int32_t tile_top = row * t;
        std::fill(tile.begin(), tile.end(), clear);
        const IntRect clip{std::max(local.left, tile_left) - tile_left,
                           std::max(local.top, tile_top) - tile_top,
                           std::min(local.right, tile_left + t) - tile_left,
                           std::min(local.bottom, tile_top + t) - tile_top};
        if (opacity > kTextOpacityGate) {
          RasterBitmap view;
          init_pixmap(&view, tile.data(), t * 4, t, t, 32, 4, true, 0);
          DTMatrix m{};
          set_affine_transform(&m, 1.0f, 0.0f, 0.0f, 1.0f, float(-oh - tile_left),
                               float(-ov - tile_top));
          if (shadow) {
            attributes->placement->RenderShadowLayerPass(view, clip, m);
          } else {
            attributes->placement->RenderTextLayerPass(view, clip, m);
          }
        }
        const int32_t rows = std::min(t, int32_t(target->height) - tile_top);
        const int32_t columns = std::min(t, int32_t(target->width) - tile_left);
        for (int32_t y = 0; y < rows && columns > 0; ++y)
          WritePictureRow(plane, tile_top + y, tile_left, columns, tile.data() + size_t(y) * t);
      }
    }
  }
  target->name = name;
  target->layer_opacity = rasterised_layer_opacity(opacity);
  // Composited through the pixels' transparency, not inverted.
  target->masking_options[1] = 1;
  target->masking_options[0] = 0;
  target->mask_inverted = 0;
  target->layer_value_set = 0;
  target->layer_value = 0;
  target->depth_method = 0;
  target->selected = 0;
}

bool RasterizeTextIntoLayers(TextAttributes* attributes, layer** text, layer** shadow,
                             bool* text_above_shadow, const TVXStringUTF8& name) {
  using namespace text_layer_rendering_detail;
  *text = nullptr;
  *shadow = nullptr;
  if (text_above_shadow != nullptr) *text_above_shadow = true;
  if (attributes == nullptr || attributes->placement == nullptr) return false;
  const bool has_glyphs = !attributes->placement->IsEmpty();
  const bool text_wanted = attributes->opacity != 0.0f && has_glyphs;
  const bool shadow_wanted =
      attributes->shadowState != 0 && attributes->shadowOpacity != 0.0f && has_glyphs;
  if (!text_wanted && !shadow_wanted) return true;
  attributes->placement->RefreshBounds();
  const IntRect text_rect = dt_rect_round_out(attributes->placement->GetTextBounds());
  IntRect shadow_rect = dt_rect_round_out(attributes->placement->GetShadowBounds());
  if (attributes->shadowState == 2) {
    shadow_rect.left = std::min(shadow_rect.left, text_rect.left);
    shadow_rect.top = std::min(shadow_rect.top, text_rect.top);
    shadow_rect.right = std::max(shadow_rect.right, text_rect.right);
    shadow_rect.bottom = std::max(shadow_rect.bottom, text_rect.bottom);
  }
  if (text_wanted) {
    layer* l = new_set_layer(attributes, text_rect);
    if (l == nullptr) {
      show_message_text("RasterizeTextIntoLayers: Can't allocate picture for rasterized text");
      return false;
    }
    rasterize_text_into_layer(attributes, l, attributes->textColor, attributes->opacity, name,
                              false);
    l->composite_method = attributes->compositeMethod;
    *text = l;
  }
  if (shadow_wanted) {
    layer* l = new_set_layer(attributes, shadow_rect);
    if (l == nullptr) {
      show_message_text("RasterizeTextIntoLayers: Can't allocate picture for rasterized shadow");
      return false;
    }
    rasterize_text_into_layer(attributes, l, attributes->shadowColor, attributes->shadowOpacity,
                              localized_string_or(kShadowNameTable, kShadowNameEntry, "Shadow"),
                              true);
    l->composite_method = attributes->shadowCompositeMethod;
    *shadow = l;
  }
  if (text_above_shadow != nullptr) *text_above_shadow = attributes->shadowState != 2;
  return true;
}
