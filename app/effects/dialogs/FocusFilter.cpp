#include "app/effects/dialogs/FocusFilter.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "BrushEngine/host/ChannelKinds.h"
#include "app/document/compositing/SelectionRows.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace bw::effectsdialogs {
namespace focus_filter_detail {

FocusFilterFaults g_faults;

// Entries of string table 1: the progress message of each mode.
constexpr int16_t kProgressEntries[4] = {169, 171, 170, 188};

// What the pixel routine of a run reads of a pixel and how it writes its
// result.
enum class Lanes : uint8_t {
  kLane0,      // a mask channel's sample
  kByte3,      // a layer's transparency
  kLightness,  // the packed-HLS lightness (bits 8-15)
  kColour,     // R, G, B
  kWeighted,   // R, G, B weighed by opacity, and the weights
};

struct Shape {
  Lanes lanes = Lanes::kColour;
  int16_t mode = kFocusSoften;
  int32_t highlight = 256;  // 8.8
  int32_t shadow = 256;
  bool inverted_weights = false;
  bool preserve_transparency = false;
  bool hls = false;  // rows pass through packed HLS around the filter
};

inline int32_t lane_shift(Lanes lanes) {
  return lanes == Lanes::kLane0 ? 0 : lanes == Lanes::kByte3 ? 24 : 8;
}

inline int32_t single_result(const Shape& s, int32_t v, int32_t m) {
  switch (s.mode) {
    case kFocusHighPass:
      return std::clamp(v - m + 128, 0, 255);
    case kFocusSharpen: {
      const int32_t d = v - m;
      const int32_t k = d > 0 ? s.highlight : s.shadow;
      return std::clamp(v + ((k * d) >> 8), 0, 255);
    }
    default:
      return m;
  }
}

struct SpanSums {
  const uint32_t* at = nullptr;
  int32_t n = 0;
  int64_t sum[4] = {0, 0, 0, 0};
};

template <Lanes L>
inline void add_pixel(int64_t* sum, uint32_t p, int64_t sign, bool inverted) {
  if constexpr (L == Lanes::kColour) {
    sum[0] += sign * int64_t((p >> 16) & 0xFF);
    sum[1] += sign * int64_t((p >> 8) & 0xFF);
    sum[2] += sign * int64_t(p & 0xFF);
  } else if constexpr (L == Lanes::kWeighted) {
    const int64_t w = inverted ? int64_t(p >> 24) : int64_t(255 - (p >> 24));
    sum[0] += sign * w * int64_t((p >> 16) & 0xFF);
    sum[1] += sign * w * int64_t((p >> 8) & 0xFF);
    sum[2] += sign * w * int64_t(p & 0xFF);
    sum[3] += sign * w;
  } else {
    sum[0] += sign * int64_t((p >> lane_shift(L)) & 0xFF);
  }
}

template <Lanes L>
uint32_t output_pixel(const Shape& s, uint32_t centre, const int64_t* total, int32_t n) {
  const int64_t half = n / 2;
  if constexpr (L == Lanes::kColour) {
    const auto m = [&](int i) { return uint32_t((total[i] + half) / n); };
    return (centre & 0xFF000000u) | m(0) << 16 | m(1) << 8 | m(2);
  } else if constexpr (L == Lanes::kWeighted) {
    const int64_t w = total[3];
    uint32_t out = 0;
    if (w == 0) {
      out = s.inverted_weights ? 0u : 0xFF000000u;
    } else {
      const auto c = [&](int i) { return uint32_t((total[i] + w / 2) / w); };
      const auto a = uint32_t((w + half) / n);
      out = (s.inverted_weights ? a : 255u - a) << 24 | c(0) << 16 | c(1) << 8 | c(2);
    }
    if (s.preserve_transparency) out = (out & 0x00FFFFFFu) | (centre & 0xFF000000u);
    return out;
  } else {
    const int32_t shift = lane_shift(L);
    const auto v = int32_t((centre >> shift) & 0xFF);
    const auto m = int32_t((total[0] + half) / n);
    return (centre & ~(0xFFu << shift)) | uint32_t(single_result(s, v, m)) << shift;
  }
}

// One output row from the ring: `rows[k]` is the source row of kernel row k,
// extended so that index 0 is column reach_left of the output's column 0.
template <Lanes L>
void filter_row(const Shape& s, const FocusKernel& kernel, uint32_t* const* rows, int32_t width,
                std::vector<SpanSums>& spans, uint32_t* out) {
  const auto k_rows = int32_t(kernel.rows.size());
  const int32_t centre_k = -kernel.first_v;
  for (int32_t k = 0; k < k_rows; ++k) {
    SpanSums& sp = spans[size_t(k)];
    sp = SpanSums{};
    sp.n = kernel.rows[size_t(k)].n;
    sp.at = rows[k] + (kernel.rows[size_t(k)].x0 - kernel.reach_left);
    for (int32_t i = 0; i < sp.n; ++i) add_pixel<L>(sp.sum, sp.at[i], 1, s.inverted_weights);
  }
  const uint32_t* centre = rows[centre_k] - kernel.reach_left;
  for (int32_t x = 0; x < width; ++x) {
    int64_t total[4] = {0, 0, 0, 0};
    for (const SpanSums& sp : spans)
      for (int i = 0; i < 4; ++i) total[i] += sp.sum[i];
    out[x] = output_pixel<L>(s, centre[x], total, kernel.count);
    if (x + 1 == width) break;
    for (SpanSums& sp : spans) {
      if (sp.n == 0) continue;
      add_pixel<L>(sp.sum, sp.at[0], -1, s.inverted_weights);
      add_pixel<L>(sp.sum, sp.at[sp.n], 1, s.inverted_weights);
      ++sp.at;
    }
  }
}

using RowFilter = void (*)(const Shape&, const FocusKernel&, uint32_t* const*, int32_t,
                           std::vector<SpanSums>&, uint32_t*);

RowFilter row_filter(Lanes lanes) {
  switch (lanes) {
    case Lanes::kLane0:
      return &filter_row<Lanes::kLane0>;
    case Lanes::kByte3:
      return &filter_row<Lanes::kByte3>;
    case Lanes::kLightness:
      return &filter_row<Lanes::kLightness>;
    case Lanes::kColour:
      return &filter_row<Lanes::kColour>;
    case Lanes::kWeighted:
      return &filter_row<Lanes::kWeighted>;
  }
  return nullptr;
}

Shape shape_of(const FocusRun& run) {
  Shape s;
  s.mode = run.mode;
  if (run.mode == kFocusSharpen) {
    s.highlight = int32_t(run.p1 * 256.0f);
    s.shadow = int32_t(run.p2 * 256.0f);
  }
  const bool mean = run.mode == kFocusSoften || run.mode == kFocusMotionBlur;
  switch (run.channel) {
    case FocusChannel::kMask:
      s.lanes = Lanes::kLane0;
      break;
    case FocusChannel::kTransparency:
      s.lanes = Lanes::kByte3;
      break;
    case FocusChannel::kColour:
      if (!mean) {
        s.lanes = Lanes::kLightness;
        s.hls = true;
      } else {
        s.lanes = run.alpha_weighting ? Lanes::kWeighted : Lanes::kColour;
      }
      break;
  }
  s.inverted_weights = run.inverted_weights;
  s.preserve_transparency = run.preserve_transparency;
  return s;
}

bool kernel_of(const FocusRun& run, FocusKernel* kernel) {
  const bool motion = run.mode == kFocusMotionBlur;
  return build_focus_kernel(run.radius, motion ? run.p1 : 0.0f, motion ? run.p2 : 1.0f, kernel);
}

// The row pass over rows [top, bottom) of `width` output pixels. `read`
// (source row, first column relative to the output's column 0, count,
// buffer) fills a ring row with the edges repeated; `write` (row, output)
// stores one; `cancel` (rows done) answers a cancel. Answers success,
// cancelled or the failure of a read or write.
template <class Read, class Write, class Cancel>
Status focus_pass(const FocusRun& run, const FocusKernel& kernel, int32_t top, int32_t bottom,
                  int32_t width, const Read& read, const Write& write, const Cancel& cancel) {
  const Shape s = shape_of(run);
  const auto k_rows = int32_t(kernel.rows.size());
  const int32_t extended = width + kernel.reach_right - kernel.reach_left + 1;
  std::vector<std::vector<uint32_t>> ring;
  std::vector<uint32_t*> rows(size_t(k_rows), nullptr);
  std::vector<uint32_t> out;
  std::vector<SpanSums> spans;
  try {
    if (g_faults.fail_buffers) throw std::bad_alloc();
    ring.resize(size_t(k_rows));
    for (auto& r : ring) r.resize(size_t(extended) + 16);
    out.resize(size_t(width));
    spans.resize(size_t(k_rows));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  const auto slot = [&](int32_t row) { return size_t(((row % k_rows) + k_rows) % k_rows); };
  const auto load = [&](int32_t row) {
    std::vector<uint32_t>& r = ring[slot(row)];
    if (!read(row, kernel.reach_left, extended, r.data())) return false;
    if (s.hls)
      for (int32_t i = 0; i < extended; ++i) r[size_t(i)] = rgb_to_hls(r[size_t(i)]);
    return true;
  };
  for (int32_t k = 0; k < k_rows; ++k)
    if (!load(top + kernel.first_v + k)) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  const RowFilter filter = row_filter(s.lanes);
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t k = 0; k < k_rows; ++k)
      rows[size_t(k)] = ring[slot(y + kernel.first_v + k)].data();
    filter(s, kernel, rows.data(), width, spans, out.data());
    if (s.hls)
      for (int32_t x = 0; x < width; ++x) out[size_t(x)] = hls_to_rgb(out[size_t(x)]);
    if (!write(y, out.data())) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
    if (y + 1 < bottom && !load(y + kernel.first_v + k_rows))
      return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
    if (cancel(y - top + 1)) return Status::from_code(kVXErrUserCancelled);
  }
  return Status::success();
}

// Reads [first, first + count) of a line of `size` pixels through
// `read` (from, n, buffer), the part outside the line filled with its
// nearest pixel inside.
template <class Read>
bool read_extended(int32_t first, int32_t count, int32_t size, uint32_t* buffer, const Read& read) {
  const int32_t from = std::max(first, 0);
  const int32_t to = std::min(first + count, size);
  if (to <= from) {
    uint32_t edge = 0;
    const bool ok = read(first >= size ? size - 1 : 0, 1, &edge);
    std::fill(buffer, buffer + count, edge);
    return ok;
  }
  const bool ok = read(from, to - from, buffer + (from - first));
  std::fill(buffer, buffer + (from - first), buffer[from - first]);
  std::fill(buffer + (to - first), buffer + count, buffer[to - first - 1]);
  return ok;
}

// Where the run reads and writes in the document.
struct Place {
  picture* target = nullptr;
  TilePicture* pixels = nullptr;
  int32_t height = 0, width = 0;
  // Mask mode: the channel's plane, its size, and its origin in the
  // target's coordinates.
  TilePicture* channel = nullptr;
  int32_t channel_height = 0, channel_width = 0;
  int32_t channel_h = 0, channel_v = 0;
  bool blend = false;
  bool whole_pixels = false;
};

// The clamped readers: the row index held inside the plane, the columns
// outside it filled with the nearest pixel inside (edge replication).
bool read_clamped_picture_row(const Place& p, int32_t row, int32_t first, int32_t count,
                              uint32_t* buffer) {
  const int32_t y = std::clamp(row, 0, p.height - 1);
  return read_extended(first, count, p.width, buffer, [&](int32_t x, int32_t n, uint32_t* at) {
    return ReadPictureRow(p.pixels, y, x, n, at);
  });
}

bool read_clamped_channel_row(const Place& p, int32_t row, int32_t first, int32_t count,
                              uint32_t* buffer) {
  const int32_t y = std::clamp(row - p.channel_v, 0, p.channel_height - 1);
  return read_extended(
      first - p.channel_h, count, p.channel_width, buffer, [&](int32_t x, int32_t n, uint32_t* at) {
        return ReadByteRowIntoChannel(p.channel, int16_t(y), int16_t(x), int16_t(n), at, 0, false);
      });
}

Status run_in_place(const FocusRun& run, const FocusKernel& kernel, const Place& place,
                    const QDRect& rect) {
  const int32_t width = rect.right - rect.left;
  const int32_t height = rect.bottom - rect.top;
  std::vector<uint32_t> old, byte3;
  try {
    if (g_faults.fail_buffers) throw std::bad_alloc();
    old.resize(size_t(width));
    byte3.resize(size_t(width + kernel.reach_right - kernel.reach_left + 1) + 16);
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  const bool mask = place.channel != nullptr;
  const auto read = [&](int32_t row, int32_t first, int32_t count, uint32_t* buffer) {
    if (!mask) return read_clamped_picture_row(place, row, rect.left + first, count, buffer);
    // With a selection the picture's row comes first, so that byte 3
    // carries the selection mask the rows are blended by.
    bool ok = true;
    if (place.blend) {
      ok = read_clamped_picture_row(place, row, rect.left + first, count, buffer);
      for (int32_t i = 0; i < count; ++i) byte3[size_t(i)] = buffer[i] & 0xFF000000u;
    } else {
      std::fill(byte3.begin(), byte3.begin() + count, 0u);
    }
    ok = read_clamped_channel_row(place, row, rect.left + first, count, buffer) && ok;
    for (int32_t i = 0; i < count; ++i) buffer[i] = (buffer[i] & 0xFFu) | byte3[size_t(i)];
    return ok;
  };
  const auto write = [&](int32_t y, uint32_t* out) {
    const auto n = int16_t(width);
    const auto x = int16_t(rect.left);
    bool ok = true;
    if (place.blend) {
      // The row as it is now (not yet written) is the unprocessed one.
      if (mask) {
        ok = ReadPictureRow(place.pixels, y, x, n, old.data());
        for (auto& p : old) p &= 0xFF000000u;
        ok = ReadByteRowIntoChannel(place.channel, int16_t(y - place.channel_v),
                                    int16_t(x - place.channel_h), n, old.data(), 0, false) &&
             ok;
      } else {
        ok = ReadPictureRow(place.pixels, y, x, n, old.data());
      }
      ok = ok && blend_row_in_selection(place.target, int16_t(y), x, n, out, old.data(),
                                        place.whole_pixels);
    }
    if (!ok) return false;
    return mask ? WriteByteRowFromChannel(place.channel, int16_t(y - place.channel_v),
                                          int16_t(x - place.channel_h), n, out, 0, false)
                : WritePictureRow(place.pixels, y, x, n, out);
  };
  const auto cancel = [&](int32_t done) {
    return update_progress_clamped(int32_t(int64_t(done) * 65536 / std::max(height, 1)), true);
  };
  return focus_pass(run, kernel, rect.top, rect.bottom, width, read, write, cancel);
}

}  // namespace focus_filter_detail

namespace ffd = focus_filter_detail;

bool build_focus_kernel(float radius, float angle, float thinness, FocusKernel* out) {
  *out = FocusKernel{};
  const float r = std::clamp(radius, 0.0f, kFocusMaxRadius);
  const float s = std::sin(angle), c = std::cos(angle), t = thinness;
  const float t2 = t * t;
  const float d = c * c + s * s / t2;
  if (!(d != 0.0f) || !std::isfinite(d)) return false;
  const auto whole = int32_t(std::floor(r));
  std::vector<FocusSpan> rows;
  int32_t first = 0;
  bool any = false;
  for (int32_t v = -whole; v <= whole; ++v) {
    const auto fv = float(v);
    const float q = r * r / d - fv * fv / (t2 * d * d);
    FocusSpan span;
    if (q >= 0.0f) {
      const float centre = fv * (c * s - c * s / t2) / d;
      const float root = std::sqrt(q);
      const auto x0 = int32_t(std::floor(centre - root));
      const auto x1 = int32_t(std::floor(centre + root));
      span.x0 = int16_t(x0);
      span.n = int16_t(x1 - x0 + 1);
    }
    if (span.n > 0 && !any) {
      any = true;
      first = v;
    }
    if (any) rows.push_back(span);
  }
  if (!any) return false;
  while (rows.back().n == 0) rows.pop_back();
  out->first_v = first;
  out->rows = std::move(rows);
  bool seen = false;
  for (const FocusSpan& sp : out->rows) {
    if (sp.n == 0) continue;
    const int32_t x1 = sp.x0 + sp.n - 1;
    out->reach_left = seen ? std::min<int32_t>(out->reach_left, sp.x0) : sp.x0;
    out->reach_right = seen ? std::max(out->reach_right, x1) : x1;
    out->count += sp.n;
    seen = true;
  }
  // The centre row always has a span (q = r^2 / D there), which the pixel
  // routine reads the centre pixel from.
  return out->first_v <= 0 && -out->first_v < int32_t(out->rows.size());
}

bool focus_filter_image(const FocusRun& run, const std::vector<uint32_t>& pixels, int32_t width,
                        int32_t height, std::vector<uint32_t>* out) {
  FocusKernel kernel;
  if (width <= 0 || height <= 0 || !ffd::kernel_of(run, &kernel)) return false;
  out->assign(size_t(width) * size_t(height), 0);
  const auto read = [&](int32_t row, int32_t first, int32_t count, uint32_t* buffer) {
    const uint32_t* src = pixels.data() + size_t(std::clamp(row, 0, height - 1)) * size_t(width);
    for (int32_t i = 0; i < count; ++i) buffer[i] = src[std::clamp(first + i, 0, width - 1)];
    return true;
  };
  const auto write = [&](int32_t y, const uint32_t* row) {
    std::copy(row, row + width, out->begin() + ptrdiff_t(y) * width);
    return true;
  };
  return ffd::focus_pass(run, kernel, 0, height, width, read, write, [](int32_t) { return false; })
      .ok();
}

namespace focus_filter_detail {

// The run and the place of the current document's target, by its current
// channel entry; false when there is nothing to filter.
bool prepare(int16_t mode, picture* target, float radius, float p1, float p2, bool blend,
             FocusRun* run, Place* place) {
  canvas* document = get_current_picture();
  TilePicture* pixels = colour_plane_of(target);
  if (document == nullptr || pixels == nullptr) return false;
  run->mode = mode;
  // The span array ends at 201 rows: a caller's larger radius is taken as
  // the largest there is rather than written past it.
  run->radius = std::min(radius, kFocusMaxRadius);
  run->p1 = p1;
  run->p2 = p2;
  place->target = target;
  place->pixels = pixels;
  place->height = target->height;
  place->width = target->width;
  place->blend = blend;
  auto* as_layer = target != document ? dynamic_cast<layer*>(target) : nullptr;
  const int16_t kind = current_channel_kind(document);
  if (is_mask_channel_kind(kind)) {
    channel_object* entry = current_channel_object(document);
    place->channel = entry != nullptr ? channel_entry_plane(entry) : nullptr;
    if (place->channel == nullptr) return false;
    const LongPoint origin = channel_object_origin(entry);
    place->channel_h = origin.x;
    place->channel_v = origin.y;
    place->channel_height = target->height;
    place->channel_width = target->width;
    if (entry->is_entry)
      if (auto* m = static_cast<mask_channel*>(static_cast<channel_entry*>(entry)->mask)) {
        place->channel_height = m->height;
        place->channel_width = m->width;
      }
    run->channel = FocusChannel::kMask;
  } else if (kind == kChannelLayerBound && as_layer != nullptr) {
    run->channel = FocusChannel::kTransparency;
    place->whole_pixels = true;
  } else if (as_layer != nullptr && (mode == kFocusSoften || mode == kFocusMotionBlur)) {
    // A layer carries its transparency in byte 3: its colour blurs
    // weighed by it.
    run->alpha_weighting = true;
    run->inverted_weights = as_layer->masking_options[0] != 0;
    run->preserve_transparency = layer_switches().preserve_transparency != 0;
    place->whole_pixels = !run->preserve_transparency;
  }
  return true;
}

}  // namespace focus_filter_detail

bool focus_filter_preview(int16_t mode, picture* target, const QDRect& rect, float radius, float p1,
                          float p2, int32_t side, FocusPreview* out) {
  FocusRun run;
  ffd::Place place;
  if (!ffd::prepare(mode, target, radius, p1, p2, false, &run, &place)) return false;
  const int32_t w = std::min<int32_t>(side, rect.right - rect.left);
  const int32_t h = std::min<int32_t>(side, rect.bottom - rect.top);
  if (w <= 0 || h <= 0) return false;
  const int32_t left = rect.left + (rect.right - rect.left - w) / 2;
  const int32_t top = rect.top + (rect.bottom - rect.top - h) / 2;
  // The square and what the kernel reaches around it, edges repeated as
  // the picture's own are.
  const int32_t margin = int32_t(std::ceil(run.radius)) + 1;
  const int32_t cw = w + 2 * margin, ch = h + 2 * margin;
  std::vector<uint32_t> copy(size_t(cw) * size_t(ch));
  for (int32_t y = 0; y < ch; ++y) {
    uint32_t* line = copy.data() + size_t(y) * size_t(cw);
    if (place.channel != nullptr) {
      ffd::read_clamped_channel_row(place, top - margin + y, left - margin, cw, line);
    } else {
      ffd::read_clamped_picture_row(place, top - margin + y, left - margin, cw, line);
    }
  }
  std::vector<uint32_t> filtered;
  if (!focus_filter_image(run, copy, cw, ch, &filtered)) return false;
  out->width = w;
  out->height = h;
  out->pixels.assign(size_t(w) * size_t(h), 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = filtered[size_t(y + margin) * size_t(cw) + size_t(x + margin)];
      out->pixels[size_t(y) * size_t(w) + size_t(x)] =
          run.channel == FocusChannel::kMask           ? (p & 0xFFu) * 0x010101u
          : run.channel == FocusChannel::kTransparency ? (p >> 24) * 0x010101u
                                                       : p & 0x00FFFFFFu;
    }
  return true;
}

Status run_focus_filter(int16_t mode, picture* target, const QDRect& rect, float radius, float p1,
                        float p2, bool blend_through_selection) {
  FocusRun run;
  ffd::Place place;
  if (!ffd::prepare(mode, target, radius, p1, p2, blend_through_selection, &run, &place))
    return Status::success();
  const QDRect r{std::max<int16_t>(rect.top, 0), std::max<int16_t>(rect.left, 0),
                 std::min<int16_t>(rect.bottom, target->height),
                 std::min<int16_t>(rect.right, target->width)};
  if (r.bottom <= r.top || r.right <= r.left) return Status::success();
  FocusKernel kernel;
  if (!ffd::kernel_of(run, &kernel)) return Status::from_code(kVXErrGeneral);
  const auto whole = int64_t(std::floor(run.radius));
  const int64_t room = 4 * (2 * whole + 1) * (2 * whole + 1) + 8 * int64_t(r.right - r.left) +
                       129024 + 28 * (2 * whole + 1);
  if (!EnsureTileMemory(GetTileManager(), room))
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  SetCursorById(kWatchCursorId, false, nullptr);
  const int16_t entry = ffd::kProgressEntries[std::clamp<int16_t>(mode, 0, 3)];
  begin_progress(localized_string_or(1, entry, "Filtering").UTF8CString());
  Status done = ffd::run_in_place(run, kernel, place, r);
  end_progress();
  return done;
}

Status apply_focus_filter(int16_t mode, picture* target, const QDRect& rect, float amount,
                          float highlight, float shadow, bool blend_through_selection) {
  return run_focus_filter(mode, target, rect, amount, highlight, shadow, blend_through_selection);
}

FocusFilterFaults& focus_filter_faults() {
  return ffd::g_faults;
}

void reset_focus_filter_for_tests() {
  ffd::g_faults = {};
}

}  // namespace bw::effectsdialogs
