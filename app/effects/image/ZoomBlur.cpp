#include "app/effects/image/ZoomBlur.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "app/document/compositing/PointCompositing.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/effects/classic/ColourEffectDialog.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/image/StylisePasses.h"
#include "app/effects/image/ZoomSamples.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/StringTables.h"
#include "app/tools/DocEventContext.h"
#include "platform/os/endian.h"
#include "platform/os/extended_number.h"
#include "rip/FixedMath.h"
#include "rip/PicDB.h"
#include "rip/SubpixelSampling.h"

namespace fximage {
namespace zoom_blur_detail {

using namespace bw::scriptcore;
namespace bp = bw::platform;
namespace fx = bw::effectsclassic;
namespace zs = zoom_samples;

constexpr int16_t kUndoZoomBlur = 258;  // the record type, as the undo kind
constexpr int16_t kDialogId = 401;
constexpr int16_t kPreviewItem = 3, kAmountItem = 4, kInItem = 5;
constexpr int32_t kOne = 65536;
constexpr int32_t kFarCap = 0xA0000;  // 10.0
constexpr int32_t kBandRows = 64, kTileColumns = 64;

ZoomBlurSettings& settings() {
  static ZoomBlurSettings s;
  return s;
}

double held_amount(double a) {
  return std::isfinite(a) ? std::clamp(a, 0.0, 1.0) : 0.0;
}

ZoomFactors factors_of(double s, bool in) {
  ZoomFactors f;
  if (in) {
    f.near = int32_t(s * 65536.0 + 0.5);
  } else {
    f.far = s < 0.1 ? kFarCap : int32_t(65536.0 / s + 0.5);
  }
  return f;
}

// c + (p - c) f / 65536, the product truncated toward 0. Positions are at
// most 2^32 apart and factors at most 2^20: the product is exact.
int64_t scaled(int64_t p, int64_t c, int32_t f) {
  return c + (int64_t(f) * (p - c)) / kOne;
}

// The target's pixels in memory, sampled as the 12-bit samplers sample a
// picture that does not wrap (positions beyond it take its edges).
class Source {
 public:
  bool load(const FocusTarget& f) {
    width_ = f.width;
    height_ = f.height;
    if (width_ <= 0 || height_ <= 0) return false;
    layer_ = sample_layer_of(f.t.target);
    wraps_ = f.mode != FocusMode::kChannel && layer_.repeat_on != 0 &&
             layer_.repeat_mode >= kRepeatPlain && layer_.repeat_mode <= kRepeatColumnsShifted;
    // A pattern is sampled through the samplers themselves, which wrap it.
    if (wraps_) return true;
    try {
      pixels_.assign(size_t(width_) * size_t(height_), 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    TilePicture* plane = colour_plane_of(f.t.target);
    for (int32_t y = 0; y < height_; ++y) {
      uint32_t* row = &pixels_[size_t(y) * size_t(width_)];
      const bool ok =
          f.mode == FocusMode::kChannel
              ? ReadByteRowIntoChannel(f.t.channel_plane, int16_t(y - f.t.channel_v),
                                       int16_t(-f.t.channel_h), int16_t(width_), row, 0, false)
              : ReadPictureRow(plane, y, 0, width_, row);
      if (!ok) return false;
    }
    return true;
  }

  // The sums of a segment's samples (ZoomSamples.h), its positions less
  // half a pixel, as the samplers take them.
  zs::Sums sums(zs::Kind kind, const zs::Segment& seg) const {
    if (!wraps_) return zs::zoom_sums(zs::Plane{pixels_.data(), width_, height_}, kind, seg);
    return zs::sum_segment(kind, seg, [this](int64_t x, int64_t y, bool round) {
      return round ? through_sampler<true>(x, y) : through_sampler<false>(x, y);
    });
  }

 private:
  template <bool Round>
  zs::Sample through_sampler(int64_t x, int64_t y) const {
    // The samplers take 32-bit positions: a pattern repeats long before
    // their ends.
    const auto fit = [](int64_t v) {
      return int32_t(std::clamp<int64_t>(v + 0x8000, std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max()));
    };
    int16_t s[4] = {0, 0, 0, 0};
    if constexpr (Round)
      sample_layer_argb12(&layer_, fit(x), fit(y), s);
    else
      sample_layer_rgb12(&layer_, fit(x), fit(y), s);
    return zs::Sample{s[0], s[1], s[2], s[3]};
  }

  int32_t width_ = 0, height_ = 0;
  bool wraps_ = false;
  SampleLayer layer_;
  std::vector<uint32_t> pixels_;
};

// The pass over a target with one amount, direction and centre.
class Pass {
 public:
  bool prepare(const FocusTarget& f) {
    f_ = &f;
    return source_.load(f);
  }

  // The centre in canvas coordinates (16.16).
  void set(double amount, bool in, int32_t centre_x, int32_t centre_y) {
    factors_ = factors_of(1.0 - held_amount(amount), in);
    const picture* p = f_->t.target;
    cx_ = int64_t(centre_x) - int64_t(p->origin_h) * kOne;
    cy_ = int64_t(centre_y) - int64_t(p->origin_v) * kOne;
  }

  // Row y from column x0, `count` pixels; `out` holds the target's own
  // pixels on entry (lane 0 the channel's sample in channel mode).
  void row(int32_t y, int32_t x0, int32_t count, uint32_t* out) const {
    for (int32_t i = 0; i < count; ++i) out[i] = pixel(x0 + i, y, out[i]);
  }

 private:
  uint32_t pixel(int32_t x, int32_t y, uint32_t own) const {
    const int64_t px = int64_t(x) * kOne, py = int64_t(y) * kOne;
    const int64_t ax = scaled(px, cx_, factors_.near), ay = scaled(py, cy_, factors_.near);
    const int64_t bx = scaled(px, cx_, factors_.far), by = scaled(py, cy_, factors_.far);
    const int64_t dx = bx - ax, dy = by - ay;
    int32_t n = 120;
    if (std::llabs(dx) <= INT32_MAX && std::llabs(dy) <= INT32_MAX)
      n = std::clamp((int_distance(int32_t(dx), int32_t(dy)) + 0x8000) >> 16, 2, 120);
    const zs::Segment seg{ax, ay, dx / n, dy / n, n};
    const auto average = [n](int64_t sum) {
      return uint32_t(std::clamp<int64_t>(((sum + n / 2) / n + 8) >> 4, 0, 255));
    };
    switch (f_->mode) {
      case FocusMode::kColour: {
        const zs::Sums v = source_.sums(zs::Kind::kColour, seg);
        return (own & 0xFF000000u) | average(v.r) << 16 | average(v.g) << 8 | average(v.b);
      }
      case FocusMode::kChannel:
        return (own & 0xFFFFFF00u) | average(source_.sums(zs::Kind::kColour, seg).b);
      case FocusMode::kTransparency:
        return (own & 0x00FFFFFFu) | average(source_.sums(zs::Kind::kTransparency, seg).t) << 24;
      case FocusMode::kWeighted:
        break;
    }
    const bool opacity = f_->opacity;
    const zs::Sums v = source_.sums(opacity ? zs::Kind::kOpacity : zs::Kind::kClearness, seg);
    const int64_t w = v.t;
    const int64_t c6 = w >> 6;
    // Nothing to weigh: an empty pixel in the layer's own convention.
    if (c6 == 0) return f_->empty_top();
    const auto channel = [c6](int64_t sum) {
      return uint32_t(std::clamp<int64_t>((((sum << 6) + c6 / 2) / c6 + 8) >> 4, 0, 255));
    };
    const auto alpha = uint32_t(std::clamp<int64_t>(((w + n / 2) / n + 8) >> 4, 0, 255));
    const uint32_t top = opacity ? alpha : 255 - alpha;
    return top << 24 | channel(v.r) << 16 | channel(v.g) << 8 | channel(v.b);
  }

  const FocusTarget* f_ = nullptr;
  Source source_;
  ZoomFactors factors_;
  int64_t cx_ = 0, cy_ = 0;
};

// Rows [y0, y1) of the work rectangle, a square of them at a time: a
// square's samples lie near each other, where rows of the whole width read
// far apart.
void run_band(const Pass& pass, const QDRect& work, int32_t y0, int32_t y1, uint32_t* rows) {
  const int32_t n = work.right - work.left;
  const int32_t squares = (n + kTileColumns - 1) / kTileColumns;
  const int team = focus_team_size(squares, kTileColumns * 16);
#pragma omp parallel for schedule(dynamic, 1) num_threads(team)
  for (int32_t k = 0; k < squares; ++k) {
    const int32_t a = k * kTileColumns;
    const int32_t count = std::min(kTileColumns, n - a);
    for (int32_t y = y0; y < y1; ++y)
      pass.row(y, work.left + a, count, rows + size_t(y - y0) * size_t(n) + size_t(a));
  }
}

void default_centre(const FocusTarget& f) {
  ZoomBlurSettings& s = settings();
  if (s.centre_x != kZoomCentreUnset || s.centre_y != kZoomCentreUnset) return;
  const picture* p = f.t.target;
  s.centre_x = (int32_t(p->origin_h) + f.width / 2) * kOne;
  s.centre_y = (int32_t(p->origin_v) + f.height / 2) * kOne;
}

void record() {
  const ZoomBlurSettings& s = settings();
  uint8_t payload[bp::kExtendedBytes + 10];
  bp::double_to_extended(s.amount, payload);
  bp::StoreBE16(payload + bp::kExtendedBytes, s.in ? 1 : 0);
  bp::StoreBE32(payload + bp::kExtendedBytes + 2, uint32_t(s.centre_x));
  bp::StoreBE32(payload + bp::kExtendedBytes + 6, uint32_t(s.centre_y));
  fx::write_effect_record(kRecordZoomBlur, payload, sizeof payload);
}

constexpr ScriptField kFields[] = {
    {.name = "amount",
     .type = ScriptFieldType::kExtended,
     .minimum = 0,
     .maximum = 1,
     .label = 381,
     .form = "%8.5f"},
    {.name = "in",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 1,
     .label = 382,
     .shown = ScriptFieldShown::kCheckBox},
    // The centre may lie anywhere, also far outside the picture.
    {.name = "cen_x",
     .type = ScriptFieldType::kFixed,
     .label = 383,
     .shown = ScriptFieldShown::kUnranged,
     .form = "%1.4f"},
    {.name = "cen_y",
     .type = ScriptFieldType::kFixed,
     .label = 384,
     .shown = ScriptFieldShown::kUnranged,
     .form = "%1.4f"},
};

bool play(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  constexpr size_t kX = bp::kExtendedBytes;
  if (bytes == nullptr || size < 8 + kX + 10) return false;
  ZoomBlurSettings& s = settings();
  s.amount = held_amount(bp::extended_to_double(bytes + 8));
  s.in = bp::LoadBE16(bytes + 8 + kX) != 0;
  s.centre_x = int32_t(bp::LoadBE32(bytes + 10 + kX));
  s.centre_y = int32_t(bp::LoadBE32(bytes + 14 + kX));
  const Status done = run_zoom_blur(false);
  if (done.ok() || done.cancelled()) return true;
  show_status(done);
  return false;
}

constexpr ScriptCommandDecl kCommand = script_command(kRecordZoomBlur, kFields, {.play = &play});

// --- The dialog ----------------------------------------------------------------------

struct Preview {
  int32_t amount = 0;  // the slider, 16.16
  int16_t in = 0;
  FocusTarget target;
  Pass pass;
  bool usable = false;
};
Preview& preview() {
  static Preview p;
  return p;
}

void preview_changed() {
  Preview& p = preview();
  const ZoomBlurSettings& s = settings();
  p.pass.set(p.amount / 65536.0, p.in != 0, s.centre_x, s.centre_y);
}

void preview_row(uint32_t* row, int32_t count, int16_t y, int16_t x) {
  Preview& p = preview();
  if (!p.usable) return;
  const FocusTarget& t = p.target;
  if (t.mode == FocusMode::kChannel)
    ReadByteRowIntoChannel(t.t.channel_plane, int16_t(y - t.t.channel_v),
                           int16_t(x - t.t.channel_h), int16_t(count), row, 0, false);
  p.pass.row(y, x, count, row);
  for (int32_t i = 0; i < count; ++i) {
    if (t.mode == FocusMode::kChannel)
      row[i] = (row[i] & 0xFFu) * 0x010101u;
    else if (t.mode == FocusMode::kTransparency)
      row[i] = (row[i] >> 24) * 0x010101u;
  }
}

// The amount, direction and centre (a click on the document) from the
// dialog; false on Cancel, with all three as they were.
bool run_dialog(const FocusTarget& f, Status* status) {
  ZoomBlurSettings& s = settings();
  Preview& p = preview();
  p.target = f;
  p.amount = int32_t(held_amount(s.amount) * 65536.0 + 0.5);
  p.in = s.in ? 1 : 0;
  p.usable = p.pass.prepare(p.target);
  if (!p.usable) {
    p = Preview{};
    *status = Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
    return false;
  }
  const fx::ColourDialogSlider sliders[] = {{.item = kAmountItem,
                                             .value = &p.amount,
                                             .minimum = 0,
                                             .maximum = kOne,
                                             .step = 655,
                                             .label = 0,
                                             .fallback = "Amount"}};
  int32_t* const saved[] = {&s.centre_x, &s.centre_y};
  ZoomBlurEventDelegate delegate;
  fx::ColourDialogSpec spec;
  spec.resource_id = kDialogId;
  spec.title = localized_string_or(400, 5, "Zoom Blur").ToStdString();
  spec.sliders = sliders;
  spec.check_item = kInItem;
  spec.check_value = &p.in;
  spec.check_text = "Zoom In";
  spec.preview_item = kPreviewItem;
  spec.changed = &preview_changed;
  spec.preview_row = &preview_row;
  spec.also_saved = saved;
  spec.delegate = &delegate;
  const bool ok = fx::run_colour_effect_dialog(spec, status);
  const int32_t amount = p.amount;
  const int16_t in = p.in;
  p = Preview{};
  if (!ok) return false;
  s.amount = amount / 65536.0;
  s.in = in != 0;
  return true;
}

}  // namespace zoom_blur_detail

ZoomBlurSettings& zoom_blur_settings() {
  return zoom_blur_detail::settings();
}

ZoomFactors zoom_factors(double amount, bool in) {
  return zoom_blur_detail::factors_of(1.0 - zoom_blur_detail::held_amount(amount), in);
}

void zoom_point_pair(ZoomPoint p, ZoomPoint c, int32_t f1, int32_t f2, ZoomPoint out[2]) {
  using zoom_blur_detail::scaled;
  out[0] = ZoomPoint{scaled(p.x, c.x, f1), scaled(p.y, c.y, f1)};
  out[1] = ZoomPoint{scaled(p.x, c.x, f2), scaled(p.y, c.y, f2)};
}

void zoom_margins(const QDRect& r, ZoomPoint c, double amount, bool in, int32_t margins[4]) {
  using zoom_blur_detail::kOne;
  // The growth takes s in single precision.
  const auto s = double(float(1.0 - zoom_blur_detail::held_amount(amount)));
  const ZoomFactors f = zoom_blur_detail::factors_of(s, in);
  const auto inverse = [](int32_t v) { return int32_t(65536.0 / (v / 65536.0) + 0.5); };
  const int32_t g1 = inverse(f.near), g2 = inverse(f.far);
  int64_t min_x = INT64_MAX, min_y = INT64_MAX, max_x = INT64_MIN, max_y = INT64_MIN;
  for (const int32_t x : {int32_t(r.left), r.right - 1})
    for (const int32_t y : {int32_t(r.top), r.bottom - 1}) {
      ZoomPoint pair[2];
      zoom_point_pair(ZoomPoint{int64_t(x) * kOne, int64_t(y) * kOne}, c, g1, g2, pair);
      for (const ZoomPoint& q : pair) {
        min_x = std::min(min_x, q.x);
        max_x = std::max(max_x, q.x);
        min_y = std::min(min_y, q.y);
        max_y = std::max(max_y, q.y);
      }
    }
  const auto floor_px = [](int64_t v) { return v >> 16; };
  const auto ceil_px = [](int64_t v) { return (v + 0xFFFF) >> 16; };
  // A reached pixel's sample also weighs the row or column beside it: a
  // side that grows takes one more.
  const auto margin = [](int64_t v) {
    return int32_t(v > 0 ? std::min<int64_t>(v + 1, INT16_MAX) : 0);
  };
  margins[0] = margin(r.top - floor_px(min_y));
  margins[1] = margin(r.left - floor_px(min_x));
  margins[2] = margin(ceil_px(max_y) - r.bottom);
  margins[3] = margin(ceil_px(max_x) - r.right);
}

void ZoomBlurEventDelegate::HandleEvent(const DocEventContext& context) {
  canvas* document = context.document != nullptr ? context.document : get_current_picture();
  if (document == nullptr) return;
  const LongPoint p = canvas_view_to_picture_fixed(
      document, QDPoint{int16_t(context.where.v), int16_t(context.where.h)});
  ZoomBlurSettings& s = zoom_blur_settings();
  s.centre_x = p.x;
  s.centre_y = p.y;
  bw::effectsclassic::colour_effect_dialog_changed();
}

Status run_zoom_blur(bool interactive) {
  using namespace zoom_blur_detail;
  FocusTarget f;
  Status status;
  if (!resolve_focus_target(interactive, &f, &status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  ZoomBlurSettings& s = settings();
  s.amount = held_amount(s.amount);
  default_centre(f);
  if (interactive) {
    Status dialog_status;
    if (!run_dialog(f, &dialog_status))
      return dialog_status.ok() ? Status::from_code(kVXErrUserCancelled) : dialog_status;
  }
  const picture* p = f.t.target;
  const ZoomPoint centre{int64_t(s.centre_x) - int64_t(p->origin_h) * kOne,
                         int64_t(s.centre_y) - int64_t(p->origin_v) * kOne};
  int32_t margins[4] = {0, 0, 0, 0};
  if (f.spreads()) zoom_margins(f.base, centre, s.amount, s.in, margins);
  return run_focus_command(
      f, kUndoZoomBlur, margins,
      [&]() -> Status {
        Pass pass;
        if (!pass.prepare(f)) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
        pass.set(s.amount, s.in, s.centre_x, s.centre_y);
        return run_focus_rows(f, kBandRows, localized_string_or(400, 5, "Zoom Blur").UTF8CString(),
                              [&](int32_t y0, int32_t y1, uint32_t* rows) {
                                run_band(pass, f.work, y0, y1, rows);
                                return true;
                              });
      },
      &record);
}

void register_zoom_blur() {
  bw::scriptcore::register_script_command_decl(zoom_blur_detail::kCommand);
  register_stylise_entry_point("zoom_blur_command", &run_zoom_blur);
}

void reset_zoom_blur_for_tests() {
  zoom_blur_settings() = ZoomBlurSettings{};
  zoom_blur_detail::preview() = zoom_blur_detail::Preview{};
}

}  // namespace fximage
