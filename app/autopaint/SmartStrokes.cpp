#include "app/autopaint/SmartStrokes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <string>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/dabs/ColourVariability.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/stroke/VariantPredicates.h"
#include "app/autopaint/AutoPainting.h"
#include "app/autopaint/AutoPaintingStyle.h"
#include "app/brushes/BrushControlMembers.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/CurrentVariant.h"
#include "app/colour/CurrentColours.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/services/Alerts.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "app/tools/CapturedStroke.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/StrokeModes.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "rip/Random.h"

namespace bw::autopaint {

namespace Tools = Quarn::Brushwerk::Tools;

namespace {

constexpr double kPiReal = std::numbers::pi;
constexpr int32_t kMaxSearchSteps = 239;
constexpr int16_t kCursorBusy = 4;
// A pass's colour modes: paint with its value, or set the clone colour.
constexpr uint8_t kPassColourValue = 0;
constexpr uint8_t kPassCloneColour = 1;

int32_t to_fixed(double v) {
  return int32_t(std::trunc(v * 65536.0 + 0.5));
}

// The luminance byte at (column, row), through the plan's pinned tiles.
bool LuminanceAt(SmartStrokePlan& plan, int32_t column, int32_t row, int32_t* value) {
  const auto c = int16_t(column / kTileSize);
  const auto r = int16_t(row / kTileSize);
  const uint32_t* pixels = nullptr;
  for (const SmartStrokePlan::CachedTile& t : plan.cache) {
    if (t.tile != nullptr && t.column == c && t.row == r) {
      pixels = t.pixels;
      break;
    }
  }
  if (pixels == nullptr) {
    TilePicture* p = plan.luminance.GetPicture();
    if (p == nullptr) return false;
    Tile* tile = FetchTile(p, c, r, false, false);
    if (tile == nullptr) return false;
    SmartStrokePlan::CachedTile& slot = plan.cache[plan.cacheNext];
    plan.cacheNext = (plan.cacheNext + 1) % int32_t(std::size(plan.cache));
    if (slot.tile != nullptr) UnlockTile(slot.tile);
    slot = {c, r, tile, GetTilePixels(tile)};
    pixels = slot.pixels;
  }
  *value = int32_t(pixels[size_t(row % kTileSize) * kTileSize + size_t(column % kTileSize)] >> 24);
  return true;
}

// The engine's current variant (what the brushes make current).
brush_variant& variant() {
  return current_brush_variant();
}

// Reactivating rebuilds the engine's pens: only when the size changes.
void set_brush_size(float size) {
  size = std::max(1.0f, size);
  if (variant().radius == size) return;
  variant().radius = size;
  activate_current_variant(true);
}

}  // namespace

bool parse_smart_stroke_seeds(const uint8_t* bytes, size_t size, std::vector<double>* seeds) {
  seeds->clear();
  if (bytes == nullptr || size < 2) return false;
  // The count is signed and from a file: it is held to the records there.
  const auto stated = int16_t(bw::platform::LoadBE16(bytes));
  const size_t held = (size - 2) / kSeedRecordBytes;
  const size_t count = stated <= 0 ? 0 : std::min(size_t(stated), held);
  if (count == 0) return false;
  seeds->reserve(2 * count);
  for (size_t k = 0; k < count; ++k) {
    const uint8_t* record = bytes + 2 + k * kSeedRecordBytes;
    seeds->push_back(double(bw::platform::LoadBE32(record)) / 4294967296.0);
    seeds->push_back(double(bw::platform::LoadBE32(record + 4)) / 4294967296.0);
  }
  return true;
}

bool LoadSmartStrokeSeeds(SmartStrokePlan& plan) {
  plan.seeds.clear();
  plan.seedCount = 0;
  const int16_t file = engine_host_store().app_resource_file;
  const ResFileRefNum saved = CurResFile();
  UseResFile(file);
  bw::platform::Handle h =
      CurResFile() == file && file > 0 ? Get1Resource(kSeedResourceType, kSeedResourceId) : nullptr;
  UseResFile(saved);
  if (h == nullptr) return false;
  // The resource flippers put the loaded copy in host order; the parser
  // reads the stored (big-endian) order, so the copy is read back as stored.
  const size_t size = size_t(bw::platform::GetHandleSize(h));
  std::vector<uint8_t> stored(reinterpret_cast<const uint8_t*>(*h),
                              reinterpret_cast<const uint8_t*>(*h) + size);
  ReleaseResource(h);
  if (stored.size() >= 2) {
    uint16_t count = 0;
    std::memcpy(&count, stored.data(), 2);
    bw::platform::StoreBE16(stored.data(), count);
    for (size_t at = 2; at + 4 <= stored.size(); at += 4) {
      uint32_t word = 0;
      std::memcpy(&word, stored.data() + at, 4);
      bw::platform::StoreBE32(stored.data() + at, word);
    }
  }
  if (!parse_smart_stroke_seeds(stored.data(), stored.size(), &plan.seeds)) return false;
  plan.seedCount = int32_t(plan.seeds.size() / 2);
  return true;
}

void InitSmartStrokePlan(SmartStrokePlan& plan) {
  FreeSmartStrokePlan(plan);
  plan.valid = LoadSmartStrokeSeeds(plan);
  plan.points.assign(size_t(kPlanPointCapacity), stroke_point{});
}

void release_luminance_tiles(SmartStrokePlan& plan) {
  for (SmartStrokePlan::CachedTile& t : plan.cache) {
    if (t.tile != nullptr) UnlockTile(t.tile);
    t = SmartStrokePlan::CachedTile{};
  }
  plan.cacheNext = 0;
}

void FreeSmartStrokePlan(SmartStrokePlan& plan) {
  release_luminance_tiles(plan);
  plan.seeds.clear();
  plan.seedCount = 0;
  plan.points.clear();
  plan.pointCount = 0;
  plan.luminance.Free();
  plan.valid = false;
}

std::vector<int32_t> disc_half_widths(int16_t r) {
  std::vector<int32_t> h(size_t(2 * r + 1));
  for (int32_t i = 0; i < r; ++i) {
    const auto w = int32_t(std::floor(std::sqrt(double(i) * double(2 * r - i))));
    h[size_t(i)] = w;
    h[size_t(2 * r - i)] = w;
  }
  h[size_t(r)] = r;
  return h;
}

int32_t disc_pixel_count(int16_t r) {
  int32_t n = 0;
  for (int32_t w : disc_half_widths(r)) n += 2 * w + 1;
  return n;
}

bool BuildLuminancePicture(SmartStrokePlan& plan) {
  release_luminance_tiles(plan);
  plan.luminance.Free();
  if (plan.width <= 0 || plan.height <= 0) return false;
  plan.luminance.Create(nullptr, int16_t(plan.width), int16_t(plan.height), int32_t(0xFF000000u),
                        kPixelARGB, 1, 0.0, 0.0);
  TilePicture* p = plan.luminance.GetPicture();
  if (p == nullptr) return false;
  std::vector<uint32_t> work;
  std::vector<uint32_t> source;
  try {
    work.assign(size_t(plan.width), 0xFF000000u);
    source.assign(size_t(plan.width), 0);
  } catch (const std::bad_alloc&) {
    show_alert(kAlertOutOfMemory);
    return false;
  }
  for (int32_t y = 0; y < plan.height; ++y) {
    (void)ReadPictureRow(p, y, 0, plan.width, work.data());
    FetchCanvasSourceRow(int16_t(y), 0, int16_t(plan.width), source.data());
    for (int32_t x = 0; x < plan.width; ++x)
      work[size_t(x)] =
          (work[size_t(x)] & 0x00FFFFFFu) | (smart_luminance(source[size_t(x)]) << 24);
    (void)WritePictureRow(p, y, 0, plan.width, work.data());
  }
  return true;
}

void ReadLuminanceRowClamped(SmartStrokePlan& plan, int32_t row, int32_t left, int32_t count,
                             uint8_t* out) {
  TilePicture* p = plan.luminance.GetPicture();
  if (p == nullptr || count <= 0 || plan.width <= 0 || plan.height <= 0) return;
  row = std::clamp(row, 0, plan.height - 1);
  thread_local std::vector<uint32_t> words;
  words.resize(size_t(plan.width));
  (void)ReadPictureRow(p, row, 0, plan.width, words.data());
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = std::clamp(left + i, 0, plan.width - 1);
    out[i] = uint8_t(words[size_t(x)] >> 24);
  }
}

bool BlurLuminance(SmartStrokePlan& plan, const QDRect& rect, double radius) {
  // The ring holds 2r + 1 rows: a radius from a style file is held to it.
  const auto r = int16_t(std::clamp(std::trunc(radius), 0.0, double(kMaxBlurRadius)));
  TilePicture* p = plan.luminance.GetPicture();
  if (p == nullptr) return false;
  const int32_t left = std::max<int32_t>(rect.left, 0);
  const int32_t right = std::min<int32_t>(rect.right, plan.width);
  const int32_t top = std::max<int32_t>(rect.top, 0);
  const int32_t bottom = std::min<int32_t>(rect.bottom, plan.height);
  if (left >= right || top >= bottom) return true;
  const int32_t width = right - left;
  const int32_t rows = 2 * r + 1;
  // A ring row is the running sum of a row's bytes from r columns left of
  // the rectangle (entry k: the first k bytes), made once as the row comes
  // in: a disc row's sum at any column is then two entries apart, so a
  // pixel costs one subtraction per disc row, whatever its width.
  const int32_t span = width + 2 * r + 1;
  std::vector<int32_t> half;
  std::vector<int32_t> ring;
  std::vector<uint8_t> bytes;
  std::vector<int32_t> totals;
  std::vector<uint32_t> out;
  try {
    half = disc_half_widths(r);
    ring.assign(size_t(rows) * size_t(span), 0);
    bytes.assign(size_t(span), 0);
    totals.assign(size_t(width), 0);
    out.assign(size_t(width) + 16, 0);
  } catch (const std::bad_alloc&) {
    show_alert(kAlertOutOfMemory);
    return false;
  }
  int32_t n = 0;
  for (int32_t w : half) n += 2 * w + 1;
  // (total + n / 2) / n as a multiplication: a total is below 256 n + n / 2
  // < 2^24 (n is at most the disc of radius 100), so the error of the
  // rounded-up reciprocal, below 2^-16, never reaches the next whole
  // number (a quotient's fraction is at most 1 - 1/n, with 1/n > 2^-16).
  const uint64_t reciprocal = ((uint64_t(1) << 40) + uint64_t(n) - 1) / uint64_t(n);
  ProgressScope progress(GetIndString(1, 3));
  const float step = 1.0f / (4.0f * float(plan.height));
  float done = 0.0f;
  auto ring_row = [&](int32_t y) { return ring.data() + size_t((y % rows + rows) % rows) * span; };
  auto load = [&](int32_t y) {
    ReadLuminanceRowClamped(plan, y, left - r, width + 2 * r, bytes.data());
    int32_t* sums = ring_row(y);
    int32_t sum = 0;
    sums[0] = 0;
    for (int32_t k = 0; k < width + 2 * r; ++k) sums[k + 1] = sum += bytes[size_t(k)];
  };
  for (int pass = 0; pass < 4; ++pass) {
    // Rows above the rectangle's top come in before the first is written.
    for (int32_t y = top - r; y < top + r; ++y) load(y);
    for (int32_t y = top; y < bottom; ++y) {
      done += step;
      if (update_progress(done)) return false;
      load(y + r);
      (void)ReadPictureRow(p, y, left, width, out.data());
      std::fill(totals.begin(), totals.end(), 0);
      for (int32_t i = 0; i < rows; ++i) {
        // Column x's disc row covers bytes r + x - h .. r + x + h.
        const int32_t h = half[size_t(i)];
        const int32_t* sums = ring_row(y - r + i);
        const int32_t* upper = sums + r + h + 1;
        const int32_t* lower = sums + r - h;
        int32_t* t = totals.data();
        for (int32_t x = 0; x < width; ++x) t[x] += upper[x] - lower[x];
      }
      for (int32_t x = 0; x < width; ++x) {
        const auto v = uint32_t((uint64_t(totals[size_t(x)] + n / 2) * reciprocal) >> 40);
        out[size_t(x)] = (out[size_t(x)] & 0x00FFFFFFu) | (v << 24);
      }
      (void)WritePictureRow(p, y, left, width, out.data());
    }
  }
  return true;
}

bool StartPlannedStroke(SmartStrokePlan& plan, double x, double y) {
  if (plan.pointCount >= kPlanPointCapacity || plan.points.size() < size_t(kPlanPointCapacity))
    return false;
  stroke_point& p = plan.points[size_t(plan.pointCount++)];
  p = stroke_point{};
  p.x = to_fixed(x);
  p.y = to_fixed(y);
  p.pressure = 65536;
  p.wheel = 65536;
  return true;
}

bool AppendStrokeStep(SmartStrokePlan& plan, double dx, double dy) {
  if (plan.pointCount >= kPlanPointCapacity || plan.pointCount < 1) return false;
  const stroke_point& last = plan.points[size_t(plan.pointCount - 1)];
  stroke_point next = last;
  next.time = 0;
  next.x = last.x + to_fixed(dx);
  next.y = last.y + to_fixed(dy);
  plan.points[size_t(plan.pointCount++)] = next;
  return true;
}

bool FindLuminanceEdge(SmartStrokePlan& plan, double& right, double& up, double x, double y,
                       int16_t distance, int16_t threshold) {
  const int32_t w = plan.width;
  const int32_t h = plan.height;
  if (w <= 0 || h <= 0) return false;
  const int32_t column = std::clamp(int32_t(std::trunc(x * double(w))), 0, w - 1);
  const int32_t row = std::clamp(int32_t(std::trunc(y * double(h))), 0, h - 1);
  int32_t c = 0;
  if (!LuminanceAt(plan, column, row, &c)) return false;
  int32_t upDiff = 0;
  if (row - distance >= 0) {
    int32_t v = 0;
    if (!LuminanceAt(plan, column, row - distance, &v)) return false;
    upDiff = v - c;
  }
  int32_t v = 0;
  if (!LuminanceAt(plan, std::min(column + distance, w - 1), row, &v)) return false;
  const int32_t rightDiff = v - c;
  up = double(upDiff);
  right = double(-rightDiff);
  return std::abs(upDiff) + std::abs(rightDiff) >= threshold && (upDiff != 0 || rightDiff != 0);
}

double smart_stroke_length(double x, double minLen, double maxLen) {
  return x < minLen ? minLen : std::min(x, maxLen);
}

TraceResult TraceSmartStrokes(SmartStrokePlan& plan, int32_t loops, bool limitSearch,
                              int16_t threshold, double details, double size, double avgFactor,
                              double minFactor, double maxFactor, double randFactor,
                              double sampling) {
  TraceResult result;
  const double w = plan.width;
  const double h = plan.height;
  const bool jitter = loops != 1;
  const bool endless = loops <= 0;
  const double avgLen = std::max(10.0, size * avgFactor);
  const double minLen = std::max(10.0, size * minFactor);
  // Half the short side in whole pixels, as the canvas sizes are.
  const int32_t half_side = std::min(plan.width, plan.height) / 2;
  const double maxLen = std::min(std::max(10.0, size * maxFactor), double(half_side));
  const double range = (maxLen - minLen) * randFactor;
  Tools::AutoPlaybackBehavior& behavior = Tools::auto_playback_behavior();
  PlannedStrokePainter paint = plan.paint != nullptr ? plan.paint : &PaintPlannedStroke;
  for (int32_t rep = 0; endless || rep < loops; ++rep) {
    double jx = 0.0;
    double jy = 0.0;
    if (jitter) {
      jx = (double(random_unit()) - 0.5) * 0.2;
      jy = (double(random_unit()) - 0.5) * 0.2;
    }
    for (int32_t k = 0; k < plan.seedCount; ++k) {
      if ((behavior.Playing() && !behavior.PaceStroke()) || behavior.ShouldStop()) {
        result.stopped = true;
        return result;
      }
      const double x = (double(random_unit()) - 0.5) * range + avgLen;
      const double length = smart_stroke_length(x, minLen, maxLen);
      plan.pointCount = 0;
      const double sx = std::clamp(plan.seeds[2 * size_t(k)] + jx, 0.0, 1.0) * w;
      const double sy = std::clamp(plan.seeds[2 * size_t(k) + 1] + jy, 0.0, 1.0) * h;
      if (!StartPlannedStroke(plan, sx, sy)) return result;
      bool accepted = true;
      const auto steps = int16_t(std::min(length, double(kMaxSearchSteps)));
      const double limit = std::ceil(double(steps) * details);
      while (double(plan.pointCount) < length) {
        double up = 0.0;
        double right = 0.0;
        if (steps >= 2) {
          for (int16_t d = 2; d <= steps; ++d) {
            if (limitSearch && double(d) > limit) {
              accepted = false;
              break;
            }
            const stroke_point& last = plan.points[size_t(plan.pointCount - 1)];
            if (FindLuminanceEdge(plan, right, up, double(last.x) / 65536.0 / w,
                                  double(last.y) / 65536.0 / h, d, threshold))
              break;
          }
        }
        const double a =
            std::atan2(up, right) + kPiReal / 2.0 + (double(random_unit()) - 0.5) * kPiReal / 10.0;
        if (!AppendStrokeStep(plan, std::cos(a), std::sin(a))) break;
      }
      if (accepted) {
        // An interval below 1 (a short stroke or a small sampling) is played
        // as 1: every point.
        const auto interval =
            std::max<int32_t>(1, int32_t(std::trunc(double(plan.pointCount) * sampling)));
        (void)paint(plan, interval);
        ++result.strokes;
      }
      plan.pointCount = 0;
    }
  }
  return result;
}

bool PaintPlannedStroke(SmartStrokePlan& plan, int32_t interval) {
  if (plan.pointCount <= 0) return false;
  return Tools::play_planned_stroke(plan.points.data(), plan.pointCount, interval);
}

std::vector<PassSize> smart_pass_sizes(const SmartStrokeStyle& style, double area,
                                       double currentSize) {
  std::vector<PassSize> out;
  const int32_t passes = std::clamp<int32_t>(style.passCount, 0, kMaxSmartPasses);
  int32_t automatic = 0;
  double previous = 0.0;
  for (int32_t i = 0; i < passes; ++i) {
    const double size = double(style.brushSize[i]) / 65536.0;
    const double details = double(style.detailsThreshold[i]) / 65536.0;
    PassSize p;
    if (style.brushSize[i] == 0) {
      previous = automatic == 0   ? std::sqrt(area)
                 : automatic == 1 ? previous / 2.0
                                  : previous * 0.75;
      p.size = previous;
      p.limitSearch = automatic >= 2;
      ++automatic;
    } else {
      p.limitSearch = details < 1.0;
      p.size = size < 0.0 ? currentSize : size;
    }
    out.push_back(p);
  }
  return out;
}

namespace {

// One pass of a style with its brush, colour and size, all given back.
int32_t RunStylePass(SmartStrokePlan& plan, const SmartStrokeStyle& style, int32_t i,
                     const PassSize& sized, float s0, bool* stopped) {
  const uint32_t colour = current_colour_slot().rgb;
  // Copies: selecting the pass's brush changes the current names.
  std::string category;
  std::string variant_name;
  category.assign(current_brush_category_name());
  variant_name.assign(current_variant_name());
  const uint8_t clone_before = variant().clone_sample;
  const bool deformable_before = variant_deformable_brush_on(variant());
  bool selected = false;
  bool deformable_off = false;
  if (style.category[i][0] != 0 && style.variant[i][0] != 0) {
    const std::string want_category(style.category[i]);
    const std::string want_variant(style.variant[i]);
    (void)select_category_by_name(want_category);
    (void)select_variant_by_name(want_category, want_variant);
    selected =
        current_brush_category_name() == want_category && current_variant_name() == want_variant;
    if (!selected) {
      (void)select_category_by_name(category);
      (void)select_variant_by_name(category, variant_name);
    }
  }
  if (deformable_before || variant_deformable_brush_on(variant())) {
    if (variant_deformable_brush_on(variant())) {
      set_deformable_brush_flag(false);
      deformable_off = true;
    }
  }
  bool colour_changed = false;
  const SmartStrokeColor& c = style.color[i];
  if (c.mode == kPassColourValue) {
    set_current_color(uint32_t(c.value) & 0xFFFFFFu, true);
    variant().clone_sample = 0;
    colour_changed = true;
  } else if (c.mode == kPassCloneColour && c.value == 1) {
    variant().clone_sample = 1;
  } else if (c.mode == kPassCloneColour && c.value == 0) {
    variant().clone_sample = 0;
  }
  variant().radius = s0;
  const auto threshold = int16_t(std::trunc(double(style.gradientThreshold[i]) / 65536.0 + 0.5));
  const auto loops = int16_t(std::trunc(double(style.loops[i]) / 65536.0 + 0.5));
  // The pass: the brush at its size, then the tracing.
  set_brush_size(float(sized.size));
  const TraceResult r = TraceSmartStrokes(
      plan, loops, sized.limitSearch, threshold, double(style.detailsThreshold[i]) / 65536.0,
      sized.size, double(style.avgLength[i]) / 65536.0, double(style.minLength[i]) / 65536.0,
      double(style.maxLength[i]) / 65536.0, double(style.randLength[i]) / 65536.0,
      double(style.sampling[i]) / 65536.0);
  *stopped = r.stopped;
  if (colour_changed) set_current_color(colour, true);
  if (deformable_off) set_deformable_brush_flag(true);
  if (selected) {
    (void)select_category_by_name(category);
    (void)select_variant_by_name(category, variant_name);
  }
  variant().clone_sample = clone_before;
  set_brush_size(s0);
  return r.strokes;
}

}  // namespace

int32_t PlanSmartStrokes(SmartStrokePlan& plan, bool useStyle, int32_t /*unused*/) {
  const float s0 = variant().radius;
  if (picture_globals().clone_source == nullptr) return 0;
  if (!Tools::resolve_stroke_target()) {
    show_alert(kAlertNoStrokeTarget);
    return 0;
  }
  if (!plan.valid || plan.seedCount <= 0) return 0;
  canvas* document = get_current_picture();
  if (document == nullptr) return 0;
  plan.height = document->height;
  plan.width = document->width;
  AutoPainting* behavior = GetAutoPaintingBehavior();
  int32_t painted = 0;
  set_document_cursor(kCursorBusy);
  if (BuildLuminancePicture(plan)) {
    const SmartStrokeStyle* style = behavior != nullptr ? &behavior->settings.smartStyle : nullptr;
    const double smoothing = style != nullptr ? double(style->smoothing[0]) / 65536.0 : 0.0;
    if (BlurLuminance(plan, QDRect{0, 0, int16_t(plan.height), int16_t(plan.width)}, smoothing)) {
      if (!useStyle || style == nullptr) {
        painted =
            TraceSmartStrokes(plan, -1, false, 15, 0.0, s0, 5.0, 2.0, 8.0, 0.25, 0.25).strokes;
      } else {
        // A thinness of 0 or less would divide by zero: it counts as 1.
        const double thinness = variant().thinness > 0.0f ? double(variant().thinness) : 1.0;
        double area =
            (double(plan.width) * double(plan.height) / double(plan.seedCount)) * 8.0 / thinness;
        const int32_t passes = std::clamp<int32_t>(style->passCount, 0, kMaxSmartPasses);
        if (passes > 0) area /= kPiReal;
        const std::vector<PassSize> sizes = smart_pass_sizes(*style, area, s0);
        bool stopped = false;
        for (int32_t i = 0; i < passes && !stopped; ++i)
          painted += RunStylePass(plan, *style, i, sizes[size_t(i)], s0, &stopped);
      }
    }
  }
  set_document_cursor(-1);
  set_brush_size(s0);
  release_luminance_tiles(plan);
  plan.luminance.Free();
  return painted;
}

}  // namespace bw::autopaint
