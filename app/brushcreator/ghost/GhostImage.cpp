#include "app/brushcreator/ghost/GhostImage.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "BrushEngine/dabs/DabPreview.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/DabTypes.h"
#include "app/document/model/Picture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"

namespace Quarn::Brushwerk::BrushCreator {

namespace {

constexpr int32_t kFixedOne = 0x10000;
constexpr int32_t kLastSizedDabType = 27;

bool inside(const GhostImage& dab, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= dab.side || y >= dab.side) return false;
  return (dab.at(x, y) & 0xFFu) < 128;
}

}  // namespace

bool GhostImage::Allocate(int32_t new_side, uint32_t fill) {
  new_side = std::max(new_side, 0);
  try {
    pixels.assign(size_t(new_side) * size_t(new_side), fill);
  } catch (const std::bad_alloc&) {
    Release();
    return false;
  }
  side = new_side;
  present = true;
  return true;
}

void GhostImage::Release() {
  std::vector<uint32_t>().swap(pixels);
  side = 0;
  present = false;
}

int32_t ghost_round16(float v) {
  const double f = std::trunc(double(v) * 65536.0 + 0.5);
  return int32_t(std::clamp(f, double(INT32_MIN), double(INT32_MAX)));
}

int32_t ghost_screen_radius(const brush_variant& v, int32_t zoom) {
  int64_t r = int64_t(ghost_round16(v.radius)) * zoom / kFixedOne;
  if (is_flat_dab_type(v)) r = int64_t(std::trunc(double(r) * 0.9));
  return int32_t(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

int32_t ghost_dab_size(int32_t dab_type, int32_t screen_radius) {
  if (dab_type == kDabSinglePixel) return 1;
  if (dab_type == kDabStaticBristle)
    return int32_t(std::trunc((double(screen_radius) / 65536.0 + 1.0) * 2.0));
  if (dab_type < 0 || dab_type > kLastSizedDabType) return 0;
  // 2 x the whole radius + 5, in 64 bits: a radius near the 16.16 limit
  // doubles past 32 bits.
  const int64_t whole = std::max<int64_t>(screen_radius, 0) / kFixedOne;
  return int32_t(std::min<int64_t>(2 * whole + 5, INT32_MAX));
}

int32_t ghost_side_limit(const EditArea* area) {
  int64_t longer = 0;
  if (area != nullptr)
    longer = std::max<int64_t>(int64_t(area->drawing.right) - area->drawing.left,
                               int64_t(area->drawing.bottom) - area->drawing.top);
  return int32_t(std::max<int64_t>(2 * longer + 5, kGhostSideLimit));
}

int32_t current_ghost_zoom() {
  const EditArea* area = current_edit_area();
  if (area == nullptr || area->document == nullptr || area->document->view_scale <= 0)
    return kFixedOne;
  return area->document->view_scale;
}

bool render_ghost_dab(const brush_variant& v, bw::platform::Handle captured, int32_t zoom,
                      int32_t side_limit, GhostImage* image) {
  const int32_t radius = ghost_screen_radius(v, zoom);
  int32_t side = ghost_dab_size(v.dab_type, radius);
  // The limit keeps the side odd, so the dab stays centred on a pixel.
  if (side > side_limit) side = side_limit | 1;
  if (!image->Allocate(side, kGhostDabBackground)) return false;
  // A variant without thinness or radius has no dab to show.
  if (side == 0 || v.thinness == 0.0f || v.radius == 0.0f) return true;
  render_variant_dab_preview(v, captured, radius, ghost_round16(v.base_angle), image->pixels.data(),
                             side, side, side * 4);
  return true;
}

bool trace_ghost_outline(const GhostImage& dab, GhostImage* outline) {
  const int32_t n = dab.side;
  if (!outline->Allocate(n, kGhostOutlineBackground)) return false;
  // The ring pixel at column -1 lands on column 0; one at column n - 1 or
  // further right lands outside and is skipped.
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = -1; x + 1 < n; ++x) {
      if (inside(dab, x, y)) continue;
      bool touches = false;
      for (int32_t dy = -1; dy <= 1 && !touches; ++dy)
        for (int32_t dx = -1; dx <= 1 && !touches; ++dx)
          touches = (dx != 0 || dy != 0) && inside(dab, x + dx, y + dy);
      if (touches) outline->pixels[size_t(y) * size_t(n) + size_t(x + 1)] = 0;
    }
  return true;
}

}  // namespace Quarn::Brushwerk::BrushCreator
