#include "app/document/selection/LayerDrop.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>
#include <vector>

#include "BrushEngine/dabs/BristleTeam.h"
#include "app/document/compositing/CompositeKernelChoice.h"
#include "app/document/compositing/WetDepthRows.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/FloatingSelection.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionDrawModes.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Progress.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "platform/os/threads.h"
#include "rip/CompositeMethods.h"
#include "rip/PicDB.h"
#include "rip/RIPGlobals.h"
#include "rip/Renderer.h"
#include "rip/Tiles.h"
#include "rip/UndoTiles.h"

using namespace bw::scriptcore;

namespace {

constexpr int32_t kProgressOne = 0x10000;
constexpr uint32_t kMaskBits = 0xFF000000u;

void show_progress(int32_t at) {
  update_progress_fixed(uint16_t(std::clamp<int32_t>(at, 0, 0xFFFF)));
}

// Script recording stays suspended for the whole operation and comes back
// on every way out.
struct RecordingPause {
  RecordingPause() {
    if (document_script_services().suspend_recording)
      document_script_services().suspend_recording(true);
  }
  ~RecordingPause() {
    if (document_script_services().suspend_recording)
      document_script_services().suspend_recording(false);
  }
  RecordingPause(const RecordingPause&) = delete;
  RecordingPause& operator=(const RecordingPause&) = delete;
};

LayerMask* enabled_mask(const cruiser* f) {
  if (f == nullptr || f->mask_entry == nullptr || f->mask_enabled == 0) return nullptr;
  return f->mask_entry;
}

QDRect clip_to_canvas(const canvas* document, const QDRect& r) {
  return QDRect{int16_t(std::max<int32_t>(r.top, 0)), int16_t(std::max<int32_t>(r.left, 0)),
                int16_t(std::min<int32_t>(r.bottom, document->height)),
                int16_t(std::min<int32_t>(r.right, document->width))};
}

bool is_empty_rect(const QDRect& r) {
  return r.bottom <= r.top || r.right <= r.left;
}

void add_to_union(QDRect* u, bool* first, const QDRect& r) {
  if (*first) {
    *u = r;
    *first = false;
    return;
  }
  u->top = std::min(u->top, r.top);
  u->left = std::min(u->left, r.left);
  u->bottom = std::max(u->bottom, r.bottom);
  u->right = std::max(u->right, r.right);
}

// The tiles of a watercolour or liquid-ink layer that hold anything. Such
// a layer spans the canvas and its margins however little was painted on
// it, and a wholly transparent pixel leaves the canvas as it is under every
// composite method (its weight is 0): the rest of the layer would be read,
// merged, written and saved for undo only to change nothing. So its drop
// covers the tiles of its colour plane that are not one transparent value.
// A layer that shows more than its colour plane (wet paint, an enabled
// mask) or draws its transparency (the full-composite mask view) is merged
// over its bounds, as every other floater is.
class DropTiles {
 public:
  explicit DropTiles(const cruiser* f) {
    const auto* l = dynamic_cast<const layer*>(f);
    if (l == nullptr || (l->kind != kFloaterWaterColour && l->kind != kFloaterLiquidInk) ||
        l->wet_paint_state != nullptr || enabled_mask(l) != nullptr || l->full_composite != 0 ||
        !l->colour_plane.IsValid())
      return;
    plane_ = const_cast<layer*>(l)->colour_plane.GetPicture();
    origin_v_ = l->origin_v;
    origin_h_ = l->origin_h;
  }
  // Whether the drop covers only the tiles that show.
  bool restricted() const { return plane_ != nullptr; }
  // Whether the layer's tile of canvas pixel (y, x) may show anything (a
  // pixel off the plane is merged as the whole drop merges it).
  bool shows(int32_t y, int32_t x) const {
    const int32_t ly = y - origin_v_, lx = x - origin_h_;
    if (ly < 0 || lx < 0) return true;
    const int32_t r = ly / kTileSize, c = lx / kTileSize;
    if (r >= GetTilesDown(plane_) || c >= GetTilesAcross(plane_)) return true;
    const TileSlot* slot = GetTileSlot(plane_, r * GetTilesAcross(plane_) + c);
    return !TileSlotHasFlags(slot, kSlotConstant) || (slot->value.load() & kMaskBits) != kMaskBits;
  }
  // Calls fn(left, right) for each run of canvas row y within [left, right)
  // that the drop covers, left to right.
  template <class Fn>
  void for_each_run(int32_t y, int32_t left, int32_t right, Fn fn) const {
    if (!restricted()) {
      fn(left, right);
      return;
    }
    for (int32_t x = left; x < right;) {
      const int32_t end = std::min(right, x - Mod(x - origin_h_) + kTileSize);
      if (!shows(y, x)) {
        x = end;
        continue;
      }
      int32_t stop = end;
      while (stop < right && shows(y, stop)) stop = std::min(right, stop + kTileSize);
      fn(x, stop);
      x = stop;
    }
  }
  // The first row below y, at most `bottom`, whose runs may differ from row
  // y's: the top of the plane's next tile row (rows off the plane show
  // whole).
  int32_t runs_alike_until(int32_t y, int32_t bottom) const {
    if (!restricted()) return bottom;
    const int32_t ly = y - origin_v_;
    if (ly < 0) return std::min(bottom, origin_v_);
    if (ly / kTileSize >= GetTilesDown(plane_)) return bottom;
    return std::min(bottom, origin_v_ + (ly / kTileSize + 1) * kTileSize);
  }
  // The canvas rectangles (clipped to `area`) of the tiles that show.
  std::vector<QDRect> rects(const QDRect& area) const {
    std::vector<QDRect> out;
    for (int32_t r = 0; r < GetTilesDown(plane_); ++r)
      for (int32_t c = 0; c < GetTilesAcross(plane_); ++c) {
        const int32_t y = r * kTileSize + origin_v_, x = c * kTileSize + origin_h_;
        const QDRect t{int16_t(std::max<int32_t>(y, area.top)),
                       int16_t(std::max<int32_t>(x, area.left)),
                       int16_t(std::min<int32_t>(y + kTileSize, area.bottom)),
                       int16_t(std::min<int32_t>(x + kTileSize, area.right))};
        if (!is_empty_rect(t) && shows(y, x)) out.push_back(t);
      }
    return out;
  }

 private:
  static int32_t Mod(int32_t v) { return ((v % kTileSize) + kTileSize) % kTileSize; }
  TilePicture* plane_ = nullptr;
  int32_t origin_v_ = 0, origin_h_ = 0;
};

// The runs of rows within [left, right), found once for each stretch of
// rows that has the same ones (the rows of one tile of the plane), so that
// a drop over a large canvas does not look its tiles up again on every row.
class DropRowRuns {
 public:
  DropRowRuns(const DropTiles& tiles, int32_t left, int32_t right, int32_t bottom)
      : tiles_(tiles), left_(left), right_(right), bottom_(bottom) {}
  // Calls fn(left, right) for each run of row y, left to right.
  template <class Fn>
  void for_each_run(int32_t y, Fn fn) {
    Find(y);
    for (const auto& [a, b] : runs_) fn(a, b);
  }
  // The first row from y that may have a run: y, or the end of the stretch
  // of rows with none that y starts (`bottom` at most), so that the tiles
  // of a large canvas the layer does not show in are passed over at once.
  int32_t next_row_with_runs(int32_t y) {
    Find(y);
    return runs_.empty() ? until_ : y;
  }

 private:
  void Find(int32_t y) {
    if (y >= top_ && y < until_) return;
    runs_.clear();
    tiles_.for_each_run(y, left_, right_, [&](int32_t a, int32_t b) { runs_.emplace_back(a, b); });
    top_ = y;
    until_ = tiles_.runs_alike_until(y, bottom_);
  }

  const DropTiles& tiles_;
  int32_t left_, right_, bottom_;
  int32_t top_ = 0, until_ = 0;  // the rows runs_ holds for
  std::vector<std::pair<int32_t, int32_t>> runs_;
};

// What a drop saves for undo: the union of its floaters' bounds, as any
// drop saves it, less the wet-media layers, whose showing tiles are saved
// one by one.
struct DropArea {
  QDRect bounds{0, 0, 0, 0};
  bool first = true;
  std::vector<QDRect> tiles;

  void add(const canvas* document, const cruiser* f) {
    const DropTiles wet(f);
    if (!wet.restricted()) {
      add_to_union(&bounds, &first, f->bounds);
      return;
    }
    const std::vector<QDRect> more = wet.rects(clip_to_canvas(document, f->bounds));
    tiles.insert(tiles.end(), more.begin(), more.end());
  }
};

// Tiles of a drop's undo save between two points that keep the helpers
// watching (they sleep after 200 us without a point).
constexpr size_t kTilesAWatch = 4;

void nothing_to_do(void*, int32_t, int32_t) {}

void keep_helpers_watching() {
  const int32_t team = bristle_team::sharing_team();
  if (team > 1) bristle_team::run_judged_jobs(team, &nothing_to_do, nullptr);
}

// The undo saves of a drop's wet-media tiles (DropArea::tiles) not made
// yet, in the order one thread makes them. Each tile saved is written to
// the scratch file, about 20 us a tile: on the team they are made beside
// the first merge that has helpers, the calling thread saving tile after
// tile while the helpers merge the canvas tiles saved already
// (merge_beside_saves). Every other merge, and the end of the drop, makes
// the rest first, alone, as one thread makes them all before any merge.
struct DropSaves {
  canvas* document = nullptr;
  std::vector<QDRect> rects;
  size_t done = 0;

  bool left() const { return done < rects.size(); }
  // The next save; false, with nothing saved of it for good, when the tile
  // store left it to the calling thread alone (set_undo_saves_beside_helpers).
  bool save_next() {
    save_tiles_for_undo(document, document, rects[done], false);
    if (undo_save_left_alone()) return false;
    ++done;
    return true;
  }
  // A drop of many tiles outlasts the helpers' watch. A point with nothing
  // to do every few tiles starts the watch over for the helpers still
  // watching and wakes the first of those asleep, so that the merge after
  // the save finds more of them watching and its post makes fewer wake-up
  // calls on the calling thread.
  void finish() {
    for (; left(); ++done) {
      if (done % kTilesAWatch == kTilesAWatch - 1) keep_helpers_watching();
      save_tiles_for_undo(document, document, rects[done], false);
    }
  }
};

// One thread's rows of a layer's pixels on their way into the canvas.
struct MergeRowBuffers {
  std::vector<uint32_t> src, dst, depth;
  std::vector<uint8_t> mask;  // the layer mask's bytes of the run
};

// What merging one layer reads, chosen once before its rows.
struct MergeRows {
  canvas* document = nullptr;
  layer* l = nullptr;
  TilePicture* canvas_plane = nullptr;
  LayerMask* mask = nullptr;
  bool select = false;
  bool with_depth = false;
  CompositeKernel kernel = nullptr;
  // Set when rows go to the team: the selection taken out of the record,
  // which draws on any thread and gives the prologue's and kernel's bytes.
  const CompositePass* pass = nullptr;

  // One run of a row; the runs of a row give what the whole row gives
  // (every pixel is its own, the prologue's draws start from the run's
  // column). A run reads and writes only its own pixels of the canvas.
  void run(MergeRowBuffers& b, int32_t left, int32_t n, int32_t y) const {
    uint32_t* src = b.src.data();
    uint32_t* dst = b.dst.data();
    uint32_t* depth = b.depth.data();
    const int16_t ly = int16_t(y - l->origin_v), lx = int16_t(left - l->origin_h);
    get_layer_row_wet(l, ly, lx, int16_t(n), src);
    if (mask != nullptr) {
      uint8_t* bytes = b.mask.data();
      layer_mask_row(mask, left, y, n, bytes);
      for (int32_t i = 0; i < n; ++i) {
        uint32_t& p = src[i];
        const uint32_t t = p >> 24;
        if (t == 255) continue;
        const uint32_t m = bytes[i];
        p = ((255u - ((m * (255u - t)) >> 8)) << 24) | (p & ~kMaskBits);
      }
    }
    ReadPictureRow(canvas_plane, y, left, n, dst);
    // The canvas's top bytes are its selection mask, not transparency: the
    // kernel sees an opaque canvas, as the flattened display does, and the
    // mask comes back afterwards.
    for (int32_t i = 0; i < n; ++i) {
      depth[i] = dst[i] & kMaskBits;
      dst[i] |= kMaskBits;
    }
    if (pass != nullptr) {
      pass->draw(dst, src, int16_t(n), left, y);
    } else {
      CallCompositePrologue(GetRIPGlobals(), left, y);
      if (kernel != nullptr) kernel(dst, src, int16_t(n));
    }
    for (int32_t i = 0; i < n; ++i) dst[i] = (dst[i] & ~kMaskBits) | depth[i];
    if (select) {
      for (int32_t i = 0; i < n; ++i) {
        const uint32_t t = src[i] >> 24;
        uint32_t& d = dst[i];
        if (t < (d >> 24)) d = (t << 24) | (d & ~kMaskBits);
      }
    }
    WritePictureRow(canvas_plane, y, left, n, dst);
    if (with_depth) {
      TilePicture* canvas_depth = document->depth_plane.GetPicture();
      ReadPictureRow(l->depth_plane.GetPicture(), ly, lx, n, src);
      ReadPictureRow(l->colour_plane.GetPicture(), ly, lx, n, dst);
      ReadPictureRow(canvas_depth, y, left, n, depth);
      Renderer::call_depth_combine_proc(depth, src, dst, 0, int(n));
      for (int32_t i = 0; i < n; ++i) {
        const uint32_t v = depth[i];
        depth[i] = (v & kMaskBits) | std::min<uint32_t>(v & 0xFFFFFFu, 0xFFFFu);
      }
      WritePictureRow(canvas_depth, y, left, n, depth);
    }
  }
};

// A piece of a drop merged beside its undo save: a band of a canvas tile.
struct DropPiece {
  int32_t tile, band;
  int32_t needed;  // the save the tile waits for (DropSaves::rects), -1 for none
};

// The team's share of a drop, one point for the whole layer: the canvas
// tiles of `area` from tile row `row0`, each cut across into `bands` bands
// of rows, which the members take in turn, each merging its band's rows
// with buffers of its own. The pieces go band 0 of every tile, then band 1
// of each, and so on, so that pieces taken at once lie in different tiles.
// A whole tile a member was too coarse: a drop has few tiles, which differ
// many times over in what they merge, and the member that took the
// dearest held the others. A member reads the canvas only where it writes. The calling
// thread shows the progress, from `start` to `end` by the pieces taken, as
// it goes: a step of the progress is not a point of its own, whose end
// every member would wait for. Beside the drop's undo save the pieces go
// tile by tile instead, in the order the save reaches the tiles (`order`),
// and a piece is taken only once the save its tile waits for is made
// (`saved` of them), or left for after the point (`stopped`).
struct MergeTiles {
  const MergeRows* rows;
  const DropTiles* tiles;
  QDRect area;
  int32_t row0, col0, cols, count, bands;
  MergeRowBuffers* buffers;
  int32_t start, end;
  std::atomic<int32_t> next{0};
  const DropPiece* order = nullptr;
  std::atomic<int32_t> saved{0};
  std::atomic<bool> stopped{false};

  // The next piece, or `pieces` when none is left to take in this point.
  int32_t take(int32_t pieces) {
    if (order == nullptr) return next.fetch_add(1, std::memory_order_relaxed);
    for (;;) {
      int32_t i = next.load(std::memory_order_relaxed);
      if (i >= pieces) return pieces;
      if (order[i].needed >= saved.load(std::memory_order_acquire)) {
        if (stopped.load(std::memory_order_acquire)) return pieces;
        bw::platform::spin_pause();
        continue;
      }
      if (next.compare_exchange_weak(i, i + 1, std::memory_order_relaxed)) return i;
    }
  }

  static void run(void* user, int32_t job, int32_t member) {
    auto& w = *static_cast<MergeTiles*>(user);
    (void)job;  // members take pieces, not jobs; the applying jobs find none left
    MergeRowBuffers& b = w.buffers[member];
    const int32_t pieces = w.count * w.bands;
    for (int32_t i = w.take(pieces); i < pieces; i = w.take(pieces)) {
      if (member == 0) show_progress(w.start + int32_t(int64_t(w.end - w.start) * i / pieces));
      const int32_t k = w.order != nullptr ? w.order[i].tile : i % w.count;
      const int32_t band = w.order != nullptr ? w.order[i].band : i / w.count;
      const int32_t y0 = (w.row0 + k / w.cols) * kTileSize, x0 = (w.col0 + k % w.cols) * kTileSize;
      const int32_t tile_top = std::max<int32_t>(y0, w.area.top);
      const int32_t height = std::min<int32_t>(y0 + kTileSize, w.area.bottom) - tile_top;
      const int32_t top = tile_top + height * band / w.bands;
      const int32_t bottom = tile_top + height * (band + 1) / w.bands;
      const int32_t left = std::max<int32_t>(x0, w.area.left);
      const int32_t right = std::min<int32_t>(x0 + kTileSize, w.area.right);
      if (bottom <= top) continue;
      DropRowRuns runs(*w.tiles, left, right, bottom);
      for (int32_t y = runs.next_row_with_runs(top); y < bottom;) {
        runs.for_each_run(y, [&](int32_t run_left, int32_t run_right) {
          w.rows->run(b, run_left, run_right - run_left, y);
        });
        if (++y < bottom) y = runs.next_row_with_runs(y);
      }
    }
  }
};

// Pieces a member of a drop's team gets, about.
constexpr int32_t kMergePiecesPerMember = 4;

// Below this many pixels a drop merges faster on one thread than the team
// wakes.
constexpr int64_t kTeamMergePixels = 32768;

// The threads a drop of `area` over `tiles` canvas tiles may use: the
// team's, when no row reads state shared between threads (a kernel drawn
// through the record's prologue, the dissolve counter, wet paint's row
// buffers) and the area is large enough, else one; never more than the
// tiles. A layer mask is read through the tile store, as the layer is.
int32_t merge_threads(const layer* l, bool explicit_pass, const CompositePass& pass,
                      const QDRect& area, int32_t tiles) {
  if (!explicit_pass || pass.dissolve || l->wet_paint_state != nullptr) return 1;
  if (int64_t(area.bottom - area.top) * (area.right - area.left) < kTeamMergePixels) return 1;
  return std::max(1, std::min(bristle_team::sharing_team(), tiles));
}

// The canvas tiles of `work` merged beside the drop's undo saves still to
// make, as merge_pixels would merge them after the saves.
void merge_beside_saves(MergeTiles& work, DropSaves& saves, int32_t threads) {
  // Each canvas tile waits for the first save that covers it (an earlier
  // one made it already; none: the drop saves it nowhere).
  std::vector<int32_t> order(size_t(work.count)), first(size_t(work.count), -1);
  for (int32_t k = 0; k < work.count; ++k) {
    order[size_t(k)] = k;
    const int32_t r = work.row0 + k / work.cols, c = work.col0 + k % work.cols;
    for (size_t j = saves.done; j < saves.rects.size(); ++j) {
      const QDRect& s = saves.rects[j];
      if (s.top / kTileSize <= r && (s.bottom - 1) / kTileSize >= r && s.left / kTileSize <= c &&
          (s.right - 1) / kTileSize >= c) {
        first[size_t(k)] = int32_t(j);
        break;
      }
    }
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return first[size_t(a)] < first[size_t(b)]; });
  // The pieces go tile by tile, in the order the save reaches the tiles.
  std::vector<DropPiece> pieces;
  pieces.reserve(size_t(work.count) * size_t(work.bands));
  for (const int32_t k : order)
    for (int32_t band = 0; band < work.bands; ++band)
      pieces.push_back(DropPiece{k, band, first[size_t(k)]});
  work.order = pieces.data();
  work.saved.store(int32_t(saves.done), std::memory_order_release);
  if (bristle_team::post_judged_jobs(threads, &MergeTiles::run, &work)) {
    set_undo_saves_beside_helpers(true);
    while (saves.left() && saves.save_next())
      work.saved.store(int32_t(saves.done), std::memory_order_release);
    set_undo_saves_beside_helpers(false);
    work.stopped.store(true, std::memory_order_release);
    bristle_team::finish_posted_jobs();
  }
  saves.finish();
  work.saved.store(int32_t(saves.done), std::memory_order_release);
  work.stopped.store(false, std::memory_order_release);
  if (work.next.load(std::memory_order_relaxed) < work.count * work.bands)
    bristle_team::run_judged_jobs(threads, &MergeTiles::run, &work);
}

// The pixels of one layer into the canvas: the layer's kernel (and its
// prologue), `mask_owner`'s enabled layer mask, the drop-and-select mask
// bytes and the depth. Every pixel is merged on its own: on the team each
// member merges whole canvas tiles, and the canvas gets the bytes a single
// thread gives.
Status merge_pixels(canvas* document, layer* l, const cruiser* mask_owner, int32_t start,
                    int32_t end, DropSaves* saves) {
  TilePicture* canvas_plane = document->colour_plane.GetPicture();
  if (!l->colour_plane.IsValid() || canvas_plane == nullptr) return Status::success();
  const QDRect area = clip_to_canvas(document, l->bounds);
  if (is_empty_rect(area)) return Status::success();
  const DropTiles tiles(l);
  const int32_t widest = area.right - area.left, h = area.bottom - area.top;
  MergeRows rows;
  rows.document = document;
  rows.l = l;
  rows.canvas_plane = canvas_plane;
  rows.mask = enabled_mask(mask_owner);
  rows.select = layer_switches().drop_with_mask != 0;
  // A watercolour or liquid-ink layer's depth plane holds its wet media,
  // not impasto depth.
  rows.with_depth = document->depth_plane.IsValid() && l->depth_plane.IsValid() &&
                    l->kind != kFloaterWaterColour && l->kind != kFloaterLiquidInk;
  select_layer_composite_kernel(l, false);
  rows.kernel = GetCompositeKernel(GetRIPGlobals());
  CompositePass pass;
  const bool explicit_pass = CurrentCompositePass(&pass);
  if (rows.with_depth) Renderer::depth_combine_setup(l->depth_method);
  const int32_t row0 = area.top / kTileSize, row1 = (area.bottom - 1) / kTileSize + 1;
  const int32_t col0 = area.left / kTileSize, cols = (area.right - 1) / kTileSize + 1 - col0;
  const int32_t threads = merge_threads(l, explicit_pass, pass, area, (row1 - row0) * cols);
  std::vector<MergeRowBuffers> buffers;
  try {
    buffers.resize(size_t(threads));
    for (MergeRowBuffers& b : buffers) {
      b.src.resize(size_t(widest));
      b.dst.resize(size_t(widest));
      b.depth.resize(size_t(widest));
      if (rows.mask != nullptr) b.mask.resize(size_t(widest));
    }
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory);
  }
  const bool saving = saves != nullptr && saves->left();
  if (threads == 1) {
    if (saving) saves->finish();
    const int32_t share = (end - start) / h;
    DropRowRuns runs(tiles, area.left, area.right, area.bottom);
    for (int32_t y = area.top; y < area.bottom; ++y) {
      runs.for_each_run(y, [&](int32_t run_left, int32_t run_right) {
        rows.run(buffers[0], run_left, run_right - run_left, y);
      });
      start += share;
      show_progress(start);
    }
    show_progress(end);
    return Status::success();
  }
  rows.pass = &pass;
  const int32_t count = (row1 - row0) * cols;
  const int32_t bands =
      std::clamp((threads * kMergePiecesPerMember + count - 1) / count, 1, int32_t{kTileSize});
  MergeTiles work{&rows, &tiles, area, row0, col0, cols, count, bands, buffers.data(), start, end};
  if (saving)
    merge_beside_saves(work, *saves, threads);
  else
    bristle_team::run_judged_jobs(threads, &MergeTiles::run, &work);
  show_progress(end);
  return Status::success();
}

// Rendered layers (a shape's fill and stroke, a text and its shadow) merge
// over the two halves of the share and are released.
// A half that could not be merged fails the whole, so that the floater
// stays in the document (it used to leave it, its pixels lost).
Status merge_rendered(canvas* document, layer* first, layer* second, const cruiser* owner,
                      int32_t start, int32_t end, DropSaves* saves) {
  const int32_t middle = start + (end - start) / 2;
  Status merged;
  if (first != nullptr) merged = merge_pixels(document, first, owner, start, middle, saves);
  if (second != nullptr && merged.ok())
    merged = merge_pixels(document, second, owner, middle, end, saves);
  release_layer(first);
  release_layer(second);
  return merged;
}

Status tile_memory_available() {
  if (EnsureTileMemory(GetTileManager(), get_tile_reserve())) return Status::success();
  return Status::alert(kAlertOutOfMemory);
}

bool shape_draws_something(const shape* s) {
  const bool filled = (s->flags & kFloaterShapeFilled) != 0;
  const bool stroked = (s->flags & kFloaterShapeStroked) != 0 && s->stroke_width >= 1;
  return (filled || stroked) && s->point_count > 1;
}

// A layer that left the document: kept by the undo entry (with the place
// it had) or released.
struct Removal {
  undo_stack_entry* entry = nullptr;
  std::vector<cruiser*> released;

  void take(canvas* document, cruiser* f) {
    if (entry != nullptr) {
      cruiser* parent = find_layer_parent(document, f);
      auto* record = new (std::nothrow) FloaterMoveRecord{{nullptr, nullptr}, f, nullptr};
      if (record != nullptr) {
        ListLinks* head = child_list(parent);
        ListLinks* before = f->link.previous;
        record->previous = before != head ? floater_of(before) : nullptr;
        record->parent = parent == document ? nullptr : parent;
        // Newest first: undo puts the floaters back in the reverse order of
        // their removal, so a group is back before its members and a
        // neighbour before the floater that followed it.
        list_insert_after(&entry->floater_moves, &record->link);
      }
      invalidate_floater(document, f);
      unlink_floater(f);
      list_insert_after(entry->held_floaters.previous, &f->link);
      return;
    }
    invalidate_floater(document, f);
    unlink_floater(f);
    released.push_back(f);
  }
  // Pieces are unlinked from their holders before this, so releasing a
  // holder never frees a floater still to be released.
  void release_all() {
    for (auto it = released.rbegin(); it != released.rend(); ++it) release_cruiser(*it);
    released.clear();
  }
};

// The drop's undo entry, with the tiles under its floaters saved; the
// wet-media tiles are left in `saves` on the team (see DropSaves).
Result<undo_stack_entry*> push_drop_entry(canvas* document, int16_t command, const DropArea& drop,
                                          DropSaves* saves) {
  if (!push_undo_entry(document, kUndoLifted, command, false))
    return Status::alert(kAlertUndoFailed);
  undo_stack_entry* e = top_undo_entry(document);
  if (e == nullptr) return Status::from_code(kVXErrUserCancelled);
  e->floater_link = document->current_floater;
  if (layer_switches().drop_with_mask != 0) {
    e->mask_mode = 1;
    e->saved_marquee = document->marquee_rect;
  }
  const QDRect area = clip_to_canvas(document, drop.bounds);
  if (!is_empty_rect(area)) save_tiles_for_undo(document, document, area, false);
  saves->document = document;
  saves->rects = drop.tiles;
  if (bristle_team::sharing_team() < 2) saves->finish();
  return e;
}

void begin_drop_progress(int16_t index, const char* fallback) {
  TVXStringUTF8 caption;
  if (!localized_string(1, index, &caption)) caption = fallback;
  begin_progress(caption);
}

// merge_layer_into_canvas, making the drop's undo saves still to make (if
// any) before or beside the first merge of pixels.
Status merge_floater(canvas* document, cruiser* f, int32_t start, int32_t end, DropSaves* saves) {
  if (document == nullptr || f == nullptr) return Status::from_code(kVXErrUserCancelled);
  switch (f->kind) {
    case kFloaterGroup: {
      std::vector<cruiser*> members;
      ListLinks* head = child_list(f);
      for (cruiser* c = first_child(f); c != nullptr; c = next_floater(c, head))
        members.push_back(c);
      if (members.empty()) return Status::success();
      const int32_t count = int32_t(members.size());
      const int32_t share = ((end - start) + count / 2) / count;
      // Every member is tried; the first failure is the group's.
      Status all;
      for (size_t i = 0; i < members.size(); ++i) {
        const int32_t from = start + int32_t(i) * share;
        const int32_t to = i + 1 == members.size() ? end : from + share;
        const Status merged = merge_floater(document, members[i], from, to, saves);
        if (all.ok()) all = merged;
      }
      return all;
    }
    case kFloaterShape: {
      auto* s = static_cast<shape*>(f);
      if (Status room = tile_memory_available(); !room.ok()) return room;
      if (!shape_draws_something(s)) return Status::success();
      layer* fill = nullptr;
      layer* stroke = nullptr;
      if (!shape_kind().render_layers(s, &fill, &stroke)) return Status::alert(kAlertOutOfMemory);
      return merge_rendered(document, fill, stroke, s, start, end, saves);
    }
    case kFloaterText: {
      auto* t = static_cast<text_cruiser*>(f);
      if (text_kind().is_empty(t)) return Status::success();
      const TextLayerAttributes a = text_layer_attributes(t);
      if (!(a.opacity > 0.0f) && !(a.shadow_kind != 0 && a.shadow_opacity > 0.0f))
        return Status::success();
      invalidate_floater(document, t);
      if (Status room = tile_memory_available(); !room.ok()) return room;
      layer* text = nullptr;
      layer* shadow = nullptr;
      bool shadow_first = false;
      if (!text_kind().rasterize_into_layers(t, &text, &shadow, &shadow_first))
        return Status::alert(kAlertOutOfMemory);
      return shadow_first ? merge_rendered(document, shadow, text, t, start, end, saves)
                          : merge_rendered(document, text, shadow, t, start, end, saves);
    }
    default:
      break;
  }
  auto* l = dynamic_cast<layer*>(f);
  if (l == nullptr) return Status::success();
  layer* source = l;
  const cruiser* mask_owner = l;
  // The rendered image of a masked liquid-ink layer has its mask in it.
  if (l->kind == kFloaterLiquidInk && enabled_mask(l) != nullptr) {
    if (auto* cache = dynamic_cast<layer*>(get_layer_render_cache(l))) {
      source = cache;
      mask_owner = nullptr;
    }
  }
  return merge_pixels(document, source, mask_owner, start, end, saves);
}

}  // namespace

Status merge_layer_into_canvas(canvas* document, cruiser* f, int32_t start, int32_t end) {
  return merge_floater(document, f, start, end, nullptr);
}

namespace {

// Drops the chosen layers in order (bottom up) as one step; a layer that
// cannot be merged stays, and the first such failure is the drop's (one
// alert for the drop, not one per layer).
Status drop_layers(canvas* document, const std::vector<cruiser*>& chosen, bool with_undo) {
  RecordingPause pause;
  QDRect bounds{0, 0, 0, 0};
  bool first = true;
  DropArea changed;
  for (cruiser* f : chosen) {
    add_to_union(&bounds, &first, f->bounds);
    changed.add(document, f);
  }
  const QDRect area = clip_to_canvas(document, bounds);
  const bool select = layer_switches().drop_with_mask != 0;
  Removal removal;
  DropSaves saves;
  if (with_undo) {
    const Result<undo_stack_entry*> entry =
        push_drop_entry(document, kUndoCommandDrop, changed, &saves);
    if (!entry.ok()) {
      update_document_menus();
      return entry.status();
    }
    removal.entry = entry.value();
  }
  Status failure;
  if (select) {
    saves.finish();  // (before the canvas's mask bytes are cleared)
    clear_marquee_and_friskets(document);
  }
  const int32_t step = chosen.empty() ? 0 : kProgressOne / int32_t(chosen.size());
  begin_drop_progress(345, "Dropping layers");
  int32_t at = 0;
  for (cruiser* f : chosen) {
    const Status merged = merge_floater(document, f, at, at + step, &saves);
    if (merged.ok()) {
      MarkDocumentChanged(document, true);
      removal.take(document, f);
    } else if (failure.ok()) {
      failure = merged;
    }
    at += step;
  }
  end_progress();
  saves.finish();
  if (with_undo) finish_undo_entry();
  removal.release_all();
  rebuild_channel_list(document);
  update_layer_commands(true);
  deselect_layer(document, false);
  if (select) {
    document->has_marquee = 1;
    update_marquee_bounds(document, is_empty_rect(area) ? nullptr : &area);
    set_frisket_draw_mode(document, 2);
  }
  update_document_menus();
  return failure;
}

}  // namespace

Status drop_selected_layers(canvas* document, bool with_undo) {
  if (document == nullptr) return Status::success();
  // A piece that could not be dropped is the answer: the selected layers
  // are not dropped in its place.
  const Result<bool> piece = drop_layer(document, nullptr, false);
  if (!piece.ok()) return piece.status();
  if (piece.value()) return Status::success();
  std::vector<cruiser*> chosen;
  walk_selected_layers(document, false, [&](cruiser* f) { chosen.push_back(f); });
  return drop_layers(document, chosen, with_undo);
}

Status drop_layer_into_canvas(canvas* document, cruiser* floater, bool with_undo) {
  if (document == nullptr || floater == nullptr) return Status::success();
  return drop_layers(document, {floater}, with_undo);
}

Status drop_all_layers(canvas* document, bool with_undo) {
  if (document == nullptr) return Status::success();
  RecordingPause pause;
  deselect_layer(document, false);
  std::vector<cruiser*> leaves;
  DropArea changed;
  for_each_leaf_layer(document, [&](cruiser* f) {
    leaves.push_back(f);
    changed.add(document, f);
  });
  Removal removal;
  DropSaves saves;
  if (with_undo) {
    const Result<undo_stack_entry*> entry =
        push_drop_entry(document, kUndoDropAll, changed, &saves);
    if (!entry.ok()) {
      update_document_menus();
      return entry.status();
    }
    removal.entry = entry.value();
  }
  Status failure;
  const auto failed = [&failure](const Status& s) {
    if (failure.ok()) failure = s;
  };
  // A tree of groups alone has nothing to count: no step rather than a
  // division by zero.
  const int32_t step = leaves.empty() ? 0 : kProgressOne / int32_t(leaves.size());
  begin_drop_progress(346, "Dropping all layers");
  int32_t at = 0;
  for (cruiser* f : leaves) {
    if (floater_hidden(f) ||
        (f->kind == kFloaterShape && !shape_draws_something(static_cast<shape*>(f)))) {
      removal.take(document, f);
    } else if (f->kind == kFloaterShape) {
      // A shape that could not be rendered stays in the document: it is
      // neither merged nor lost.
      layer* fill = nullptr;
      layer* stroke = nullptr;
      if (!shape_kind().render_layers(static_cast<shape*>(f), &fill, &stroke)) {
        failed(Status::alert(kAlertConversionFailed));
      } else if (Status merged = merge_rendered(document, fill, stroke, f, at, at + step, &saves);
                 !merged.ok()) {
        failed(merged);
      } else {
        MarkDocumentChanged(document, true);
        removal.take(document, f);
      }
    } else if (Status merged = merge_floater(document, f, at, at + step, &saves); merged.ok()) {
      MarkDocumentChanged(document, true);
      removal.take(document, f);
    } else {
      failed(merged);
    }
    at += step;
    show_progress(at);
  }
  end_progress();
  deselect_layer(document, false);
  // The groups go too, unless a layer that could not be merged is in one.
  std::vector<cruiser*> groups;
  for_each_layer_and_group(document, [&](cruiser* f) {
    if (f->kind == kFloaterGroup) groups.push_back(f);
  });
  for (auto it = groups.rbegin(); it != groups.rend(); ++it)
    if (list_is_empty(child_list(*it))) removal.take(document, *it);
  saves.finish();
  if (with_undo) finish_undo_entry();
  removal.release_all();
  rebuild_channel_list(document);
  update_layer_commands(true);
  update_document_menus();
  return failure;
}
