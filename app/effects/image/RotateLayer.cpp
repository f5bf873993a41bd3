#include "app/effects/image/RotateLayer.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "BrushEngine/dabs/WetPaint.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/effects/image/ResizeImage.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/TilePictureRef.h"

namespace fximage {
namespace rotate_layer_detail {

constexpr double kPi = std::numbers::pi;
constexpr int16_t kProgressTable = 1;
constexpr int16_t kProgressMessage = 100;

Status no_room() {
  return Status::alert(kAlertUndoFailed, kVXErrNoMemory);
}
Status out_of_range() {
  return Status::alert(kAlertUndoFailed, kVXErrParameter);
}

// floor of the offset as the shear takes it: truncation, one less when
// that lies above. Offsets stay within a few picture sides.
int32_t whole_part(double offset) {
  const double clamped = std::clamp(offset, -1.0e9, 1.0e9);
  auto e = int32_t(clamped);
  if (double(e) > clamped) --e;
  return e;
}

// The first pass's mirror image: row order and pixel order reversed.
enum class Kind : uint8_t { kPixels, kValues, kWet };

// The shear of one plane's line, by kind.
void shear_line(Kind kind, const uint32_t* src, int32_t n, int32_t out_n, double offset,
                uint32_t* dst, uint32_t fill) {
  if (kind == Kind::kValues)
    shear_value_row(src, n, out_n, offset, dst, fill);
  else
    shear_pixel_row(src, n, out_n, offset, dst, fill, kind == Kind::kWet);
}

// The geometry of one turn, shared by every plane of it.
struct Shears {
  bool flipped = false;
  bool negative = false;  // the reduced angle is below 0
  double s = 0, t = 0, tau = 0;
  int32_t w = 0, h = 0;
  TurnedSize size;
  double x0 = 0, y0 = 0, x0_last = 0;
};

Shears plan(int32_t w, int32_t h, double radians) {
  Shears g;
  g.w = w;
  g.h = h;
  double theta = normalise_rotation_angle(radians);
  if (theta > kPi / 2) {
    theta -= kPi;
    g.flipped = true;
  } else if (theta < -kPi / 2) {
    theta += kPi;
    g.flipped = true;
  }
  g.negative = theta < 0;
  g.s = std::sin(theta);
  g.t = std::tan(theta / 2);
  g.tau = std::tan(std::fabs(theta) / 2);
  g.size = turned_size(w, h, radians);
  const double sigma_s = g.s;
  g.x0 = g.negative ? double(h - 1) * g.tau : 0.0;
  g.y0 = g.negative ? double(h - 1) * g.tau * sigma_s : double(w - 1) * sigma_s;
  g.x0_last = g.negative ? double(g.size.height - 1) * g.tau - double(w - 1) * g.s * g.t
                         : -double(w - 1) * g.s * g.t;
  return g;
}

// Where a plane's lines come from and go to: 32-bit words, or an 8-bit
// channel's samples carried in byte lane 0.
struct PlaneIo {
  TilePicture* picture = nullptr;
  bool bytes = false;
  bool read_row(int32_t y, int32_t x, int32_t n, uint32_t* buf) const {
    if (bytes)
      return ReadByteRowIntoChannel(picture, int16_t(y), int16_t(x), int16_t(n), buf, 0, false);
    return ReadPictureRow(picture, y, x, n, buf);
  }
  bool write_row(int32_t y, int32_t x, int32_t n, const uint32_t* buf) const {
    if (bytes)
      return WriteByteRowFromChannel(picture, int16_t(y), int16_t(x), int16_t(n), buf, 0, false);
    return WritePictureRow(picture, y, x, n, buf);
  }
};

// The progress of all planes' passes on one bar; true when cancelled.
struct Bar {
  bool shown = false;
  int32_t passes = 3;
  int32_t done = 0;
  bool report(int32_t i, int32_t n) const {
    if (!shown) return false;
    const double f = (double(done) + double(i + 1) / double(std::max(n, 1))) / double(passes);
    return update_progress_clamped(int32_t(f * 65536.0), true);
  }
};

// One plane through the three passes: `from` rows (x, y) .. + (w, h) into
// `to` at (to_x, to_y). The intermediates are 32-bit pictures of their own.
Status turn_plane(const Shears& g, const PlaneIo& from, int32_t from_x, int32_t from_y,
                  const PlaneIo& to, int32_t to_x, int32_t to_y, Kind kind, uint32_t fill,
                  Bar* bar) {
  const int32_t w = g.w, h = g.h, w1 = g.size.first_width;
  const int32_t h2 = g.size.height, w2 = g.size.width;
  std::vector<uint32_t> in, out;
  try {
    in.resize(size_t(std::max({w, h, w1})));
    out.resize(size_t(std::max({w1, h2, w2})));
  } catch (const std::bad_alloc&) {
    return no_room();
  }
  TilePictureRef first, second;
  first.Create(nullptr, int16_t(w1), int16_t(h), int32_t(fill), 0, 0, 0.0, 0.0);
  if (!first.IsValid()) return no_room();
  TilePicture* l1 = first.GetPicture();
  for (int32_t i = 0; i < h; ++i) {
    const int32_t row = g.flipped ? from_y + h - 1 - i : from_y + i;
    from.read_row(row, from_x, w, in.data());
    if (g.flipped) std::reverse(in.begin(), in.begin() + w);
    shear_line(kind, in.data(), w, w1, g.x0 + double(i) * g.t, out.data(), fill);
    WritePictureRow(l1, i, 0, w1, out.data());
    if (bar->report(i, h)) return Status::from_code(kVXErrUserCancelled);
  }
  ++bar->done;
  second.Create(nullptr, int16_t(w1), int16_t(h2), int32_t(fill), 0, 0, 0.0, 0.0);
  if (!second.IsValid()) return no_room();
  TilePicture* l2 = second.GetPicture();
  for (int32_t j = 0; j < w1; ++j) {
    ReadPictureColumn(l1, 0, int16_t(j), int16_t(h), in.data());
    shear_line(kind, in.data(), h, h2, g.y0 - double(j) * g.s, out.data(), fill);
    WritePictureColumn(l2, 0, int16_t(j), int16_t(h2), out.data());
    if (bar->report(j, w1)) return Status::from_code(kVXErrUserCancelled);
  }
  ++bar->done;
  first.Release();
  for (int32_t r = 0; r < h2; ++r) {
    ReadPictureRow(l2, r, 0, w1, in.data());
    shear_line(kind, in.data(), w1, w2, g.x0_last + double(r) * g.t, out.data(), fill);
    to.write_row(to_y + r, to_x, w2, out.data());
    if (bar->report(r, h2)) return Status::from_code(kVXErrUserCancelled);
  }
  ++bar->done;
  return Status::success();
}

bool turned_size_fits(const TurnedSize& size) {
  return size.width >= 1 && size.height >= 1 && size.width <= kLargestPictureSide &&
         size.height <= kLargestPictureSide && size.first_width <= 0x7FFF;
}

int32_t fixed(double v) {
  return int32_t(std::trunc(v * 65536.0 + 0.5));
}

// Where a row sheared by `offset` lands: its source from the first pixel
// that stays inside the `out_n` outputs (`count` of them left), the output
// of that pixel (`first`, the outputs before it filled) and the end of the
// run; `fraction` is the offset's part below a whole pixel.
struct ShearRun {
  const uint32_t* source;
  int32_t count, first, end;
  double fraction;
};

ShearRun begin_shear_row(const uint32_t* src, int32_t n, int32_t out_n, double offset,
                         uint32_t* dst, uint32_t fill) {
  const int32_t e = whole_part(offset);
  ShearRun run{src, n, 0, std::clamp(e + n, 0, out_n), offset - double(e)};
  if (e < 0) {
    const int32_t skip = std::min(-e, run.count);
    run.source += skip;
    run.count -= skip;
  }
  if (e > 0) {
    run.first = std::min(e, out_n);
    std::fill(dst, dst + run.first, fill);
  }
  return run;
}

}  // namespace rotate_layer_detail

void shear_pixel_row(const uint32_t* src, int32_t n, int32_t out_n, double offset, uint32_t* dst,
                     uint32_t fill, bool wet) {
  using namespace rotate_layer_detail;
  if (out_n <= 0) return;
  const ShearRun run = begin_shear_row(src, n, out_n, offset, dst, fill);
  const uint32_t* s = run.source;
  const int32_t k = run.first, last = run.end;
  const double frac = run.fraction;
  int32_t next = k;
  if (k < last && run.count > 0) {
    if (frac == 0) {
      std::copy(s, s + (last - k), dst + k);
      next = last;
    } else {
      const auto w = uint16_t(std::clamp((1.0 - frac) * 65536.0, 0.0, 65535.0));
      const auto wet_value = [wet](uint32_t v) { return wet && v == 0 ? 0xFFFFFFFFu : v; };
      dst[k] = (s[0] & 0x00FFFFFFu) | (lerp_argb(fill, s[0], w) & 0xFF000000u);
      int32_t i = 1;
      for (; k + i < last; ++i) dst[k + i] = lerp_argb(wet_value(s[i - 1]), wet_value(s[i]), w);
      next = last;
      if (last < out_n) {
        const uint32_t tail = s[i - 1];
        dst[last] = (tail & 0x00FFFFFFu) | (lerp_argb(tail, fill, w) & 0xFF000000u);
        next = last + 1;
      }
    }
  }
  std::fill(dst + next, dst + out_n, fill);
}

void shear_value_row(const uint32_t* src, int32_t n, int32_t out_n, double offset, uint32_t* dst,
                     uint32_t fill) {
  using namespace rotate_layer_detail;
  if (out_n <= 0) return;
  const ShearRun run = begin_shear_row(src, n, out_n, offset, dst, fill);
  const uint32_t* s = run.source;
  const int32_t k = run.first, last = run.end;
  const double frac = run.fraction;
  int32_t next = k;
  if (k < last && run.count > 0) {
    if (frac == 0) {
      std::copy(s, s + (last - k), dst + k);
      next = last;
    } else {
      dst[k] = s[0];
      int32_t i = 1;
      for (; k + i < last; ++i) {
        const auto difference = int32_t(s[i - 1] - s[i]);
        const double v = double(s[i]) + frac * double(difference);
        dst[k + i] = uint32_t(int64_t(std::trunc(v)));
      }
      next = last;
      if (last < out_n) {
        dst[last] = s[i - 1];
        next = last + 1;
      }
    }
  }
  std::fill(dst + next, dst + out_n, fill);
}

double normalise_rotation_angle(double radians) {
  using rotate_layer_detail::kPi;
  if (!std::isfinite(radians)) return 0.0;
  // Whole turns first, so a huge angle costs no loop.
  if (std::fabs(radians) > 8 * kPi) radians = std::fmod(radians, 2 * kPi);
  while (radians < -kPi) radians += 2 * kPi;
  // -pi itself is a half turn the other way; (-pi, pi] keeps pi.
  if (radians == -kPi) radians = kPi;
  while (radians > kPi) radians -= 2 * kPi;
  if (radians <= -kPi) radians += 2 * kPi;
  return radians;
}

TurnedSize turned_size(int32_t width, int32_t height, double radians) {
  using rotate_layer_detail::kPi;
  double theta = normalise_rotation_angle(radians);
  if (theta > kPi / 2)
    theta -= kPi;
  else if (theta < -kPi / 2)
    theta += kPi;
  const double sigma = std::sin(std::fabs(theta)), kappa = std::cos(std::fabs(theta));
  const double tau = std::tan(std::fabs(theta) / 2);
  const auto whole = [](double v) { return int32_t(std::trunc(v + 0.5)); };
  TurnedSize size;
  size.first_width = whole(double(width) + double(height) * tau);
  size.height = whole(double(width) * sigma + double(height) * kappa);
  size.width = whole(double(height) * sigma + double(width) * kappa);
  return size;
}

Result<layer*> rotate_layer_by_shears(picture* source, double radians, canvas* document,
                                      uint32_t canvas_fill, TurnCentres* centres) {
  using namespace rotate_layer_detail;
  if (source == nullptr || !source->colour_plane.IsValid()) return out_of_range();
  const QDRect b = source->bounds;
  const int32_t w = b.right - b.left, h = b.bottom - b.top;
  const bool is_canvas = dynamic_cast<canvas*>(source) != nullptr;
  const uint32_t plane_fill = GetPictureFillValue(source->colour_plane.GetPicture());
  if (w <= 0 || h <= 0) {
    const QDRect whole =
        document != nullptr ? document->bounds : QDRect{0, 0, source->height, source->width};
    layer* empty = new_layer_for_rect(document, whole, plane_fill);
    if (empty == nullptr) return no_room();
    return empty;
  }
  source->content_h = int16_t(b.left - source->origin_h);
  source->content_v = int16_t(b.top - source->origin_v);
  const Shears g = plan(w, h, radians);
  if (!turned_size_fits(g.size)) return out_of_range();
  const int32_t h2 = g.size.height, w2 = g.size.width;

  const double theta = normalise_rotation_angle(radians);
  FrisketAffine affine;
  affine.m00 = affine.m11 = int32_t(std::cos(theta) * 65536.0 + 0.5);
  affine.m01 = int32_t(std::sin(theta) * 65536.0 + 0.5);
  affine.m10 = -affine.m01;
  affine.source =
      LongPoint{source->content_h * 65536 + w * 32768, source->content_v * 65536 + h * 32768};

  const uint32_t fill = is_canvas ? (canvas_fill | 0xFF000000u) : plane_fill;
  const int32_t cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
  const QDRect r{int16_t(cy - h2 / 2), int16_t(cx - w2 / 2), int16_t(cy - h2 / 2 + h2),
                 int16_t(cx - w2 / 2 + w2)};
  layer* result = new_layer_for_rect(is_canvas ? nullptr : document, r, fill);
  if (result == nullptr) return no_room();
  if (is_canvas) {
    result->content_h = 0;
    result->content_v = 0;
  }
  const auto fail = [result](Status s) -> Result<layer*> {
    release_layer(result);
    return s;
  };
  const bool depth = source->depth_plane.IsValid();
  // Both wet planes turn (the marker methods keep theirs apart), so no
  // undried paint is left behind.
  const bool wet = source->wet_paint_plane.IsValid();
  const bool marker = source->wet_paint_plane_2.IsValid();
  if (depth) {
    result->depth_plane.CreateLike(result, result->width, result->height, source->depth_plane);
    if (!result->depth_plane.IsValid()) return fail(no_room());
  }
  if (wet) {
    result->wet_paint_plane.CreateLike(result, result->width, result->height,
                                       source->wet_paint_plane);
    if (!result->wet_paint_plane.IsValid()) return fail(no_room());
  }
  if (marker) {
    result->wet_paint_plane_2.CreateLike(result, result->width, result->height,
                                         source->wet_paint_plane_2);
    if (!result->wet_paint_plane_2.IsValid()) return fail(no_room());
  }
  if ((wet || marker) && source->wet_paint_state != nullptr)
    result->wet_paint_state = new (std::nothrow) WetPaintRecord;

  Bar bar;
  bar.passes = 3 * (1 + (depth ? 1 : 0) + (wet ? 1 : 0) + (marker ? 1 : 0));
  begin_progress(localized_string_or(kProgressTable, kProgressMessage, "Rotating"));
  bar.shown = true;
  struct Plane {
    TilePictureRef* from;
    TilePictureRef* to;
    Kind kind;
  };
  std::vector<Plane> planes{{&source->colour_plane, &result->colour_plane, Kind::kPixels}};
  if (depth) planes.push_back({&source->depth_plane, &result->depth_plane, Kind::kValues});
  if (wet) planes.push_back({&source->wet_paint_plane, &result->wet_paint_plane, Kind::kWet});
  if (marker)
    planes.push_back({&source->wet_paint_plane_2, &result->wet_paint_plane_2, Kind::kWet});
  for (const Plane& p : planes) {
    const uint32_t plane_fill_value =
        p.kind == Kind::kPixels ? fill : GetPictureFillValue(p.from->GetPicture());
    Status s = turn_plane(g, PlaneIo{p.from->GetPicture(), false}, source->content_h,
                          source->content_v, PlaneIo{p.to->GetPicture(), false}, result->content_h,
                          result->content_v, p.kind, plane_fill_value, &bar);
    if (!s.ok()) {
      end_progress();
      return fail(s);
    }
  }
  end_progress();

  affine.destination =
      LongPoint{result->content_h * 65536 + w2 * 32768, result->content_v * 65536 + h2 * 32768};
  if (centres != nullptr)
    *centres =
        TurnCentres{affine.source.x, affine.source.y, affine.destination.x, affine.destination.y};
  if (!list_is_empty(&source->friskets)) {
    if (!copy_frisket_list(result, source)) return fail(no_room());
    set_frisket_affine(affine);
    affine_frisket_list(&result->friskets);
    result->frisket_mode = source->frisket_mode;
    result->feathered = source->feathered;
    result->feather = source->feather;
  }
  const QDRect content{result->content_v, result->content_h, int16_t(result->content_v + h2),
                       int16_t(result->content_h + w2)};
  result->plane_rect = content;
  if (wet && result->wet_paint_state != nullptr) wet_paint_bounds(result->wet_paint_state, result);
  if (is_canvas)
    result->bounds = content;
  else
    update_layer_bounds(result, true);
  return result;
}

Status rotate_channel_picture(TilePictureRef& plane, int16_t& width, int16_t& height,
                              double radians, uint8_t fill) {
  using namespace rotate_layer_detail;
  if (!plane.IsValid() || width <= 0 || height <= 0) return Status::success();
  const Shears g = plan(width, height, radians);
  if (!turned_size_fits(g.size)) return out_of_range();
  TilePicture* old = plane.GetPicture();
  TilePictureRef turned;
  turned.Create(plane.Owner(), int16_t((g.size.width + 3) / 4), int16_t(g.size.height),
                int32_t(uint32_t(fill) * 0x01010101u), GetPictureKind(old), plane.Flag(), 0.0, 0.0);
  if (!turned.IsValid()) return no_room();
  Bar bar;  // the caller's progress covers the channels
  Status s = turn_plane(g, PlaneIo{old, true}, 0, 0, PlaneIo{turned.GetPicture(), true}, 0, 0,
                        Kind::kPixels, fill, &bar);
  if (!s.ok()) return s;
  plane = turned;
  width = int16_t(g.size.width);
  height = int16_t(g.size.height);
  return Status::success();
}

}  // namespace fximage
