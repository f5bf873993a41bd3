#include "BrushEngine/models/LiquidInkDabs.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "BrushEngine/dabs/Animators.h"
#include "BrushEngine/dabs/BristleTeam.h"
#include "BrushEngine/dabs/CloneSource.h"
#include "BrushEngine/dabs/LockedTiles.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/merge/MaskModes.h"
#include "BrushEngine/models/TexturedTriangles.h"
#include "foundation/FixedPoint.h"
#include "platform/os/threads.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/Random.h"
#include "rip/UndoTiles.h"

namespace {

int16_t FloorShort(float v) {
  const int32_t t = int32_t(v);
  return int16_t(float(t) > v ? t - 1 : t);
}
int16_t CeilShort(float v) {
  const int32_t t = int32_t(std::clamp(v, -32768.0f, 32767.0f));
  return int16_t(float(t) < v ? t + 1 : t);
}

// A layer's size in pixels, which clips its dabs.
struct LayerSize {
  int16_t height = 0, width = 0;
};
LayerSize LayerSizeOf(const PaintTarget* layer) {
  if (layer == nullptr) return {};
  const TargetFacts facts = layer->target_facts();
  return {facts.height, facts.width};
}

// setup_liquid_ink_dab on a layer of the given size.
void SetUpDab(liquid_ink_dab* d, LayerSize size) {
  d->inner_radius = std::max(0.0f, d->radius * (1.0f - d->softness));
  d->outer_radius = d->radius * (1.0f + d->softness);
  d->inner_radius_squared = d->inner_radius * d->inner_radius;
  d->outer_radius_squared = d->outer_radius * d->outer_radius;
  const float ring = d->outer_radius - d->inner_radius;
  d->fade_scale = ring > 0.0f ? 1.0f / ring : 0.0f;
  d->left = d->centre_x - d->outer_radius;
  d->right = d->centre_x + d->outer_radius;
  d->top = d->centre_y - d->outer_radius;
  d->bottom = d->centre_y + d->outer_radius;
  d->pixel_rect = {FloorShort(d->top), FloorShort(d->left), CeilShort(d->bottom),
                   CeilShort(d->right)};
  d->clip_rect = {0, 0, size.height, size.width};
}

// Scratch of the calling thread: the host's area when it has one, else our
// own per-thread buffer.
struct Scratch {
  uint32_t* data;
  int64_t elements;
};
Scratch ThreadScratch() {
  engine_painting_state& e = engine_state();
  if (e.callbacks.thread_scratch_area && e.callbacks.scratch_area_capacity) {
    void* area = e.callbacks.thread_scratch_area(omp_get_thread_num());
    const int32_t bytes = e.callbacks.scratch_area_capacity();
    if (area != nullptr && bytes > 0) return {static_cast<uint32_t*>(area), bytes / 4};
  }
  thread_local std::vector<uint32_t> own(size_t(1) << 20);
  return {own.data(), int64_t(own.size())};
}

// The clipped pixel rectangle of a dab; false when it is empty.
bool Clipped(const liquid_ink_dab& d, QDRect* r) {
  r->top = std::max(d.pixel_rect.top, d.clip_rect.top);
  r->left = std::max(d.pixel_rect.left, d.clip_rect.left);
  r->bottom = std::min(d.pixel_rect.bottom, d.clip_rect.bottom);
  r->right = std::min(d.pixel_rect.right, d.clip_rect.right);
  return r->bottom > r->top && r->right > r->left;
}

// (a dab, or a held part set up as one)
template <class Dab>
float Fade(const Dab& d, float dx, float dy) {
  const float e = dx * dx + dy * dy;
  if (e > d.outer_radius_squared) return 0.0f;
  if (e <= d.inner_radius_squared) return 1.0f;
  const float h = (std::sqrt(e) - d.inner_radius) * d.fade_scale;
  return 1.0f - (3.0f - 2.0f * h) * h * h;
}

// Per-pixel mask factors of one row (1 without a mask).
void MaskRow(const PaintTarget* layer, int16_t y, int16_t x, int16_t count, float* out) {
  const dab_state* dab = engine_state().dab;
  const int mode = dab ? dab->mask_mode : kMaskNone;
  PaintTarget* c = engine_stroke_canvas();
  TilePicture* plane = is_masked_mode(mode) && c ? c->plane_tiles(TargetPlane::colour) : nullptr;
  if (plane == nullptr) {
    std::fill(out, out + count, 1.0f);
    return;
  }
  thread_local std::vector<uint32_t> row;
  row.assign(size_t(count), 0xFF000000u);
  ReadPictureRowClipped(plane, int16_t(y + layer->target_facts().origin_v),
                        int16_t(x + layer->target_facts().origin_h), count, row.data());
  for (int16_t i = 0; i < count; ++i) {
    const float t = float(row[size_t(i)] >> 24);
    out[i] = (mode == kMaskSelection ? t : 255.0f - t) / 255.0f;
  }
}

enum class Rule { Deposit, Erase, Soften, Colour, SoftenColour };

// One row of a dab, `r` its clipped rectangle, on `row` (the plane's words
// from r.left on); true when a pixel was reached. Without `mask` every
// pixel's factor is 1 (a product with 1 leaves the fade as it is). Made for
// each rule, so that a row's loop holds only its own rule's arithmetic.
template <Rule rule>
bool PaintRuleRowWords(const liquid_ink_dab& d, const QDRect& r, EnginePixel colour, float opacity,
                       const void* blurred, int16_t y, uint32_t* row, const float* mask) {
  const int16_t width = int16_t(r.right - r.left);
  constexpr float centre_shift = rule == Rule::Colour || rule == Rule::SoftenColour ? 0.5f : 0.0f;
  const float dy = float(y) + centre_shift - d.centre_y;
  bool changed = false;
  for (int16_t i = 0; i < width; ++i) {
    const float dx = float(r.left + i) + centre_shift - d.centre_x;
    const float fade = Fade(d, dx, dy);
    const float f = mask != nullptr ? fade * mask[i] : fade;
    if (f <= 0.0f) continue;
    uint32_t& word = row[i];
    const size_t b = size_t(y - r.top) * size_t(width) + size_t(i);
    if constexpr (rule == Rule::Deposit) {
      const float v = std::bit_cast<float>(word);
      word = std::bit_cast<uint32_t>(v + (d.resist ? -d.strength : d.strength) * f);
    } else if constexpr (rule == Rule::Erase) {
      const float v = std::bit_cast<float>(word);
      word = std::bit_cast<uint32_t>(v + (-0.5f - v) * d.strength * f);
    } else if constexpr (rule == Rule::Soften) {
      const float v = std::bit_cast<float>(word);
      const float blur = static_cast<const float*>(blurred)[b];
      word = std::bit_cast<uint32_t>(v + (blur - v) * (d.resist ? -f : f));
    } else {
      const EnginePixel paint =
          rule == Rule::Colour ? colour : static_cast<const uint32_t*>(blurred)[b];
      const long cov = exact_lround(double(f) * opacity * 65536.0);
      word = blend_pixel_with_coverage(paint, word, uint16_t(std::clamp(cov, 0L, 65535L)));
    }
    changed = true;
  }
  return changed;
}

bool PaintRowWords(const liquid_ink_dab& d, const QDRect& r, Rule rule, EnginePixel colour,
                   float opacity, const void* blurred, int16_t y, uint32_t* row,
                   const float* mask) {
  switch (rule) {
    case Rule::Deposit:
      return PaintRuleRowWords<Rule::Deposit>(d, r, colour, opacity, blurred, y, row, mask);
    case Rule::Erase:
      return PaintRuleRowWords<Rule::Erase>(d, r, colour, opacity, blurred, y, row, mask);
    case Rule::Soften:
      return PaintRuleRowWords<Rule::Soften>(d, r, colour, opacity, blurred, y, row, mask);
    case Rule::Colour:
      return PaintRuleRowWords<Rule::Colour>(d, r, colour, opacity, blurred, y, row, mask);
    case Rule::SoftenColour:
      return PaintRuleRowWords<Rule::SoftenColour>(d, r, colour, opacity, blurred, y, row, mask);
  }
  return false;
}

TilePicture* RulePlane(PaintTarget* layer, Rule rule) {
  TilePicture* plane = rule == Rule::Colour || rule == Rule::SoftenColour
                           ? layer->plane_tiles(TargetPlane::wet)
                           : layer->plane_tiles(TargetPlane::depth);
  return plane != nullptr && plane->valid ? plane : nullptr;
}

void PaintRows(PaintTarget* layer, const liquid_ink_dab& d, Rule rule, EnginePixel colour,
               float opacity, const void* blurred) {
  QDRect r;
  if (!Clipped(d, &r)) return;
  TilePicture* plane = RulePlane(layer, rule);
  if (plane == nullptr) return;
  const int16_t width = int16_t(r.right - r.left);
  thread_local std::vector<uint32_t> row;
  thread_local std::vector<float> mask;
  row.resize(size_t(width));
  mask.resize(size_t(width));
  for (int16_t y = r.top; y < r.bottom; ++y) {
    if (!ReadPictureRowClipped(plane, y, r.left, width, row.data())) continue;
    MaskRow(layer, y, r.left, width, mask.data());
    if (PaintRowWords(d, r, rule, colour, opacity, blurred, y, row.data(), mask.data()))
      WritePictureRow(plane, y, r.left, width, row.data());
  }
}

// Softening: the dab's area blurred in the thread's scratch, shrinking the
// dab until its area fits.
void Soften(PaintTarget* layer, const liquid_ink_dab* dab_in, float level, float opacity,
            bool colour) {
  liquid_ink_dab d = *dab_in;
  const Scratch scratch = ThreadScratch();
  for (int attempt = 0; attempt < 8; ++attempt) {
    QDRect r;
    if (!Clipped(d, &r)) return;
    const int64_t w = r.right - r.left, h = r.bottom - r.top;
    if (scratch.elements >= 2 * w * h) {
      TilePicture* plane =
          colour ? layer->plane_tiles(TargetPlane::wet) : layer->plane_tiles(TargetPlane::depth);
      if (plane == nullptr || !plane->valid) return;
      blur_image image;
      image.width = int16_t(w);
      image.height = int16_t(h);
      image.data = scratch.data;
      image.spare = scratch.data + w * h;
      for (int64_t y = 0; y < h; ++y)
        ReadPictureRowClipped(plane, int16_t(r.top + y), r.left, int16_t(w), scratch.data + y * w);
      if (colour)
        blur_pixel_image(&image, level);
      else
        blur_float_image(&image, level);
      PaintRows(layer, d, colour ? Rule::SoftenColour : Rule::Soften, 0, opacity, scratch.data);
      return;
    }
    const int64_t n = int64_t(std::floor(std::sqrt(double(scratch.elements) / 2.0)));
    if (d.outer_radius <= 0.0f) return;
    d.radius *= float((n - 1) / 2) / d.outer_radius;
    setup_liquid_ink_dab(&d, layer);
  }
}

template <class Element, class Mix, class Frac>
void BlurPasses(blur_image* image, float level, Mix mix, Frac frac) {
  const int32_t w = image->width, h = image->height;
  if (w <= 0 || h <= 0 || image->data == nullptr || image->spare == nullptr) return;
  if (!(level >= 2.0f)) return;
  const double size = std::min(w / 2.0, h / 2.0);
  int32_t levels = size >= 1.0 ? int32_t(std::floor(std::log(size) / std::log(2.0))) : 0;
  const double lambda = std::log(double(level)) / std::log(2.0);
  levels = std::max(0, std::min(levels, int32_t(std::floor(lambda))));
  // A level beyond what the image allows is taken as the largest one: the
  // last pass never moves an element past its blurred value.
  const double fraction = std::clamp(lambda - levels, 0.0, 1.0);
  Element* data = static_cast<Element*>(image->data);
  Element* spare = static_cast<Element*>(image->spare);
  auto pass = [&](int32_t s, double f, bool partial) {
    for (int32_t y = 0; y < h; ++y) {
      const Element* up = data + size_t(std::max(0, y - s)) * size_t(w);
      const Element* mid = data + size_t(y) * size_t(w);
      const Element* down = data + size_t(std::min(h - 1, y + s)) * size_t(w);
      Element* out = spare + size_t(y) * size_t(w);
      for (int32_t x = 0; x < w; ++x) out[x] = mix(up[x], mid[x], down[x]);
    }
    for (int32_t y = 0; y < h; ++y) {
      const Element* in = spare + size_t(y) * size_t(w);
      Element* out = data + size_t(y) * size_t(w);
      for (int32_t x = 0; x < w; ++x) {
        const Element r = mix(in[std::max(0, x - s)], in[x], in[std::min(w - 1, x + s)]);
        out[x] = partial ? frac(out[x], r, f) : r;
      }
    }
  };
  for (int32_t k = 0; k < levels; ++k) pass(1 << k, 1.0, false);
  if (fraction > 0.0) pass(1 << levels, fraction, true);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch-enum"
void RunType(PaintTarget* layer, liquid_ink_dab* d, int16_t type, EnginePixel colour, float opacity,
             float soften_ink_level, float soften_colour_level) {
  switch (static_cast<LiquidInkType>(type)) {
    case LiquidInkType::kInkPlusColor:
      deposit_ink(layer, d);
      deposit_ink_color(layer, d, colour, opacity);
      break;
    case LiquidInkType::kInkOnly:
      deposit_ink(layer, d);
      break;
    case LiquidInkType::kColorOnly:
      deposit_ink_color(layer, d, colour, opacity);
      break;
    case LiquidInkType::kSoftenInkPlusColor:
      soften_ink(layer, d, soften_ink_level);
      soften_ink_color(layer, d, soften_colour_level, opacity);
      break;
    case LiquidInkType::kSoftenInkOnly:
      soften_ink(layer, d, soften_ink_level);
      break;
    case LiquidInkType::kSoftenColorOnly:
      soften_ink_color(layer, d, soften_colour_level, opacity);
      break;
    case LiquidInkType::kResist:
      d->resist = 1;
      deposit_ink(layer, d);
      break;
    case LiquidInkType::kErase:
      erase_ink(layer, d);
      break;
    case LiquidInkType::kPresoftenedInkPlusColor:
      soften_ink(layer, d, soften_colour_level);
      deposit_ink(layer, d);
      deposit_ink_color(layer, d, colour, opacity);
      break;
    default:
      break;
  }
}
#pragma GCC diagnostic pop

void UnionInto(QDRect* out, const QDRect& r) {
  if (r.bottom <= r.top || r.right <= r.left) return;
  out->top = std::min(out->top, r.top);
  out->left = std::min(out->left, r.left);
  out->bottom = std::max(out->bottom, r.bottom);
  out->right = std::max(out->right, r.right);
}

// The dabs of one bristle point kept while its bristles place them, then
// painted together (begin_liquid_ink_batch, main thread only). A kept dab
// holds what its wrap copy was set up from (setup_liquid_ink_dab on the
// batch's layer makes the rest again, the same to the bit), two to a cache
// line: when the team steps a point, each dab is written on one processor
// and read by every band's painter on the others, and its bytes are what
// moves.
struct KeptInkDab {
  float centre_x, centre_y, radius, softness, strength;
  float opacity;
  EnginePixel colour;
  int16_t type;
  uint8_t resist;
};
static_assert(sizeof(KeptInkDab) == 32);

KeptInkDab KeepDab(const liquid_ink_dab& d, int16_t type, EnginePixel colour, float opacity) {
  return {d.centre_x, d.centre_y, d.radius, d.softness, d.strength,
          opacity,    colour,     type,     d.resist};
}
// The kept dab set up as it was when it was kept, on its layer (of `size`).
liquid_ink_dab KeptDab(const KeptInkDab& k, LayerSize size) {
  liquid_ink_dab d;
  d.centre_x = k.centre_x;
  d.centre_y = k.centre_y;
  d.radius = k.radius;
  d.softness = k.softness;
  d.strength = k.strength;
  d.resist = k.resist;
  SetUpDab(&d, size);
  return d;
}
// Its pixel rectangle, as setup_liquid_ink_dab makes it, unclipped.
QDRect KeptPixelRect(const KeptInkDab& k) {
  const float outer = k.radius * (1.0f + k.softness);
  return {FloorShort(k.centre_y - outer), FloorShort(k.centre_x - outer),
          CeilShort(k.centre_y + outer), CeilShort(k.centre_x + outer)};
}
// Its pixel rectangle clipped to its layer (Clipped); false when empty.
bool KeptClipped(const KeptInkDab& k, LayerSize size, QDRect* r) {
  liquid_ink_dab d;
  d.pixel_rect = KeptPixelRect(k);
  d.clip_rect = {0, 0, size.height, size.width};
  return Clipped(d, r);
}
// Kept dabs in their order, and the rows and pixels they reach. Each list
// on its own cache lines: the team's members keep a slice's dabs in each
// at once, and every dab moves its list's rows and pixels.
struct alignas(64) KeptDabs {
  std::vector<KeptInkDab> dabs;
  // Each dab's rows (KeptReach), apart from the dabs: a band looks at every
  // dab's rows and sets up only the parts that paint on its own (eight
  // bytes a dab, as every band reads them from the processor that kept
  // them). Each part's rows are those where some pixel lies within its
  // ring, none for a part the dab does not have.
  struct Rows {
    int16_t ink_top, ink_bottom;
    int16_t colour_top, colour_bottom;
    bool Reach(int16_t top, int16_t bottom) const {
      return std::max(ink_bottom, colour_bottom) > top && std::min(ink_top, colour_top) < bottom;
    }
  };
  std::vector<Rows> rows;
  int32_t top = INT32_MAX, bottom = INT32_MIN;  // the rows the dabs may write
  int64_t area = 0;                             // their pixels, by which a team is judged
  // Made by a team's slice once its dabs are kept: the dabs' pixels on
  // each of the rows top .. bottom - 1, by which the bands are cut.
  std::vector<int64_t> row_pixels;
  void Clear() {
    dabs.clear();
    rows.clear();
    top = INT32_MAX;
    bottom = INT32_MIN;
    area = 0;
    row_pixels.clear();
  }
  void CopyFrom(const KeptDabs& o) {
    dabs.assign(o.dabs.begin(), o.dabs.end());
    rows.assign(o.rows.begin(), o.rows.end());
    top = o.top;
    bottom = o.bottom;
    area = o.area;
    row_pixels.assign(o.row_pixels.begin(), o.row_pixels.end());
  }
};
// A point's lists: one while the calling thread steps the bristles, one a
// slice of bristles when the team steps them.
using KeptLists = std::array<KeptDabs, bw::platform::kMaxTeamThreads>;

// A point's batch: the dabs of its bristles in their order, in `lists`
// lists one after another, kept in one of three sets of lists: while the
// team steps a point's bristles into one, it paints the last point's from
// another, and the bands of the point before may still be painting from
// the third (a point's bristles place their dabs without reading the
// picture).
struct InkBatch {
  bool open = false;
  PaintTarget* layer = nullptr;
  std::array<KeptLists, 3> sets;
  int32_t keep_set = 0;  // the set the open batch keeps its dabs in
  int32_t lists = 1;
  int32_t top = INT32_MAX, bottom = INT32_MIN;  // all the lists'
  int64_t area = 0;
  // The point's undo copies, their pixels not yet copied (both tiles of
  // each locked): made before any dab is painted, by the team when it
  // steps the bristles (its slices, or when the point is left painting
  // behind whoever is free once its band is painted), else on the calling
  // thread.
  std::vector<DeferredTileCopy> copies;
  // The next point's undo copies, prepared while this point's bands paint
  // behind (prepare_liquid_ink_undo_ahead): the next batch makes them.
  std::vector<DeferredTileCopy> ahead;
  // The cells those saves found never written, their live tiles not yet
  // brought in (set_fresh_tile_cells): the helpers of the point's team bring
  // them in once they have painted their bands, beside the calling thread's
  // next point (a new tile is a quarter of a megabyte to fill on each
  // plane); any other way, the first write does. `fresh` the open batch's.
  std::vector<FreshTileCell> fresh_ahead;
  std::vector<FreshTileCell> fresh;
  // A point may be left to paint behind (begin_liquid_ink_batch): its
  // bristles stepped by the team, their dabs waiting in the set
  // `pending_set` (`pending_count` lists) for the next point's team, which
  // paints them in row bands while it steps its own bristles; whatever
  // else reads or writes a picture paints them first (FinishInkBehind).
  bool behind_allowed = false;
  int32_t pending_set = 0, pending_count = 0;
  // The batch's point is stepped, and the batch keeps nothing more.
  bool stepped = false;

  KeptDabs* Keep() { return sets[size_t(keep_set)].data(); }
  KeptDabs* Pending() { return sets[size_t(pending_set)].data(); }
};

InkBatch& Batch() {
  static InkBatch batch;
  return batch;
}

void FinishInkBehind();
void FinishInkPosted();
int32_t NextKeepSet();

// Makes the batch's waiting undo copies on the calling thread.
void MakeBatchCopies(InkBatch& b) {
  for (const DeferredTileCopy& c : b.copies) finish_deferred_tile_copy(c);
  b.copies.clear();
}

// Copies part `part` of `parts` (a run of each tile's words) of the
// `count` waiting undo copies at `copies`: the parts of all together copy
// every word once.
void CopyPart(const DeferredTileCopy* copies, size_t count, int32_t part, int32_t parts) {
  const auto begin = size_t(int64_t(kTileWords) * part / parts);
  const auto end = size_t(int64_t(kTileWords) * (part + 1) / parts);
  for (size_t i = 0; i < count; ++i) {
    const DeferredTileCopy& c = copies[i];
    if (c.from != nullptr && c.to != nullptr && end > begin)
      std::memcpy(c.to->pixels + begin, c.from->pixels + begin, (end - begin) * sizeof(uint32_t));
  }
}
void CopyBatchPart(const InkBatch& b, int32_t part, int32_t parts) {
  CopyPart(b.copies.data(), b.copies.size(), part, parts);
}

// Lets go the tiles of copies whose pixels the team made.
void ReleaseBatchCopies(InkBatch& b) {
  for (const DeferredTileCopy& c : b.copies) {
    UnlockTile(c.to);
    UnlockTile(c.from);
  }
  b.copies.clear();
}

// Where the calling thread keeps the dabs it places: a slice of the open
// batch while a member of the team steps bristles for it, the batch's
// first list on the thread that opened it.
thread_local KeptDabs* t_keeping = nullptr;
// The layer of the batch t_keeping belongs to: each dab asks it, and a
// thread's own copy keeps that question off lines other threads write.
thread_local PaintTarget* t_keeping_layer = nullptr;
// The calling thread steps a slice of bristles for the team.
thread_local bool t_stepping_slice = false;

// Dab pixels below which waking the team costs more than it gains (a
// point's batch of a few small dabs took longer on eight threads than on
// one), and the fewest rows a band is given. A round ink brush's point is
// about 130 dabs, 2,000 pixels over 20 rows: in bands of two rows, cut
// where the dabs' pixels are shared evenly, eight threads paint it in
// less than half the time one takes.
constexpr int64_t kTeamInkPixels = 1024;
constexpr int64_t kInkRowsPerBand = 2;
alignas(64) std::atomic<int64_t> g_team_ink_batches{0};
alignas(64) std::atomic<int64_t> g_team_ink_steps{0};

// The types whose dabs read nothing but the pixels they write (no softening).
bool KeepsDabs(int16_t type) {
  switch (static_cast<LiquidInkType>(type)) {
    case LiquidInkType::kInkPlusColor:
    case LiquidInkType::kInkOnly:
    case LiquidInkType::kColorOnly:
    case LiquidInkType::kResist:
      return true;
    default:
      return false;
  }
}

// The parts of a kept dab on rows top .. bottom - 1 only, as RunType paints
// it whole: its ink, then its colour. Their count.
struct InkPart {
  liquid_ink_dab dab;
  Rule rule;
  EnginePixel colour;
  float opacity;
};
int32_t KeptParts(LayerSize size, const KeptInkDab& k, int16_t top, int16_t bottom,
                  InkPart out[2]) {
  const auto type = static_cast<LiquidInkType>(k.type);
  const auto rows = [&](liquid_ink_dab* d) {
    d->clip_rect.top = std::max(d->clip_rect.top, top);
    d->clip_rect.bottom = std::min(d->clip_rect.bottom, bottom);
  };
  int32_t n = 0;
  const liquid_ink_dab dab = KeptDab(k, size);
  if (type != LiquidInkType::kColorOnly) {
    liquid_ink_dab d = dab;
    if (type == LiquidInkType::kResist) d.resist = 1;
    rows(&d);
    out[n++] = {d, Rule::Deposit, 0, 0.0f};
  }
  if (type == LiquidInkType::kInkPlusColor || type == LiquidInkType::kColorOnly) {
    liquid_ink_dab d = dab;
    d.radius += 0.5f;
    SetUpDab(&d, size);
    rows(&d);
    out[n++] = {d, Rule::Colour, k.colour, k.opacity};
  }
  return n;
}

// The rows a kept dab's parts may reach, its colour part's wider ring
// included (KeptParts): rows beyond these the dab leaves alone.
// (`r` its pixel rectangle, KeptPixelRect)
void KeptRows(const KeptInkDab& k, const QDRect& r, int32_t* top, int32_t* bottom) {
  const int32_t m = 2 + int32_t(0.5f * (1.0f + std::max(0.0f, k.softness)));
  *top = int32_t(r.top) - m;
  *bottom = int32_t(r.bottom) + m;
}
void KeptRows(const KeptInkDab& k, int32_t* top, int32_t* bottom) {
  KeptRows(k, KeptPixelRect(k), top, bottom);
}

// Rows `*top` .. `*bottom` - 1 of a part's pixel rectangle, unclipped,
// narrowed to those on which some pixel lies within its ring (`outer` its
// outer radius, its pixels' centres `shift` past their corners, as
// PaintHeldRow takes them): on the rows left out, Fade is 0 at every pixel.
// The pixel rectangle's first row lies a whole radius from the centre, and
// a ring's edge rows often reach no pixel's centre: about a fifth of the
// parts the bands of a point set up painted nothing on their rows.
inline void LiveRows(float centre_x, float centre_y, float outer, float shift, int16_t* top,
                     int16_t* bottom) {
  const float outer_squared = outer * outer;
  // Fade's distance grows with each column's from the centre: every row's
  // least is at the column nearest the centre, among those either side of
  // it (one more below, for a rounding of centre_x - shift up to a whole
  // column).
  const int16_t x0 = FloorShort(centre_x - shift);
  float dx = float(x0 - 1) + shift - centre_x;
  for (int32_t x = x0; x <= x0 + 1; ++x) {
    const float d = float(x) + shift - centre_x;
    dx = std::fabs(d) < std::fabs(dx) ? d : dx;
  }
  const auto dead = [&](int32_t y) {
    const float dy = float(y) + shift - centre_y;
    return int32_t(dx * dx + dy * dy > outer_squared);
  };
  // Two rows at each edge, tested without a branch (each edge's answer
  // varies from dab to dab, and a loop's branches missed often): when any
  // row reaches a pixel, no more than two at an edge reach none (the
  // nearest column lies at most half a pixel from the centre), and a row
  // kept that reaches none paints nothing either.
  const int32_t t = *top, b = *bottom;
  const int32_t t0 = dead(t), t1 = t0 & dead(t + 1);
  const int32_t b0 = dead(b - 1), b1 = b0 & dead(b - 2);
  const int32_t live_top = t + t0 + t1;
  *top = int16_t(live_top);
  *bottom = int16_t(std::max(live_top, b - b0 - b1));
}

// The rows each of its parts paints on, as KeptParts sets them up (the
// colour's ring half a pixel wider; `r` its pixel rectangle,
// KeptPixelRect): a band of other rows sets up none of its parts.
KeptDabs::Rows KeptReach(const KeptInkDab& k, const QDRect& r) {
  const auto type = static_cast<LiquidInkType>(k.type);
  KeptDabs::Rows rows{INT16_MAX, INT16_MIN, INT16_MAX, INT16_MIN};
  if (type != LiquidInkType::kColorOnly) {
    rows.ink_top = r.top;
    rows.ink_bottom = r.bottom;
    LiveRows(k.centre_x, k.centre_y, k.radius * (1.0f + k.softness), 0.0f, &rows.ink_top,
             &rows.ink_bottom);
  }
  if (type == LiquidInkType::kInkPlusColor || type == LiquidInkType::kColorOnly) {
    const float outer = (k.radius + 0.5f) * (1.0f + k.softness);
    rows.colour_top = FloorShort(k.centre_y - outer);
    rows.colour_bottom = CeilShort(k.centre_y + outer);
    LiveRows(k.centre_x, k.centre_y, outer, 0.5f, &rows.colour_top, &rows.colour_bottom);
  }
  return rows;
}

// The plane MaskRow reads, or null.
TilePicture* MaskPlane() {
  const dab_state* dab = engine_state().dab;
  PaintTarget* c = engine_stroke_canvas();
  return dab != nullptr && is_masked_mode(dab->mask_mode) && c != nullptr
             ? c->plane_tiles(TargetPlane::colour)
             : nullptr;
}

int32_t TileColumn(int32_t x) {
  return x >= 0 ? x / kTileSize : -((kTileSize - 1 - x) / kTileSize);
}

// A batch's rectangle of one plane, held while its dabs are painted: a
// point's dabs are many and small (a few pixels each), and reading and
// writing every row of each through the tiles cost several times painting
// it. Each row is read once a tile at a time, the dabs paint the held words
// in their order, and the row is written back in each tile some dab wrote,
// so that the plane ends as the dabs painted one at a time leave it: a dab
// row whose read fails is skipped, as there, and only tiles the dabs wrote
// (their undo saved) are written.
struct HeldRows {
  static constexpr uint8_t kRead = 1, kWritten = 2;
  TilePicture* plane = nullptr;
  QDRect box = kEmptyInkRect;
  int32_t width = 0, first_column = 0, columns = 0;
  std::vector<uint32_t> words;
  std::vector<uint8_t> state;  // a (row, tile column) each
  std::vector<uint8_t> whole;  // a row each: every tile column read

  uint32_t* At(int32_t y, int32_t x) {
    return words.data() + size_t(y - box.top) * size_t(width) + size_t(x - box.left);
  }
  uint8_t* State(int32_t y, int32_t column) {
    return state.data() + size_t(y - box.top) * size_t(columns) + size_t(column - first_column);
  }
  // Row y's part in tile column c: x from *left to *right.
  void Segment(int32_t c, int32_t* left, int32_t* right) const {
    *left = std::max<int32_t>(box.left, c * kTileSize);
    *right = std::min<int32_t>(box.right, (c + 1) * kTileSize);
  }
  void Read(TilePicture* p, const QDRect& b) {
    plane = p;
    box = b;
    if (p == nullptr || b.bottom <= b.top || b.right <= b.left) {
      plane = nullptr;
      return;
    }
    width = b.right - b.left;
    first_column = TileColumn(b.left);
    columns = TileColumn(b.right - 1) - first_column + 1;
    const size_t rows = size_t(b.bottom - b.top);
    words.resize(rows * size_t(width));
    state.assign(rows * size_t(columns), 0);
    whole.assign(rows, 1);
    for (int32_t y = b.top; y < b.bottom; ++y)
      for (int32_t c = first_column; c < first_column + columns; ++c) {
        int32_t l, r;
        Segment(c, &l, &r);
        if (ReadPictureRowClipped(p, int16_t(y), int16_t(l), int16_t(r - l), At(y, l)))
          *State(y, c) = kRead;
        else
          whole[size_t(y - b.top)] = 0;
      }
  }
  // Whether row y was read in each of the tile columns c0 .. c1.
  bool Readable(int32_t y, int32_t c0, int32_t c1) {
    if (whole[size_t(y - box.top)] != 0) return true;
    for (int32_t c = c0; c <= c1; ++c)
      if ((*State(y, c) & kRead) == 0) return false;
    return true;
  }
  void Mark(int32_t y, int32_t c0, int32_t c1) {
    uint8_t* s = State(y, c0);
    for (int32_t c = c0; c <= c1; ++c) *s++ |= kWritten;
  }
  void WriteBack() {
    if (plane == nullptr) return;
    for (int32_t y = box.top; y < box.bottom; ++y)
      for (int32_t c = first_column; c < first_column + columns; ++c) {
        if ((*State(y, c) & kWritten) == 0) continue;
        int32_t l, r;
        Segment(c, &l, &r);
        WritePictureRow(plane, y, l, r - l, At(y, l));
      }
    plane = nullptr;
  }
};

// Held rectangles larger than this many pixels, and than four times the
// pixels their dabs cover, are not held (dabs far apart, such as the
// wrap-around copies of a point): those dabs are painted one at a time.
constexpr int64_t kHeldPixels = int64_t(1) << 16;

// A kept dab's part on one plane as the held rows paint it: what its rows
// read, set up as KeptParts sets it up (the same operations, so the same
// values to the bit), already clipped to the band and the layer. A band
// sets up each dab that reaches it, and a dab reaches two or three bands:
// only what the rows read is made and copied.
struct HeldPart {
  float centre_x, centre_y;
  float inner_radius, inner_radius_squared, outer_radius_squared, fade_scale;
  float amount;  // the ink's signed strength, or the colour's opacity
  EnginePixel colour;
  QDRect r;        // clipped
  int16_t c0, c1;  // its tile columns
};

// Sets up the part of radius `radius` of a kept dab (SetUpDab), clipped to
// the layer of `size`, rows top .. bottom - 1 and the rows it paints on
// (`live_top` .. `live_bottom` - 1, KeptReach); false when that is empty.
bool SetUpHeldPart(const KeptInkDab& k, float radius, LayerSize size, int16_t top, int16_t bottom,
                   int16_t live_top, int16_t live_bottom, HeldPart* p) {
  QDRect& r = p->r;
  r.top = std::max(live_top, std::max<int16_t>(0, top));
  r.bottom = std::min(live_bottom, std::min(size.height, bottom));
  if (!(r.bottom > r.top)) return false;
  const float inner = std::max(0.0f, radius * (1.0f - k.softness));
  const float outer = radius * (1.0f + k.softness);
  r.left = std::max<int16_t>(FloorShort(k.centre_x - outer), 0);
  r.right = std::min(CeilShort(k.centre_x + outer), size.width);
  if (!(r.right > r.left)) return false;
  p->centre_x = k.centre_x;
  p->centre_y = k.centre_y;
  p->inner_radius = inner;
  p->inner_radius_squared = inner * inner;
  p->outer_radius_squared = outer * outer;
  const float ring = outer - inner;
  p->fade_scale = ring > 0.0f ? 1.0f / ring : 0.0f;
  p->c0 = int16_t(TileColumn(r.left));
  p->c1 = int16_t(TileColumn(r.right - 1));
  return true;
}

// Row y of a held part on `row` (the plane's words from r.left on), as
// PaintRuleRowWords paints its rule; true when a pixel was reached.
template <Rule rule>
bool PaintHeldRow(const HeldPart& p, int16_t y, uint32_t* row, const float* mask) {
  static_assert(rule == Rule::Deposit || rule == Rule::Colour);
  const int16_t width = int16_t(p.r.right - p.r.left);
  constexpr float centre_shift = rule == Rule::Colour ? 0.5f : 0.0f;
  const float dy = float(y) + centre_shift - p.centre_y;
  bool changed = false;
  for (int16_t i = 0; i < width; ++i) {
    const float dx = float(p.r.left + i) + centre_shift - p.centre_x;
    const float fade = Fade(p, dx, dy);
    const float f = mask != nullptr ? fade * mask[i] : fade;
    if (f <= 0.0f) continue;
    uint32_t& word = row[i];
    if constexpr (rule == Rule::Deposit) {
      word = std::bit_cast<uint32_t>(std::bit_cast<float>(word) + p.amount * f);
    } else {
      const long cov = exact_lround(double(f) * p.amount * 65536.0);
      word = blend_pixel_with_coverage(p.colour, word, uint16_t(std::clamp(cov, 0L, 65535L)));
    }
    changed = true;
  }
  return changed;
}

// One plane's held parts, in their dabs' order.
template <Rule rule>
void PaintHeldParts(PaintTarget* layer, const std::vector<HeldPart>& parts, HeldRows& h,
                    TilePicture* mask_plane) {
  thread_local std::vector<float> mask;
  for (const HeldPart& p : parts) {
    const int16_t width = int16_t(p.r.right - p.r.left);
    // (without a mask plane every row's mask is all ones, as MaskRow makes
    // it: the rows are painted without one)
    const float* row_mask = nullptr;
    if (mask_plane != nullptr) {
      mask.resize(size_t(width));
      row_mask = mask.data();
    }
    for (int16_t y = p.r.top; y < p.r.bottom; ++y) {
      if (!h.Readable(y, p.c0, p.c1)) continue;
      if (mask_plane != nullptr) MaskRow(layer, y, p.r.left, width, mask.data());
      if (PaintHeldRow<rule>(p, y, h.At(y, p.r.left), row_mask)) h.Mark(y, p.c0, p.c1);
    }
  }
}

// A batch's kept dabs on rows top .. bottom - 1, in their order (its
// lists one after another).
void PaintKeptBatch(PaintTarget* layer, const KeptDabs* lists, int32_t count, int16_t top,
                    int16_t bottom) {
  TilePicture* const planes[2] = {RulePlane(layer, Rule::Deposit), RulePlane(layer, Rule::Colour)};
  TilePicture* const mask_plane = MaskPlane();
  // (the dabs must not read what they paint through another plane's words)
  const bool shared =
      planes[0] == planes[1] ||
      (mask_plane != nullptr && (mask_plane == planes[0] || mask_plane == planes[1]));
  const LayerSize size = LayerSizeOf(layer);
  // Each plane's parts apart: the planes are painted one after the other,
  // each part meeting its plane's words after the parts of the dabs before.
  thread_local std::vector<HeldPart> parts[2];
  parts[0].clear();
  parts[1].clear();
  QDRect boxes[2] = {kEmptyInkRect, kEmptyInkRect};
  int64_t covered[2] = {0, 0};
  if (!shared) {
    // (the dabs reaching these rows found first, in every list, and their
    // lines asked for at once: they were kept on other processors)
    struct Reaching {
      const KeptInkDab* dab;
      const KeptDabs::Rows* rows;
    };
    thread_local std::vector<Reaching> reaching;
    // (each list's rows asked for before any is read: every list is on
    // the lines of the processor that kept it)
    for (int32_t l = 0; l < count; ++l) __builtin_prefetch(lists[l].rows.data());
    size_t dabs = 0;
    for (int32_t l = 0; l < count; ++l) dabs += lists[l].dabs.size();
    reaching.resize(dabs);
    size_t n = 0;
    for (int32_t l = 0; l < count; ++l) {
      // A list's dabs reach none of the picture's rows beyond its own (a
      // slice of bristles lies in a few of the brush's rows).
      const KeptDabs& list = lists[l];
      if (list.bottom <= top || list.top >= bottom) continue;
      const KeptDabs::Rows* rows = list.rows.data();
      const KeptInkDab* kept = list.dabs.data();
      for (size_t j = 0, e = list.dabs.size(); j < e; ++j) {
        reaching[n] = {kept + j, rows + j};
        n += size_t(rows[j].Reach(top, bottom));
      }
    }
    for (size_t i = 0; i < n; ++i) __builtin_prefetch(reaching[i].dab);
    for (size_t i = 0; i < n; ++i) {
      const KeptInkDab& k = *reaching[i].dab;
      const KeptDabs::Rows& live = *reaching[i].rows;
      const auto type = static_cast<LiquidInkType>(k.type);
      HeldPart p;
      if (type != LiquidInkType::kColorOnly && planes[0] != nullptr &&
          SetUpHeldPart(k, k.radius, size, top, bottom, live.ink_top, live.ink_bottom, &p)) {
        p.amount = (type == LiquidInkType::kResist || k.resist != 0) ? -k.strength : k.strength;
        p.colour = 0;
        UnionInto(&boxes[0], p.r);
        covered[0] += int64_t(p.r.right - p.r.left) * (p.r.bottom - p.r.top);
        parts[0].push_back(p);
      }
      if ((type == LiquidInkType::kInkPlusColor || type == LiquidInkType::kColorOnly) &&
          planes[1] != nullptr &&
          SetUpHeldPart(k, k.radius + 0.5f, size, top, bottom, live.colour_top, live.colour_bottom,
                        &p)) {
        p.amount = k.opacity;
        p.colour = k.colour;
        UnionInto(&boxes[1], p.r);
        covered[1] += int64_t(p.r.right - p.r.left) * (p.r.bottom - p.r.top);
        parts[1].push_back(p);
      }
    }
  }
  bool held = !shared;
  for (int32_t i = 0; held && i < 2; ++i) {
    const QDRect& b = boxes[i];
    const int64_t area =
        b.bottom > b.top ? int64_t(b.right - b.left) * int64_t(b.bottom - b.top) : 0;
    held = area <= kHeldPixels || area <= 4 * covered[i];
  }
  if (!held) {
    for (int32_t l = 0; l < count; ++l)
      for (const KeptInkDab& k : lists[l].dabs) {
        InkPart p[2];
        const int32_t n = KeptParts(size, k, top, bottom, p);
        for (int32_t i = 0; i < n; ++i)
          PaintRows(layer, p[i].dab, p[i].rule, p[i].colour, p[i].opacity, nullptr);
      }
    return;
  }
  thread_local HeldRows rows[2];
  for (int32_t i = 0; i < 2; ++i) rows[i].Read(planes[i], boxes[i]);
  PaintHeldParts<Rule::Deposit>(layer, parts[0], rows[0], mask_plane);
  PaintHeldParts<Rule::Colour>(layer, parts[1], rows[1], mask_plane);
  for (HeldRows& h : rows) h.WriteBack();
}

struct InkBands {
  PaintTarget* layer;
  const KeptDabs* lists;
  int32_t count;
  int32_t bands;
  const int16_t* cuts;  // band k's rows: cuts[k] .. cuts[k + 1] - 1
};

// Band `job` of a batch (bristle_team::run_judged_jobs): the first half of
// the jobs are the bands, each every kept dab in order on its own rows (row
// writes of different rows may run at once); the second half has nothing
// to apply.
void PaintInkBand(void* user, int32_t job, int32_t) {
  const InkBands& w = *static_cast<const InkBands*>(user);
  if (job < 0 || job >= w.bands) return;
  PaintKeptBatch(w.layer, w.lists, w.count, w.cuts[job], w.cuts[job + 1]);
}

// Row cuts of `bands` bands over rows top .. bottom - 1 that share the
// dabs' pixels about evenly: a point's dabs crowd the middle rows of its
// brush, and bands of even height would leave the middle bands' painters
// the most to do while the others wait.
// The cuts from the dabs' pixels on each row (`weight`, from `top`) and
// their sum, each at the row boundary nearest its share (a middle row holds
// about half a band's pixels: cut below its share, the last band took what
// every cut left and ran 15% longer than the mean band, the first 20%
// shorter). The first band has `first_sixteenths` sixteenths of an even
// share, the others share the rest evenly.
void CutsFromWeights(const std::vector<int64_t>& weight, int64_t total, int32_t top, int32_t bottom,
                     int32_t bands, int16_t* cuts, int64_t first_sixteenths = 16) {
  cuts[0] = int16_t(top);
  int64_t sum = 0;
  int32_t y = top;
  const int64_t first = total * first_sixteenths / (int64_t(16) * bands);
  for (int32_t k = 1; k < bands; ++k) {
    const int64_t goal = first_sixteenths == 16 ? total * k / bands
                                                : first + (total - first) * (k - 1) / (bands - 1);
    while (y < bottom && sum + weight[size_t(y - top)] <= goal) sum += weight[size_t(y++ - top)];
    if (y < bottom && 2 * sum + weight[size_t(y - top)] < 2 * goal)
      sum += weight[size_t(y++ - top)];
    cuts[k] = int16_t(y);
  }
  cuts[bands] = int16_t(bottom);
}

void CutBands(LayerSize size, const KeptDabs* lists, int32_t count, int32_t top, int32_t bottom,
              int32_t bands, int16_t* cuts) {
  const int32_t rows = bottom - top;
  thread_local std::vector<int64_t> weight;
  weight.assign(size_t(rows) + 1, 0);
  int64_t total = 0;
  for (int32_t l = 0; l < count; ++l)
    for (const KeptInkDab& k : lists[l].dabs) {
      QDRect r;
      if (!KeptClipped(k, size, &r)) continue;
      const int32_t t = std::clamp<int32_t>(r.top, top, bottom);
      const int32_t b = std::clamp<int32_t>(r.bottom, top, bottom);
      for (int32_t y = t; y < b; ++y) weight[size_t(y - top)] += r.right - r.left;
      total += int64_t(b - t) * (r.right - r.left);
    }
  CutsFromWeights(weight, total, top, bottom, bands, cuts);
}

// A slice's own part of CutBands: its dabs' pixels on each of its rows
// (a dab's pixels lie within its list's rows, the rows its parts reach
// within the picture).
void WeighRows(LayerSize size, KeptDabs* list) {
  list->row_pixels.assign(list->bottom > list->top ? size_t(list->bottom - list->top) : 0, 0);
  for (const KeptInkDab& k : list->dabs) {
    QDRect r;
    if (!KeptClipped(k, size, &r)) continue;
    const int32_t t = std::clamp<int32_t>(r.top, list->top, list->bottom);
    const int32_t b = std::clamp<int32_t>(r.bottom, list->top, list->bottom);
    for (int32_t y = t; y < b; ++y) list->row_pixels[size_t(y - list->top)] += r.right - r.left;
  }
}

// CutBands over lists whose rows are weighed (WeighRows), `top` .. `bottom`
// the rows of them all: the same cuts, from the lists' rows alone (the
// first band's share as for CutsFromWeights).
void CutWeighedBands(const KeptDabs* lists, int32_t count, int32_t top, int32_t bottom,
                     int32_t bands, int16_t* cuts, int64_t first_sixteenths = 16) {
  // (asked for at once: each list's weights are on the lines of the
  // processor that kept it)
  for (int32_t l = 0; l < count; ++l) __builtin_prefetch(lists[l].row_pixels.data());
  thread_local std::vector<int64_t> weight;
  weight.assign(size_t(bottom - top) + 1, 0);
  int64_t total = 0;
  for (int32_t l = 0; l < count; ++l) {
    const KeptDabs& k = lists[l];
    for (size_t y = 0; y < k.row_pixels.size(); ++y) {
      weight[size_t(k.top - top) + y] += k.row_pixels[y];
      total += k.row_pixels[y];
    }
  }
  CutsFromWeights(weight, total, top, bottom, bands, cuts, first_sixteenths);
}

// Sets up and paints a dab at each wrap-around copy of its centre, or keeps
// it in the open batch of its layer; returns the union of the clipped pixel
// rectangles painted.
QDRect PaintWithCopies(PaintTarget* layer, liquid_ink_dab base, int16_t type, EnginePixel colour,
                       float opacity, float ink_level, float colour_level) {
  QDRect painted = kEmptyInkRect;
  int16_t counter = 0;
  float x = base.centre_x, y = base.centre_y;
  PaintTarget* wrap = engine_stroke_canvas();
  for (;;) {
    liquid_ink_dab d = base;
    d.centre_x = x;
    d.centre_y = y;
    setup_liquid_ink_dab(&d, layer);
    QDRect r;
    if (type >= 1 && type <= 9 && Clipped(d, &r)) {
      KeptDabs* keep = t_keeping;
      if (keep != nullptr && t_keeping_layer == layer && KeepsDabs(type) &&
          (t_stepping_slice || !omp_in_parallel())) {
        keep->dabs.push_back(KeepDab(d, type, colour, opacity));
        // (the colour's ring reaches further than the ink's, by half a
        // pixel and its softness)
        // (d's pixel rectangle is the kept dab's, KeptPixelRect)
        int32_t reach_top, reach_bottom;
        KeptRows(keep->dabs.back(), d.pixel_rect, &reach_top, &reach_bottom);
        keep->rows.push_back(KeptReach(keep->dabs.back(), d.pixel_rect));
        keep->top = std::min(keep->top, std::max<int32_t>(reach_top, d.clip_rect.top));
        keep->bottom = std::max(keep->bottom, std::min<int32_t>(reach_bottom, d.clip_rect.bottom));
        keep->area += int64_t(r.right - r.left) * (r.bottom - r.top);
      } else {
        RunType(layer, &d, type, colour, opacity, ink_level, colour_level);
      }
      UnionInto(&painted, r);
    }
    if (!next_wrap_copy(&counter, &x, &y, wrap)) break;
  }
  return painted;
}

float NextUnit(int32_t* state) {
  if (*state <= 0 || *state >= 0x7FFFFFFF) *state = kRandomFallbackSeed;
  *state = park_miller_step(*state);
  return float(*state) * (1.0f / 2147483648.0f);
}

void SaveRectForUndo(PaintTarget* layer, float left, float top, float right, float bottom) {
  const QDRect r{FloorShort(top), FloorShort(left), CeilShort(bottom), CeilShort(right)};
  TilePicture* planes[3] = {
      layer->has_plane(TargetPlane::depth) ? layer->plane_tiles(TargetPlane::depth) : nullptr,
      layer->has_plane(TargetPlane::wet) ? layer->plane_tiles(TargetPlane::wet) : nullptr,
      layer->has_plane(TargetPlane::colour) ? layer->plane_tiles(TargetPlane::colour) : nullptr};
  for (TilePicture* plane : planes) {
    if (plane == nullptr) continue;
    const int32_t c0 = std::max(0, r.left / kTileSize), r0 = std::max(0, r.top / kTileSize);
    const int32_t c1 = std::min<int32_t>(GetTilesAcross(plane) - 1, (r.right - 1) / kTileSize);
    const int32_t r1 = std::min<int32_t>(GetTilesDown(plane) - 1, (r.bottom - 1) / kTileSize);
    if (r.right <= 0 || r.bottom <= 0) continue;
    for (int32_t row = r0; row <= r1; ++row)
      for (int32_t col = c0; col <= c1; ++col)
        save_plane_tile_for_undo(layer, plane, nullptr, int16_t(col), int16_t(row));
  }
}

}  // namespace

void setup_liquid_ink_dab(liquid_ink_dab* d, const PaintTarget* layer) {
  SetUpDab(d, LayerSizeOf(layer));
}

void blur_float_image(blur_image* image, float level) {
  BlurPasses<float>(
      image, level,
      [](float a, float b, float c) { return float((double(a) + 2.0 * b + double(c)) / 4.0); },
      [](float o, float r, double f) { return float(o + (double(r) - o) * f); });
}

void blur_pixel_image(blur_image* image, float level) {
  BlurPasses<uint32_t>(
      image, level,
      [](uint32_t a, uint32_t b, uint32_t c) {
        uint32_t out = 0;
        for (int s = 0; s < 32; s += 8)
          out |= ((((a >> s) & 0xFF) + 2 * ((b >> s) & 0xFF) + ((c >> s) & 0xFF) + 2) >> 2) << s;
        return out;
      },
      [](uint32_t o, uint32_t r, double f) {
        const int32_t w = int32_t(std::lround(f * 65536.0));
        uint32_t out = 0;
        for (int s = 0; s < 32; s += 8) {
          const int32_t ob = int32_t((o >> s) & 0xFF), rb = int32_t((r >> s) & 0xFF);
          const int32_t v = ob + (((rb - ob) * w + 32768) >> 16);
          out |= uint32_t(std::clamp(v, 0, 255)) << s;
        }
        return out;
      });
}

void deposit_ink(PaintTarget* layer, const liquid_ink_dab* dab) {
  if (layer && dab) PaintRows(layer, *dab, Rule::Deposit, 0, 0, nullptr);
}
void erase_ink(PaintTarget* layer, const liquid_ink_dab* dab) {
  if (layer && dab) PaintRows(layer, *dab, Rule::Erase, 0, 0, nullptr);
}
void soften_ink(PaintTarget* layer, const liquid_ink_dab* dab, float level) {
  if (layer && dab) Soften(layer, dab, level, 0, false);
}
void deposit_ink_color(PaintTarget* layer, const liquid_ink_dab* dab, EnginePixel colour,
                       float opacity) {
  if (layer == nullptr || dab == nullptr) return;
  liquid_ink_dab d = *dab;
  d.radius += 0.5f;
  setup_liquid_ink_dab(&d, layer);
  PaintRows(layer, d, Rule::Colour, colour, opacity, nullptr);
}
void soften_ink_color(PaintTarget* layer, const liquid_ink_dab* dab, float level, float opacity) {
  if (layer && dab) Soften(layer, dab, level, opacity, true);
}

QDRect paint_liquid_ink_dab(PaintTarget* layer, float cx, float cy, float radius,
                            EnginePixel colour, float opacity) {
  const brush_variant* v = engine_current_variant();
  if (layer == nullptr || v == nullptr) return kEmptyInkRect;
  FinishInkBehind();
  prepare_liquid_ink_undo_for_dab(layer, cx, cy, radius);
  liquid_ink_dab d;
  d.centre_x = cx;
  d.centre_y = cy;
  d.radius = radius;
  d.softness = v->smoothness;
  d.strength = v->volume * opacity;
  d.resist = v->liquid_ink_type == 7 ? 1 : 0;
  return PaintWithCopies(layer, d, v->liquid_ink_type, colour, opacity, 10.0f * opacity,
                         10.0f * opacity);
}

void step_liquid_ink_segment(PaintTarget* layer, liquid_ink_bristle_state* state,
                             const int32_t point[8], const stroke_point* record,
                             const liquid_ink_bristle* bristle, float opacity_from,
                             float opacity_to, float spacing, EnginePixel colour, QDRect* out) {
  QDRect painted = kEmptyInkRect;
  const brush_variant* v = engine_current_variant();
  if (layer == nullptr || state == nullptr || point == nullptr || bristle == nullptr ||
      v == nullptr) {
    if (out) *out = painted;
    return;
  }
  // The path state is stepped in a copy and stored once: the bristles'
  // states lie side by side, a few to a cache line, and the team's members
  // step neighbouring bristles at once; read and written at every dab, the
  // lines they share went back and forth between them.
  liquid_ink_bristle_state local = *state;
  liquid_ink_bristle_state* const st = &local;
  engine_painting_state& e = engine_state();
  // No feature size is the finest that paints: every dab as small as a dab
  // can be and still reach a pixel wherever it lands. A tenth of a pixel,
  // as the size for none, would step the path in dabs of a hundredth of a
  // pixel that touch no pixel and stop at the dab limit a few pixels on.
  const bool finest = !(spacing > 0.0f);
  const float nx = float(point[0] / 65536.0), ny = float(point[1] / 65536.0);
  const float nf = float(point[3] / 65536.0);
  const float dx = nx - st->x, dy = ny - st->y;
  const float d = std::sqrt(dx * dx + dy * dy);
  float remaining = d;
  if (d > 0.0f && std::isfinite(d)) {
    const float ux = dx / d, uy = dy / d, df = (nf - st->fourth) / d;
    float x = st->x, y = st->y, f = st->fourth;
    for (int32_t n = 0; st->carry < remaining && n < kMaxInkDabsPerSegment; ++n) {
      x += ux * st->carry;
      y += uy * st->carry;
      f += df * st->carry;
      remaining -= st->carry;
      const float fraction = v->bristle_fraction > 0.0f ? v->bristle_fraction : 0.0129852f;
      const float r = finest ? kSmallestPaintingInkRadius
                             : std::max(0.01f, bristle->scale * spacing * fraction);
      // Without a positive advance the next dab is one radius on.
      st->carry = r * v->advance > 0.0f ? r * v->advance : r;
      const float k = v->random_size;
      const float radius = r * (1.0f - k + k * NextUnit(&st->random_state));
      float factor = 1.0f;
      if (v->volume_animator != 1) {
        // The bristle's own step is the segment: its length and direction.
        // The behaviour flags have no invert bit for the volume.
        const stroke_segment segment{record, int32_t(std::min(d * 65536.0f, 2.0e9f)),
                                     int32_t(ux * 65536.0f), int32_t(uy * 65536.0f)};
        factor = float(evaluate_animator(v->volume_animator, 0, v->direction_volume, 0, &segment,
                                         kAnimatorChannelVolume)) /
                 65536.0f;
      }
      const float s = (v->min_volume + (1.0f - v->min_volume) * factor) * v->volume;
      EnginePixel c = colour;
      PaintTarget* clone = engine_clone_source();
      if (v->clone_sample && clone != nullptr) {
        LongPoint p{point[0], point[1]};
        PaintTarget* stroke_layer = engine_stroke_layer();
        if (stroke_layer != engine_stroke_canvas()) {
          p.x += int32_t(layer->target_facts().origin_h) << 16;
          p.y += int32_t(layer->target_facts().origin_v) << 16;
        }
        LongPoint m;
        map_clone_point(&p, &m);
        if (e.callbacks.sample_layer_bilinear)
          c = e.callbacks.sample_layer_bilinear(clone, m.x, m.y);
        c = apply_colour_variability(c);
      }
      const float q = v->random_volume;
      liquid_ink_dab dabrec;
      dabrec.centre_x = x;
      dabrec.centre_y = y;
      dabrec.radius = radius;
      dabrec.strength = bristle->amount * s * (1.0f - q + q * NextUnit(&st->random_state));
      dabrec.softness = v->smoothness;
      dabrec.resist = v->liquid_ink_type == 7 ? 1 : 0;
      const float ink_level =
          (v->liquid_ink_type == 4 || v->liquid_ink_type == 5) ? 10.0f * f : 10.0f * nf;
      const float opacity = opacity_from + (opacity_to - opacity_from) * ((d - remaining) / d);
      UnionInto(&painted, PaintWithCopies(layer, dabrec, v->liquid_ink_type, c, opacity, ink_level,
                                          10.0f * nf));
    }
  }
  st->carry -= remaining;
  st->x = nx;
  st->y = ny;
  st->fourth = nf;
  *state = local;
  if (out) *out = painted;
}

void begin_liquid_ink_batch(PaintTarget* layer, bool paint_behind) {
  InkBatch& b = Batch();
  if (omp_in_parallel()) return;
  // The last point of this layer, left to paint behind, is painted by this
  // point's team; any other is painted now.
  if (paint_behind && !b.open && layer != nullptr && layer == b.layer)
    FinishInkPosted();
  else
    FinishInkBehind();
  if (b.open || layer == nullptr) {
    // (copies prepared ahead for a batch that does not open are made now;
    // its fresh tiles are brought in by their first writes)
    for (const DeferredTileCopy& c : b.ahead) finish_deferred_tile_copy(c);
    b.ahead.clear();
    b.fresh_ahead.clear();
    return;
  }
  // (the set the stream's next point keeps in: its last dabs' bands are done)
  b.keep_set = NextKeepSet();
  b.Keep()[0].Clear();
  b.copies.insert(b.copies.end(), b.ahead.begin(), b.ahead.end());
  b.ahead.clear();
  b.fresh.swap(b.fresh_ahead);
  b.fresh_ahead.clear();
  b.open = true;
  b.stepped = false;
  b.layer = layer;
  b.lists = 1;
  b.behind_allowed = paint_behind;
  t_keeping = &b.Keep()[0];
  t_keeping_layer = layer;
}

namespace {

// Each group of fields on its own cache lines: every stepping thread reads
// the first for each bristle, while the counters move at each slice and
// the rectangles are written as slices end.
struct InkSteps {
  alignas(64) int32_t count = 0, slices = 0;
  liquid_ink_step_proc step = nullptr;
  void* user = nullptr;
  // Each slice's rectangle painted, on a line of its own.
  struct alignas(64) SliceLine {
    QDRect painted = kEmptyInkRect;
  };
  std::array<SliceLine, bw::platform::kMaxTeamThreads> slice{};
  std::pair<int32_t, int32_t> Slice(int32_t k) const {
    return {int32_t(int64_t(count) * k / slices), int32_t(int64_t(count) * (k + 1) / slices)};
  }
};

// Points left painting behind one another. While points of one layer
// follow one another, the team holds one posted job for each helper, which
// goes from point to point as the calling thread publishes them: a
// helper steps its slice of a point as soon as the point is published,
// and then paints its band of the last point as soon as the bands of the
// point before that on the band's rows are done, instead of every member
// waiting for the whole of the last point's bands before the next point
// is posted. Each pixel still meets the points' dabs in their order: a
// band waits for the last point's bands on its rows, and a point's slices
// keep into a set of lists only once every band that read the set's last
// dabs is done (three points' lists are in use at once: the point being
// stepped, the one whose bands paint, and the one whose last bands may
// still paint).
//
// Each piece of work (a slice, a band, a part of a point's undo copies or
// fresh tiles) is taken by raising a word that holds its point's number,
// which fails for any other point's: a member that falls behind takes
// nothing of a point whose place a later point has taken, and reads a
// point's fields only once it holds one of its pieces. Whoever waits for a
// band no one has taken paints it itself (its own waits are then for
// bands that are done), so that a helper that sleeps, or stops watching,
// holds up nobody.
constexpr uint64_t kPieceFree = 0, kPieceTaken = 1, kPieceDone = 2;
constexpr uint64_t Piece(uint64_t point, uint64_t state) {
  return point << 2 | state;
}
constexpr int32_t kStreamPoints = 3;

struct alignas(64) PieceLine {
  std::atomic<uint64_t> word{Piece(0, kPieceDone)};
  QDRect painted = kEmptyInkRect;  // a slice's rectangle
};

struct StreamPoint {
  // Written before the point is published.
  int32_t count = 0;
  liquid_ink_step_proc step = nullptr;
  void* user = nullptr;
  bool paints_last = false;  // its step paints the last point's bands
  const DeferredTileCopy* copies = nullptr;
  int32_t copy_count = 0, copy_parts = 0;
  const FreshTileCell* fresh = nullptr;
  int32_t fresh_count = 0;
  // Written once its slices are stepped: its row bands (none: band 0
  // paints its lists whole, `cuts` band k's rows cuts[k] .. cuts[k + 1] - 1)
  // and, when they come after the last point's bands, the last point's
  // bands each waits for (after_first[k] .. after_end[k] - 1).
  int32_t bands = 0;
  bool after_last = false;
  std::array<int16_t, bw::platform::kMaxTeamThreads + 1> cuts{};
  std::array<int16_t, bw::platform::kMaxTeamThreads> after_first{}, after_end{};
  // The calling thread's: the point whose bands are handed to the team and
  // not yet seen done (0: none).
  uint64_t live = 0;
  // The point's undo copies' parts, then its fresh tiles, taken in turn:
  // the point's number (bits 32 ..), their count (16 .. 31) and the next
  // (0 .. 15).
  alignas(64) std::atomic<uint64_t> next_extra{0};
  std::atomic<int32_t> extras_done{0};
  std::array<PieceLine, bw::platform::kMaxTeamThreads> slice;
  std::array<PieceLine, bw::platform::kMaxTeamThreads> band;

  int32_t BandCount() const { return std::max(bands, 1); }
  void BandRows(int32_t k, int16_t* top, int16_t* bottom) const {
    *top = bands == 0 ? int16_t(INT16_MIN) : cuts[size_t(k)];
    *bottom = bands == 0 ? int16_t(INT16_MAX) : cuts[size_t(k) + 1];
  }
};

struct InkStream {
  // The last point published, and whether the helpers are to leave.
  alignas(64) std::atomic<uint64_t> published{0};
  std::atomic<bool> closed{false};
  // Helpers that stopped watching for the next point.
  alignas(64) std::atomic<int32_t> left{0};
  // Written before the team's jobs are posted.
  alignas(64) uint64_t first = 0;
  int32_t slices = 0;
  PaintTarget* layer = nullptr;
  // The calling thread's.
  bool open = false;
  uint64_t next = 1;            // the next point's number
  bool extras_pending = false;  // the last point's extras may not all be made
  std::array<StreamPoint, kStreamPoints> points;
  StreamPoint& Of(uint64_t point) { return points[point % kStreamPoints]; }
};

InkStream& Stream() {
  static InkStream stream;
  return stream;
}

// The set of lists the next point stepped behind keeps in.
int32_t NextKeepSet() {
  return int32_t(Stream().next % kStreamPoints);
}

// The row bands of a batch's weighed lists (WeighRows), as every member
// cuts them alike: none (0) when its dabs are too few for the team; their
// rows in `cuts`.
// How many they are (BatchBands), and the rows of them all.
int32_t CountBatchBands(const KeptDabs* lists, int32_t count, int32_t most, int32_t* top,
                        int32_t* bottom) {
  *top = INT32_MAX;
  *bottom = INT32_MIN;
  int64_t area = 0;
  for (int32_t l = 0; l < count; ++l) {
    *top = std::min(*top, lists[l].top);
    *bottom = std::max(*bottom, lists[l].bottom);
    area += lists[l].area;
  }
  if (area < kTeamInkPixels || *bottom <= *top) return 0;
  const auto bands = int32_t(std::min<int64_t>(most, (int64_t(*bottom) - *top) / kInkRowsPerBand));
  return bands < 2 ? 0 : bands;
}
int32_t BatchBands(const KeptDabs* lists, int32_t count, int32_t most, int16_t* cuts) {
  int32_t top, bottom;
  const int32_t bands = CountBatchBands(lists, count, most, &top, &bottom);
  if (bands != 0) CutWeighedBands(lists, count, top, bottom, bands, cuts);
  return bands;
}

// Band `band` of a point whose slices are all stepped: its rows of the
// batch (band 0 all of it when it is small); whether the team painted the
// batch in bands.
bool PaintInkSliceBand(const InkSteps& w, int32_t band) {
  InkBatch& b = Batch();
  int16_t cuts[bw::platform::kMaxTeamThreads + 1];
  const int32_t bands = BatchBands(b.Keep(), w.slices, w.slices, cuts);
  if (bands == 0 && band == 0)
    PaintKeptBatch(b.layer, b.Keep(), w.slices, INT16_MIN, INT16_MAX);
  else if (band < bands)
    PaintKeptBatch(b.layer, b.Keep(), w.slices, cuts[band], cuts[band + 1]);
  return bands != 0;
}

// Rows top .. bottom - 1 of `count` lists kept on other processors: every
// line of the rows and dabs of each list on those rows is asked for at
// once, before the reach scan reads the rows and the set-up the dabs that
// reach them (the scan came to each list's rows in turn, the set-up to the
// dabs only once the scan had found them).
void PaintKeptBand(PaintTarget* layer, const KeptDabs* lists, int32_t count, int16_t top,
                   int16_t bottom) {
  for (int32_t l = 0; l < count; ++l) {
    const KeptDabs& list = lists[l];
    if (!(list.bottom > top && list.top < bottom)) continue;
    bw::platform::prefetch_lines(list.rows.data(), list.rows.size() * sizeof(KeptDabs::Rows));
    bw::platform::prefetch_lines(list.dabs.data(), list.dabs.size() * sizeof(KeptInkDab));
  }
  PaintKeptBatch(layer, lists, count, top, bottom);
}

// The parts a point left painting behind makes its undo copies in, for each
// of its slices: more than the slices, so that those done with their bands
// first make most, and few enough that the word they take their parts from
// is not fought over (parts a quarter of a kilobyte long, 256 of them, had
// eight members wait on the count more than they copied).
constexpr int32_t kCopyPartsPerJob = 4;

// Steps bristles first .. end - 1 of `layer`'s batch into `list`, a
// slice's list (`first_slice` the first's), and returns the rectangle they
// painted. A slice keeps its dabs in its stepper's own list and copies them
// into the slice's once it is stepped: the slice's lines were read by the
// last bands on other processors, and taking each back as a dab came held
// up the stepping, the first slice's on the calling thread as much as the
// others (that list keeps in place only when it holds dabs the calling
// thread kept before).
QDRect StepSliceInto(KeptDabs* list, bool first_slice, PaintTarget* layer, int32_t first,
                     int32_t end, liquid_ink_step_proc step, void* user) {
  KeptDabs* const kept = t_keeping;
  PaintTarget* const kept_layer = t_keeping_layer;
  thread_local KeptDabs own;
  const bool in_place = first_slice && !list->dabs.empty();
  t_keeping = in_place ? list : &own;
  if (!in_place) own.Clear();
  t_keeping_layer = layer;
  t_stepping_slice = true;
  QDRect painted = kEmptyInkRect;
  for (int32_t i = first; i < end; ++i) UnionInto(&painted, step(user, i));
  WeighRows(LayerSizeOf(layer), t_keeping);
  if (!in_place) list->CopyFrom(own);
  t_stepping_slice = false;
  t_keeping = kept;
  t_keeping_layer = kept_layer;
  return painted;
}

// Steps slice `job` of a point's bristles, its dabs kept in the slice's own
// list, after its part of the batch's undo copies (no dab is painted before
// every slice is stepped: every copy is made by then).
void StepInkSliceOf(InkSteps& w, int32_t job) {
  InkBatch& b = Batch();
  CopyBatchPart(b, job, w.slices);
  const auto [first, end] = w.Slice(job);
  w.slice[size_t(job)].painted =
      StepSliceInto(&b.Keep()[size_t(job)], job == 0, b.layer, first, end, w.step, w.user);
}

// Job `job` of a point's bristles (bristle_team::run_judged_jobs): the
// first half step a slice of the bristles each, in order, their dabs kept
// in the slice's own list; the second half, once every slice is stepped,
// paint the batch in row bands (band 0 all of it when it is small).
void StepInkSlice(void* user, int32_t job, int32_t) {
  InkSteps& w = *static_cast<InkSteps*>(user);
  if (job >= w.slices && job < 2 * w.slices) {
    PaintInkSliceBand(w, job - w.slices);
    return;
  }
  if (job < 0 || job >= w.slices) return;
  StepInkSliceOf(w, job);
}

// --- Points left painting behind one another (InkStream) ---------------------

// How long a helper watches for the next point before it leaves the stream
// (as long as the team's helpers watch for the team's next point), and how
// long a wait for another member's piece spins before it yields between
// looks: past that the piece's member is off its processor.
constexpr int64_t kStreamWatchNs = bristle_team::kHelperWatchNs;
constexpr int64_t kStreamSpinNs = 100'000;

bool TakePiece(std::atomic<uint64_t>& word, uint64_t point) {
  uint64_t free = Piece(point, kPieceFree);
  return word.load(std::memory_order_relaxed) == free &&
         word.compare_exchange_strong(free, Piece(point, kPieceTaken), std::memory_order_acquire,
                                      std::memory_order_relaxed);
}

// Whether a band's word says the band of `point` is done: a later point
// holds the band's place only once every band of `point` was done.
bool BandDone(uint64_t word, uint64_t point) {
  return word >> 2 > point || word == Piece(point, kPieceDone);
}

// A piece already done is not waited for: the clock's read holds back the
// loads after it until those before it are in, and most waits (such as
// the calling thread's for the bands of the point three back) find every
// piece done, their words on other processors' lines.
template <class Done>
void AwaitPiece(Done done) {
  if (done()) return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(kStreamSpinNs);
  bool yield = false;
  for (int spins = 1; !done(); ++spins) {
    if (yield) {
      std::this_thread::yield();
      continue;
    }
    bw::platform::spin_pause();
    if (spins % 64 == 0) yield = std::chrono::steady_clock::now() >= until;
  }
}

// Steps slice `k` of `point` unless someone has taken it.
void StepStreamSlice(InkStream& s, uint64_t point, int32_t k) {
  StreamPoint& p = s.Of(point);
  PieceLine& line = p.slice[size_t(k)];
  if (!TakePiece(line.word, point)) return;
  const auto first = int32_t(int64_t(p.count) * k / s.slices);
  const auto end = int32_t(int64_t(p.count) * (k + 1) / s.slices);
  line.painted = StepSliceInto(&Batch().sets[point % kStreamPoints][size_t(k)], k == 0, s.layer,
                               first, end, p.step, p.user);
  line.word.store(Piece(point, kPieceDone), std::memory_order_release);
}

void AwaitBand(InkStream& s, uint64_t point, int32_t k);

// Paints band `k` of `point` unless someone has taken it, once the last
// point's bands on its rows are done.
void PaintStreamBand(InkStream& s, uint64_t point, int32_t k) {
  StreamPoint& p = s.Of(point);
  PieceLine& line = p.band[size_t(k)];
  if (!TakePiece(line.word, point)) return;
  if (p.after_last)
    for (int32_t j = p.after_first[size_t(k)]; j < p.after_end[size_t(k)]; ++j)
      AwaitBand(s, point - 1, j);
  int16_t top, bottom;
  p.BandRows(k, &top, &bottom);
  PaintKeptBand(s.layer, Batch().sets[point % kStreamPoints].data(), s.slices, top, bottom);
  line.word.store(Piece(point, kPieceDone), std::memory_order_release);
}

// Waits for band `k` of `point`, painting it when no one has taken it: its
// own waits are then for bands that are done (a point's bands are handed
// out only once those of the point two before are done).
void AwaitBand(InkStream& s, uint64_t point, int32_t k) {
  std::atomic<uint64_t>& word = s.Of(point).band[size_t(k)].word;
  AwaitPiece([&] {
    const uint64_t seen = word.load(std::memory_order_acquire);
    if (seen == Piece(point, kPieceFree)) PaintStreamBand(s, point, k);
    return BandDone(word.load(std::memory_order_acquire), point);
  });
}

// Makes the parts of `point`'s undo copies, then brings in its fresh tiles
// (with `fresh`; else their first writes do), that no one has taken yet.
void MakeStreamExtras(InkStream& s, uint64_t point, bool fresh = true) {
  StreamPoint& p = s.Of(point);
  for (;;) {
    uint64_t seen = p.next_extra.load(std::memory_order_relaxed);
    if (seen >> 32 != point || (seen & 0xFFFF) >= (seen >> 16 & 0xFFFF)) return;
    if (!p.next_extra.compare_exchange_weak(seen, seen + 1, std::memory_order_acquire,
                                            std::memory_order_relaxed))
      continue;
    const auto i = int32_t(seen & 0xFFFF);
    if (i < p.copy_parts) {
      CopyPart(p.copies, size_t(p.copy_count), i, p.copy_parts);
    } else if (fresh) {
      const FreshTileCell& f = p.fresh[size_t(i - p.copy_parts)];
      if (Tile* t = FetchTile(f.plane, f.column, f.row, true, false)) UnlockTile(t);
    }
    p.extras_done.fetch_add(1, std::memory_order_release);
  }
}

// A helper's job while points follow one another (bristle_team::
// post_judged_jobs): at each point published it steps its slice unless
// someone has taken it (the calling thread takes those of helpers that
// come late), paints its band of the last point, and then makes what is
// left of the point's undo copies and fresh tiles. Job 0 is the calling
// thread's own.
void StreamJob(void* user, int32_t job, int32_t) {
  InkStream& s = *static_cast<InkStream*>(user);
  if (job <= 0 || job >= s.slices) return;
  for (uint64_t point = s.first;; ++point) {
    uint64_t seen = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(kStreamWatchNs);
    for (int spins = 1;; ++spins) {
      if (s.closed.load(std::memory_order_acquire)) return;
      seen = s.published.load(std::memory_order_acquire);
      if (seen >= point) break;
      bw::platform::spin_pause();
      if (spins % 64 == 0 && std::chrono::steady_clock::now() >= until) {
        s.left.fetch_add(1, std::memory_order_relaxed);
        return;
      }
    }
    StepStreamSlice(s, point, job);
    PaintStreamBand(s, point - 1, job);
    MakeStreamExtras(s, point);
  }
}

// Waits for `point`'s bands when they are handed to the team, painting
// those no one has taken (calling thread).
void FinishStreamBands(InkStream& s, uint64_t point) {
  StreamPoint& p = s.Of(point);
  if (point == 0 || p.live != point) return;
  for (int32_t k = 0; k < p.BandCount(); ++k) AwaitBand(s, point, k);
  p.live = 0;
}

// Makes what is left of the last point's undo copies, waits for the fresh
// tiles helpers bring in, and lets go the copies' tiles (calling thread).
void SettleInkExtras() {
  InkStream& s = Stream();
  if (!s.extras_pending) return;
  s.extras_pending = false;
  const uint64_t point = s.next - 1;
  StreamPoint& p = s.Of(point);
  // (the fresh tiles no helper has taken are left to their first writes,
  // off the calling thread)
  MakeStreamExtras(s, point, false);
  const int32_t extras = p.copy_parts + p.fresh_count;
  AwaitPiece([&] { return p.extras_done.load(std::memory_order_acquire) == extras; });
  InkBatch& b = Batch();
  ReleaseBatchCopies(b);
  b.fresh.clear();
}

// Ends the stream, if open (calling thread): every band handed to the team
// painted, the last point's extras made, and the helpers' jobs ended. The
// last point's own dabs wait in the pending lists.
void CloseInkStream() {
  InkStream& s = Stream();
  if (!s.open) return;
  s.closed.store(true, std::memory_order_release);
  for (uint64_t point = s.next > kStreamPoints ? s.next - kStreamPoints : 1; point < s.next;
       ++point)
    FinishStreamBands(s, point);
  SettleInkExtras();
  bristle_team::finish_posted_jobs();
  s.open = false;
}

// The last point's bands each band of `p` waits for: those on its rows.
void SetAfterLast(StreamPoint& p, const StreamPoint& last) {
  p.after_last = true;
  for (int32_t k = 0; k < p.BandCount(); ++k) {
    int16_t top, bottom;
    p.BandRows(k, &top, &bottom);
    int32_t first = last.BandCount(), end = 0;
    for (int32_t j = 0; j < last.BandCount(); ++j) {
      int16_t t, b;
      last.BandRows(j, &t, &b);
      if (b > top && t < bottom) {
        first = std::min(first, j);
        end = j + 1;
      }
    }
    p.after_first[size_t(k)] = int16_t(first);
    p.after_end[size_t(k)] = int16_t(end);
  }
}

// Readies the batch for the next point of the layer (main thread): the
// last point's extras made and its copies' tiles let go, and the set of
// lists the next point keeps in free of the bands that read it. The last
// point's dabs wait in the pending lists, and the bands of the point
// before may go on painting.
void FinishInkPosted() {
  if (omp_in_parallel()) return;
  InkStream& s = Stream();
  SettleInkExtras();
  if (s.next > kStreamPoints) FinishStreamBands(s, s.next - kStreamPoints);
}

// A point's stepped lists painted at once: in row bands by the team when
// there is one and they are enough for it.
void PaintSteppedPoint(PaintTarget* layer, const KeptDabs* lists, int32_t count) {
  const int32_t team = bristle_team::sharing_team();
  int16_t cuts[bw::platform::kMaxTeamThreads + 1];
  const int32_t bands = team >= 2 ? BatchBands(lists, count, team, cuts) : 0;
  if (bands >= 2) {
    InkBands work{layer, lists, count, bands, cuts};
    bristle_team::run_judged_jobs(bands, &PaintInkBand, &work);
    g_team_ink_batches.fetch_add(1, std::memory_order_relaxed);
  } else {
    PaintKeptBatch(layer, lists, count, INT16_MIN, INT16_MAX);
  }
}

// Ends a point left painting behind: the team's posted point finished
// (FinishInkPosted) and the dabs still waiting painted. Main thread only.
void FinishInkBehind() {
  InkBatch& b = Batch();
  if (omp_in_parallel()) return;
  CloseInkStream();
  if (b.pending_count > 0) {
    KeptDabs* const lists = b.Pending();
    const int32_t count = b.pending_count;
    b.pending_count = 0;
    PaintSteppedPoint(b.layer, lists, count);
    for (int32_t k = 0; k < count; ++k) lists[k].Clear();
  }
  if (!b.open) b.layer = nullptr;
}

// Whether a waiting copy's tile is one the pending lists' dabs may write:
// it must then be copied after they are painted.
bool CopiesMeetPending(InkBatch& b) {
  if (b.copies.empty() || b.pending_count == 0) return false;
  QDRect box = kEmptyInkRect;
  const KeptDabs* const lists = b.Pending();
  for (int32_t l = 0; l < b.pending_count; ++l)
    for (const KeptInkDab& k : lists[l].dabs) {
      // (the colour's ring reaches as far as the dab's rows, KeptRows)
      int32_t top, bottom;
      KeptRows(k, &top, &bottom);
      const QDRect r = KeptPixelRect(k);
      const int32_t m = int32_t(r.top) - top;
      UnionInto(&box,
                QDRect{int16_t(std::max(top, -32768)), int16_t(std::max(r.left - m, -32768)),
                       int16_t(std::min(bottom, 32767)), int16_t(std::min(r.right + m, 32767))});
    }
  for (const DeferredTileCopy& c : b.copies) {
    const int32_t left = int32_t(c.column) * kTileSize, top = int32_t(c.row) * kTileSize;
    if (left < box.right && left + kTileSize > box.left && top < box.bottom &&
        top + kTileSize > box.top)
      return true;
  }
  return false;
}

// The share of a point's pixels, in sixteenths of an even share, of the
// band the calling thread paints of a point left painting behind: it
// begins it once it has published the point and stepped its slice, and
// has the next point's set-up to make before it publishes the next, while
// the helpers go from band to band. With 6 sixteenths (which suited a
// team that waited for every band of a point before the next) the calling
// thread was busy all the time between points and took the slices of
// helpers still painting; with 3 the points came 21.2-21.6 thousand cycles
// apart instead of 22.4-22.8 (medians, a trace of the ink passage at 8
// threads, with the slices taken after the band).
constexpr int64_t kCallerBandSixteenths = 3;

// The fewest bristles a slice is given.
constexpr int32_t kInkBristlesPerSlice = 4;

}  // namespace

QDRect step_liquid_ink_bristles(int32_t count, liquid_ink_step_proc step, void* user) {
  InkBatch& b = Batch();
  const brush_variant* v = engine_current_variant();
  const int32_t team = bristle_team::sharing_team();
  const auto animator = static_cast<AnimatorKind>(v != nullptr ? v->volume_animator : 0);
  // Bristles step apart when all they place is kept and nothing they read
  // moves as they place it: the random and sequential animators draw from
  // the program's generator, and a clone's sample reads the host.
  const bool apart = b.open && t_keeping == &b.Keep()[0] && v != nullptr &&
                     KeepsDabs(v->liquid_ink_type) &&
                     !(v->clone_sample != 0 && engine_clone_source() != nullptr) &&
                     animator != AnimatorKind::Random && animator != AnimatorKind::Sequential &&
                     animator != AnimatorKind::Clone;
  const int32_t slices = apart && team >= 2 ? std::min(team, count / kInkBristlesPerSlice) : 1;
  QDRect painted = kEmptyInkRect;
  // A point left painting behind is painted before anything else paints.
  if (!(slices >= 2 && b.behind_allowed)) FinishInkBehind();
  if (slices < 2) {
    MakeBatchCopies(b);
    for (int32_t i = 0; i < count; ++i) UnionInto(&painted, step(user, i));
    return painted;
  }
  KeptDabs* const keep = b.Keep();
  if (b.behind_allowed) {
    // Whatever else is kept is painted first (the hook below is this
    // point's until it is finished), the last point's dabs by this point's
    // team: they are the hook's own when it holds them, unless dab runs
    // were kept after them. Copies of tiles they may write wait for them.
    if (b.pending_count > 0 && (kept_dab_count() != 0 || run_painting_behind())) FinishInkBehind();
    if (b.pending_count > 0) set_kept_model_work(nullptr);
    finish_painting_behind();
    if (CopiesMeetPending(b)) FinishInkBehind();
    // A team of another size ends the stream and paints the last point
    // now; one whose helpers stopped watching is posted afresh.
    InkStream& s = Stream();
    if ((s.open && s.slices != slices) || (b.pending_count > 0 && b.pending_count != slices))
      FinishInkBehind();
    if (s.open && s.left.load(std::memory_order_relaxed) > 0) CloseInkStream();
    const uint64_t point = s.next;
    // (the copies' tiles are none that bands still painting write, and
    // the copies are made before any band of the point)
    if (!b.copies.empty())
      for (uint64_t q = point > 2 ? point - 2 : 1; q < point; ++q) FinishStreamBands(s, q);
    bool posted = s.open;
    if (!posted) {
      s.first = point;
      s.slices = slices;
      s.layer = b.layer;
      s.closed.store(false, std::memory_order_relaxed);
      s.left.store(0, std::memory_order_relaxed);
      posted = bristle_team::post_judged_jobs(slices, &StreamJob, &s, true);
      s.open = posted;
    }
    if (posted) {
      StreamPoint& p = s.Of(point);
      p.count = count;
      p.step = step;
      p.user = user;
      p.paints_last = b.pending_count > 0;
      p.copies = b.copies.data();
      p.copy_count = int32_t(b.copies.size());
      p.copy_parts = b.copies.empty() ? 0 : kCopyPartsPerJob * slices;
      p.fresh = b.fresh.data();
      p.fresh_count = int32_t(b.fresh.size());
      if (p.copy_parts + p.fresh_count > 0xFFFF) {
        // (too many to count in the extras' word: the copies made here, the
        // fresh tiles left to their first writes)
        MakeBatchCopies(b);
        b.fresh.clear();
        p.copy_parts = p.fresh_count = 0;
      }
      p.next_extra.store(point << 32 | uint64_t(p.copy_parts + p.fresh_count) << 16,
                         std::memory_order_relaxed);
      p.extras_done.store(0, std::memory_order_relaxed);
      for (int32_t k = 0; k < slices; ++k)
        p.slice[size_t(k)].word.store(Piece(point, kPieceFree), std::memory_order_relaxed);
      if (p.paints_last) {
        // The pending point's bands, handed to the team.
        StreamPoint& last = s.Of(point - 1);
        for (int32_t k = 0; k < slices; ++k)
          last.band[size_t(k)].word.store(
              Piece(point - 1, k < last.BandCount() ? kPieceFree : kPieceDone),
              std::memory_order_relaxed);
        last.live = point - 1;
        b.pending_count = 0;
        if (last.bands != 0) g_team_ink_batches.fetch_add(1, std::memory_order_relaxed);
      }
      s.next = point + 1;
      s.extras_pending = true;
      s.published.store(point, std::memory_order_release);
      // The calling thread steps its slice, paints band 0 of the last
      // point, steps the slices no helper has taken by then (a helper still
      // painting its last band takes its slice late), and once all are
      // stepped (`step` and `user` are the caller's) leaves the bands
      // painting behind and this point's dabs to the next. A helper held
      // off its processor in the middle of a slice leaves the stream to the
      // calling thread to end.
      StepStreamSlice(s, point, 0);
      if (p.paints_last) PaintStreamBand(s, point - 1, 0);
      for (int32_t k = 1; k < slices; ++k) StepStreamSlice(s, point, k);
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
      int32_t stepped = 0;
      for (int spins = 1; stepped < slices; ++spins) {
        if (p.slice[size_t(stepped)].word.load(std::memory_order_acquire) ==
            Piece(point, kPieceDone)) {
          ++stepped;
          continue;
        }
        bw::platform::spin_pause();
        if (spins % 64 == 0 && std::chrono::steady_clock::now() >= until) {
          CloseInkStream();
          break;
        }
      }
      for (int32_t k = 0; k < slices; ++k) UnionInto(&painted, p.slice[size_t(k)].painted);
      // This point's bands, cut now, while the helpers paint.
      int32_t top, bottom;
      KeptDabs* const lists = &b.sets[point % kStreamPoints][0];
      p.bands = CountBatchBands(lists, slices, slices, &top, &bottom);
      if (p.bands != 0)
        CutWeighedBands(lists, slices, top, bottom, p.bands, p.cuts.data(), kCallerBandSixteenths);
      p.after_last = false;
      if (p.paints_last) SetAfterLast(p, s.Of(point - 1));
      b.pending_set = int32_t(point % kStreamPoints);
      b.pending_count = slices;
      b.stepped = true;
      g_team_ink_steps.fetch_add(1, std::memory_order_relaxed);
      // (the batch keeps no more: its dabs are stepped)
      t_keeping = nullptr;
      t_keeping_layer = nullptr;
      // The lists, the copies' tiles and the bands stay until they are
      // painted: by the next point's team, or before anything else reads
      // or writes a picture (the kept work of the dab runs).
      set_kept_model_work(&FinishInkBehind);
      // (the next point's `begin` looks at the bands of the point two
      // before this one, handed out a point ago and done by now: their
      // words, on the lines of the helpers that painted them, are asked
      // for here, so that it finds them in its own cache)
      if (point > 2)
        for (int32_t k = 0; k < s.Of(point - 2).BandCount(); ++k)
          bw::platform::prefetch_for_reading(&s.Of(point - 2).band[size_t(k)].word);
      return painted;
    }
    FinishInkBehind();
  }
  // One team point steps the slices and then paints the dabs: the dabs
  // are painted here, and the batch is left with none.
  InkSteps work;
  work.count = count;
  work.slices = slices;
  work.step = step;
  work.user = user;
  bristle_team::run_judged_jobs(slices, &StepInkSlice, &work);
  ReleaseBatchCopies(b);
  int16_t cuts[bw::platform::kMaxTeamThreads + 1];
  if (BatchBands(keep, slices, slices, cuts) != 0)
    g_team_ink_batches.fetch_add(1, std::memory_order_relaxed);
  for (int32_t k = 0; k < slices; ++k) {
    UnionInto(&painted, work.slice[size_t(k)].painted);
    keep[k].Clear();
  }
  b.lists = 1;
  g_team_ink_steps.fetch_add(1, std::memory_order_relaxed);
  return painted;
}

void paint_liquid_ink_batch() {
  InkBatch& b = Batch();
  if (!b.open) return;
  if (b.stepped) {
    // (the point's dabs are stepped, and wait for the next point's team)
    b.open = false;
    b.stepped = false;
    t_keeping = nullptr;
    t_keeping_layer = nullptr;
    return;
  }
  // (a point left painting behind comes first)
  FinishInkBehind();
  MakeBatchCopies(b);
  b.open = false;
  t_keeping = nullptr;
  t_keeping_layer = nullptr;
  b.top = INT32_MAX;
  b.bottom = INT32_MIN;
  b.area = 0;
  KeptDabs* const keep = b.Keep();
  bool any = false;
  for (int32_t l = 0; l < b.lists; ++l) {
    const KeptDabs& k = keep[l];
    b.top = std::min(b.top, k.top);
    b.bottom = std::max(b.bottom, k.bottom);
    b.area += k.area;
    any = any || !k.dabs.empty();
  }
  if (any) {
    const int32_t team = bristle_team::sharing_team();
    const int32_t bands =
        team >= 2 && b.area >= kTeamInkPixels
            ? int32_t(std::min<int64_t>(team, (int64_t(b.bottom) - b.top) / kInkRowsPerBand))
            : 1;
    if (bands >= 2) {
      int16_t cuts[bw::platform::kMaxTeamThreads + 1];
      CutBands(LayerSizeOf(b.layer), keep, b.lists, b.top, b.bottom, bands, cuts);
      InkBands work{b.layer, keep, b.lists, bands, cuts};
      bristle_team::run_judged_jobs(work.bands, &PaintInkBand, &work);
      g_team_ink_batches.fetch_add(1, std::memory_order_relaxed);
    } else {
      PaintKeptBatch(b.layer, keep, b.lists, INT16_MIN, INT16_MAX);
    }
  }
  for (int32_t l = 0; l < b.lists; ++l) keep[l].Clear();
  b.lists = 1;
  b.top = INT32_MAX;
  b.bottom = INT32_MIN;
  b.area = 0;
  b.layer = nullptr;
}

int64_t liquid_ink_steps_taken_by_teams() {
  return g_team_ink_steps.load(std::memory_order_relaxed);
}

int64_t liquid_ink_batches_painted_by_teams() {
  return g_team_ink_batches.load(std::memory_order_relaxed);
}

void prepare_liquid_ink_undo_for_dab(PaintTarget* layer, float cx, float cy, float radius) {
  const brush_variant* v = engine_current_variant();
  if (layer == nullptr) return;
  FinishInkBehind();
  const float half = radius * (1.0f + (v ? v->smoothness : 0.0f));
  SaveRectForUndo(layer, cx - half, cy - half, cx + half, cy + half);
}

namespace {

// Saves the tiles of every plane of `layer` the bristles' dabs may reach
// (prepare_liquid_ink_undo_for_bristles), their copies' pixels left to
// `copies` when given.
void SaveBristlesForUndo(PaintTarget* layer, const void* records, int32_t count, size_t record_size,
                         float radius, std::vector<DeferredTileCopy>* copies,
                         std::vector<FreshTileCell>* fresh = nullptr) {
  const brush_variant* v = engine_current_variant();
  float l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
  const unsigned char* p = static_cast<const unsigned char*>(records);
  for (int32_t i = 0; i < count; ++i) {
    float s[4];
    std::memcpy(s, p + size_t(i) * record_size, sizeof s);
    l = std::min({l, s[0], s[2]});
    r = std::max({r, s[0], s[2]});
    t = std::min({t, s[1], s[3]});
    b = std::max({b, s[1], s[3]});
  }
  const float m = radius * (1.0f + (v ? v->smoothness : 0.0f));
  if (copies != nullptr) set_deferred_tile_copies(copies);
  if (fresh != nullptr) set_fresh_tile_cells(fresh);
  SaveRectForUndo(layer, l - m, t - m, r + m, b + m);
  set_fresh_tile_cells(nullptr);
  if (copies != nullptr) set_deferred_tile_copies(nullptr);
}

}  // namespace

void prepare_liquid_ink_undo_for_bristles(PaintTarget* layer, const void* records, int32_t count,
                                          size_t record_size, float radius) {
  if (layer == nullptr || records == nullptr || count <= 0) return;
  FinishInkBehind();
  // The batch open on this layer paints nothing before its copies are
  // made: their pixels are left to it (to the team's slices when it steps
  // the bristles).
  InkBatch& batch = Batch();
  const bool defer = batch.open && batch.layer == layer && !omp_in_parallel();
  SaveBristlesForUndo(layer, records, count, record_size, radius, defer ? &batch.copies : nullptr);
}

void prepare_liquid_ink_undo_ahead(PaintTarget* layer, const void* records, int32_t count,
                                   size_t record_size, float radius) {
  if (layer == nullptr || records == nullptr || count <= 0) return;
  InkBatch& batch = Batch();
  if (omp_in_parallel() || batch.open) {
    prepare_liquid_ink_undo_for_bristles(layer, records, count, record_size, radius);
    return;
  }
  // A point of another layer is painted first, and the last point's copies
  // are made and their tiles let go when it holds some (a full tile budget
  // may need them); the points
  // of this layer go on painting meanwhile: their bands write only tiles
  // their own undo saved, whose copies stay as they are, and the copies
  // made here take their pixels in the next batch, before any of its dabs
  // and after the dabs still waiting when those may reach their tiles
  // (step_liquid_ink_bristles).
  if (batch.layer != layer)
    FinishInkBehind();
  else if (!batch.copies.empty())
    FinishInkPosted();
  SaveBristlesForUndo(layer, records, count, record_size, radius, &batch.ahead, &batch.fresh_ahead);
}
