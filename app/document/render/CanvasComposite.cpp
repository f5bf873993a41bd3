#include "app/document/render/CanvasComposite.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <utility>

#include "BrushEngine/dabs/BristleTeam.h"
#include "app/document/compositing/CompositeKernelChoice.h"
#include "app/document/layers/Flatten.h"
#include "app/document/model/DocumentDataSources.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/FrameStack.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/render/ReducedTiles.h"
#include "app/document/render/ViewRows.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selectionops/ChannelDisplay.h"
#include "app/document/view/ViewState.h"
#include "platform/os/threads.h"
#include "platform/os/zeroed_buffer.h"
#include "rip/CompositeMethods.h"
#include "rip/FixedMath.h"
#include "rip/RIPGlobals.h"
#include "rip/Renderer.h"
#include "rip/StreamedWords.h"

namespace {

// --- Per-thread scratch -------------------------------------------------

// The longest side of a view tile, the piece of a band one thread draws.
constexpr int32_t kViewTileSide = 256;
// The work (pixels drawn or read, as BandPlan::run counts it) that makes a
// thread's share of a band worth a team: several times what waking a team
// costs on an idle machine even for the cheapest passes (a canvas copied
// onto the paper takes about a nanosecond for eight pixels on one core), so
// that a whole view, drawn at the end of every played script's pass, is
// shared by most of a team of eight rather than by half of it.
constexpr int64_t kBandPixelsPerThread = 131072;

// A thread's tile-sized buffers are zeroed buffers, each mapped for itself,
// so their pages become resident only when written: only frame stacks, wet
// layers and layer masks use them, and zeroing heap memory touched every
// page of every thread's (about 11 MB at 15 threads, headless too).
template <class T>
using UntouchedBuffer = bw::platform::ZeroedBuffer<T>;

// Zeroed at first use; std::bad_alloc when memory is short.
template <class T>
void need_zeros(UntouchedBuffer<T>& buffer, size_t n) {
  if (buffer.empty() && !buffer.assign_zeroed(n)) throw std::bad_alloc();
}

struct ThreadScratch {
  std::vector<uint32_t> row;
  UntouchedBuffer<uint32_t> onion;      // 240 x 240
  UntouchedBuffer<uint32_t> wet[2];     // 240 x 240 each
  UntouchedBuffer<uint8_t> mask_block;  // 240 x 240 bytes
  // One view tile, kViewTileSide squared. A band is drawn by as many
  // threads as its work repays (a headless window's whole view by about
  // seven of 15), so most threads' cells are never written.
  UntouchedBuffer<uint32_t> cell;
  // Whole tiles of one value each, for cells of one value that have no tile
  // in memory (see cell_pixels): two, as a band's passes alternate between
  // the paper's value and a layer's or the depth's. Kept while the values
  // last, so a redraw fills each at most once.
  struct Uniform {
    UntouchedBuffer<uint32_t> pixels;
    uint32_t value = 0;
    bool filled = false;
  };
  Uniform uniform[2];
  uint8_t uniform_last = 0;  // the one used last
};

struct ScratchSet {
  int32_t threads = 0;
  int32_t row_pixels = 0;
  int32_t limit = 0;
  std::vector<ThreadScratch> per;
};

ScratchSet& scratch_set() {
  static ScratchSet s;
  return s;
}

// Makes every thread's row hold `pixels` and, when asked, the tile-sized
// buffers. Main thread only; false when memory is short.
bool ensure_scratch(int32_t pixels, bool tiles) {
  ScratchSet& s = scratch_set();
  if (s.limit > 0 && pixels > s.limit) return false;
  try {
    // Grown to the team about to run, which may be larger than at the
    // first use.
    const int team = std::clamp(omp_get_max_threads(), 1, bw::platform::kMaxTeamThreads);
    if (team > s.threads) {
      s.per.resize(size_t(team));
      s.threads = team;
    }
    // The prefilter's scratch tiles, for threads the team gained since the
    // last picture was made.
    if (picture_thread_scratch().entries != nullptr)
      alloc_thread_scratch_tiles(&picture_thread_scratch());
    for (ThreadScratch& t : s.per) {
      if (int32_t(t.row.size()) < pixels) t.row.assign(size_t(pixels), 0);
      if (tiles) {
        need_zeros(t.onion, kTileWords);
        for (auto& w : t.wet) need_zeros(w, kTileWords);
        need_zeros(t.mask_block, kTileWords);
        need_zeros(t.cell, size_t(kViewTileSide) * kViewTileSide);
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  s.row_pixels = std::max(s.row_pixels, pixels);
  return true;
}

ThreadScratch* thread_scratch() {
  ScratchSet& s = scratch_set();
  const int t = bw::platform::team_slot();
  if (t < 0 || t >= s.threads) return nullptr;
  return &s.per[size_t(t)];
}

// --- Geometry -----------------------------------------------------------

enum class RegionRule { grow_and_test, test, grow, none };

struct Band {
  canvas* cv = nullptr;
  uint32_t* pixels = nullptr;
  QDRect rect{0, 0, 0, 0};
  const ViewTransformPair* xf = nullptr;
  LongPoint anchor{0, 0};  // picture position of the band's top-left pixel
};

Band make_band(canvas* c, uint32_t* pixels, const QDRect& rect, const ViewTransformPair& xf) {
  Band b;
  b.cv = c;
  b.pixels = pixels;
  b.rect = rect;
  b.xf = &xf;
  b.anchor = view_point_to_picture(xf, QDPoint{rect.top, rect.left});
  return b;
}

// The picture position of band pixel (h, v), the same for every tile.
LongPoint position_at(const Band& b, int32_t h, int32_t v) {
  const fixed_xform& m = b.xf->to_picture;
  const int64_t dh = h - b.rect.left, dv = v - b.rect.top;
  return LongPoint{static_cast<int32_t>(b.anchor.x + dh * m.a + dv * m.c),
                   static_cast<int32_t>(b.anchor.y + dh * m.b + dv * m.d)};
}

struct TileJob {
  QDRect in_tile{0, 0, 0, 0};  // tile relative
  QDRect covered{0, 0, 0, 0};  // band pixels, view coordinates
  LongPoint position{0, 0};    // plane position of covered's top-left
  QDPoint origin{0, 0};        // tile origin in plane pixels
};

// The per-tile preparation shared by the loops. `update` is in plane
// coordinates; (oh, ov) is the plane's origin on the canvas (layers).
bool prepare_tile(const Band& b, int32_t r, int32_t c, const QDRect& update, int32_t plane_w,
                  int32_t plane_h, bool layer, int32_t oh, int32_t ov, RegionRule rule,
                  TileJob* job) {
  const int32_t ty = r * kTileSize, tx = c * kTileSize;
  QDRect in{int16_t(std::max<int32_t>(ty, update.top) - ty),
            int16_t(std::max<int32_t>(tx, update.left) - tx),
            int16_t(std::min<int32_t>(ty + kTileSize, update.bottom) - ty),
            int16_t(std::min<int32_t>(tx + kTileSize, update.right) - tx)};
  in.right = int16_t(std::min<int32_t>(in.right, plane_w - tx));
  in.bottom = int16_t(std::min<int32_t>(in.bottom, plane_h - ty));
  if (layer) {
    const int32_t h = oh + tx, v = ov + ty;
    const int32_t W = b.cv->width, H = b.cv->height;
    if (in.left + h >= W || in.top + v >= H || in.right + h <= 0 || in.bottom + v <= 0) {
      return false;
    }
    in.left = int16_t(std::max<int32_t>(in.left, -h));
    in.top = int16_t(std::max<int32_t>(in.top, -v));
    in.right = int16_t(std::min<int32_t>(in.right, W - h));
    in.bottom = int16_t(std::min<int32_t>(in.bottom, H - v));
  }
  if (in.right <= in.left || in.bottom <= in.top) return false;
  const QDRect canvas_rect = qd_rect_offset(in, tx + oh, ty + ov);
  QDRect view = picture_rect_to_view(*b.xf, canvas_rect);
  if (rule == RegionRule::grow_and_test || rule == RegionRule::grow) {
    view = QDRect{int16_t(view.top - 1), int16_t(view.left - 1), int16_t(view.bottom + 1),
                  int16_t(view.right + 1)};
  }
  if ((rule == RegionRule::grow_and_test || rule == RegionRule::test) &&
      !view_visible_region().meets(view)) {
    return false;
  }
  const QDRect covered = qd_rect_intersect(view, b.rect);
  if (qd_rect_empty(covered)) return false;
  job->in_tile = in;
  job->covered = covered;
  LongPoint p = position_at(b, covered.left, covered.top);
  p.x -= oh * 0x10000;
  p.y -= ov * 0x10000;
  job->position = p;
  job->origin = QDPoint{int16_t(ty), int16_t(tx)};
  return true;
}

// The fields a pixel-rows call and a mask-rows call share: where the tile
// job lands in the band, and the thread's scratch row.
template <typename Call>
Call band_call(const Band& b, const TileJob& job, int16_t mode, ThreadScratch* ts) {
  Call call;
  call.mode = mode;
  call.to_picture = b.xf->to_picture;
  call.span = job.covered;
  call.position = job.position;
  call.origin = job.origin;
  call.clip = job.in_tile;
  call.band = b.pixels;
  call.band_rect = b.rect;
  if (ts) {
    call.scratch = ts->row.data();
    call.scratch_pixels = int32_t(ts->row.size());
  }
  return call;
}

ViewRowsCall rows_call(const Band& b, const TileJob& job, int16_t mode, const uint32_t* source,
                       ThreadScratch* ts) {
  ViewRowsCall call = band_call<ViewRowsCall>(b, job, mode, ts);
  call.source = source;
  call.row_length = kTileSize;
  call.source_rows = kTileSize;
  return call;
}

MaskRowsCall mask_call(const Band& b, const TileJob& job, int16_t mode, const uint8_t* bytes,
                       int32_t row_length, ThreadScratch* ts) {
  MaskRowsCall call = band_call<MaskRowsCall>(b, job, mode, ts);
  call.mask = bytes;
  call.row_length = row_length;
  return call;
}

// The pixels of cell (c, r) for reading, and in `*tile` its tile, pinned,
// which the caller unlocks. A cell of one value with no tile in memory is
// read from the thread's whole tile of that value instead (`*tile` null):
// loading it would look through every tile in the store for one of that
// value (under the store's list lock, every drawing thread in turn) or fill
// a new one, and then take it from the cell that held it. Nothing writes
// the planes while a view is drawn, so the cell's value stands. Null when
// the cell has no pixels to be had.
const uint32_t* cell_pixels(TilePicture* plane, int32_t r, int32_t c, ThreadScratch* ts,
                            Tile** tile) {
  *tile = nullptr;
  if (ts && r >= 0 && c >= 0 && r < GetTilesDown(plane) && c < GetTilesAcross(plane)) {
    const TileSlot* slot = GetTileSlot(plane, r * GetTilesAcross(plane) + c);
    if (slot->tile.load(std::memory_order_acquire) == nullptr &&
        TileSlotHasFlags(slot, kSlotConstant)) {
      const uint32_t value = slot->value.load(std::memory_order_acquire);
      ThreadScratch::Uniform* u = nullptr;
      for (ThreadScratch::Uniform& k : ts->uniform)
        if (k.filled && k.value == value) u = &k;
      if (!u) {
        u = &ts->uniform[ts->uniform_last ^ 1];
        if (u->pixels.empty() && !u->pixels.assign_zeroed(kTileWords)) u = nullptr;
        if (u) {
          std::fill(u->pixels.data(), u->pixels.data() + kTileWords, value);
          u->value = value;
          u->filled = true;
        }
      }
      if (u) {
        ts->uniform_last = uint8_t(u - ts->uniform);
        return u->pixels.data();
      }
    }
  }
  *tile = FetchTile(plane, int16_t(c), int16_t(r), false, false);
  return *tile ? (*tile)->pixels : nullptr;
}

// The pixels of a view's colour cell, as cell_pixels gives them. A reduced
// view keeps reduced copies by tile: it reads the tile itself.
const uint32_t* view_cell_pixels(TilePicture* plane, int32_t r, int32_t c, int32_t view_scale,
                                 ThreadScratch* ts, Tile** tile) {
  return cell_pixels(plane, r, c, view_reduction_for_scale(view_scale).none() ? ts : nullptr, tile);
}

// The bytes of a mask tile for pixel tile (c, r): tile (c / 4, r) at byte
// (c mod 4) x 240 of each 960-byte row. Pinned; null when missing.
Tile* fetch_mask_tile(TilePicture* plane, int32_t r, int32_t c, const uint8_t** bytes) {
  if (!plane) return nullptr;
  Tile* t = FetchTile(plane, int16_t(c / 4), int16_t(r), false, false);
  if (!t) return nullptr;
  *bytes = reinterpret_cast<const uint8_t*>(t->pixels) + (c % 4) * kTileSize;
  return t;
}

TilePicture* plane_of(const TilePictureRef& ref) {
  return ref.IsValid() ? ref.GetPicture() : nullptr;
}

// The part of a tile the row routines may read for an in-tile rectangle:
// its top and left reach 2 pixels further where they are at least 3.
QDRect sampled_rect(const QDRect& in) {
  return QDRect{int16_t(in.top >= 3 ? in.top - 2 : in.top),
                int16_t(in.left >= 3 ? in.left - 2 : in.left), in.bottom, in.right};
}

// The part of a scratch tile (wet paint, onion skin, mask block) to fill for
// an in-tile rectangle: the sampled part, and when the view is zoomed out
// the prefilter's blocks around it, which start up to a block before the
// sampled part and end up to a block after it. Left unfilled, those pixels
// would hold whatever the thread's last tile left there.
QDRect filled_rect(const QDRect& in, int32_t view_scale) {
  const ViewReduction red = view_reduction_for_scale(view_scale);
  const int32_t reach = red.none() ? 0 : (red.box() ? red.num : 2);
  const QDRect s = sampled_rect(in);
  return QDRect{int16_t(std::max(0, s.top - reach)), int16_t(std::max(0, s.left - reach)),
                int16_t(std::min<int32_t>(kTileSize, s.bottom + reach)),
                int16_t(std::min<int32_t>(kTileSize, s.right + reach))};
}

// --- Wet paint ----------------------------------------------------------

void apply_wet_row(WetPaintRecord* state, uint32_t* row, const uint32_t* wet, int32_t n,
                   bool layer_form, bool first) {
  if (auto hook = document_wet_media_services().apply_wet_paint_row) {
    hook(state, row, wet, n, layer_form, first);
  } else if (layer_form) {
    Renderer::applyWetPaintLayer(row, wet, n, 1.0f);
  } else {
    Renderer::applyWetPaint(row, wet, n, 1.0f);
  }
}

// The wet-paint view of tile (r, c) in the thread's scratch tile of the
// plane; null when the wet plane holds nothing there.
const uint32_t* wet_paint_tile(picture* p, const uint32_t* input, int32_t r, int32_t c,
                               const QDRect& in_tile, bool second, bool layer_form,
                               ThreadScratch* ts) {
  TilePicture* plane = plane_of(second ? p->wet_paint_plane_2 : p->wet_paint_plane);
  if (!plane || !ts || ts->wet[second].empty()) return nullptr;
  const int32_t n = r * GetTilesAcross(plane) + c;
  if (c >= GetTilesAcross(plane) || r >= GetTilesDown(plane)) return nullptr;
  if (TileSlotHasFlags(GetTileSlot(plane, n), kSlotConstant)) return nullptr;
  Tile* wet = GetPictureTile(plane, int16_t(r), int16_t(c), false, nullptr);
  if (!wet) return nullptr;
  const QDRect rect = in_tile;
  uint32_t* out = ts->wet[second].data();
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    const int32_t off = y * kTileSize + rect.left;
    const int32_t count = rect.right - rect.left;
    std::memcpy(out + off, input + off, size_t(count) * 4);
    apply_wet_row(p->wet_paint_state, out + off, wet->pixels + off, count, layer_form, !second);
  }
  UnlockTile(wet);
  return out;
}

// The in-tile rectangle a wet tile is made over: for layers its top and left
// move out by the pixels one view pixel spans; then the display's step.
QDRect wet_rect(const QDRect& in_tile, bool layer_form, int32_t view_scale) {
  QDRect r = filled_rect(in_tile, view_scale);
  if (layer_form) {
    const int32_t m = view_scale > 0 ? int32_t(1 + 65536 / view_scale) : 1;
    r.top = int16_t(std::max(0, std::min<int32_t>(r.top, in_tile.top - m)));
    r.left = int16_t(std::max(0, std::min<int32_t>(r.left, in_tile.left - m)));
  }
  if (auto align = document_view_services().align_rect_to_display_step) align(&r, view_scale);
  r.top = std::max<int16_t>(r.top, 0);
  r.left = std::max<int16_t>(r.left, 0);
  r.bottom = std::min<int16_t>(r.bottom, kTileSize);
  r.right = std::min<int16_t>(r.right, kTileSize);
  return r;
}

const uint32_t* with_wet_paint(picture* p, const uint32_t* pixels, int32_t r, int32_t c,
                               const QDRect& in_tile, bool layer_form, int32_t view_scale,
                               ThreadScratch* ts) {
  if (!p->wet_paint_state) return pixels;
  const QDRect rect = wet_rect(in_tile, layer_form, view_scale);
  if (rect.right <= rect.left || rect.bottom <= rect.top) return pixels;
  if (const uint32_t* w = wet_paint_tile(p, pixels, r, c, rect, false, layer_form, ts)) pixels = w;
  if (const uint32_t* w = wet_paint_tile(p, pixels, r, c, rect, true, layer_form, ts)) pixels = w;
  return pixels;
}

// --- Loops --------------------------------------------------------------

struct CanvasPass {
  picture* source = nullptr;
  TilePicture* colour = nullptr;
  bool hidden = false;
  bool preview = false;
  bool show_layer_mask = false;
  TilePicture* layer_mask_plane = nullptr;
  TileCombineProc onion = nullptr;
  int16_t onion_count = 0;
  TilePicture* frames[4] = {nullptr, nullptr, nullptr, nullptr};
  bool no_current = false;
};

// Whether the pass's copy, when it is drawn, writes every band pixel of a
// tightened job (see BandPlan::tighten): the plain and preview copies do.
bool copies_whole_span(const CanvasPass& pass) {
  return !pass.hidden && !pass.show_layer_mask && pass.colour;
}

// One canvas tile's part of a view tile. False when the pixels were not
// drawn (no tile to be had, or an onion-skin frame missing).
bool draw_canvas_tile(const Band& b, const CanvasPass& pass, int32_t r, int32_t c,
                      const TileJob& job, ThreadScratch* ts) {
  if (pass.hidden) {
    draw_view_rows(rows_call(b, job, kViewChecker, nullptr, ts));
    return true;
  }
  if (pass.show_layer_mask) {
    const uint8_t* bytes = nullptr;
    Tile* t = fetch_mask_tile(pass.layer_mask_plane, r, c, &bytes);
    if (!t) return false;
    MaskRowsCall m =
        mask_call(b, job, pass.preview && pass.no_current ? kMaskPreviewGrey : kMaskGrey, bytes,
                  kTileByteRow, nullptr);
    m.colour = 0xFF0000;
    m.opacity = 0x8000;
    draw_mask_rows(m);
    UnlockTile(t);
    return true;
  }
  if (!pass.colour) return false;
  const int32_t scale = b.cv->view_scale;
  Tile* tile = nullptr;
  const uint32_t* own = view_cell_pixels(pass.colour, r, c, scale, ts, &tile);
  if (!own) return false;
  const uint32_t* pixels = with_wet_paint(pass.source, own, r, c, job.in_tile, false, scale, ts);
  Tile* locked[4] = {nullptr, nullptr, nullptr, nullptr};
  bool skip = false;
  if (pass.onion && ts && !ts->onion.empty()) {
    for (int16_t i = 0; i + 1 < pass.onion_count; ++i) {
      locked[i] = pass.frames[i] ? FetchTile(pass.frames[i], int16_t(c), int16_t(r), false, false)
                                 : nullptr;
      if (!locked[i]) {
        skip = true;
        break;
      }
    }
    if (!skip) {
      Tile current;  // the (maybe wet) current pixels as a tile for the blend
      current.pixels = const_cast<uint32_t*>(pixels);
      const QDRect sr = filled_rect(job.in_tile, scale);
      const TileRect rect{sr.top, sr.left, sr.bottom, sr.right};
      pass.onion(&current, locked[0], locked[1], locked[2], locked[3], ts->onion.data(), kTileSize,
                 kTileSize, 1, rect);
      pixels = ts->onion.data();
    }
  }
  bool drawn = false;
  if (!skip) {
    ViewRowsCall call = rows_call(
        b, job, pass.preview && pass.no_current ? kViewPreview : kViewCopy, pixels, nullptr);
    call.view_scale = scale;
    call.source_tile = tile;
    drawn = draw_view_rows(call);
  }
  for (Tile* t : locked)
    if (t) UnlockTile(t);
  if (tile) UnlockTile(tile);
  return drawn;
}

struct LayerPass {
  picture* floater = nullptr;
  TilePicture* colour = nullptr;
  int16_t oh = 0, ov = 0;
  bool preview_mode = false;            // draw through the preview tables
  bool mask_view = false;               // the mask is selected: draw the mask itself
  bool mask_is_own = false;             // ... and it is the floater's own entry
  TilePicture* mask_plane = nullptr;    // the layer mask shown (mask_view)
  TilePicture* applied_mask = nullptr;  // the mask applied to the pixels
  bool preview_mask = false;
  // The layer's kernel, taken out of the raster globals record when it was
  // selected; without one (`explicit_kernel` false) the pass is drawn while
  // the record still holds its selection, by one thread when it has a
  // prologue.
  CompositePass composite;
  bool explicit_kernel = false;
  bool serial = false;
};

// The canvas bytes of the mask around a layer tile: 240 rows of 240 bytes
// from canvas point (h, v), only the in-tile rectangle's filled part (see
// filled_rect) set; bytes off the canvas (width x height) are 0.
const uint8_t* layer_mask_block(TilePicture* mask, int32_t v, int32_t h, const QDRect& in,
                                int32_t view_scale, int32_t width, int32_t height,
                                ThreadScratch* ts) {
  if (!ts || ts->mask_block.empty()) return nullptr;
  uint8_t* block = ts->mask_block.data();
  const QDRect fr = filled_rect(in, view_scale);
  const QDRect sr = sampled_rect(in);
  // The sampled part is read as before; the rest only where it is on the
  // canvas, so that no row read reaches past the mask's tiles.
  const int32_t right = std::max<int32_t>(sr.right, std::min<int32_t>(fr.right, width - h));
  const int32_t bottom = std::max<int32_t>(sr.bottom, std::min<int32_t>(fr.bottom, height - v));
  const int32_t left = std::min<int32_t>(sr.left, std::max<int32_t>(fr.left, -h));
  const int32_t top = std::min<int32_t>(sr.top, std::max<int32_t>(fr.top, -v));
  for (int32_t y = fr.top; y < fr.bottom; ++y) {
    uint8_t* row = block + y * kTileSize;
    std::memset(row + fr.left, 0, size_t(fr.right - fr.left));
    if (y < top || y >= bottom) continue;
    GetPictureRowBytes(mask, int16_t(v + y), int16_t(h + left), int16_t(right - left), row + left,
                       false);
  }
  return block;
}

// One layer tile's part of a view tile.
void draw_layer_tile(const Band& b, const LayerPass& pass, int32_t r, int32_t c, const TileJob& job,
                     ThreadScratch* ts) {
  const CompositePass* composite = pass.explicit_kernel ? &pass.composite : nullptr;
  const int32_t scale = b.cv->view_scale;
  const int32_t canvas_v = pass.ov + r * kTileSize, canvas_h = pass.oh + c * kTileSize;
  if (pass.mask_view && pass.mask_plane) {
    const uint8_t* bytes = nullptr;
    Tile* t = nullptr;
    int32_t row_length = kTileByteRow;
    if (pass.mask_is_own) {
      bytes = layer_mask_block(pass.mask_plane, canvas_v, canvas_h, job.in_tile, scale, b.cv->width,
                               b.cv->height, ts);
      row_length = kTileSize;
    } else {
      t = fetch_mask_tile(pass.mask_plane, r, c, &bytes);
    }
    if (bytes) {
      MaskRowsCall m = mask_call(b, job, pass.preview_mask ? kMaskPreviewOverLayer : kMaskOverLayer,
                                 bytes, row_length, ts);
      m.colour = 0xFF0000;
      m.opacity = 0x8000;
      m.composite = composite;
      draw_mask_rows(m);
    }
    if (t) UnlockTile(t);
    return;
  }
  if (!pass.colour) return;
  Tile* tile = nullptr;
  const uint32_t* own = view_cell_pixels(pass.colour, r, c, scale, ts, &tile);
  if (!own) return;
  const uint32_t* pixels = with_wet_paint(pass.floater, own, r, c, job.in_tile, true, scale, ts);
  ViewRowsCall call =
      rows_call(b, job, pass.preview_mode ? kViewPreviewComposite : kViewComposite, pixels, ts);
  if (pass.applied_mask) {
    call.mask = layer_mask_block(pass.applied_mask, canvas_v, canvas_h, job.in_tile, scale,
                                 b.cv->width, b.cv->height, ts);
    call.mask_row_length = kTileSize;
  }
  call.source_tile = tile;
  call.view_scale = scale;
  call.composite = composite;
  draw_view_rows(call);
  if (tile) UnlockTile(tile);
}

// The channel overlay over one canvas tile's part of a view tile.
void draw_channel_tile(const Band& b, const std::vector<ChannelEntryView>& channels, int32_t r,
                       int32_t c, const TileJob& job) {
  for (const ChannelEntryView& e : channels) {
    const uint8_t* bytes = nullptr;
    Tile* t = fetch_mask_tile(e.plane, r, c, &bytes);
    if (!t) continue;
    MaskRowsCall m = mask_call(b, job, kMaskTint, bytes, kTileByteRow, nullptr);
    m.colour = e.colour;
    m.opacity = e.opacity;
    draw_mask_rows(m);
    UnlockTile(t);
  }
}

// --- The band's tile loop -----------------------------------------------
//
// The passes of a band (the canvas, each pixel floater, the channel overlay)
// are resolved on the calling thread into records that hold everything the
// drawing reads, each pass's tiles are prepared there too, and then one
// parallel loop runs over the band's view tiles: each thread draws every
// pass, in order, into the view tiles it takes. View tiles partition the
// band, and within a pass a band pixel is drawn by the one source tile its
// position lies in, so every pixel sees the same operations in the same
// order at any thread count and any schedule. Dissolve draws are seeded by
// the band pixel's position, never by a shared counter. A view tile that
// starts from the paper or the canvas copy is drawn in the thread's own
// buffer and then written to the band once; where the canvas copy covers a
// view tile, the paper is not filled in first.

// Steps i in [0, n) with lo <= p + i s < hi (s > 0), as [*first, *end).
void steps_inside(int64_t p, int64_t s, int64_t lo, int64_t hi, int32_t n, int32_t* first,
                  int32_t* end) {
  auto ceil_steps = [&](int64_t d) { return d <= 0 ? -((-d) / s) : (d + s - 1) / s; };
  *first = int32_t(std::clamp<int64_t>(ceil_steps(lo - p), 0, n));
  *end = int32_t(std::clamp<int64_t>(ceil_steps(hi - p), 0, n));
}

bool axis_aligned(const Band& b) {
  const fixed_xform& m = b.xf->to_picture;
  return m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0;
}

// Cuts of one band axis into view tiles: for a straight view where the
// canvas's tile seams fall (so that a canvas tile, and a layer tile at a
// multiple of the tile size, lands in one view tile), else every
// kViewTileSide pixels; no piece longer than kViewTileSide.
void view_cuts(int32_t from, int32_t to, bool aligned, int64_t anchor, int64_t step,
               std::vector<int32_t>* cuts_out, std::vector<int32_t>* seams_scratch) {
  std::vector<int32_t>& seams = *seams_scratch;
  seams.assign(1, from);
  if (aligned) {
    const int64_t last = anchor + (int64_t(to - from) - 1) * step;
    const int64_t k0 = floor_div(int64_t(anchor >> 16), int64_t(kTileSize)) + 1;
    const int64_t k1 = floor_div(int64_t(last >> 16), int64_t(kTileSize));
    for (int64_t k = k0; k <= k1; ++k) {
      int32_t first = 0, end = 0;
      steps_inside(anchor, step, k * kTileSize * 0x10000, INT64_MAX / 4, to - from, &first, &end);
      if (from + first > seams.back() && from + first < to) seams.push_back(from + first);
    }
  }
  seams.push_back(to);
  std::vector<int32_t>& cuts = *cuts_out;
  cuts.assign(1, from);
  for (size_t i = 1; i < seams.size(); ++i) {
    const int32_t len = seams[i] - seams[i - 1];
    const int32_t pieces = (len + kViewTileSide - 1) / kViewTileSide;
    for (int32_t p = 1; p <= pieces; ++p)
      cuts.push_back(seams[i - 1] + int32_t(int64_t(len) * p / pieces));
  }
}

// A depth pass: the canvas's own depth added, or a layer's combined by its
// method (weighted by its colour plane for method 3).
struct DepthPass {
  TilePicture* depth = nullptr;
  TilePicture* colour = nullptr;
  int16_t method = 1;
  bool layer = false;
};

struct BandPass {
  enum class Kind : uint8_t { canvas, layer, channels, depth };
  Kind kind = Kind::canvas;
  CanvasPass canvas;
  LayerPass layer;
  std::vector<ChannelEntryView> channels;
  DepthPass depth;
};

// One depth tile's part of a view tile.
void draw_depth_tile(const Band& b, const DepthPass& pass, int32_t r, int32_t c, const TileJob& job,
                     ThreadScratch* ts) {
  // The canvas's own depth is added (height + h - neutral): a cell of the
  // neutral height throughout, as most of a canvas is, leaves every band
  // word as it is.
  if (!pass.layer && r >= 0 && c >= 0 && r < GetTilesDown(pass.depth) &&
      c < GetTilesAcross(pass.depth)) {
    const TileSlot* slot = GetTileSlot(pass.depth, r * GetTilesAcross(pass.depth) + c);
    if (slot->tile.load(std::memory_order_acquire) == nullptr &&
        TileSlotHasFlags(slot, kSlotConstant) &&
        int32_t(slot->value.load(std::memory_order_acquire) & 0xFFFFFFu) ==
            Renderer::kNeutralHeight)
      return;
  }
  Tile* t = nullptr;
  const uint32_t* depth = cell_pixels(pass.depth, r, c, ts, &t);
  if (!depth) return;
  Tile* ct = nullptr;
  const uint32_t* colour = nullptr;
  if (pass.colour) {
    colour = cell_pixels(pass.colour, r, c, ts, &ct);
    if (!colour) {
      if (t) UnlockTile(t);
      return;
    }
  }
  ViewRowsCall call = rows_call(b, job, pass.layer ? kViewDepthCombine : kViewDepthAdd, depth, ts);
  call.second = colour;
  call.view_scale = 0x10000;
  call.depth_method = pass.method;
  draw_view_rows(call);
  if (ct) UnlockTile(ct);
  if (t) UnlockTile(t);
}

// One source tile of one pass, as far as it lies in one view tile.
struct PassTile {
  int32_t pass = 0;
  int16_t r = 0, c = 0;
  TileJob job;
};

// The threads a band may be drawn by: those with view scratch and, when the
// prefilter reduces the view, a complete prefilter scratch entry too (a
// thread without one would draw its view tiles unfiltered).
int band_threads(int32_t view_scale) {
  int n = scratch_set().threads;
  const ViewRowSettings& settings = view_row_settings();
  const bool prefilter = settings.high_quality_display &&
                         !(settings.playback_active && settings.playback_active()) &&
                         !view_reduction_for_scale(view_scale).none();
  if (prefilter) {
    const thread_scratch_tiles& t = picture_thread_scratch();
    int complete = 0;
    while (t.entries && complete < t.count && t.entries[complete].pixels_a &&
           t.entries[complete].pixels_b) {
      ++complete;
    }
    n = std::min(n, complete);
  }
  return std::max(1, n);
}

// What a band's plan keeps: the cuts, the passes and each view tile's jobs.
// Kept from one redraw to the next on the thread that plans (a redraw
// within a redraw takes another), so that planning a frame allocates
// nothing once the vectors have grown to its size.
struct PlanStorage {
  std::vector<int32_t> xs, ys, seams, busy;
  std::vector<BandPass> passes;
  std::vector<std::vector<PassTile>> tiles;
  std::vector<int64_t> cover;  // band pixels of each view tile the canvas copy writes
};

std::vector<std::unique_ptr<PlanStorage>>& spare_plan_storage() {
  thread_local std::vector<std::unique_ptr<PlanStorage>> spare;
  return spare;
}

// A band's view tiles shared by the engine's standing helpers, each job
// taking the next tile not yet taken (which thread draws a tile changes none
// of its pixels). An OpenMP region here started and ended a team for every
// refresh: its join waited for a member the machine had not yet run, and a
// refresh asking fewer threads than the last let the runtime end the others,
// to be made again by the next larger one, several times a stroke.
struct TileJobs {
  const std::function<void(size_t)>* draw;
  size_t count;
  int32_t jobs;
  std::atomic<size_t> next{0};
  TileJobs(const std::function<void(size_t)>* d, size_t n, int32_t j)
      : draw(d), count(n), jobs(j) {}
  // (the second half of the jobs has nothing to apply)
  static void run(void* user, int32_t job, int32_t) {
    auto& t = *static_cast<TileJobs*>(user);
    if (job >= t.jobs) return;
    for (size_t i = t.next.fetch_add(1, std::memory_order_relaxed); i < t.count;
         i = t.next.fetch_add(1, std::memory_order_relaxed))
      (*t.draw)(i);
  }
};

class BandPlan {
 public:
  explicit BandPlan(const Band& b)
      : b_(b),
        s_(take_storage()),
        xs_(s_->xs),
        ys_(s_->ys),
        passes_(s_->passes),
        tiles_(s_->tiles),
        cover_(s_->cover) {
    const bool aligned = axis_aligned(b);
    const fixed_xform& m = b.xf->to_picture;
    view_cuts(b.rect.left, b.rect.right, aligned, b.anchor.x, m.a, &xs_, &s_->seams);
    view_cuts(b.rect.top, b.rect.bottom, aligned, b.anchor.y, m.d, &ys_, &s_->seams);
    tiles_.resize((xs_.size() - 1) * (ys_.size() - 1));
    cover_.assign(tiles_.size(), 0);
  }
  ~BandPlan() {
    passes_.clear();
    for (auto& t : tiles_) t.clear();
    spare_plan_storage().push_back(std::move(s_));
  }
  BandPlan(const BandPlan&) = delete;
  BandPlan& operator=(const BandPlan&) = delete;

  void add_canvas(const CanvasPass& pass, const QDRect& update) {
    BandPass p;
    p.kind = BandPass::Kind::canvas;
    p.canvas = pass;
    picture* src = pass.source;
    // In a straight view each band pixel shows one canvas pixel, so the
    // tightened jobs of the canvas's tiles do not overlap: where their areas
    // add up to a whole view tile, the copy covers it and the paper fill
    // before it would only be overwritten.
    counting_cover_ = fill_pending_ && axis_aligned(b_) && copies_whole_span(pass);
    add(std::move(p), update, src->width, src->height, false, 0, 0, RegionRule::grow_and_test);
    counting_cover_ = false;
  }
  void add_layer(const LayerPass& pass, const QDRect& layer_rect) {
    BandPass p;
    p.kind = BandPass::Kind::layer;
    p.layer = pass;
    add(std::move(p), layer_rect, pass.floater->width, pass.floater->height, true, pass.oh, pass.ov,
        RegionRule::test);
  }
  void add_depth_canvas(TilePicture* depth, picture* source, const QDRect& update) {
    BandPass p;
    p.kind = BandPass::Kind::depth;
    p.depth.depth = depth;
    add(std::move(p), update, source->width, source->height, false, 0, 0, RegionRule::grow);
  }
  void add_depth_layer(const DepthPass& pass, layer* f, int16_t oh, int16_t ov,
                       const QDRect& layer_rect) {
    BandPass p;
    p.kind = BandPass::Kind::depth;
    p.depth = pass;
    p.depth.layer = true;
    add(std::move(p), layer_rect, f->width, f->height, true, oh, ov, RegionRule::none);
  }
  void add_channels(std::vector<ChannelEntryView> channels, picture* source, const QDRect& update) {
    if (channels.empty()) return;
    BandPass p;
    p.kind = BandPass::Kind::channels;
    p.channels = std::move(channels);
    add(std::move(p), update, source->width, source->height, false, 0, 0,
        RegionRule::grow_and_test);
  }

  // Has the first run fill the whole band with `colour` first, each view
  // tile by the thread that then draws into it.
  void fill_first(uint32_t colour) {
    fill_pending_ = true;
    fill_colour_ = colour;
  }

  // Draws every pass added since the last run, then forgets them. `serial`
  // draws on the calling thread only.
  void run(bool serial = false) {
    const bool fill = fill_pending_;
    fill_pending_ = false;
    // Taken column by column, every other column first: the threads then
    // draw view tiles that lie one above another or a column apart, rather
    // than side by side, where a band row's cache line at their common edge
    // would pass between their cores on every row of every pass as they go
    // down in step.
    std::vector<int32_t>& busy = s_->busy;
    busy.clear();
    const size_t across = xs_.size() - 1, down = ys_.size() - 1;
    for (size_t first = 0; first < 2; ++first)
      for (size_t x = first; x < across; x += 2)
        for (size_t y = 0; y < down; ++y)
          if (fill || !tiles_[y * across + x].empty()) busy.push_back(int32_t(y * across + x));
    // A team only for work that repays waking it: a stroke's refresh of a
    // few thousand pixels is drawn sooner by the calling thread alone than
    // by a team whose threads must first be woken (on a busy machine one
    // that is not running holds the whole team up for milliseconds).
    // The work: each pass's band pixels, or the plane pixels it reads when
    // more (a view zoomed out), and the paper fill.
    auto area = [](const QDRect& r) { return int64_t(r.bottom - r.top) * (r.right - r.left); };
    int64_t work = 0;
    for (const int32_t index : busy) {
      if (fill) work += cell_area(size_t(index));
      for (const PassTile& t : tiles_[size_t(index)])
        work += std::max(area(t.job.covered), area(t.job.in_tile));
    }
    const int64_t most = std::min<int64_t>({int64_t(band_threads(b_.cv->view_scale)),
                                            int64_t(busy.size()), work / kBandPixelsPerThread});
    const int threads = serial || omp_in_parallel() ? 1 : int(std::max<int64_t>(1, most));
    const std::function<void(size_t)> draw = [&](size_t i) {
      ThreadScratch* ts = thread_scratch();
      const size_t index = size_t(busy[i]);
      // Covered by the canvas copy: the paper goes only where a canvas tile
      // could not be drawn.
      const bool covered = fill && cover_[index] == cell_area(index);
      // A view tile that starts from the paper or the canvas copy is drawn
      // in the thread's own buffer, which stays in its cache, and then
      // written to the band once without the band being read.
      Band own = b_;
      const bool in_own = fill && ts && !ts->cell.empty();
      if (in_own) {
        own.pixels = ts->cell.data();
        own.rect = cell(index);
      }
      const Band& to = in_own ? own : b_;
      if (fill && !covered) fill_span(to, cell(index));
      for (const PassTile& t : tiles_[index]) {
        const BandPass& p = passes_[size_t(t.pass)];
        switch (p.kind) {
          case BandPass::Kind::canvas:
            if (!draw_canvas_tile(to, p.canvas, t.r, t.c, t.job, ts) && covered) {
              fill_span(to, t.job.covered);
            }
            break;
          case BandPass::Kind::layer:
            draw_layer_tile(to, p.layer, t.r, t.c, t.job, ts);
            break;
          case BandPass::Kind::channels:
            draw_channel_tile(to, p.channels, t.r, t.c, t.job);
            break;
          case BandPass::Kind::depth:
            draw_depth_tile(to, p.depth, t.r, t.c, t.job, ts);
            break;
        }
      }
      if (in_own) write_out(own);
    };
    if (threads > 1) {
      TileJobs jobs{&draw, busy.size(), threads};
      bristle_team::run_judged_jobs(threads, &TileJobs::run, &jobs);
    } else {
      for (size_t i = 0; i < busy.size(); ++i) draw(i);
    }
    passes_.clear();
    for (auto& t : tiles_) t.clear();
    std::fill(cover_.begin(), cover_.end(), 0);
  }

 private:
  QDRect cell(size_t index) const {
    const size_t across = xs_.size() - 1;
    return QDRect{int16_t(ys_[index / across]), int16_t(xs_[index % across]),
                  int16_t(ys_[index / across + 1]), int16_t(xs_[index % across + 1])};
  }
  int64_t cell_area(size_t index) const {
    const QDRect r = cell(index);
    return int64_t(r.bottom - r.top) * (r.right - r.left);
  }
  void fill_span(const Band& to, const QDRect& r) const {
    const int64_t width = to.rect.right - to.rect.left;
    uint32_t* row = to.pixels + (r.top - to.rect.top) * width + (r.left - to.rect.left);
    for (int32_t y = r.top; y < r.bottom; ++y, row += width) {
      std::fill(row, row + (r.right - r.left), fill_colour_);
    }
  }
  // Copies a view tile drawn in a thread's buffer to its place in the band.
  void write_out(const Band& own) const {
    const QDRect& r = own.rect;
    const int32_t n = r.right - r.left;
    const int64_t width = b_.rect.right - b_.rect.left;
    uint32_t* to = b_.pixels + (r.top - b_.rect.top) * width + (r.left - b_.rect.left);
    const uint32_t* from = own.pixels;
    // Whole cache lines are streamed past the cache (the band is not read
    // for them); the partial lines at either end, which the view tile beside
    // may share, are stored as usual.
    bw::rip::stream_word_rows(to, width, from, n, n, r.bottom - r.top);
    bw::rip::end_streamed_stores();  // the streamed lines are seen before the loop's end
  }

  // Prepares the pass's tiles over `rect` (plane coordinates) and hands each
  // to the view tiles its band pixels fall in.
  void add(BandPass&& pass, const QDRect& rect, int32_t plane_w, int32_t plane_h, bool layer,
           int16_t oh, int16_t ov, RegionRule rule) {
    const TileRange range = tile_range_of(rect);
    if (range.row1 <= range.row0 || range.col1 <= range.col0) return;
    const int32_t index = int32_t(passes_.size());
    passes_.push_back(std::move(pass));
    const bool aligned = axis_aligned(b_);
    for (int32_t r = range.row0; r < range.row1; ++r) {
      for (int32_t c = range.col0; c < range.col1; ++c) {
        TileJob job;
        if (!prepare_tile(b_, r, c, rect, plane_w, plane_h, layer, oh, ov, rule, &job)) continue;
        if (aligned && !tighten(&job, oh, ov)) continue;
        hand_out(index, int16_t(r), int16_t(c), job, oh, ov);
      }
    }
  }

  // In a straight view the band pixels a tile draws form a rectangle:
  // narrows the job's covered rectangle to it (a grown rectangle would hand
  // the tile to neighbouring view tiles for nothing). False when empty.
  bool tighten(TileJob* job, int16_t oh, int16_t ov) const {
    const fixed_xform& m = b_.xf->to_picture;
    const QDRect& in = job->in_tile;
    // The source bounds the row routines clip to, tile relative, 16.16.
    const int64_t top = in.top >= 3 ? in.top - 2 : in.top;
    const int64_t left = in.left >= 3 ? in.left - 2 : in.left;
    const int64_t px = int64_t(job->position.x) - int64_t(job->origin.h) * 0x10000;
    const int64_t py = int64_t(job->position.y) - int64_t(job->origin.v) * 0x10000;
    int32_t x0, x1, y0, y1;
    steps_inside(px, m.a, left * 0x10000, int64_t(in.right) * 0x10000,
                 job->covered.right - job->covered.left, &x0, &x1);
    steps_inside(py, m.d, top * 0x10000, int64_t(in.bottom) * 0x10000,
                 job->covered.bottom - job->covered.top, &y0, &y1);
    if (x1 <= x0 || y1 <= y0) return false;
    const QDRect& cv = job->covered;
    job->covered = QDRect{int16_t(cv.top + y0), int16_t(cv.left + x0), int16_t(cv.top + y1),
                          int16_t(cv.left + x1)};
    job->position = plane_position(job->covered, oh, ov);
    return true;
  }

  LongPoint plane_position(const QDRect& span, int16_t oh, int16_t ov) const {
    LongPoint p = position_at(b_, span.left, span.top);
    p.x -= oh * 0x10000;
    p.y -= ov * 0x10000;
    return p;
  }

  void hand_out(int32_t pass, int16_t r, int16_t c, const TileJob& job, int16_t oh, int16_t ov) {
    const QDRect& cv = job.covered;
    const size_t across = xs_.size() - 1;
    // The view tiles the covered rectangle meets.
    const size_t i0 =
        size_t(std::upper_bound(xs_.begin(), xs_.end(), int32_t(cv.left)) - xs_.begin()) - 1;
    const size_t j0 =
        size_t(std::upper_bound(ys_.begin(), ys_.end(), int32_t(cv.top)) - ys_.begin()) - 1;
    for (size_t j = j0; j + 1 < ys_.size() && ys_[j] < cv.bottom; ++j) {
      for (size_t i = i0; i + 1 < xs_.size() && xs_[i] < cv.right; ++i) {
        const QDRect cell{int16_t(ys_[j]), int16_t(xs_[i]), int16_t(ys_[j + 1]),
                          int16_t(xs_[i + 1])};
        const QDRect span = qd_rect_intersect(cv, cell);
        if (qd_rect_empty(span)) continue;
        PassTile t;
        t.pass = pass;
        t.r = r;
        t.c = c;
        t.job = job;
        t.job.covered = span;
        t.job.position = plane_position(span, oh, ov);
        tiles_[j * across + i].push_back(t);
        if (counting_cover_) {
          cover_[j * across + i] += int64_t(span.bottom - span.top) * (span.right - span.left);
        }
      }
    }
  }

  static std::unique_ptr<PlanStorage> take_storage() {
    auto& spare = spare_plan_storage();
    if (spare.empty()) return std::make_unique<PlanStorage>();
    std::unique_ptr<PlanStorage> s = std::move(spare.back());
    spare.pop_back();
    return s;
  }

  const Band& b_;
  std::unique_ptr<PlanStorage> s_;
  std::vector<int32_t>& xs_;
  std::vector<int32_t>& ys_;
  std::vector<BandPass>& passes_;
  std::vector<std::vector<PassTile>>& tiles_;
  std::vector<int64_t>& cover_;
  bool counting_cover_ = false;
  bool fill_pending_ = false;
  uint32_t fill_colour_ = 0;
};

// --- Floater walk helpers ----------------------------------------------------

bool dragged(const cruiser* f, const LayerIterator& it) {
  return f->selected != 0 || it.effective_selected != 0;
}

QDRect with_drag(const QDRect& r, bool drag) {
  if (!drag) return r;
  const CompositeGlobals& g = composite_globals();
  return qd_rect_offset(r, g.drag_offset_h, g.drag_offset_v);
}

fixed_xform band_view_transform(const Band& b, bool drag) {
  fixed_xform xf = b.xf->to_view;
  fixed_xform_offset_dest(
      &xf, LongPoint{-int32_t(b.rect.left) * 0x10000, -int32_t(b.rect.top) * 0x10000});
  if (drag) {
    const CompositeGlobals& g = composite_globals();
    fixed_xform_offset_origin(
        &xf, LongPoint{-int32_t(g.drag_offset_h) * 0x10000, -int32_t(g.drag_offset_v) * 0x10000});
  }
  return xf;
}

void draw_shape(const Band& b, shape* s, bool drag) {
  ShapeKind& kind = shape_kind();
  const fixed_xform xf = band_view_transform(b, drag);
  const int16_t rows = int16_t(b.rect.bottom - b.rect.top);
  const int16_t width = int16_t(b.rect.right - b.rect.left);
  const QDRect rect{0, 0, rows, width};
  if (s->flags & kFloaterShapeFilled) kind.render_in_view(s, xf, b.pixels, rows, width, rect, 0);
  if (s->flags & kFloaterShapeStroked) kind.render_in_view(s, xf, b.pixels, rows, width, rect, 1);
}

void draw_text(const Band& b, text_cruiser* t, bool drag) {
  if (!t->text_attributes) return;
  const fixed_xform xf = band_view_transform(b, drag);
  TextTransform tt;
  tt.a = float(xf.a / 65536.0);
  tt.b = float(xf.b / 65536.0);
  tt.c = float(xf.c / 65536.0);
  tt.d = float(xf.d / 65536.0);
  const double ox = xf.origin_x / 65536.0, oy = xf.origin_y / 65536.0;
  tt.tx = float(xf.offset_x / 65536.0 - (xf.a / 65536.0 * ox + xf.c / 65536.0 * oy));
  tt.ty = float(xf.offset_y / 65536.0 - (xf.b / 65536.0 * ox + xf.d / 65536.0 * oy));
  const int16_t rows = int16_t(b.rect.bottom - b.rect.top);
  const int16_t width = int16_t(b.rect.right - b.rect.left);
  text_kind().render(t, tt, b.pixels, rows, width, QDRect{0, 0, rows, width}, false);
}

bool entry_view(const LayerMask* entry, ChannelEntryView* out) {
  return entry && channel_entry_view(entry, out);
}

void copy_mask_area(cruiser* f, const canvas* c) {
  copy_floater_mask_area(f, c->bounds, false);
}

bool mask_area_synced(const cruiser* f) {
  const auto* l = dynamic_cast<const layer*>(f);
  return l && l->mask_area_synced;
}

void fill(uint32_t* p, const QDRect& r, uint32_t value) {
  std::fill(p, p + int64_t(r.bottom - r.top) * (r.right - r.left), value);
}

// The canvas pixels a band's samples read (a column or row left out would
// show the paper fill).
QDRect update_rect_of(const canvas* c, const QDRect& band, const ViewTransformPair& xf) {
  return qd_rect_intersect(view_band_to_picture(xf, band), QDRect{0, 0, c->height, c->width});
}

// --- The stages of one colour band --------------------------------------------

// What every floater of a band's walk reads of the canvas's display state.
struct DisplayState {
  CanvasPass pass;
  bool mask_overlay = false;  // the channels drawn over the picture
  bool only_current = false;  // the current layer's mask shown alone
};

DisplayState display_state_of(canvas* c, picture* source) {
  const CompositeGlobals& g = composite_globals();
  DisplayState d;
  CanvasPass& pass = d.pass;
  pass.source = source;
  pass.colour = plane_of(source->colour_plane);
  pass.hidden = (source->flags & kFloaterHidden) != 0;
  pass.preview = g.colour_table_preview_off == 0 && source == c;
  pass.no_current = c->current_floater == nullptr;
  const bool tracing = tracing_paper_shown();
  if (tracing && c->frame_stack) {
    pass.onion_count = c->frame_stack->onion_skin_count;
    pass.onion = select_onion_skin_proc(pass.onion_count);
    if (pass.onion) {
      for (int16_t i = 1; i < pass.onion_count; ++i) {
        picture* frame = c->frame_stack->onion_skin_frames[i - 1];
        pass.frames[i - 1] = frame ? plane_of(frame->colour_plane) : nullptr;
      }
    }
  }
  LayerMask* canvas_mask = active_layer_mask(c);
  ChannelEntryView canvas_mask_view;
  pass.show_layer_mask = c->mask_enabled && c->mask_only_view && !c->mask_overlay_view &&
                         canvas_mask && entry_view(canvas_mask, &canvas_mask_view);
  pass.layer_mask_plane = canvas_mask_view.plane;
  d.mask_overlay = c->mask_enabled && !c->mask_only_view && c->mask_overlay_view;
  d.only_current = picture_shows_layer_mask(c);
  if (pass.hidden) {
    pass.show_layer_mask = false;
    d.mask_overlay = false;
    pass.onion = nullptr;
  }
  return d;
}

// A floater the band does not draw still keeps its mask area in step with
// the canvas, so that showing it again needs no copy.
bool floater_drawn(canvas* c, cruiser* f, bool only_current) {
  bool draw = true;
  if (only_current) {
    draw = f == c->current_floater;
  } else if (c->mask_only_view) {
    draw = false;
  }
  if (draw) return true;
  const int16_t kind = f->kind;
  if (kind != kFloaterGroup && kind != kFloaterShape && kind != kFloaterText &&
      !mask_area_synced(f)) {
    copy_mask_area(f, c);
  }
  return false;
}

// The render cache of a masked floater is drawn in the floater's place, with
// the floater's mask lent to it for the drawing and given back when the loan
// ends.
class LentRenderCache {
 public:
  explicit LentRenderCache(cruiser* f) : f_(f) {
    const int16_t kind = f->kind;
    const auto* as_layer = dynamic_cast<const layer*>(f);
    const auto* as_picture = dynamic_cast<const picture*>(f);
    ChannelEntryView own_mask;
    const bool has_applied_mask = entry_view(f->mask_entry, &own_mask) && own_mask.applies;
    const bool cached_kind = (kind != kFloaterPixel && kind != kFloaterWaterColour) ||
                             (kind == kFloaterPixel && as_picture && as_picture->margin_layer &&
                              as_layer && as_layer->reference_kind > 0);
    if (!cached_kind || !has_applied_mask) return;
    if (floater_render_stale(f)) rebuild_layer_render_cache(f);
    picture* cache = get_layer_render_cache(f);
    if (!cache || cache == f) return;
    cache->mask_entry = f->mask_entry;
    set_channel_owner(f->mask_entry, cache);
    cache->mask_enabled = f->mask_enabled;
    cache_ = cache;
  }
  ~LentRenderCache() {
    if (cache_) {
      cache_->mask_entry = nullptr;
      set_channel_owner(f_->mask_entry, f_);
    }
  }
  LentRenderCache(const LentRenderCache&) = delete;
  LentRenderCache& operator=(const LentRenderCache&) = delete;

  cruiser* drawn() const { return cache_ ? static_cast<cruiser*>(cache_) : f_; }

 private:
  cruiser* f_;
  picture* cache_ = nullptr;
};

// The part of the update a floater covers: its bounds, the whole canvas
// while its mask is shown, and its wet paint beyond its bounds.
QDRect covered_rect(const canvas* c, const cruiser* f, const cruiser* drawn, bool drag,
                    const QDRect& update) {
  QDRect covered = drawn->bounds;
  ChannelEntryView drawn_mask;
  const auto* as_picture = dynamic_cast<const picture*>(f);
  if (drawn->mask_entry && drawn->mask_enabled && entry_view(drawn->mask_entry, &drawn_mask) &&
      drawn_mask.visible) {
    covered = c->bounds;
  } else if (f->kind == kFloaterPixel && as_picture && as_picture->wet_paint_state &&
             document_wet_media_services().wet_paint_rect) {
    QDRect wet;
    if (document_wet_media_services().wet_paint_rect(as_picture->wet_paint_state, &wet))
      covered = qd_rect_union(covered, wet);
  }
  return qd_rect_intersect(with_drag(covered, drag), update);
}

void add_pixel_floater(BandPlan& plan, const CanvasPass& pass, canvas* c, const cruiser* f,
                       picture* pf, bool drag, const QDRect& covered) {
  const CompositeGlobals& g = composite_globals();
  const uint8_t kept_enabled = pf->mask_enabled;
  LayerMask* selected = selected_display_channel(c);
  ChannelEntryView entry;
  const bool mask_is_selected =
      entry_view(pf->mask_entry, &entry) && entry.visible && pf->mask_entry == selected;
  pf->mask_enabled = (mask_is_selected && f == c->current_floater) ? 1 : 0;
  if (!mask_area_synced(pf)) copy_mask_area(pf, c);
  select_layer_composite_kernel(pf, false);
  LayerMask* lmask = active_layer_mask(pf);
  ChannelEntryView lmask_view;
  const bool has_lmask = entry_view(lmask, &lmask_view);

  LayerPass lp;
  lp.floater = pf;
  lp.colour = plane_of(pf->colour_plane);
  lp.oh = pf->origin_h;
  lp.ov = pf->origin_v;
  if (drag) {
    lp.oh = int16_t(lp.oh + g.drag_offset_h);
    lp.ov = int16_t(lp.ov + g.drag_offset_v);
  }
  lp.preview_mode = pass.preview && f == c->current_floater;
  lp.mask_view = mask_is_selected && has_lmask;
  lp.mask_is_own = lmask == pf->mask_entry;
  lp.mask_plane = lmask_view.plane;
  lp.preview_mask = pass.preview && pass.no_current;
  if (entry_view(pf->mask_entry, &entry) && entry.applies) lp.applied_mask = entry.plane;
  lp.explicit_kernel = CurrentCompositePass(&lp.composite);
  lp.serial = !lp.explicit_kernel && GetRIPGlobals()->prologue != nullptr;
  const QDRect layer_rect = qd_rect_offset(covered, -lp.oh, -lp.ov);
  if (lp.explicit_kernel) {
    plan.add_layer(lp, layer_rect);
  } else {
    // Drawn now, under the record's selection.
    plan.run();
    plan.add_layer(lp, layer_rect);
    plan.run(lp.serial);
  }
  pf->mask_enabled = kept_enabled;
}

// One floater of the walk from the bottom: a shape or a text draws over what
// lies below it, so the plan runs first; a pixel floater joins the plan.
void add_floater(BandPlan& plan, const Band& b, const DisplayState& d, canvas* c, cruiser* f,
                 const LayerIterator& it, const QDRect& update) {
  if (!floater_drawn(c, f, d.only_current)) return;
  if (f->flags & kFloaterHidden) return;
  const bool drag = dragged(f, it);
  const LentRenderCache lent(f);
  cruiser* drawn = lent.drawn();
  const QDRect covered = covered_rect(c, f, drawn, drag, update);
  if (qd_rect_empty(covered)) return;
  switch (f->kind) {
    case kFloaterGroup:
      return;
    case kFloaterShape:
      plan.run();
      if (auto* s = dynamic_cast<shape*>(drawn)) draw_shape(b, s, drag);
      return;
    case kFloaterText:
      plan.run();
      if (auto* t = dynamic_cast<text_cruiser*>(drawn)) draw_text(b, t, drag);
      return;
    default:
      break;
  }
  if (auto* pf = dynamic_cast<picture*>(drawn))
    add_pixel_floater(plan, d.pass, c, f, pf, drag, covered);
}

void add_channel_overlay(BandPlan& plan, canvas* c, picture* source, const QDRect& update) {
  std::vector<ChannelEntryView> channels;
  for (LayerMask* e = next_display_channel(c, nullptr); e; e = next_display_channel(c, e)) {
    ChannelEntryView v;
    if (entry_view(e, &v) && v.visible && v.plane) channels.push_back(v);
  }
  plan.add_channels(std::move(channels), source, update);
}

}  // namespace

CompositeGlobals& composite_globals() {
  static CompositeGlobals g;
  return g;
}
void reset_composite_globals_for_tests() {
  composite_globals() = CompositeGlobals();
}

bool VisibleRegion::meets(const QDRect& r) const {
  return everywhere || region.meets({r.left, r.top, r.right, r.bottom});
}

VisibleRegion& view_visible_region() {
  static VisibleRegion region;
  return region;
}

TileCombineProc select_onion_skin_proc(int16_t count) {
  return (count >= 2 && count <= 5) ? GetTileCombineProc(count) : nullptr;
}

TileRange tile_range_of(const QDRect& r) {
  TileRange t;
  if (qd_rect_empty(r)) return t;
  t.row0 = int16_t(r.top / kTileSize);
  t.col0 = int16_t(r.left / kTileSize);
  t.row1 = int16_t((r.bottom - 1) / kTileSize + 1);
  t.col1 = int16_t((r.right - 1) / kTileSize + 1);
  return t;
}

int32_t view_scratch_threads() {
  return scratch_set().threads;
}
int32_t view_scratch_row_pixels() {
  return scratch_set().row_pixels;
}
void free_view_scratch() {
  drop_reduced_tile_copies();
  ScratchSet& s = scratch_set();
  const int32_t limit = s.limit;
  s = ScratchSet();
  s.limit = limit;
}
void set_view_scratch_limit_for_tests(int32_t pixels) {
  scratch_set().limit = pixels;
}

bool RenderCanvasUpdate(canvas* c, uint32_t* band_buffer, const QDRect& band_rect,
                        const ViewTransformPair& transforms, bool failed, const void* /*clip*/,
                        picture* source) {
  if (!c || !band_buffer || qd_rect_empty(band_rect)) return failed;
  if (!source) source = c;
  const CompositeGlobals& g = composite_globals();
  const DisplayState display = display_state_of(c, source);

  // Row buffers as wide as the band (at least the guaranteed length), with
  // the tile-sized buffers (onion skin, wet paint, mask blocks) that any
  // floater of the walk may need.
  const int32_t band_width = band_rect.right - band_rect.left;
  if (!ensure_scratch(std::max(kColourRowPixels, band_width), true)) return true;

  const Band b = make_band(c, band_buffer, band_rect, transforms);
  // Paper colour: over the whole band here when nothing of the canvas is in
  // it, else by the first drawing loop, view tile by view tile.
  const QDRect update = update_rect_of(c, band_rect, transforms);
  if (qd_rect_empty(update)) {
    if (!failed) fill(band_buffer, band_rect, g.current_paper_colour);
    return failed;
  }
  BandPlan plan(b);
  if (!failed) plan.fill_first(g.current_paper_colour);
  plan.add_canvas(display.pass, update);

  LayerIterator it;
  layer_iter_init(&it, &source->children, false, true);
  while (cruiser* f = layer_iter_next(&it)) add_floater(plan, b, display, c, f, it, update);

  if (display.mask_overlay) add_channel_overlay(plan, c, source, update);
  plan.run();
  return failed;
}

bool RenderCanvasDepthUpdate(canvas* c, uint32_t* depth_buffer, const QDRect& band_rect,
                             const ViewTransformPair& transforms, bool failed, const void* /*clip*/,
                             picture* source) {
  if (!c || !depth_buffer || qd_rect_empty(band_rect)) return failed;
  if (!source) source = c;
  const int32_t band_width = band_rect.right - band_rect.left;
  if (!ensure_scratch(std::max(kDepthRowPixels, 2 * band_width), false)) return true;
  const QDRect update = update_rect_of(c, band_rect, transforms);
  if (qd_rect_empty(update)) {
    if (!failed) fill(depth_buffer, band_rect, kDepthBandFill);
    return failed;
  }
  const Band b = make_band(c, depth_buffer, band_rect, transforms);
  // One loop over the band's view tiles draws the canvas's depth and every
  // layer's in order, each layer with its own combination method; a shape
  // draws over what lies below it between loops.
  BandPlan plan(b);
  if (!failed) plan.fill_first(kDepthBandFill);
  TilePicture* own = plane_of(source->depth_plane);
  if (own && !(source->flags & kFloaterHidden)) plan.add_depth_canvas(own, source, update);
  LayerIterator it;
  layer_iter_init(&it, &source->children, false, true);
  while (cruiser* f = layer_iter_next(&it)) {
    if (f->flags & kFloaterHidden) continue;
    const bool drag = dragged(f, it);
    const QDRect covered = qd_rect_intersect(with_drag(f->bounds, drag), update);
    if (qd_rect_empty(covered)) continue;
    if (f->kind == kFloaterGroup || f->kind == kFloaterText) continue;
    if (f->kind == kFloaterShape) {
      if (auto* s = dynamic_cast<shape*>(f)) {
        plan.run();
        draw_shape(b, s, drag);
      }
      continue;
    }
    auto* l = dynamic_cast<layer*>(f);
    if (!l) continue;
    // Kept as the selected method, as the drawing of each layer left it.
    Renderer::depth_combine_setup(l->depth_method);
    DepthPass pass;
    pass.depth = plane_of(l->depth_plane);
    pass.method = l->depth_method;
    if (!pass.depth) continue;
    if (l->depth_method == 3) {
      pass.colour = plane_of(l->colour_plane);
      if (!pass.colour) continue;
    }
    int16_t oh = l->origin_h, ov = l->origin_v;
    if (drag) {
      oh = int16_t(oh + composite_globals().drag_offset_h);
      ov = int16_t(ov + composite_globals().drag_offset_v);
    }
    plan.add_depth_layer(pass, l, oh, ov, qd_rect_offset(covered, -oh, -ov));
  }
  plan.run();
  return failed;
}
