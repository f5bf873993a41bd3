#include "BrushEngine/dabs/Nozzles.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "BrushEngine/dabs/ImagePlacement.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineAlerts.h"
#include "BrushEngine/merge/MaskModes.h"
#include "rip/CompositeKernels.h"
#include "rip/CompositeMethods.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/PlaneCodes.h"
#include "rip/QDRects.h"
#include "rip/RIPGlobals.h"

namespace {

struct TileKey {
  int16_t column, row;
};

// Engine-wide nozzle state: the scratch rows of put_nozzle_row
// (they only grow), the placement record, and the tiles whose undo save was
// refused during the stamp in progress (left unpainted).
struct NozzleState {
  std::vector<EnginePixel> target_row, mask_row, element_row, original_row;
  image_placement placement;
  TilePicture* refused_plane = nullptr;
  int32_t refused_tile_width = 240;
  std::vector<TileKey> refused;
};

NozzleState& Nozzle() {
  static NozzleState state;
  return state;
}

int32_t round_fixed(int32_t v) {
  return static_cast<int32_t>((static_cast<int64_t>(v) + 0x8000) >> 16);
}

// The byte plane of the front canvas's current channel entry of a mask kind.
TilePicture* current_channel_plane() {
  PaintTarget* front = engine_front_canvas();
  return front != nullptr ? front->target_selection(nullptr).channel_plane : nullptr;
}

bool grow(std::vector<EnginePixel>& v, size_t n) {
  if (v.size() >= n) return true;
  try {
    v.resize(n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Puts back the original pixels of every tile whose undo save was refused.
void keep_refused_tiles(TilePicture* plane, EnginePixel* row, const EnginePixel* original,
                        int16_t x, int16_t y, int16_t count) {
  const NozzleState& s = Nozzle();
  if (s.refused.empty() || plane != s.refused_plane) return;
  const int32_t tile_row = y / 240;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t tile_column = (x + i) / s.refused_tile_width;
    for (const TileKey& k : s.refused)
      if (k.column == tile_column && k.row == tile_row) {
        row[i] = original[i];
        break;
      }
  }
}

// Low byte of each element pixel to its luminance, tinted toward l2 when asked.
void element_row_to_grey(EnginePixel* element, int16_t count, bool tint, int32_t l2,
                         uint16_t grain16) {
  for (int32_t i = 0; i < count; ++i) {
    int32_t low = nozzle_luminance(element[i]);
    if (tint) low = l2 + (((grain16 >> 1) * (low - l2) + 0x4000) >> 15);
    element[i] = (element[i] & 0xFFFFFF00u) | static_cast<uint32_t>(low & 0xFF);
  }
}

// The channel rule: t is the top byte of `lane`, e the element's low byte,
// T its transparency byte.
void channel_rule(EnginePixel* lane, const EnginePixel* element, int16_t count, bool opacity) {
  const int32_t o = GetCompositeOpacity(GetRIPGlobals());
  for (int32_t i = 0; i < count; ++i) {
    int32_t t = static_cast<int32_t>(lane[i] >> 24);
    const int32_t e = static_cast<int32_t>(element[i] & 0xFF);
    const int32_t transparency = static_cast<int32_t>(element[i] >> 24);
    if (opacity) {
      const int32_t w = ((o * (255 - transparency)) >> 16) * 257 / 2;
      t = t - (((t - e) * w + 0x3FFF) >> 15);
    } else if (transparency == 0) {
      t = e;
    } else {
      const int32_t w = (0xFFFF - 257 * transparency) / 2;
      t = t + (((e - t) * w + 0x4000) >> 15);
    }
    lane[i] = (lane[i] & 0x00FFFFFFu) | (static_cast<uint32_t>(std::clamp(t, 0, 255)) << 24);
  }
}

int32_t move_channel(int32_t c, int32_t e, int32_t w) {
  return c + (((e - c) * w) >> 15);
}

// The row rule shared by the stamp and put_nozzle_row; `mask` holds the
// saved target pixels whose top bytes are m.
void row_rule(PaintTarget* target, EnginePixel* trow, const EnginePixel* erow,
              const EnginePixel* mask, int16_t count, bool opacity) {
  const dab_state* ds = engine_state().dab;
  if (ds == nullptr) return;
  const int32_t o = ds->opacity_x257;
  if (ds->write_layer_transparency) {
    const int mode = ds->mask_mode;
    if (mode != kMaskNone && !is_masked_mode(mode)) return;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t transparency = static_cast<int32_t>(erow[i] >> 24);
      const int32_t m0 = static_cast<int32_t>(mask[i] >> 24);
      int32_t w, k;
      if (mode == kMaskNone) {
        const int32_t p = o * (255 - transparency);
        w = p / 2;
        k = p / 256;
      } else {
        const int32_t m = mode == kMaskSelection ? m0 : 255 - m0;
        const int32_t p = m * o * (255 - transparency) + 256;
        w = p / 512;
        k = p / 65536;
      }
      if (w == 0) continue;
      uint16_t white, r, g, b;
      if (!add_color_white_amount(trow[i], k, &white, &r, &g, &b)) continue;
      const EnginePixel el = erow[i];
      const int32_t nr = move_channel(r, static_cast<int32_t>((el >> 16) & 0xFF), w);
      const int32_t ng = move_channel(g, static_cast<int32_t>((el >> 8) & 0xFF), w);
      const int32_t nb = move_channel(b, static_cast<int32_t>(el & 0xFF), w);
      pack_color_white_amount(&trow[i], white, nr, ng, nb);
    }
    return;
  }
  if (ds->uses_mask_buffer && is_masked_mode(ds->mask_mode)) {
    for (int32_t i = 0; i < count; ++i) {
      const int32_t transparency = static_cast<int32_t>(erow[i] >> 24);
      const int32_t m0 = static_cast<int32_t>(mask[i] >> 24);
      const int32_t m = ds->mask_mode == kMaskSelection ? m0 : 255 - m0;
      const int32_t w = (o * m * (255 - transparency) + 256) / 512;
      if (w == 0) continue;
      const EnginePixel t = trow[i], el = erow[i];
      uint32_t out = t & 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        const int32_t c = static_cast<int32_t>((t >> shift) & 0xFF);
        const int32_t e = static_cast<int32_t>((el >> shift) & 0xFF);
        out |= static_cast<uint32_t>(std::clamp(move_channel(c, e, w), 0, 255)) << shift;
      }
      trow[i] = out;
    }
    return;
  }
  merge_nozzle_row(target, trow, erow, count, opacity ? 1 : 0);
}

}  // namespace

int32_t nozzle_luminance(EnginePixel pixel) {
  const int32_t r = static_cast<int32_t>((pixel >> 16) & 0xFF);
  const int32_t g = static_cast<int32_t>((pixel >> 8) & 0xFF);
  const int32_t b = static_cast<int32_t>(pixel & 0xFF);
  return (r * 30 + g * 59 + b * 11 + 50) / 100;
}

void reset_nozzles_for_tests() {
  Nozzle() = NozzleState{};
}

int32_t nozzle_element_index(nozzle_record* nozzle, int32_t rank1, int32_t rank2, int32_t rank3,
                             bool advance) {
  if (nozzle == nullptr) return 0;
  const int ranks = nozzle->rank_count;
  if (ranks < 1 || ranks > 3) return 0;
  const int32_t values[3] = {rank1, rank2, rank3};
  int32_t index[3] = {0, 0, 0};
  for (int r = 0; r < ranks; ++r) {
    const int32_t n = nozzle->rank_counts[r];
    int16_t& counter = nozzle->rank_counters[r];
    if (values[r] == kNozzleRankCounter) {
      if (advance) {
        ++counter;
        if (counter >= n) counter = 0;
      }
      if (counter < 0 || (n > 0 && counter >= n)) counter = 0;
      index[r] = counter;
    } else {
      const int64_t i = (static_cast<int64_t>(values[r]) * n) >> 16;
      index[r] = static_cast<int32_t>(std::clamp<int64_t>(i, 0, std::max(n - 1, 0)));
    }
  }
  const int32_t c0 = nozzle->rank_counts[0], c1 = nozzle->rank_counts[1];
  if (ranks == 1) return index[0];
  if (ranks == 2) return index[0] + index[1] * c0;
  return index[0] + c0 * (index[1] + index[2] * c1);
}

bool save_rect_tiles_for_undo(TilePicture* plane, const QDRect& rect, bool undo_disabled,
                              bool byte_plane) {
  if (plane == nullptr || rect.bottom <= rect.top || rect.right <= rect.left) return true;
  const auto& cb = engine_state().callbacks;
  if (cb.save_tile_for_undo == nullptr) return true;
  const int32_t w = byte_plane ? 960 : 240;
  const bool save = !undo_disabled && engine_stroke_plane_flag();
  bool all = true;
  NozzleState& s = Nozzle();
  for (int32_t r = rect.top / 240; r <= (rect.bottom - 1) / 240; ++r)
    for (int32_t c = rect.left / w; c <= (rect.right - 1) / w; ++c)
      if (cb.save_tile_for_undo(plane, static_cast<int16_t>(c), static_cast<int16_t>(r), save,
                                nullptr) != 0) {
        all = false;
        s.refused_plane = plane;
        s.refused_tile_width = w;
        s.refused.push_back({static_cast<int16_t>(c), static_cast<int16_t>(r)});
      }
  return all;
}

void merge_nozzle_row(PaintTarget* target, EnginePixel* target_row, const EnginePixel* element_row,
                      int16_t count, uint8_t opacity) {
  if (target_row == nullptr || element_row == nullptr || count <= 0) return;
  CompositeVariant variant = CompositeVariant::alpha;
  const TargetSelection selection =
      target != nullptr ? target->target_selection(nullptr) : TargetSelection{};
  if (target != nullptr && target->target_facts().is_canvas()) {
    // The canvas's top byte is its selection mask, 0 where selected.
    if (selection.side != TargetPaintSide::anywhere)
      variant = selection.side == TargetPaintSide::inside ? CompositeVariant::alpha_inverse_masked
                                                          : CompositeVariant::alpha_masked;
  } else if (target != nullptr && selection.draw_mode != 0) {
    variant = selection.mask_inverted ? CompositeVariant::alpha_inverse_masked
                                      : CompositeVariant::alpha_masked;
  }
  const CompositeRow row = opacity ? CompositeRow::normal : CompositeRow::normal_full_opacity;
  CompositeKernelFor(row, variant)(target_row, element_row, count);
}

void put_nozzle_row(PaintTarget* target, const EnginePixel* row, int16_t x, int16_t y,
                    int16_t count, uint8_t channel, uint8_t tint, uint8_t opacity) {
  if (target == nullptr || row == nullptr || count <= 0) return;
  if (y < 0 || y >= target->target_facts().height) return;
  int32_t left = x, n = count;
  if (left < 0) {
    row += -left;
    n += left;
    left = 0;
  }
  if (left + n > target->target_facts().width) n = target->target_facts().width - left;
  if (n <= 0) return;
  const dab_state* ds = engine_state().dab;
  if (ds == nullptr) return;
  NozzleState& s = Nozzle();
  const size_t need = static_cast<size_t>(n);
  if (!grow(s.target_row, need) || !grow(s.mask_row, need) || !grow(s.element_row, need) ||
      !grow(s.original_row, need))
    return;
  const int16_t cx = static_cast<int16_t>(left), cn = static_cast<int16_t>(n);
  std::copy(row, row + n, s.element_row.begin());

  if (channel) {
    TilePicture* plane = current_channel_plane();
    if (plane == nullptr) return;
    element_row_to_grey(s.element_row.data(), cn, tint != 0,
                        nozzle_luminance(ds->dab_second_colour), ds->grain_16);
    if (!ReadByteRowIntoChannel(plane, y, cx, cn, s.target_row.data(), 3, false)) return;
    std::copy(s.target_row.begin(), s.target_row.begin() + n, s.original_row.begin());
    channel_rule(s.target_row.data(), s.element_row.data(), cn, opacity != 0);
    keep_refused_tiles(plane, s.target_row.data(), s.original_row.data(), cx, y, cn);
    WriteByteRowFromChannel(plane, y, cx, cn, s.target_row.data(), 3, false);
    return;
  }

  TilePicture* plane = target->plane_tiles(TargetPlane::colour);
  if (plane == nullptr) return;
  if (tint)
    for (int32_t i = 0; i < n; ++i)
      s.element_row[i] = lerp_rgb(ds->dab_second_colour, s.element_row[i], ds->grain_16) |
                         (s.element_row[i] & 0xFF000000u);
  if (!ReadPictureRow(plane, y, cx, cn, s.target_row.data())) return;
  std::copy(s.target_row.begin(), s.target_row.begin() + n, s.original_row.begin());
  std::fill(s.mask_row.begin(), s.mask_row.begin() + n, 0xFF000000u);
  if (ds->uses_mask_buffer && engine_state().callbacks.get_plane_row != nullptr)
    engine_state().callbacks.get_plane_row(target, kPlaneCanvasUnder, y, cx, cn, s.mask_row.data());
  row_rule(target, s.target_row.data(), s.element_row.data(), s.mask_row.data(), cn, opacity != 0);
  keep_refused_tiles(plane, s.target_row.data(), s.original_row.data(), cx, y, cn);
  WritePictureRow(plane, y, cx, cn, s.target_row.data());
}

int16_t stamp_nozzle_element(PaintTarget* target, int32_t x, int32_t y, int32_t rank1,
                             int32_t rank2, int32_t rank3, uint16_t rotation, int32_t scale,
                             QDRect* out, bool advance, nozzle_record* nozzle) {
  if (target == nullptr || nozzle == nullptr || nozzle->sheet == nullptr) return 0;
  dab_state* ds = engine_state().dab;
  if (ds == nullptr) return 0;
  const auto& cb = engine_state().callbacks;
  auto alert = [&](int16_t n) {
    if (cb.show_alert != nullptr) cb.show_alert(n);
  };
  TilePicture* channel_plane = current_channel_plane();
  const bool channel = channel_plane != nullptr;

  // Opacity and tint.
  const brush_variant* v = engine_current_variant();
  const int8_t opacity_animator = v != nullptr ? v->opacity_animator : 1;
  const int8_t grain_animator = v != nullptr ? v->grain_animator : 1;
  const bool opacity = !(opacity_animator == 1 && ds->opacity_16 == 0xFFFF);
  if (opacity) SetCompositeOpacity(GetRIPGlobals(), ds->opacity_16);
  const bool tint = !(grain_animator == 1 && ds->grain_16 == 0xFFFF);

  // A malformed grid cannot locate any element.
  const int32_t w = nozzle->element_width, h = nozzle->element_height;
  if (nozzle->columns <= 0 || w <= 0 || h <= 0) {
    alert(kAlertNozzleElementOutsideSheet);
    return 0;
  }
  const int32_t e = nozzle_element_index(nozzle, rank1, rank2, rank3, advance);

  // Source rectangle in the sheet.
  const int64_t src_top = static_cast<int64_t>(h) * (e / nozzle->columns);
  const int64_t src_left = static_cast<int64_t>(w) * (e % nozzle->columns);
  const int64_t src_bottom = src_top + h, src_right = src_left + w;
  PaintTarget* sheet = nozzle->sheet;
  if (src_top < 0 || src_left > 0x7FFF || src_bottom > sheet->target_facts().height ||
      src_right > sheet->target_facts().width ||
      sheet->plane_tiles(TargetPlane::colour) == nullptr) {
    alert(kAlertNozzleElementOutsideSheet);
    return 0;
  }

  // Destination.
  int32_t top = round_fixed(y) - h / 2;
  int32_t left = round_fixed(x) - w / 2;
  if (nozzle->grid_align) {
    top = h * ((top + h / 2) / h);
    left = w * ((left + w / 2) / w);
  }

  NozzleState& s = Nozzle();
  s.refused.clear();
  s.refused_plane = nullptr;
  PaintTarget* sc = engine_stroke_canvas();
  const bool undo_disabled = sc != nullptr && sc->target_facts().undo_disabled != 0;
  const QDRect target_box{0, 0, target->target_facts().height, target->target_facts().width};

  auto grow_buffers = [&](int32_t width) {
    const int32_t need = width + 3;
    if (nozzle->row_capacity >= need && nozzle->row_buffers[0].size() >= static_cast<size_t>(need))
      return true;
    for (auto& b : nozzle->row_buffers)
      if (!grow(b, static_cast<size_t>(need))) return false;
    nozzle->row_capacity = static_cast<int16_t>(std::min(need, 0x7FFF));
    return true;
  };
  auto finish = [&](const QDRect& painted) -> int16_t {
    s.refused.clear();
    s.refused_plane = nullptr;
    if (out != nullptr) *out = painted;
    if (cb.notify_canvas_changed != nullptr) cb.notify_canvas_changed();
    return 1;
  };

  if (rotation != 0 || scale != 0x10000) {
    int32_t px = x, py = y;
    if (nozzle->grid_align && scale > 0x10000) {
      auto snap = [](int32_t value, int32_t size, int32_t sc16) {
        const double step = static_cast<double>(size) * sc16;  // 16.16
        return static_cast<int32_t>(std::floor((value + step / 2) / step + 0.5) * step);
      };
      px = snap(x, w, scale);
      py = snap(y, h, scale);
    }
    const QDRect element{0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
    const int32_t hot_x = ((w / 2) << 16) + 0x8000, hot_y = ((h / 2) << 16) + 0x8000;
    const QDRect covered =
        place_transformed_image(&s.placement, element, px, py, hot_x, hot_y, scale, rotation);
    const QDRect clipped = qd_rect_intersect(covered, target_box);
    if (qd_rect_empty(clipped)) return 0;
    if (!grow_buffers(clipped.right - clipped.left)) {
      alert(kEngineAlertOutOfMemory);
      return 0;
    }
    if (channel)
      save_rect_tiles_for_undo(channel_plane, clipped, undo_disabled, true);
    else
      save_rect_tiles_for_undo(target->plane_tiles(TargetPlane::colour), clipped, undo_disabled,
                               false);
    QDRect cell = element;
    const nozzle_element_grid grid{nozzle->columns, static_cast<int16_t>(w),
                                   static_cast<int16_t>(h)};
    const element_image image{sheet, nozzle->mip, nozzle->mip_enabled != 0};
    if (!render_transformed_image(&s.placement, target, image, &cell, scale, e, channel ? 1 : 0,
                                  tint ? 1 : 0, opacity ? 1 : 0, grid)) {
      s.refused.clear();
      alert(kEngineAlertOutOfMemory);
      return 0;
    }
    return finish(clipped);
  }

  // Unrotated: clip the destination and trim the source to match.
  const QDRect dest{static_cast<int16_t>(std::clamp(top, -32768, 32767)),
                    static_cast<int16_t>(std::clamp(left, -32768, 32767)),
                    static_cast<int16_t>(std::clamp(top + h, -32768, 32767)),
                    static_cast<int16_t>(std::clamp(left + w, -32768, 32767))};
  const QDRect clipped = qd_rect_intersect(dest, target_box);
  if (qd_rect_empty(clipped)) return 0;
  const int32_t sx0 = static_cast<int32_t>(src_left) + (clipped.left - dest.left);
  const int32_t sy0 = static_cast<int32_t>(src_top) + (clipped.top - dest.top);
  const int16_t count = static_cast<int16_t>(clipped.right - clipped.left);
  if (!grow_buffers(count) || !grow(s.original_row, static_cast<size_t>(count)) ||
      !grow(s.mask_row, static_cast<size_t>(count))) {
    alert(kEngineAlertOutOfMemory);
    return 0;
  }
  EnginePixel* nrow = nozzle->row_buffers[0].data();
  EnginePixel* trow = nozzle->row_buffers[1].data();
  EnginePixel* copy = nozzle->row_buffers[2].data();
  TilePicture* sheet_plane = sheet->plane_tiles(TargetPlane::colour);

  if (channel) {
    save_rect_tiles_for_undo(channel_plane, clipped, undo_disabled, true);
    const int32_t l2 = nozzle_luminance(ds->dab_second_colour);
    for (int32_t r = 0; r < clipped.bottom - clipped.top; ++r) {
      const int16_t ty = static_cast<int16_t>(clipped.top + r);
      if (!ReadPictureRow(sheet_plane, sy0 + r, sx0, count, nrow)) continue;
      element_row_to_grey(nrow, count, tint, l2, ds->grain_16);
      if (!ReadByteRowIntoChannel(channel_plane, ty, clipped.left, count, trow, 3, false)) continue;
      std::copy(trow, trow + count, s.original_row.begin());
      channel_rule(trow, nrow, count, opacity);
      keep_refused_tiles(channel_plane, trow, s.original_row.data(), clipped.left, ty, count);
      WriteByteRowFromChannel(channel_plane, ty, clipped.left, count, trow, 3, false);
    }
    return finish(clipped);
  }

  TilePicture* plane = target->plane_tiles(TargetPlane::colour);
  if (plane == nullptr) return 0;
  save_rect_tiles_for_undo(plane, clipped, undo_disabled, false);
  PaintTarget* front = engine_front_canvas();
  const bool selection = front != nullptr && front->target_selection(nullptr).draw_mode != 0;
  for (int32_t r = 0; r < clipped.bottom - clipped.top; ++r) {
    const int16_t ty = static_cast<int16_t>(clipped.top + r);
    if (!ReadPictureRow(sheet_plane, sy0 + r, sx0, count, nrow)) continue;
    if (tint)
      for (int32_t i = 0; i < count; ++i)
        nrow[i] = lerp_rgb(ds->dab_second_colour, nrow[i], ds->grain_16) | (nrow[i] & 0xFF000000u);
    if (!ReadPictureRow(plane, ty, clipped.left, count, trow)) continue;
    std::copy(trow, trow + count, s.original_row.begin());
    if (selection)
      std::copy(trow, trow + count, copy);
    else
      std::fill(copy, copy + count, 0xFF000000u);
    row_rule(target, trow, nrow, copy, count, opacity);
    keep_refused_tiles(plane, trow, s.original_row.data(), clipped.left, ty, count);
    WritePictureRow(plane, ty, clipped.left, count, trow);
  }
  return finish(clipped);
}
