#include "BrushEngine/models/spatter/SpatterBrush.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <vector>

#include "BrushEngine/dabs/BristleTeam.h"
#include "BrushEngine/dabs/ColourVariability.h"
#include "BrushEngine/dabs/LockedTiles.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineContext.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/merge/MaskModes.h"
#include "BrushEngine/merge/WetLookupTables.h"
#include "BrushEngine/models/BrushModelRegistry.h"
#include "BrushEngine/models/LiquidInkDabs.h"
#include "BrushEngine/models/TexturedTriangles.h"
#include "BrushEngine/models/bristle/BristleBrush.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "platform/os/threads.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/Random.h"
#include "rip/UndoTiles.h"

namespace {

enum : int8_t {
  kSpatterDisc = 2,
  kSpatterPixel = 3,
  kSpatterStreak = 8,
  kSpatterLiquidInk = 13,
  kSpatterSoftDisc = 18,
};
constexpr int8_t kSpatterAnimatorNone = 1;
constexpr uint32_t kSpatterSizeInvert = 0x8;
constexpr uint32_t kSpatterOpacityInvert = 0x100;
constexpr uint32_t kSpatterFeatureSizeInvert = 0x4000;
constexpr uint32_t kSpatterFlowInvert = 0x8000;
constexpr uint32_t kSpatterJitterInvert = 0x80;
constexpr uint32_t kSpatterDepthInvert = 0x10000;
enum : uint8_t {
  kSpatterChannelSize = 2,
  kSpatterChannelFeature = 4,
  kSpatterChannelFlow = 5,
  kSpatterChannelJitter = 6,
  kSpatterChannelOpacity = 7,
  kSpatterChannelDepth = 12,
};
// A droplet whose ray keeps pointing away from the canvas after this many
// draws is not thrown (only a damaged spread or tilt gets here).
constexpr int kSpatterMaxDraws = 1000;

float SpatterAnimate(const brush_variant& v, int8_t kind, uint32_t invert, float direction,
                     const stroke_segment* at, uint8_t channel) {
  return float(bristle_animate(v, kind, invert, direction, at, channel)) / 65536.0f;
}

EnginePixel SpatterHostColour(const CBrush* brush) {
  EnginePixel* slot = engine_state().globals.current_colour;
  if (slot) return *slot;
  return brush->context() ? brush->context()->colour : 0;
}

// The plane a droplet of the pass paints.
int16_t SpatterKind(const CBrush* brush, bool depth_pass) {
  if (depth_pass) return kTargetDepth;
  const int8_t kind = stroke_channel_kind();
  if (kind >= kChannelLayerBound && kind <= kChannelLayerMask) return kTargetChannel;
  const PaintTarget* target = brush->target();
  if (target != nullptr && target != brush->source() &&
      target->target_facts().kind == TargetKind::watercolour_layer)
    return kTargetWetLayer;
  return kTargetLayer;
}

// Everything one droplet hands to its tiles.
struct SpatterJob {
  float x = 0, y = 0;  // centre in target pixels
  float radius = 0;    // half the disc's size; < 0 for a single pixel
  float opacity = 0;
  EnginePixel colour = 0;
  bool depth_pass = false;
  IntRect box{0, 0, 0, 0};
  PaintTarget* mask = nullptr;  // the canvas whose selection weighs the droplet
  int32_t mask_dx = 0, mask_dy = 0;
  // The variant's wetness, which a droplet on a watercolour layer adds to
  // the water of each pixel it paints (none without a variant).
  bool wets = false;
  float wetness = 0;
  float ex = 0, ey = 0;           // a streak's far end (x, y its landing point)
  int32_t width = 0, height = 0;  // the target's, for a disc or a pixel
};

int32_t SpatterCoverage(double c) {
  const double s = c * 65536.0;
  if (!(s > 0.0)) return 0;
  return s >= 2147483647.0 ? 0x7FFFFFFF : int32_t(s);
}

// A disc pixel's coverage as SpatterCoverage((1 - 3 d^2 + 2 d^3) opacity)
// of d = hypot(dx, dy) / radius, or -1 outside the disc (d not below 1).
// hypot costs most of a pixel: d is first taken from sqrt(q), q being
// dx^2 + dy^2 as rounded, which is within a few units in the last place of
// hypot's (each is within two units of the true distance), and the
// coverage that gives moves by less than opacity 2^-30 with it. Where that leaves
// the outcome beyond doubt (d clear of 1, the scaled coverage clear of a
// whole number by opacity 2^-24) it is hypot's outcome; the few pixels
// next to an edge (a few in a million) take hypot.
int32_t DiscCoverage(double dx, double dy, double q, float radius, float opacity) {
  constexpr double kNearEdge = 0x1p-40;
  const double a = std::sqrt(q) / radius;
  if (a >= 1.0 + kNearEdge) return -1;
  if (a < 1.0 - kNearEdge) {
    const double s = (1.0 - 3.0 * a * a + 2.0 * a * a * a) * opacity * 65536.0;
    const double near = std::fabs(double(opacity)) * 0x1p-24;
    if (s < 1.0 - near) return 0;
    if (s < 2147483000.0) {
      const auto whole = int32_t(s);
      const double part = s - double(whole);
      if (part > near && part < 1.0 - near) return whole;
    }
  }
  const double d = std::hypot(dx, dy) / radius;
  if (!(d < 1.0)) return -1;
  return SpatterCoverage((1.0 - 3.0 * d * d + 2.0 * d * d * d) * opacity);
}

// The planes of a tile as a droplet writes them, found once a tile.
struct SpatterPlanes {
  EnginePixel* pixels = nullptr;
  uint8_t* bytes = nullptr;
  float* wet = nullptr;
  bool top_byte = false;
};

// The planes of the view's tile for its kind, saved for undo first; false
// when the tile is not to be painted.
bool SpatterPlanesOf(PlaneRequest* request, PlaneTileView* view, SpatterPlanes* out) {
  PaintTarget* target = request->target;
  EnginePixel*& pixels = out->pixels;
  uint8_t*& bytes = out->bytes;
  float*& wet = out->wet;
  bool& top_byte = out->top_byte;
  // A batch's tiles were saved as they were locked (request->flag): a
  // tile whose save failed comes as a null tile.
  const bool locked = request->flag != 0;
  auto save = [&](int slot) {
    return view->tiles[slot] != nullptr &&
           (locked || save_plane_tile_for_undo(target, view->planes[slot], view->tiles[slot],
                                               view->column, view->row));
  };
  switch (view->kind) {
    case kTargetDepth:
      if (!save(2)) return false;
      pixels = GetTilePixels(view->tiles[2]);
      break;
    case kTargetWetLayer:
      if (!save(1) || !save(2)) return false;
      pixels = GetTilePixels(view->tiles[1]);
      wet = reinterpret_cast<float*>(GetTilePixels(view->tiles[2]));
      break;
    case kTargetChannel:
      if (!save(0)) return false;
      if (view->tile_width == kTileByteRow)
        bytes = reinterpret_cast<uint8_t*>(GetTilePixels(view->tiles[0]));
      else
        pixels = GetTilePixels(view->tiles[0]), top_byte = true;
      break;
    default:
      if (!save(0)) return false;
      pixels = GetTilePixels(view->tiles[0]);
      break;
  }
  return true;
}

// Paints `job` on a tile's planes.
void SpatterPixels(const SpatterPlanes& planes, const PlaneTileView* view, const SpatterJob& job) {
  EnginePixel* const pixels = planes.pixels;
  uint8_t* const bytes = planes.bytes;
  float* const wet = planes.wet;
  const bool top_byte = planes.top_byte;
  const IntRect clip = tile_clip_in_picture(*view, job.width, job.height);
  const int32_t x0 = std::max(job.box.left - view->x_origin, clip.left);
  const int32_t x1 = std::min(job.box.right - view->x_origin, clip.right);
  const int32_t y0 = std::max(job.box.top - view->y_origin, clip.top);
  const int32_t y1 = std::min(job.box.bottom - view->y_origin, clip.bottom);
  if (x1 <= x0 || y1 <= y0) return;
  const dab_state* dab = engine_state().dab;
  const int mask_mode = dab ? dab->mask_mode : kMaskNone;
  const engine_host_callbacks& cb = engine_state().callbacks;
  const bool masked =
      job.mask != nullptr && is_masked_mode(mask_mode) && cb.get_layer_color_pixel != nullptr;
  const int32_t row_length = bytes != nullptr ? kTileByteRow : kTileSize;
  // A pixel whose squared distance is past the squared radius by more than
  // the rounding of either is outside the disc, where the distance itself
  // would be 1 or more too: only the pixels that may be inside take it.
  const double outside = double(job.radius) * double(job.radius) * (1.0 + 0x1p-30);
  const pigment_densities pigment =
      wet != nullptr ? densities_of_pigment(job.colour) : pigment_densities{};
  for (int32_t y = y0; y < y1; ++y) {
    const double dy = double(y + view->y_origin) - job.y;
    for (int32_t x = x0; x < x1; ++x) {
      const int32_t px = x + view->x_origin, py = y + view->y_origin;
      int32_t c;
      if (job.radius < 0) {
        c = SpatterCoverage(job.opacity);
      } else {
        const double dx = double(px) - job.x;
        const double q = dx * dx + dy * dy;
        if (q > outside) continue;
        c = DiscCoverage(dx, dy, q, job.radius, job.opacity);
        if (c < 0) continue;
      }
      if (masked) {
        int32_t m = int32_t(cb.get_layer_color_pixel(job.mask, clamp_to_int16(px + job.mask_dx),
                                                     clamp_to_int16(py + job.mask_dy)) >>
                            24);
        if (mask_mode == kMaskInverted) m = 255 - m;
        const int64_t cm = int64_t(c) * m;
        c = int32_t((cm + (cm >> 8)) >> 8);
      }
      if (c <= 0) continue;
      const int32_t w = std::min(c, 0x10000);
      const size_t at = size_t(y) * size_t(row_length) + size_t(x);
      if (bytes != nullptr) {
        bytes[at] = lerp_byte(uint8_t(job.colour), bytes[at], w);
      } else if (top_byte) {
        const uint8_t top = lerp_byte(uint8_t(job.colour), uint8_t(pixels[at] >> 24), w);
        pixels[at] = (pixels[at] & 0x00FFFFFFu) | (EnginePixel(top) << 24);
      } else if (wet != nullptr) {
        pixels[at] = deposit_pigment_densities(pigment, pixels[at], w);
        if (job.wets) wet[at] += float(w) / 65536.0f * job.wetness;
      } else {
        pixels[at] = blend_bristle_pixel(job.colour, pixels[at], w, job.depth_pass);
      }
    }
  }
}

int32_t SpatterTile(PlaneRequest* request, PlaneTileView* view) {
  SpatterPlanes planes;
  if (SpatterPlanesOf(request, view, &planes))
    SpatterPixels(planes, view, *static_cast<const SpatterJob*>(request->dab_source));
  return 0;
}

// The droplets of a stroke's segments, kept as they are thrown and painted
// together (PaintBatch): at the end of the stroke, when the stroke is shown,
// before anything else reads or writes a picture (set_kept_model_work), or
// once they are many. A droplet reads nothing but the pixels it writes, so
// the batch is painted cell by cell, each cell applying in throwing order
// the droplets that reach it, to its own pixels only: every pixel meets the
// same droplets in the same order as when each droplet is painted as it
// lands, and the cells go to the team in any order. Main thread only.
constexpr int32_t kCellSize = kTileSize / 5;
static_assert(kTileSize % kCellSize == 0 && kTileByteRow % kCellSize == 0,
              "a cell lies in one tile of every plane");

// A disc or pixel the batch keeps: only what varies from droplet to
// droplet (the rest is the batch's `shared` job); its box is worked out
// again where it is needed (DropletBox), which costs less than carrying it
// through memory the team's threads read last.
struct KeptDroplet {
  float x = 0, y = 0;
  float radius = 0;  // < 0 for a single pixel
  float opacity = 0;
  EnginePixel colour = 0;
};

// A streak the batch keeps.
struct KeptStreak {
  float x = 0, y = 0;
  float ex = 0, ey = 0;  // its far end
  float opacity = 0;
  EnginePixel colour = 0;
  IntRect box{0, 0, 0, 0};
};

// The generator's next kStatesAhead states after `s` (those successive
// park_miller_step calls give), made at once: for a state in 1 .. 2^31 - 2,
// where Schrage's step is the product by 16807 modulo 2^31 - 1, the k-th
// next state is the product by 16807^k modulo 2^31 - 1, each found apart.
// False, with nothing made, for a state outside that range.
constexpr size_t kStatesAhead = 64;
constexpr uint64_t kPrimeModulus = 0x7FFFFFFF;
constexpr std::array<uint32_t, kStatesAhead> kStepPowers = [] {
  std::array<uint32_t, kStatesAhead> p{};
  uint64_t a = 1;
  for (uint32_t& k : p) k = uint32_t(a = a * 16807 % kPrimeModulus);
  return p;
}();

inline bool StatesAhead(int32_t s, std::array<int32_t, kStatesAhead>& out) {
  if (s < 1 || uint64_t(s) >= kPrimeModulus) return false;
  const uint64_t from = uint32_t(s);
  for (size_t k = 0; k < kStatesAhead; ++k) {
    // Below 2^62; 2^31 is 1 modulo 2^31 - 1, so it folds twice into
    // 0 .. 2^31, and a product of nonzero residues is not 0. The last
    // step, r - (2^31 - 1) from 2^31 - 1 on, is made in 32 bits without a
    // compare (t = r + 1 has its top bit set just then), so that the
    // compiler makes several states at a time.
    const uint64_t p = from * uint64_t(kStepPowers[k]);
    uint64_t r = (p & kPrimeModulus) + (p >> 31);
    r = (r & kPrimeModulus) + (r >> 31);
    const uint32_t t = uint32_t(r) + 1;
    out[k] = int32_t((t & uint32_t(kPrimeModulus)) + (t >> 31) - 1);
  }
  return true;
}

// The generator's states drawn one after another, as NextFloat steps them
// (2^-31 times the state): made ahead, a run at a time, each from the last
// one drawn (StatesAhead), the same states without each draw waiting on the
// one before.
struct StateStream {
  explicit StateStream(int32_t start) : state(start) {}
  float NextFloat() {
    if (next == kStatesAhead) {
      if (!StatesAhead(state, ahead)) {
        state = park_miller_step(state);
        return float(state) * 0x1p-31f;
      }
      next = 0;
    }
    state = ahead[next++];
    return float(state) * 0x1p-31f;
  }
  int32_t state;
  size_t next = kStatesAhead;
  std::array<int32_t, kStatesAhead> ahead;
};

// floor and ceil of a float below 2^24 in magnitude, where every integer
// is a float (the library calls cost more than the rest of a droplet).
inline int32_t FloorSmall(float v) {
  const int32_t t = int32_t(v);
  return t - (float(t) > v ? 1 : 0);
}
inline int32_t CeilSmall(float v) {
  const int32_t t = int32_t(v);
  return t + (float(t) < v ? 1 : 0);
}

// The pixels a disc of `radius` (one pixel when negative) at (x, y) may
// touch, within the picture. |x|, |y| <= 1e6 and radius <= 16384.
inline IntRect DropletBox(float x, float y, float radius, int32_t width, int32_t height) {
  IntRect box;
  if (radius < 0) {
    const int32_t px = FloorSmall(x + 0.5f), py = FloorSmall(y + 0.5f);
    box = {px, py, px + 1, py + 1};
  } else {
    box = {CeilSmall(x - radius), CeilSmall(y - radius), FloorSmall(x + radius) + 1,
           FloorSmall(y + radius) + 1};
  }
  box.left = std::max(box.left, 0);
  box.top = std::max(box.top, 0);
  box.right = std::min(box.right, width);
  box.bottom = std::min(box.bottom, height);
  return box;
}

// A segment whose droplets go straight into the batch and draw from the
// generator alone, kept as what its droplets are thrown from: its droplets
// are thrown when the batch is painted, by the team (ThrowSegment), into
// its own run of the batch's droplets, while the segment itself only steps
// the generator past the draws its droplets take (the same draws, without
// the landing points).
struct KeptSegment {
  int32_t state = 0;  // the generator's state before its first draw
  int32_t count = 0;  // its droplets
  size_t first = 0;   // where they go in the batch's thrown droplets
  float x = 0, y = 0, step_x = 0, step_y = 0;
  float height = 0, step_height = 0, opacity = 0, step_opacity = 0;
  spray_vec3 direction{}, across{}, down{};  // the nozzle's ray and the cone's basis
  float jitter = 0, reach = 0;               // the jitter and the radius it scales
  int32_t profile = 0;
  float radius = 0;  // < 0 for a single pixel
  EnginePixel colour = 0;
};

// The landing points of a kept segment's droplets, in the order and with
// the draws of the droplets thrown one by one in SpatterSegment: `land`
// (when given) sees each droplet's place among them, whether it was thrown
// and, when it was, its landing point, the nozzle's point above it and its
// opacity. The generator's state after the draws is returned.
template <typename Land>
int32_t ThrowSegment(const KeptSegment& s, Land* land) {
  StateStream stream(s.state);
  float nx = s.x, ny = s.y, h = s.height, o = s.opacity;
  float w = 0.0f;  // a profile without a shape keeps the last weight
  for (int32_t i = 0; i < s.count;
       ++i, nx += s.step_x, ny += s.step_y, h += s.step_height, o += s.step_opacity) {
    float u = 0, vv = 0;
    spray_vec3 ray;
    int draws = 0;
    for (; draws < kSpatterMaxDraws; ++draws) {
      u = 2.0f * stream.NextFloat() - 1.0f;
      vv = 2.0f * stream.NextFloat() - 1.0f;
      if (u * u + vv * vv >= 1.0f) continue;
      ray = spray_add(s.direction, spray_add(spray_scale(s.across, u), spray_scale(s.down, vv)));
      if (ray.z <= 0.0f) break;
    }
    const bool thrown = draws != kSpatterMaxDraws && ray.z != 0.0f;
    float x = 0, y = 0;
    if (thrown && land != nullptr) {
      const float d = std::sqrt(u * u + vv * vv);
      spray_profile_weight(s.profile, 1.0f - d, &w);
      const float sc = -h / ray.z;
      x = nx + sc * ray.x;
      y = ny + sc * ray.y;
    }
    if (thrown && s.jitter > 0.0f) {
      float p = 0, q = 0;
      do {
        p = stream.NextFloat() - 0.5f;
        q = stream.NextFloat() - 0.5f;
      } while (p * p + q * q >= 0.25f);
      x += p * s.jitter * s.reach;
      y += q * s.jitter * s.reach;
    }
    if (land != nullptr) (*land)(size_t(i), thrown, x, y, nx, ny, o * w);
  }
  return stream.state;
}

// What a segment's droplets look like to no one: only the draws count.
using NoLanding = void (*)(size_t, bool, float, float, float, float, float);

// Whether each pair of draws of a run of states (`ahead`: pair k is states
// 2k and 2k + 1) lands, as ThrowSegment judges it (u^2 + v^2 < 1 and the
// ray meets the canvas), as bit k. Every lane is judged apart, into a byte,
// with no branch and nothing carried from pair to pair, so that the
// compiler judges several pairs at a time; the bytes are packed into bits
// eight at a time after.
uint32_t LandingPairs(const KeptSegment& s, const std::array<int32_t, kStatesAhead>& ahead) {
  constexpr size_t kPairs = kStatesAhead / 2;
  static_assert(kPairs == 32, "a run's pairs make one 32-bit word");
  alignas(16) float us[kPairs], vs[kPairs];
  for (size_t k = 0; k < kPairs; ++k) {
    us[k] = 2.0f * (float(ahead[2 * k]) * 0x1p-31f) - 1.0f;
    vs[k] = 2.0f * (float(ahead[2 * k + 1]) * 0x1p-31f) - 1.0f;
  }
  // The ray's z as spray_add(direction, spray_add(spray_scale(across, u),
  // spray_scale(down, v))) makes it.
  const float dz = s.direction.z, az = s.across.z, bz = s.down.z;
  alignas(16) uint8_t land[kPairs];
  for (size_t k = 0; k < kPairs; ++k) {
    const float u = us[k], vv = vs[k];
    const float z = dz + (az * u + bz * vv);
    land[k] = uint8_t((u * u + vv * vv < 1.0f) & (z <= 0.0f));
  }
  uint32_t lands = 0;
  for (size_t b = 0; b < kPairs / 8; ++b) {
    uint64_t bytes = 0;
    for (size_t i = 0; i < 8; ++i) bytes |= uint64_t(land[8 * b + i]) << (8 * i);
    // Byte i (0 or 1) to bit i: the bytes' products land apart in the top
    // byte.
    lands |= uint32_t((bytes * 0x0102040810204080ull) >> 56) << (8 * b);
  }
  return lands;
}

// The generator's state after the draws of a kept segment's droplets, as
// ThrowSegment leaves it. Without jitter, and from a state StatesAhead
// steps, the draws are judged a run of pairs at a time, each pair whether
// it lands (a bit of `lands`), without a branch on any (most of the time
// went on those branches' mispredictions); a droplet ends at its first
// pair that lands or at its last draw.
int32_t SkipSegmentDraws(const KeptSegment& s) {
  constexpr size_t kPairs = kStatesAhead / 2;
  std::array<int32_t, kStatesAhead> ahead;
  if (s.jitter > 0.0f || !StatesAhead(s.state, ahead))
    return ThrowSegment(s, static_cast<NoLanding*>(nullptr));
  int32_t left = s.count, draws = 0;  // droplets to end, pairs the droplet drew
  for (;;) {
    uint64_t lands = LandingPairs(s, ahead);
    if (draws + int32_t(kPairs) < kSpatterMaxDraws) {
      // No droplet reaches its last draw in this run.
      const int32_t landed = std::popcount(lands);
      if (landed >= left) {
        for (int32_t i = 1; i < left; ++i) lands &= lands - 1;
        return ahead[2 * size_t(std::countr_zero(lands)) + 1];
      }
      left -= landed;
      draws =
          lands == 0 ? draws + int32_t(kPairs) : std::countl_zero(lands) - (64 - int32_t(kPairs));
    } else {
      for (size_t k = 0; k < kPairs; ++k) {
        if (((lands >> k) & 1) == 0 && ++draws < kSpatterMaxDraws) continue;
        draws = 0;
        if (--left == 0) return ahead[2 * k + 1];
      }
    }
    StatesAhead(ahead[kStatesAhead - 1], ahead);
  }
}

// What one share of a batch's kept segments threw: the bounds and pixels of
// its droplets' boxes, and the tiles they reach, each time they reach
// others than the droplet before.
struct ThrowShare {
  IntRect all{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  int64_t area = 0;
  std::vector<IntRect> tiles;
};

// What the jobs of a throw read (ThrowJob), fixed while they run: a throw
// left to the team (ThrowBehind) runs while the stroke steps on, writing
// the batch.
struct ThrowWork {
  std::span<const KeptSegment> segments;
  ThrowShare* shares = nullptr;
  size_t share_count = 0;
  bool streaks = false;
  bristle_paint_context renderer{};  // a streak's
  int32_t width = 0, height = 0;     // the target's
  KeptDroplet* thrown = nullptr;
  KeptStreak* thrown_streaks = nullptr;
};

// The droplets of one share of a batch (a run of them in throwing order)
// sorted into the cells of the batch's grid, by the team's job that sorts
// that share.
struct SpatterShare {
  std::vector<int32_t> start;  // by cell: where its droplets begin in `order`; one more at the end
  std::vector<int32_t> order;  // the droplets, cell after cell, each cell's in throwing order
};

struct SpatterBatch {
  bool open = false;  // the segment being thrown keeps its droplets
  PaintTarget* target = nullptr;
  int16_t kind = kTargetLayer;
  // Streaks (type code 8) rather than discs and pixels: painted through
  // the model's streak renderer, copied for each band of a team.
  bool streaks = false;
  bristle_paint_context renderer{};
  bool by_columns = false;  // a team's bands are stripes of columns, else of rows
  int32_t bands = 1;
  // Where each stripe of streaks begins, one more at the end (StripeStarts);
  // its memory, and that of the work by column (or row), kept from batch
  // to batch.
  std::vector<int32_t> stripe_starts;
  std::vector<float> stripe_work;
  std::vector<KeptDroplet> jobs;
  std::vector<KeptStreak> streak_jobs;
  // Or the segments whose droplets are thrown as the batch is painted
  // (never beside kept droplets): `thrown` holds their droplets once thrown
  // (its memory kept from batch to batch, written by the team's threads
  // only), the first `thrown_count`; their pixels are at most
  // `thrown_area`. Their damage is reported once they are painted, by
  // `brush`.
  std::vector<KeptSegment> segments;
  // The segments the throw reads: `segments`, or for a team a copy in
  // `team_segments`. Written segment after segment as a stroke steps, the
  // lines the helpers had read of the list in the batch before were each
  // taken back from their caches one at a time (the stepping cost half as
  // much again at eight threads as on one); a copy takes them back all at
  // once.
  // The throws are set up in `throw_work`, of the segments from `handed`
  // on; those kept before were handed to the team already, to throw while
  // the stroke steps on (`behind`: one is posted), in chunks of
  // kBehindDroplets droplets.
  ThrowWork throw_work;
  size_t handed = 0;
  bool behind = false;
  // The last segments, thrown by the calling thread while the helpers end
  // the throw behind (ThrowKeptSegments).
  ThrowWork tail_work;
  ThrowShare tail_share;
  std::vector<KeptSegment> team_segments;
  std::vector<KeptDroplet> thrown;
  std::vector<KeptStreak> thrown_streaks;  // for streaks
  size_t thrown_count = 0;
  int64_t thrown_area = 0;
  std::vector<ThrowShare> throw_shares;
  CBrush* brush = nullptr;
  // What the painting reads: the kept droplets themselves, or, for a team,
  // copies of them. The lines a helper has read stay in its cache, and the
  // next stroke's throwing, writing over them, would wait on each of them
  // to be taken back (a third of the throwing's time at 8 threads); it
  // writes the kept arrays, which no other thread reads.
  std::span<const KeptDroplet> painted;
  std::span<const KeptStreak> painted_streaks;
  std::vector<KeptDroplet> team_jobs;
  std::vector<KeptStreak> team_streaks;
  // What every kept droplet of the batch shares: the variant's wetness and
  // the target's size; colour pass, no selection.
  SpatterJob shared{};
  IntRect all{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  int64_t area = 0;  // the droplets' pixels, by which a team is judged
  // The tiles under the droplets' boxes, each to be locked once, noted as
  // the droplets are kept, in the order they are first reached.
  std::vector<QDRect> locked;
  std::vector<int32_t> tile_slot;  // by tile of the picture: its place in `locked` + 1, 0 none
  int32_t tiles_across = 0;
  IntRect last_tiles{0, 0, -1, -1};  // the tiles the droplet kept last reached
  // Made as the batch is painted (their memory kept from batch to batch):
  int32_t cell_left = 0, cell_top = 0;  // the grid of cells over `all`
  int32_t cells_across = 0, cells_down = 0;
  int32_t band_parts = 1;                // the parts of a tile's band a team paints apart
  std::vector<SpatterShare> shares;      // one a band
  std::vector<DeferredTileCopy> copies;  // a team's undo copies, made by its first jobs
  std::atomic<int32_t> next_copy{0}, next_cell{0};
  // By locked tile: its undo copies (places in `copies`, -1 none), which a
  // team of discs and pixels makes part by part as it paints the part.
  std::vector<std::array<int32_t, 4>> tile_copies;
  std::vector<int32_t> whole_copies;  // the rest, made whole by the first jobs
  // The tiles a team brings into memory before they are locked.
  struct TileLoad {
    TilePicture* plane = nullptr;
    int16_t column = 0, row = 0;
    Tile* tile = nullptr;  // pinned by the load
    // Brought in unfilled: a cell saved as its one value (`value`).
    bool fill_later = false;
    uint32_t value = 0;
  };
  std::vector<TileLoad> loads;
  // The cells saved as their one value before the loads (SaveUnwrittenCells).
  std::vector<FreshTileCell> fresh;
  // The tiles of those cells a team brought in without their value, which
  // its painting jobs write: a band of discs and pixels by the thread that
  // then paints it, which finds those pixels in its own cache (filled by
  // the helper that loaded the tile, they were each read across from its
  // cache); streaks' whole, by the first jobs. Places in `fills` by locked
  // tile (-1 none), as `tile_copies`.
  struct TileFill {
    Tile* tile = nullptr;
    uint32_t value = 0;
    int16_t column = 0, row = 0;
  };
  std::vector<TileFill> fills;
  std::vector<std::array<int32_t, 4>> tile_fills;
  std::vector<int32_t> whole_fills;
  std::atomic<int32_t> next_fill{0};
  std::atomic<int32_t> next_load{0};
  size_t team_loads = 0;  // the first of `loads`, brought in by the team
  int32_t load_jobs = 0;
};

bool Keeps(const SpatterBatch& b) {
  return !b.jobs.empty() || !b.streak_jobs.empty() || !b.segments.empty();
}

SpatterBatch& Batch() {
  static SpatterBatch batch;
  return batch;
}

// Droplet pixels below which waking the team costs more than it gains.
constexpr int64_t kTeamBatchPixels = int64_t(24) * 1024;
// Bands with cells to paint a member of a team needs at least for the
// bands to be shared out whole.
constexpr int32_t kBusyBandsPerMember = 4;
// What a batch keeps at most before it is painted.
constexpr size_t kKeptDroplets = size_t(1) << 15;
constexpr int64_t kKeptPixels = int64_t(1) << 20;
std::atomic<int64_t> g_team_batches{0};

// Notes the tiles (in tile coordinates) for locking.
void NoteNewTiles(SpatterBatch& b, const IntRect& tiles) {
  b.last_tiles = tiles;
  const int32_t width = b.shared.width, height = b.shared.height;
  for (int32_t r = tiles.top; r <= tiles.bottom; ++r)
    for (int32_t c = tiles.left; c <= tiles.right; ++c) {
      int32_t& slot = b.tile_slot[size_t(r) * size_t(b.tiles_across) + size_t(c)];
      if (slot != 0) continue;
      slot = int32_t(b.locked.size()) + 1;
      const int32_t left = c * kTileSize, top = r * kTileSize;
      b.locked.push_back({int16_t(top), int16_t(left), int16_t(std::min(top + kTileSize, height)),
                          int16_t(std::min(left + kTileSize, width))});
    }
}

// The tiles (in tile coordinates) a box reaches.
inline IntRect TilesOf(const IntRect& box) {
  return {box.left / kTileSize, box.top / kTileSize, (box.right - 1) / kTileSize,
          (box.bottom - 1) / kTileSize};
}

inline bool SameTileRange(const IntRect& a, const IntRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Notes a kept droplet's box: the tiles under it for locking (most
// droplets reach the tiles the one before reached), and the batch's bounds
// and area.
inline void NoteKeptBox(SpatterBatch& b, const IntRect& box) {
  const IntRect tiles = TilesOf(box);
  if (!SameTileRange(tiles, b.last_tiles)) NoteNewTiles(b, tiles);
  union_int_rect(&b.all, box);
  b.area += int64_t(box.right - box.left) * (box.bottom - box.top);
}

// Kept segments below which the team is not asked to throw them.
constexpr size_t kTeamThrowDroplets = 2048;

// A job of the team that throws share `job` of a throw's kept segments
// (the second half has nothing to do).
void ThrowJob(void* user, int32_t job, int32_t) {
  const ThrowWork& w = *static_cast<const ThrowWork*>(user);
  const size_t shares = w.share_count;
  if (job < 0 || size_t(job) >= shares) return;
  ThrowShare& share = w.shares[size_t(job)];
  share.all = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  share.area = 0;
  share.tiles.clear();
  const size_t n = w.segments.size();
  IntRect last{0, 0, -1, -1};
  auto landed = [&](const IntRect& box) {
    const IntRect tiles = TilesOf(box);
    if (!SameTileRange(tiles, last)) share.tiles.push_back(last = tiles);
    union_int_rect(&share.all, box);
    share.area += int64_t(box.right - box.left) * (box.bottom - box.top);
  };
  const int32_t width = w.width, height = w.height;
  for (size_t k = n * size_t(job) / shares; k < n * size_t(job + 1) / shares; ++k) {
    const KeptSegment& seg = w.segments[k];
    if (w.streaks) {
      // As PaintDroplet keeps a streak: a droplet left out has an empty box.
      KeptStreak* out = w.thrown_streaks + seg.first;
      auto land = [&](size_t i, bool thrown, float x, float y, float nx, float ny, float opacity) {
        KeptStreak& d = out[i];
        d.box = {0, 0, 0, 0};
        if (!thrown) return;
        const float ex = x + (x - nx), ey = y + (y - ny);
        const IntRect box = segment_box(&w.renderer, x, y, ex, ey);
        if (box.right <= box.left) return;
        d.x = x;
        d.y = y;
        d.ex = ex;
        d.ey = ey;
        d.opacity = std::min(opacity, 32767.0f);
        d.colour = seg.colour;
        d.box = box;
        landed(box);
      };
      ThrowSegment(seg, &land);
      continue;
    }
    // As SpatterSegment keeps a disc or pixel: a droplet left out has a
    // NaN x.
    KeptDroplet* out = w.thrown + seg.first;
    auto land = [&](size_t i, bool thrown, float x, float y, float, float, float opacity) {
      KeptDroplet& d = out[i];
      d.x = std::numeric_limits<float>::quiet_NaN();
      if (!thrown || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6f ||
          std::fabs(y) > 1e6f)
        return;
      const IntRect box = DropletBox(x, y, seg.radius, width, height);
      if (box.right <= box.left || box.bottom <= box.top) return;
      d.x = x;
      d.y = y;
      d.radius = seg.radius;
      d.opacity = opacity;
      d.colour = seg.colour;
      landed(box);
    };
    ThrowSegment(seg, &land);
  }
}

// Sets up `w` to throw `segments` (those not yet handed on) into `count`
// shares at `shares`, and hands them on.
void SetUpThrowWork(SpatterBatch& b, std::span<const KeptSegment> segments, ThrowWork& w,
                    ThrowShare* shares, size_t count) {
  w.segments = segments;
  w.shares = shares;
  w.share_count = count;
  w.streaks = b.streaks;
  if (b.streaks) w.renderer = b.renderer;
  w.width = b.shared.width;
  w.height = b.shared.height;
  w.thrown = b.thrown.data();
  w.thrown_streaks = b.thrown_streaks.data();
  b.handed = b.segments.size();
}

// Whether the thrown droplets' room holds every droplet kept so far.
bool ThrownRoom(const SpatterBatch& b) {
  return (b.streaks ? b.thrown_streaks.size() : b.thrown.size()) >= b.thrown_count;
}

// Sets up the throw of the segments not yet handed on, in `shares` jobs
// (from a copy for a team: the next segments are kept where no helper has
// read, as a team paints from copies of kept droplets), and hands them on.
void SetUpThrow(SpatterBatch& b, size_t shares, bool team) {
  if (b.streaks) {
    if (b.thrown_streaks.size() < b.thrown_count) b.thrown_streaks.resize(b.thrown_count);
  } else if (b.thrown.size() < b.thrown_count) {
    b.thrown.resize(b.thrown_count);
  }
  std::span<const KeptSegment> segments =
      std::span<const KeptSegment>(b.segments).subspan(b.handed);
  if (team) {
    b.team_segments.assign(segments.begin(), segments.end());
    segments = b.team_segments;
  }
  b.throw_shares.resize(shares);
  SetUpThrowWork(b, segments, b.throw_work, b.throw_shares.data(), shares);
}

// Notes a throw's droplets as NoteKeptBox notes kept ones, share after
// share, so in throwing order: the same tiles in the same order, the same
// bounds and area.
void NoteThrow(SpatterBatch& b, std::span<const ThrowShare> shares) {
  for (const ThrowShare& share : shares) {
    for (const IntRect& tiles : share.tiles)
      if (!SameTileRange(tiles, b.last_tiles)) NoteNewTiles(b, tiles);
    if (share.area == 0) continue;
    union_int_rect(&b.all, share.all);
    b.area += share.area;
  }
}

// Waits for the throw left to the team, if any, and notes its droplets.
void FinishThrowBehind(SpatterBatch& b) {
  if (!b.behind) return;
  b.behind = false;
  bristle_team::finish_posted_jobs();
  NoteThrow(b, b.throw_shares);
}

// Kept droplets a throw is left to the team for, while the stroke steps on.
constexpr size_t kBehindDroplets = 4096;
std::atomic<int64_t> g_throws_behind{0};

// Hands the segments kept since the last hand-over to the helpers to throw
// while the stroke steps on, once their droplets are many (after the throw
// before is done and noted: the chunks are noted in throwing order). The
// stepping was the only work of a stroke's batch the team had no part in,
// and its throw was a team point of its own once the stroke ended. When
// the helpers are not to be had they are thrown with the rest.
void ThrowBehind(SpatterBatch& b) {
  if (b.handed >= b.segments.size() ||
      b.thrown_count - b.segments[b.handed].first < kBehindDroplets)
    return;
  const int32_t team = bristle_team::sharing_team();
  const size_t shares = std::min(size_t(std::max(team, 1)), b.segments.size() - b.handed);
  if (shares < 2) return;
  FinishThrowBehind(b);
  const size_t handed = b.handed;
  SetUpThrow(b, shares, true);
  if (!bristle_team::post_judged_jobs(int32_t(shares), &ThrowJob, &b.throw_work, true)) {
    b.handed = handed;
    return;
  }
  b.behind = true;
  g_throws_behind.fetch_add(1, std::memory_order_relaxed);
}

// Throws the batch's kept segments not handed on yet (by the team when they
// are many) and notes their droplets, after those of the throw behind. A
// few left after a throw behind are thrown here while the helpers end it
// (into their own run of the droplets, read by no helper), rather than
// after waiting for it: the calling thread waited about as long as it then
// threw alone.
void ThrowKeptSegments(SpatterBatch& b, int32_t team) {
  const size_t left = b.segments.size() - b.handed;
  if (left == 0) {
    FinishThrowBehind(b);
    return;
  }
  const size_t droplets = b.thrown_count - b.segments[b.handed].first;
  const bool teamed = team >= 2 && left >= 2 && droplets >= kTeamThrowDroplets;
  if (!teamed && b.behind && ThrownRoom(b)) {
    SetUpThrowWork(b, std::span<const KeptSegment>(b.segments).subspan(b.handed), b.tail_work,
                   &b.tail_share, 1);
    ThrowJob(&b.tail_work, 0, 0);
    FinishThrowBehind(b);
    NoteThrow(b, std::span<const ThrowShare>(&b.tail_share, 1));
    return;
  }
  FinishThrowBehind(b);
  const size_t shares = teamed ? std::min(size_t(team), left) : 1;
  SetUpThrow(b, shares, teamed);
  if (teamed)
    bristle_team::run_judged_jobs(int32_t(shares), &ThrowJob, &b.throw_work);
  else
    ThrowJob(&b.throw_work, 0, 0);
  NoteThrow(b, b.throw_shares);
}

// The grid cells a box reaches, in grid coordinates.
inline IntRect CellsOf(const SpatterBatch& b, const IntRect& box) {
  return {box.left / kCellSize - b.cell_left, box.top / kCellSize - b.cell_top,
          (box.right - 1) / kCellSize - b.cell_left, (box.bottom - 1) / kCellSize - b.cell_top};
}

// Sorts share `share` of `shares` of the batch's droplets into the grid's
// cells, each cell's in throwing order.
void SortShare(SpatterBatch& b, int32_t share, int32_t shares) {
  const size_t n = b.painted.size();
  const size_t lo = n * size_t(share) / size_t(shares);
  const size_t hi = n * size_t(share + 1) / size_t(shares);
  const size_t across = size_t(b.cells_across);
  const size_t count = across * size_t(b.cells_down);
  SpatterShare& s = b.shares[size_t(share)];
  s.start.assign(count + 1, 0);
  auto box_of = [&](size_t k) {
    const KeptDroplet& d = b.painted[k];
    return CellsOf(b, DropletBox(d.x, d.y, d.radius, b.shared.width, b.shared.height));
  };
  // A kept segment's droplet that was not thrown has a NaN x.
  auto thrown = [&](size_t k) { return !std::isnan(b.painted[k].x); };
  for (size_t k = lo; k < hi; ++k) {
    if (!thrown(k)) continue;
    const IntRect c = box_of(k);
    for (int32_t r = c.top; r <= c.bottom; ++r)
      for (int32_t col = c.left; col <= c.right; ++col)
        ++s.start[size_t(r) * across + size_t(col) + 1];
  }
  for (size_t g = 0; g < count; ++g) s.start[g + 1] += s.start[g];
  s.order.resize(size_t(s.start[count]));
  // Each cell's next place; once every droplet is placed, the start of
  // the cell after it.
  for (size_t k = lo; k < hi; ++k) {
    if (!thrown(k)) continue;
    const IntRect c = box_of(k);
    for (int32_t r = c.top; r <= c.bottom; ++r)
      for (int32_t col = c.left; col <= c.right; ++col)
        s.order[size_t(s.start[size_t(r) * across + size_t(col)]++)] = int32_t(k);
  }
  for (size_t g = count; g > 0; --g) s.start[g] = s.start[g - 1];
  s.start[0] = 0;
}

// Paints cell `slot` of the batch's grid: its droplets, clipped to it, in
// order (share after share, each share's in order).
void PaintCell(const SpatterBatch& b, int32_t slot) {
  bool any = false;
  for (int32_t j = 0; j < b.bands && !any; ++j) {
    const SpatterShare& s = b.shares[size_t(j)];
    any = s.start[size_t(slot) + 1] > s.start[size_t(slot)];
  }
  if (!any) return;
  const int32_t left = (b.cell_left + slot % b.cells_across) * kCellSize;
  const int32_t top = (b.cell_top + slot / b.cells_across) * kCellSize;
  const QDRect rect{int16_t(top), int16_t(left), int16_t(std::min(top + kCellSize, b.all.bottom)),
                    int16_t(std::min(left + kCellSize, b.all.right))};
  thread_local std::vector<PlaneTileView> views;
  views.clear();
  dab_state scratch{};
  PlaneRequest req;
  InitPlaneRequest(&req);
  req.target = b.target;
  req.kind = b.kind;
  req.rect = &rect;
  req.dab = &scratch;
  req.dab_source = &views;
  walk_locked_plane_tiles(&req, [](PlaneRequest* r, PlaneTileView* view) {
    static_cast<std::vector<PlaneTileView>*>(const_cast<void*>(r->dab_source))->push_back(*view);
    return int32_t(0);
  });
  req.flag = 1;
  thread_local std::vector<SpatterPlanes> planes;
  planes.assign(views.size(), SpatterPlanes{});
  thread_local std::vector<uint8_t> paints;
  paints.assign(views.size(), 0);
  for (size_t t = 0; t < views.size(); ++t)
    paints[t] = SpatterPlanesOf(&req, &views[t], &planes[t]) ? 1 : 0;
  for (int32_t j = 0; j < b.bands; ++j) {
    const SpatterShare& share = b.shares[size_t(j)];
    for (int32_t k = share.start[size_t(slot)]; k < share.start[size_t(slot) + 1]; ++k) {
      const KeptDroplet& kept = b.painted[size_t(share.order[size_t(k)])];
      SpatterJob d = b.shared;
      d.x = kept.x;
      d.y = kept.y;
      d.radius = kept.radius;
      d.opacity = kept.opacity;
      d.colour = kept.colour;
      d.box = DropletBox(kept.x, kept.y, kept.radius, b.shared.width, b.shared.height);
      d.box.left = std::max<int32_t>(d.box.left, rect.left);
      d.box.top = std::max<int32_t>(d.box.top, rect.top);
      d.box.right = std::min<int32_t>(d.box.right, rect.right);
      d.box.bottom = std::min<int32_t>(d.box.bottom, rect.bottom);
      for (size_t t = 0; t < views.size(); ++t) {
        const PlaneTileView& view = views[t];
        if (paints[t] == 0 || d.box.left >= view.x_origin + view.tile_width ||
            d.box.right <= view.x_origin || d.box.top >= view.y_origin + view.tile_height ||
            d.box.bottom <= view.y_origin)
          continue;
        SpatterPixels(planes[t], &view, d);
      }
    }
  }
}

// Paints band `stripe` of a batch of streaks: every streak that reaches
// its stripe, in throwing order, written only on the stripe's columns (or
// rows), which the streak renderer paints as it would without the stripe.
void PaintStripe(const SpatterBatch& b, int32_t stripe) {
  bristle_paint_context ctx = b.renderer;
  ctx.owned_lo = INT32_MIN;
  ctx.owned_hi = INT32_MAX;
  ctx.owned_columns = b.by_columns;
  ctx.deferred = nullptr;
  ctx.point_tiles = nullptr;
  ctx.result = nullptr;
  ctx.previous_segment = nullptr;
  if (b.bands > 1) {
    ctx.owned_lo = b.stripe_starts[size_t(stripe)];
    ctx.owned_hi = b.stripe_starts[size_t(stripe) + 1];
  }
  for (const KeptStreak& d : b.painted_streaks) {
    if (d.box.right <= d.box.left) continue;  // a kept segment's streak not thrown
    const int32_t lo = b.by_columns ? d.box.left : d.box.top;
    const int32_t hi = b.by_columns ? d.box.right : d.box.bottom;
    if (hi <= ctx.owned_lo || lo >= ctx.owned_hi) continue;
    paint_bristle_segment(&ctx, d.x, d.y, d.opacity, d.colour, d.ex, d.ey, d.opacity, d.colour,
                          nullptr, false, false, true);
  }
}

// Cuts the batch's columns (or rows) into its stripes of streaks, each
// with about an equal share of the painting: a streak's work is taken as
// the rows its renderer walks (its longer side), spread evenly over the
// columns it reaches. Streaks gather where the stroke is slow and thin out
// at its ends: stripes of equal width left the widest share about half
// again as long as the mean, and the team waited for it.
// Any cut paints the same bytes: each pixel belongs to one stripe, which
// paints every streak that reaches it in order.
void StripeStarts(SpatterBatch& b) {
  const int32_t first = b.by_columns ? b.all.left : b.all.top;
  const int32_t end = b.by_columns ? b.all.right : b.all.bottom;
  const size_t extent = size_t(std::max(end - first, 0));
  std::vector<float>& work = b.stripe_work;
  work.assign(extent + 1, 0.0f);
  for (const KeptStreak& d : b.painted_streaks) {
    if (d.box.right <= d.box.left) continue;
    const int32_t lo = std::clamp(b.by_columns ? d.box.left : d.box.top, first, end);
    const int32_t hi = std::clamp(b.by_columns ? d.box.right : d.box.bottom, first, end);
    if (hi <= lo) continue;
    const int32_t across = b.by_columns ? d.box.bottom - d.box.top : d.box.right - d.box.left;
    const float per = float(std::max(hi - lo, across)) / float(hi - lo);
    work[size_t(lo - first)] += per;
    work[size_t(hi - first)] -= per;
  }
  // The work of each column, then the work up to and with it.
  double total = 0, column = 0;
  for (size_t i = 0; i < extent; ++i) {
    column += double(work[i]);
    total += std::max(column, 0.0);
    work[i] = float(total);
  }
  b.stripe_starts.assign(size_t(b.bands) + 1, end);
  b.stripe_starts[0] = first;
  size_t at = 0;
  for (int32_t k = 1; k < b.bands; ++k) {
    const double share = total * k / b.bands;
    while (at < extent && double(work[at]) < share) ++at;
    b.stripe_starts[size_t(k)] = std::max(first + int32_t(at), b.stripe_starts[size_t(k) - 1]);
  }
}

struct BatchWork {
  SpatterBatch* batch;
  int32_t bands;
};

// A part of a band of a locked tile (a task of the team): the band is the
// rows of one row of its cells, the part its whole width or, when the batch
// has few bands with cells to share out (a stroke across a few tiles, whose
// droplets fill one or two rows of cells), one cell of it. The part's undo
// copies are made and then its cells painted, by one thread, which then
// finds those pixels in its own cache: every pixel of a tile is copied
// before it is written (the copies are whole when every part is done).
constexpr int32_t kTileCells = kTileSize / kCellSize;
constexpr size_t kCellRowBytes = size_t(kCellSize) * 4;  // a cell's row of 4-byte pixels
static_assert(kTileCells * kCellRowBytes == size_t(kTileByteRow), "a tile's row of cells");

int32_t TileParts(const SpatterBatch& b) {
  return kTileCells * b.band_parts;
}

void PaintTilePart(const SpatterBatch& b, int32_t task) {
  const int32_t parts = b.band_parts;
  const size_t t = size_t(task / TileParts(b));
  const int32_t band = task % TileParts(b) / parts, part = task % parts;
  const int32_t c0 = kTileCells * part / parts, c1 = kTileCells * (part + 1) / parts;
  const size_t first = size_t(band) * kCellSize * kTileByteRow + size_t(c0) * kCellRowBytes;
  const size_t width = size_t(c1 - c0) * kCellRowBytes;
  if (t < b.tile_fills.size())
    for (const int32_t i : b.tile_fills[t]) {
      if (i < 0) continue;
      const SpatterBatch::TileFill& f = b.fills[size_t(i)];
      uint32_t* const to = GetTilePixels(f.tile) + first / 4;
      if (width == size_t(kTileByteRow)) {
        std::fill_n(to, size_t(kCellSize) * kTileSize, f.value);
      } else {
        for (int32_t y = 0; y < kCellSize; ++y)
          std::fill_n(to + size_t(y) * kTileSize, width / 4, f.value);
      }
    }
  if (t < b.tile_copies.size())
    for (const int32_t i : b.tile_copies[t]) {
      if (i < 0) continue;
      const DeferredTileCopy& c = b.copies[size_t(i)];
      if (c.from == nullptr || c.to == nullptr) continue;
      auto* to = reinterpret_cast<uint8_t*>(c.to->pixels) + first;
      const auto* from = reinterpret_cast<const uint8_t*>(c.from->pixels) + first;
      if (width == size_t(kTileByteRow)) {
        std::memcpy(to, from, size_t(kCellSize) * kTileByteRow);
      } else {
        for (int32_t y = 0; y < kCellSize; ++y)
          std::memcpy(to + size_t(y) * kTileByteRow, from + size_t(y) * kTileByteRow, width);
      }
    }
  const QDRect& tile = b.locked[t];
  const int32_t row = tile.top / kCellSize + band - b.cell_top;
  if (row < 0 || row >= b.cells_down) return;
  for (int32_t c = c0; c < c1; ++c) {
    const int32_t column = tile.left / kCellSize + c - b.cell_left;
    if (column >= 0 && column < b.cells_across) PaintCell(b, row * b.cells_across + column);
  }
}

// A job of the team (bristle_team::run_judged_jobs): the first half of the
// jobs sort their share of the droplets into the cells (or, for streaks,
// make the undo copies of the batch's tiles), the second half (which starts
// once every share is sorted, every copy made) paints the parts of the
// tiles' bands, each taking the next part nobody has taken, or the stripes
// of streaks, one a job.
void PaintBatchJob(void* user, int32_t job, int32_t) {
  const BatchWork& w = *static_cast<const BatchWork*>(user);
  SpatterBatch& b = *w.batch;
  if (job < 0) return;
  if (job < w.bands) {
    if (!b.streaks) SortShare(b, job, w.bands);
    for (;;) {
      const size_t i = size_t(b.next_fill.fetch_add(1, std::memory_order_relaxed));
      if (i >= b.whole_fills.size()) break;
      const SpatterBatch::TileFill& f = b.fills[size_t(b.whole_fills[i])];
      std::fill_n(GetTilePixels(f.tile), kTileWords, f.value);
    }
    for (;;) {
      const size_t i = size_t(b.next_copy.fetch_add(1, std::memory_order_relaxed));
      if (i >= b.whole_copies.size()) return;
      const DeferredTileCopy& c = b.copies[size_t(b.whole_copies[i])];
      if (c.from != nullptr && c.to != nullptr)
        std::memcpy(c.to->pixels, c.from->pixels, size_t(kTileSize) * kTileByteRow);
    }
  }
  if (b.streaks) {
    if (job - w.bands < w.bands) PaintStripe(b, job - w.bands);
    return;
  }
  for (;;) {
    const int32_t i = b.next_cell.fetch_add(1, std::memory_order_relaxed);
    if (i >= int32_t(b.locked.size()) * TileParts(b)) return;
    PaintTilePart(b, i);
  }
}

// A job of the team that brings the batch's tiles into memory, each job
// taking the next tile nobody has taken (the second half has nothing to
// do). Each is loaded for writing, as the undo save that follows when it is
// locked would load it: a cell that holds one value is then not looked for
// among the store's tiles of that value, a walk of the whole store under
// its list section, which the team's loads took one after another.
void LoadTilesJob(void* user, int32_t job, int32_t) {
  SpatterBatch& b = *static_cast<SpatterBatch*>(user);
  if (job < 0 || job >= b.load_jobs) return;
  for (;;) {
    const size_t i = size_t(b.next_load.fetch_add(1, std::memory_order_relaxed));
    if (i >= b.team_loads) return;
    SpatterBatch::TileLoad& l = b.loads[i];
    l.tile = load_tile(l.plane, l.column, l.row, true, false);
  }
}

// Saves for undo, as their one value, the cells of the batch's tiles that
// nothing has written yet and that have no tile in memory (most of a new
// layer's): their undo copies then take no tile, and no quarter-megabyte
// copy is made of them. Made before their tiles are brought in, by the
// team's loads or by the locks, which load them for writing: the cells lose
// the mark of their one value then, and the locks' saves, finding them saved,
// would otherwise copy each tile whole. A channel's byte tiles are not
// those of the batch's tile grid; and while the stroke saves nothing, a save
// would only load the tile here.
void SaveUnwrittenCells(SpatterBatch& b, PaintTarget* target, TilePicture* const planes[4]) {
  if (b.kind == kTargetChannel || !engine_stroke_save_flag() ||
      engine_state().callbacks.save_tile_for_undo == nullptr)
    return;
  set_fresh_tile_cells(&b.fresh);
  bool saving = true;
  for (const QDRect& tile : b.locked) {
    const int16_t column = int16_t(tile.left / kTileSize), row = int16_t(tile.top / kTileSize);
    for (int s = 0; s < 4 && saving; ++s) {
      TilePicture* plane = planes[s];
      if (plane == nullptr || column >= GetTilesAcross(plane) || row >= GetTilesDown(plane))
        continue;
      TileSlot* slot = GetTileSlot(plane, int32_t(row) * GetTilesAcross(plane) + column);
      if (!TileSlotHasFlags(slot, kSlotConstant) || get_loaded_tile(slot)) continue;
      // A refused save ends these: the locks' saves then find every cell as
      // before (that cell's refusal is counted once more, by its lock).
      saving = save_plane_tile_for_undo(target, plane, nullptr, column, row);
    }
    if (!saving) break;
  }
  set_fresh_tile_cells(nullptr);
}

// Locks the batch's tiles (and saves them for undo): a team brings them
// into memory beforehand, as a new tile is filled with its plane's
// constant, a quarter of a megabyte each, which the calling thread did
// alone before. The planes are those the locks take, learnt without
// locking a tile (the first tile was locked alone to learn them, and
// loaded alone then). A cell saved as its value beforehand is brought in
// unfilled, here, its value left to the team's painting (`fills`); so only
// when the batch is painted by a team (`team` 2 or more), which writes
// every band of every locked tile.
void LockBatchTiles(SpatterBatch& b, PlaneRequest* lock, const undo_saved_planes& saved,
                    int32_t team) {
  b.loads.clear();
  TilePicture* planes[4] = {};
  const bool known = paint_target_planes(*lock, planes);
  if (known) SaveUnwrittenCells(b, lock->target, planes);
  if (team >= 2 && known) {
    // Only cells with no tile in memory: a stroke's later batches mostly
    // fall on tiles its first brought in, which the locks find as they are,
    // and a team point for those alone only woke the team.
    for (const QDRect& tile : b.locked)
      for (TilePicture* plane : planes) {
        const int16_t column = int16_t(tile.left / kTileSize), row = int16_t(tile.top / kTileSize);
        if (plane == nullptr || column >= GetTilesAcross(plane) || row >= GetTilesDown(plane) ||
            get_loaded_tile(GetTileSlot(plane, int32_t(row) * GetTilesAcross(plane) + column)))
          continue;
        SpatterBatch::TileLoad& l = b.loads.emplace_back();
        l.plane = plane;
        l.column = column;
        l.row = row;
        for (const FreshTileCell& f : b.fresh)
          l.fill_later |= f.plane == plane && f.column == column && f.row == row;
        if (l.fill_later)
          l.value = GetTileSlot(plane, int32_t(row) * GetTilesAcross(plane) + column)
                        ->value.load(std::memory_order_acquire);
      }
    // Cells saved as their value come in unfilled, on this thread: with no
    // pixel to write, a team point for them cost more than their loads.
    const auto filled =
        std::stable_partition(b.loads.begin(), b.loads.end(),
                              [](const SpatterBatch::TileLoad& l) { return !l.fill_later; });
    for (auto l = filled; l != b.loads.end(); ++l)
      l->tile = load_tile(l->plane, l->column, l->row, true, true);
    b.team_loads = size_t(filled - b.loads.begin());
    if (b.team_loads >= 2) {
      b.next_load.store(0, std::memory_order_relaxed);
      b.load_jobs = std::min<int32_t>(team, int32_t(b.team_loads));
      bristle_team::run_judged_jobs(b.load_jobs, &LoadTilesJob, &b);
    }
  }
  for (const QDRect& tile : b.locked) {
    lock->rect = &tile;
    lock_plane_tiles(lock, saved);
  }
  for (const SpatterBatch::TileLoad& l : b.loads) {
    if (l.tile == nullptr) continue;
    if (l.fill_later) b.fills.push_back({l.tile, l.value, l.column, l.row});
    UnlockTile(l.tile);  // the lock holds it now
  }
  b.loads.clear();
  b.fresh.clear();
}

// Shares out a team's tile work (undo copies, fills) by locked tile: up to
// four a tile go with its bands (`by_tile`, places in `work`, -1 none),
// any other into `whole`.
template <typename TileWork>
void ShareOutByTile(const SpatterBatch& b, const std::vector<TileWork>& work,
                    std::vector<std::array<int32_t, 4>>& by_tile, std::vector<int32_t>& whole) {
  by_tile.assign(b.streaks ? 0 : b.locked.size(), {-1, -1, -1, -1});
  whole.clear();
  for (size_t i = 0; i < work.size(); ++i) {
    const TileWork& c = work[i];
    const size_t at = size_t(c.row) * size_t(b.tiles_across) + size_t(c.column);
    const int32_t slot = !b.streaks && c.column >= 0 && c.row >= 0 && at < b.tile_slot.size()
                             ? b.tile_slot[at] - 1
                             : -1;
    int32_t* free = nullptr;
    if (slot >= 0)
      for (int32_t& k : by_tile[size_t(slot)])
        if (k < 0) {
          free = &k;
          break;
        }
    if (free != nullptr)
      *free = int32_t(i);
    else
      whole.push_back(int32_t(i));
  }
}

void ClearBatch(SpatterBatch& b) {
  b.jobs.clear();
  b.streak_jobs.clear();
  b.segments.clear();
  b.throw_work.segments = {};
  b.handed = 0;
  b.thrown_count = 0;
  b.thrown_area = 0;
  b.brush = nullptr;
  b.painted = {};
  b.painted_streaks = {};
  b.locked.clear();
  b.tile_slot.clear();
  b.last_tiles = {0, 0, -1, -1};
  b.streaks = false;
  b.renderer.target = nullptr;
  b.all = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  b.area = 0;
  b.target = nullptr;
}

// Paints what the batch keeps and empties it: the tiles under its droplets
// are loaded, locked and saved for undo here once, and its cells painted by
// the team when the droplets cover enough pixels, else one after another.
void PaintBatch() {
  SpatterBatch& b = Batch();
  b.open = false;
  set_kept_model_work(nullptr);
  if (!Keeps(b) || b.target == nullptr) {
    FinishThrowBehind(b);
    ClearBatch(b);
    return;
  }
  const int32_t team = bristle_team::sharing_team();
  const bool segments = !b.segments.empty();
  // (the throw behind is finished by the throw of the segments left)
  if (segments) {
    ThrowKeptSegments(b, team);
    if (b.area == 0) {
      ClearBatch(b);
      return;
    }
  } else {
    FinishThrowBehind(b);
  }
  const IntRect damage = b.all;
  CBrush* const brush = b.brush;
  b.cell_left = b.all.left / kCellSize;
  b.cell_top = b.all.top / kCellSize;
  b.cells_across = (b.all.right - 1) / kCellSize - b.cell_left + 1;
  b.cells_down = (b.all.bottom - 1) / kCellSize - b.cell_top + 1;
  // Streaks go in stripes across the batch's longer side, a few pixels at
  // least each.
  b.by_columns = b.all.right - b.all.left > b.all.bottom - b.all.top;
  const int32_t stripes =
      std::max(b.by_columns ? b.all.right - b.all.left : b.all.bottom - b.all.top, 0) / 8;
  const int32_t parts = b.streaks ? stripes : b.cells_across * b.cells_down;
  // A channel's byte tiles are wider than a cell's tile: its cells share
  // tiles, whose undo copies must all be made before any is painted, so
  // those are copied as they are locked.
  const bool teamed =
      team >= 2 && parts >= 2 && b.area >= kTeamBatchPixels && b.kind != kTargetChannel;
  const int32_t bands = teamed ? std::min(team, parts) : 1;
  b.bands = bands;
  if (b.shares.size() < size_t(bands)) b.shares.resize(size_t(bands));
  // The painting threads read the watercolour density table: built here.
  if (b.kind == kTargetWetLayer) build_wet_lookup_tables();
  const engine_host_callbacks& cb = engine_state().callbacks;
  const undo_saved_planes saved =
      cb.top_undo_entry ? cb.top_undo_entry(engine_stroke_canvas()) : undo_saved_planes{};
  PlaneRequest lock;
  InitPlaneRequest(&lock);
  lock.target = b.target;
  lock.kind = b.kind;
  // A team's tiles are copied for undo by its jobs (the copies and the
  // first touch of the new tiles' memory were a good part of what the
  // calling thread did alone before).
  b.copies.clear();
  b.fills.clear();
  if (teamed) set_deferred_tile_copies(&b.copies);
  LockBatchTiles(b, &lock, saved, teamed ? team : 1);
  set_deferred_tile_copies(nullptr);
  // Discs' and pixels' copies and fills go with their tiles' bands; any
  // other (and every one of streaks) is made whole by the first jobs.
  ShareOutByTile(b, b.copies, b.tile_copies, b.whole_copies);
  ShareOutByTile(b, b.fills, b.tile_fills, b.whole_fills);
  // A band a cell at a time when the bands with cells to paint are too few
  // to keep the team busy (its copies are then made in short rows).
  int32_t busy = 0;
  for (const QDRect& tile : b.locked)
    for (int32_t band = 0; band < kTileCells; ++band) {
      const int32_t row = tile.top / kCellSize + band - b.cell_top;
      busy += row >= 0 && row < b.cells_down ? 1 : 0;
    }
  b.band_parts = teamed && busy < kBusyBandsPerMember * bands ? kTileCells : 1;
  b.next_copy.store(0, std::memory_order_relaxed);
  b.next_fill.store(0, std::memory_order_relaxed);
  b.next_cell.store(0, std::memory_order_relaxed);
  BatchWork work{&b, bands};
  b.painted = b.jobs;
  b.painted_streaks = b.streak_jobs;
  if (segments && b.streaks)
    b.painted_streaks = std::span<const KeptStreak>(b.thrown_streaks.data(), b.thrown_count);
  else if (segments)
    b.painted = std::span<const KeptDroplet>(b.thrown.data(), b.thrown_count);
  if (teamed) {
    // Thrown droplets were written by the team's threads alone.
    if (!segments) {
      b.team_jobs.assign(b.jobs.begin(), b.jobs.end());
      b.painted = b.team_jobs;
      b.team_streaks.assign(b.streak_jobs.begin(), b.streak_jobs.end());
      b.painted_streaks = b.team_streaks;
    }
    if (b.streaks) StripeStarts(b);
    bristle_team::run_judged_jobs(bands, &PaintBatchJob, &work);
    g_team_batches.fetch_add(1, std::memory_order_relaxed);
  } else {
    PaintBatchJob(&work, 0, 0);
    PaintBatchJob(&work, 1, 0);
  }
  for (const DeferredTileCopy& c : b.copies) {
    UnlockTile(c.to);
    UnlockTile(c.from);
  }
  b.copies.clear();
  b.fills.clear();
  for (auto it = b.locked.rbegin(); it != b.locked.rend(); ++it) {
    lock.rect = &*it;
    unlock_plane_tiles(&lock);
  }
  ClearBatch(b);
  // The kept segments reported nothing as they were thrown.
  if (segments) report_brush_rect(brush, &damage, false);
}

// Keeps a disc or pixel in the open batch.
inline void Keep(SpatterBatch& batch, float x, float y, float radius, float opacity,
                 EnginePixel colour, const IntRect& box) {
  KeptDroplet& d = batch.jobs.emplace_back();
  d.x = x;
  d.y = y;
  d.radius = radius;
  d.opacity = opacity;
  d.colour = colour;
  NoteKeptBox(batch, box);
}

// Where a droplet of a brush is painted: its target and what the target
// and the stroke say of it, the same for every droplet of a segment (worked
// out once for those, SpatterSegment).
struct SpatterPlace {
  CBrush* brush = nullptr;
  PaintTarget* target = nullptr;
  TargetFacts facts{};
  int16_t kind[2] = {kTargetLayer, kTargetDepth};  // by pass: colour, depth
  PaintTarget* mask[2] = {nullptr, nullptr};       // the canvas whose selection weighs it
  bool masked[2] = {false, false};                 // and a mask mode that reads it
  bool wets = false;
  float wetness = 0;
};

SpatterPlace PlaceOf(CBrush* brush) {
  SpatterPlace p;
  p.brush = brush;
  p.target = brush->target();
  if (p.target == nullptr) return p;
  p.facts = p.target->target_facts();
  if (const brush_variant* v = engine_current_variant()) {
    p.wets = true;
    p.wetness = v->wetness;
  }
  PaintTarget* stroke_canvas = engine_stroke_canvas();
  const dab_state* dab = engine_state().dab;
  for (int pass = 0; pass < 2; ++pass) {
    p.kind[pass] = SpatterKind(brush, pass == 1);
    if (stroke_canvas != nullptr && !(p.target == stroke_canvas && p.kind[pass] == kTargetLayer)) {
      p.mask[pass] = stroke_canvas;
      p.masked[pass] = dab != nullptr && is_masked_mode(dab->mask_mode);
    }
  }
  return p;
}

// The place of the segment being thrown, or null.
const SpatterPlace* g_segment_place = nullptr;

// Paints a droplet's job at (x, y) and at every wrap copy of the target,
// or keeps it in the open batch of its target and plane.
void SpatterPaint(CBrush* brush, SpatterJob job, float x, float y, IntRect* rect) {
  SpatterPlace own;
  const SpatterPlace* place = g_segment_place;
  if (place == nullptr || place->brush != brush || place->target != brush->target()) {
    own = PlaceOf(brush);
    place = &own;
  }
  PaintTarget* target = place->target;
  if (target == nullptr) return;
  const TargetFacts& facts = place->facts;
  const int pass = job.depth_pass ? 1 : 0;
  const int16_t kind = place->kind[pass];
  job.wets = place->wets;
  job.wetness = place->wetness;
  job.width = facts.width;
  job.height = facts.height;
  if (place->mask[pass] != nullptr) {
    job.mask = place->mask[pass];
    job.mask_dx = facts.origin_h;
    job.mask_dy = facts.origin_v;
  }
  const bool masked = place->masked[pass];
  int16_t counter = 0;
  do {
    job.x = x;
    job.y = y;
    const IntRect box = DropletBox(x, y, job.radius, facts.width, facts.height);
    if (box.right <= box.left || box.bottom <= box.top) continue;
    job.box = box;
    union_int_rect(rect, box);
    SpatterBatch& batch = Batch();
    if (batch.open && !masked && !job.depth_pass && batch.target == target && batch.kind == kind) {
      // Unmasked: its tiles need not know the selection when it is painted.
      Keep(batch, x, y, job.radius, job.opacity, job.colour, box);
      continue;
    }
    const QDRect q{int16_t(box.top), int16_t(box.left), int16_t(box.bottom), int16_t(box.right)};
    dab_state block{};
    resolve_dab_target(target, kind, q, &block, &job, &SpatterTile);
  } while (facts.wrap_on != 0 && next_wrap_copy(&counter, &x, &y, target));
}

}  // namespace

void spatter_disc(CBrush* brush, float x, float y, EnginePixel colour, float size, float opacity,
                  IntRect* rect, bool depth_pass) {
  if (!(size > 0.0f) || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6f ||
      std::fabs(y) > 1e6f)
    return;
  SpatterJob job;
  job.radius = std::min(size / 2.0f, 16384.0f);
  job.opacity = opacity;
  job.colour = colour;
  job.depth_pass = depth_pass;
  SpatterPaint(brush, job, x, y, rect);
}

void spatter_pixel(CBrush* brush, float x, float y, EnginePixel colour, float opacity,
                   IntRect* rect, bool depth_pass) {
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6f || std::fabs(y) > 1e6f) return;
  SpatterJob job;
  job.radius = -1.0f;
  job.opacity = opacity;
  job.colour = colour;
  job.depth_pass = depth_pass;
  SpatterPaint(brush, job, x, y, rect);
}

void CSpatterBrush::Attach(PaintTarget* target, PaintTarget* source, stroke_settings* settings) {
  if (Keeps(Batch())) PaintBatch();
  has_renderer_ = false;
  if (type_code() == kSpatterStreak) {
    init_bristle_paint_context(&renderer_);
    renderer_.target = target;
    renderer_.canvas = engine_stroke_canvas();
    if (target != nullptr)
      renderer_.bounds = {0, 0, target->target_facts().width, target->target_facts().height};
    has_renderer_ = true;
  }
  StoreAttachment(target, source, settings);
  liquid_ink_layer_ = type_code() == kSpatterLiquidInk && target != nullptr &&
                              target->target_facts().kind == TargetKind::liquid_ink_layer
                          ? target
                          : nullptr;
}

CSpatterBrush::~CSpatterBrush() {
  if (Keeps(Batch())) PaintBatch();
}

void CSpatterBrush::EndStroke(IntRect* affected) {
  if (Keeps(Batch())) PaintBatch();
  if (affected) *affected = empty_brush_rect();
  has_renderer_ = false;
}

EnginePixel CSpatterBrush::GetPaintColor() {
  return context() ? context()->colour : 0;
}

const CSpatterBrush::Cone& CSpatterBrush::ConeOf(float tilt, float bearing, bool mirror,
                                                 float spread) {
  const uint32_t t = std::bit_cast<uint32_t>(tilt), b = std::bit_cast<uint32_t>(bearing),
                 s = std::bit_cast<uint32_t>(spread);
  if (cone_.made && cone_.tilt == t && cone_.bearing == b && cone_.spread == s &&
      cone_.mirror == mirror)
    return cone_;
  cone_.made = true;
  cone_.tilt = t;
  cone_.bearing = b;
  cone_.spread = s;
  cone_.mirror = mirror;
  cone_.direction = spray_direction(tilt, bearing, mirror);
  cone_.k = std::tan(spread);
  if (cone_.k > 0.0f && std::isfinite(cone_.k))
    spray_cone_basis(cone_.direction, cone_.k, &cone_.across, &cone_.down);
  return cone_;
}

void CSpatterBrush::PaintSegment(const stroke_point* from, const stroke_point* to, uint8_t first,
                                 uint8_t /*next_flag*/, uint8_t begin_flag) {
  IntRect rect = empty_brush_rect();
  if (first == 0) SpatterSegment(from, to, begin_flag != 0, &rect);
  report_brush_rect(this, &rect, false);
}

void CSpatterBrush::PaintDroplet(float x, float y, float ground_x, float ground_y,
                                 EnginePixel colour, float size, float opacity, IntRect* rect) {
  for (int pass = 0; pass < 2; ++pass) {
    const bool depth = pass == 1;
    if (depth ? !draws_depth() : !draws_colour()) continue;
    switch (type_code()) {
      case kSpatterDisc:
      case kSpatterSoftDisc:
        spatter_disc(this, x, y, colour, size, opacity, rect, depth);
        break;
      case kSpatterPixel:
        spatter_pixel(this, x, y, colour, opacity, rect, depth);
        break;
      case kSpatterStreak: {
        if (!has_renderer_) break;
        // The streak runs on from the landing point, away from where the
        // nozzle stands over the canvas.
        const float ex = x + (x - ground_x), ey = y + (y - ground_y);
        const float a = std::min(opacity, 32767.0f);
        const dab_state* dab = engine_state().dab;
        if (depth && dab != nullptr && dab->smoothing > 0) {
          // The sampling pass reads the streak's pixels and writes nothing.
          IntRect unused = empty_brush_rect();
          renderer_.result = &renderer_sample_;
          paint_bristle_segment(&renderer_, x, y, a, colour, ex, ey, a, colour, &unused, true,
                                false, false);
          renderer_.result = nullptr;
        }
        SpatterBatch& batch = Batch();
        if (!depth && batch.open && batch.streaks) {
          const IntRect box = segment_box(&renderer_, x, y, ex, ey);
          if (box.right <= box.left) break;
          union_int_rect(rect, box);
          KeptStreak& job = batch.streak_jobs.emplace_back();
          job.x = x;
          job.y = y;
          job.ex = ex;
          job.ey = ey;
          job.opacity = a;
          job.colour = colour;
          job.box = box;
          NoteKeptBox(batch, box);
          break;
        }
        IntRect dirty = empty_brush_rect();
        paint_bristle_segment(&renderer_, x, y, a, colour, ex, ey, a, colour, &dirty, false, depth,
                              false);
        if (dirty.right > dirty.left && dirty.bottom > dirty.top) union_int_rect(rect, dirty);
        break;
      }
      case kSpatterLiquidInk:
        // The deposit lays ink and colour together and has no depth form:
        // it runs in the first pass that is on, so a stroke drawing only
        // depth still deposits and one drawing both does not deposit twice.
        if (liquid_ink_layer_ != nullptr && (!depth || !draws_colour())) {
          const QDRect r =
              paint_liquid_ink_dab(liquid_ink_layer_, x, y, size / 2.0f, colour, opacity);
          if (r.right > r.left && r.bottom > r.top)
            union_int_rect(rect, {r.left, r.top, r.right, r.bottom});
        }
        break;
      default:
        break;
    }
  }
}

void CSpatterBrush::SpatterSegment(const stroke_point* from, const stroke_point* to, bool mirror,
                                   IntRect* rect) {
  const brush_variant* vp = engine_current_variant();
  if (from == nullptr || to == nullptr || vp == nullptr || context() == nullptr ||
      context()->random == nullptr)
    return;
  const brush_variant& v = *vp;
  CRandom& random = *context()->random;
  int32_t values[kStrokePointValues];
  model_point F{}, T{};
  std::memcpy(values, from, sizeof(values));
  point_to_model_input(values, &F);
  std::memcpy(values, to, sizeof(values));
  point_to_model_input(values, &T);
  // The animators see the segment's speed and direction at either end.
  const stroke_segment at_to = bristle_segment_at(from, to);
  stroke_segment at_from = at_to;
  at_from.point = from;

  const float f = SpatterAnimate(v, v.flow_animator, kSpatterFlowInvert, v.direction_flow, &at_from,
                                 kSpatterChannelFlow);
  const float flow = (v.min_flow + f * (1.0f - v.min_flow)) * v.flow;
  const float rounded = std::round(flow);
  if (!(rounded >= 1.0f)) return;  // no droplet (also for a damaged flow)
  const int32_t n = int32_t(std::min(rounded, 65536.0f));
  const Cone& cone = ConeOf(T.tilt, T.bearing, mirror, v.spread);
  const float k = cone.k;
  if (!(k > 0.0f) || !std::isfinite(k)) return;  // no cone to throw through
  const spray_vec3 D = cone.direction, P1 = cone.across, P2 = cone.down;

  auto opacity_at = [&](const stroke_segment* s) {
    return SpatterAnimate(v, v.opacity_animator, kSpatterOpacityInvert, v.direction_opacity, s,
                          kSpatterChannelOpacity) *
           v.opacity;
  };
  auto height_at = [&](const stroke_segment* s) {
    const float size = SpatterAnimate(v, v.radius_animator, kSpatterSizeInvert, v.direction_size, s,
                                      kSpatterChannelSize);
    float h = v.radius / k * (v.min_radius_fraction + size * (1.0f - v.min_radius_fraction));
    if (type_code() == kSpatterStreak) h *= 0.5f;
    return h;
  };
  const float steps = float(n + 1);
  const float step_x = (T.x - F.x) / steps, step_y = (T.y - F.y) / steps;
  const float o_from = opacity_at(&at_from), o_to = opacity_at(&at_to);
  const float h_from = height_at(&at_from), h_to = height_at(&at_to);
  const float step_o = (o_to - o_from) / steps, step_h = (h_to - h_from) / steps;
  const float jitter =
      v.jitter * SpatterAnimate(v, v.jitter_animator, kSpatterJitterInvert, v.direction_jitter,
                                &at_from, kSpatterChannelJitter);
  const float feature = v.feature_size == 0.0f ? 0.1f : v.feature_size;
  const float g = v.feature_size_animator == kSpatterAnimatorNone
                      ? 1.0f
                      : SpatterAnimate(v, v.feature_size_animator, kSpatterFeatureSizeInvert,
                                       v.direction_feature, &at_from, kSpatterChannelFeature);
  const float size = g * feature;
  PaintTarget* clone = v.clone_sample != 0 ? engine_clone_source() : nullptr;
  const EnginePixel host_colour = SpatterHostColour(this);
  dab_state* dab = engine_state().dab;

  // Discs and pixels painted in colour only read nothing between droplets
  // (no clone source, no bleed, no depth that changes the dab state from
  // droplet to droplet): the segment's droplets join those kept from the
  // stroke's segments before, to be painted together. Anything else paints
  // those first.
  // Streaks likewise, when they read nothing either (no bleed, no
  // selection) and the canvas does not wrap (the tiles of a streak's wrap
  // copies are not kept).
  const int8_t type = type_code();
  SpatterBatch& batch = Batch();
  const bool plain = clone == nullptr && draws_colour() && !draws_depth() && target() != nullptr;
  const PaintTarget* canvas = renderer_.canvas;
  const bool streaks = type == kSpatterStreak && plain && has_renderer_ && v.bleed == 0.0f &&
                       renderer_.target == target() &&
                       (dab == nullptr || !is_masked_mode(dab->mask_mode)) &&
                       (canvas == nullptr || canvas->target_facts().wrap_on == 0);
  const bool keeps =
      streaks ||
      ((type == kSpatterDisc || type == kSpatterSoftDisc || type == kSpatterPixel) && plain);
  const int16_t kind = streaks ? bristle_target_kind(&renderer_, false)
                       : keeps ? SpatterKind(this, false)
                               : kTargetLayer;
  const SpatterPlace place = PlaceOf(this);
  // The discs and pixels of a segment on a canvas that does not wrap, with
  // no selection to weigh them, go straight into the batch.
  const bool straight = keeps && !streaks && place.target == target() && place.facts.wrap_on == 0 &&
                        !place.masked[0] && place.kind[0] == kind &&
                        (type == kSpatterPixel || size > 0.0f);
  const float radius = type == kSpatterPixel ? -1.0f : std::min(size / 2.0f, 16384.0f);

  // Without colour variability every droplet has the host's colour; and a
  // segment whose droplets go straight into the batch (or whose streaks are
  // all kept) then draws from the generator alone: it steps the generator's state itself
  // (StateStream), which is stored back at the end of the segment, and is kept whole in the batch
  // (a batch keeps such segments or droplets, not both).
  const bool varies = colour_variability_active();
  const bool own_steps = (straight || streaks) && !varies;
  SpatterJob shared;
  shared.wets = place.wets;
  shared.wetness = place.wetness;
  shared.width = place.facts.width;
  shared.height = place.facts.height;
  if (Keeps(batch) &&
      (!keeps || batch.target != target() || batch.kind != kind || batch.streaks != streaks ||
       batch.shared.wets != shared.wets ||
       std::bit_cast<uint32_t>(batch.shared.wetness) != std::bit_cast<uint32_t>(shared.wetness) ||
       batch.shared.width != shared.width || batch.shared.height != shared.height ||
       (own_steps ? !batch.jobs.empty() || !batch.streak_jobs.empty() : !batch.segments.empty())))
    PaintBatch();
  if (keeps) {
    // Whatever another model keeps is painted before the first droplet
    // kept here (one model's work is kept at a time).
    if (!Keeps(batch)) finish_painting_behind();
    batch.open = true;
    batch.target = target();
    batch.kind = kind;
    batch.streaks = streaks;
    batch.shared = shared;
    if (!Keeps(batch)) {
      batch.tiles_across = (shared.width + kTileSize - 1) / kTileSize;
      batch.tile_slot.assign(
          size_t(batch.tiles_across) * size_t((shared.height + kTileSize - 1) / kTileSize), 0);
    }
    if (streaks) batch.renderer = renderer_;
  }
  StateStream stream(random.GetSeed());
  bool stepped = false;
  auto next_float = [&] {
    if (!own_steps) return random.NextFloat();
    stepped = true;
    return stream.NextFloat();
  };

  if (own_steps) {
    // Its droplets are thrown as the batch is painted; the generator steps
    // past their draws now.
    KeptSegment& seg = batch.segments.emplace_back();
    seg.state = stream.state;
    seg.count = n;
    seg.first = batch.thrown_count;
    seg.x = F.x;
    seg.y = F.y;
    seg.step_x = step_x;
    seg.step_y = step_y;
    seg.height = h_from;
    seg.step_height = step_h;
    seg.opacity = o_from;
    seg.step_opacity = step_o;
    seg.direction = D;
    seg.across = P1;
    seg.down = P2;
    seg.jitter = jitter;
    seg.reach = v.radius;
    seg.profile = v.profile;
    seg.radius = radius;
    seg.colour = host_colour;
    random.SetSeed(SkipSegmentDraws(seg));
    batch.thrown_count += size_t(n);
    // A disc's box is at most 2 radius + 1 pixels across (a streak's has
    // no such bound: its batch is held to its count of droplets).
    const int64_t side = radius < 0.0f ? 1 : int64_t(2.0f * radius) + 1;
    if (!streaks) batch.thrown_area += int64_t(n) * side * side;
    batch.brush = this;
  }
  const int32_t one_by_one = own_steps ? 0 : n;  // the droplets thrown here

  g_segment_place = &place;
  float nx = F.x, ny = F.y, h = h_from, o = o_from;
  float w = 0.0f;  // a profile without a shape keeps the last weight
  for (int32_t i = 0; i < one_by_one; ++i, nx += step_x, ny += step_y, h += step_h, o += step_o) {
    float u = 0, vv = 0;
    spray_vec3 ray;
    int draws = 0;
    for (; draws < kSpatterMaxDraws; ++draws) {
      u = 2.0f * next_float() - 1.0f;
      vv = 2.0f * next_float() - 1.0f;
      if (u * u + vv * vv >= 1.0f) continue;
      ray = spray_add(D, spray_add(spray_scale(P1, u), spray_scale(P2, vv)));
      if (ray.z <= 0.0f) break;
    }
    if (draws == kSpatterMaxDraws || ray.z == 0.0f) continue;
    const float d = std::sqrt(u * u + vv * vv);
    spray_profile_weight(v.profile, 1.0f - d, &w);
    const float s = -h / ray.z;
    float x = nx + s * ray.x, y = ny + s * ray.y;
    float last_a = u, last_b = vv;
    if (jitter > 0.0f) {
      float p = 0, q = 0;
      do {
        p = next_float() - 0.5f;
        q = next_float() - 0.5f;
      } while (p * p + q * q >= 0.25f);
      x += p * jitter * v.radius;
      y += q * jitter * v.radius;
      last_a = p;
      last_b = q;
    }
    EnginePixel colour = host_colour;
    if (clone != nullptr) {
      const bool streak = type_code() == kSpatterStreak;
      colour = bristle_clone_colour(this, clone, streak ? x + last_a / 2 : x,
                                    streak ? y + last_b / 2 : y);
    }
    if (varies) colour = apply_colour_variability(colour);
    if (type_code() == kSpatterStreak && v.bleed != 0.0f && target() != nullptr) {
      const engine_host_callbacks& cb = engine_state().callbacks;
      if (cb.sample_layer_bilinear != nullptr) {
        const float cx = std::clamp(x, 0.0f, float(target()->target_facts().width - 1));
        const float cy = std::clamp(y, 0.0f, float(target()->target_facts().height - 1));
        bleed_sample_ =
            cb.sample_layer_bilinear(target(), int32_t(cx * 65536.0f), int32_t(cy * 65536.0f));
        colour = lerp_rgb_float(colour, bleed_sample_, std::clamp(v.bleed, 0.0f, 1.0f));
      }
    }
    if (draws_depth() && dab != nullptr) {
      const float depth_factor =
          float(bristle_animate(v, v.depth_animator, kSpatterDepthInvert, v.direction_depth, &at_to,
                                kSpatterChannelDepth));
      const double depth = double(int32_t(v.depth * 65536.0f + 0.5f)) / 65536.0 * depth_factor;
      dab->depth = int32_t(std::clamp(depth, -2147483648.0, 2147483647.0));
      dab->depth_8_8 = int16_t(dab->depth >> 8);
    }
    if (straight) {
      if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6f || std::fabs(y) > 1e6f)
        continue;
      const IntRect box = DropletBox(x, y, radius, shared.width, shared.height);
      if (box.right <= box.left || box.bottom <= box.top) continue;
      union_int_rect(rect, box);
      Keep(batch, x, y, radius, o * w, colour, box);
      continue;
    }
    IntRect droplet = empty_brush_rect();
    PaintDroplet(x, y, nx, ny, colour, size, o * w, &droplet);
    if (droplet.right > droplet.left && droplet.bottom > droplet.top) union_int_rect(rect, droplet);
  }
  g_segment_place = nullptr;
  // A stepped state is never 0 or negative, which SetSeed would not keep.
  if (stepped) random.SetSeed(stream.state);
  if (keeps) {
    batch.open = false;
    // (kept segments' pixels are held by their bound: the area of those
    // thrown behind so far is already counted there)
    if (batch.jobs.size() + batch.streak_jobs.size() + batch.thrown_count >= kKeptDroplets ||
        (batch.segments.empty() ? batch.area : batch.thrown_area) >= kKeptPixels) {
      PaintBatch();
    } else if (Keeps(batch)) {
      set_kept_model_work(&PaintBatch);
      ThrowBehind(batch);
    } else {
      batch.target = nullptr;
    }
  }
}

int32_t spatter_disc_coverage(double dx, double dy, float radius, float opacity) {
  return DiscCoverage(dx, dy, dx * dx + dy * dy, radius, opacity);
}

int64_t spatter_batches_painted_by_teams() {
  return g_team_batches.load(std::memory_order_relaxed);
}

int64_t spatter_throws_left_behind() {
  return g_throws_behind.load(std::memory_order_relaxed);
}

CBrush* new_spatter_brush(int8_t type_code, engine_context* context) {
  return new (std::nothrow) CSpatterBrush(type_code, context);
}

// The spatter model's brush types (dab-type, type code): the type code
// chooses the droplet.
constexpr BrushType kSpatterTypes[] = {{kDabAirbrush, kSpatterDisc},
                                       {kDabPixelAirbrush, kSpatterPixel},
                                       {kDabLineAirbrush, kSpatterStreak},
                                       {kDabLiquidInkAirbrush, kSpatterLiquidInk},
                                       {kDabWaterColorAirbrush, kSpatterSoftDisc}};

void register_spatter_brush_model() {
  register_brush_model({"spatter", &new_spatter_brush, kSpatterTypes});
}
