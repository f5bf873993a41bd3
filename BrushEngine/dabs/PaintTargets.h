// Paint targets: the one protocol through which the engine's pixel writers
// address a picture. A writer fills a PlaneRequest (picture, target kind,
// rectangle, dab); resolve_paint_target picks the planes of that kind, walks
// the 240 x 240 tiles of the primary plane that meet the rectangle, loads and
// locks each tile of each plane, and calls the writer's tile procedure once
// per tile with a PlaneTileView.
//
// Target kinds:
//   0 layer pixels   colour plane; for the digital-wet and marker pen types
//                    (35-39) slot 3 holds the wet-paint plane
//   1 wet layers     colour plane, depth or wet plane, wet or wet-paint plane
//   2 mask/channel   the stroke layer's colour plane (its mask byte), or the
//                    current channel's own one-byte plane (960 bytes a tile row)
//   3 wet paint      the wet-paint plane
//   4 depth          colour plane, depth plane in slot 2
//   5 none           nothing (as every kind above 6)
//   6 all planes     colour, wet, depth and wet-paint planes
//
// Called on the thread that paints; the tile store's own sections protect
// tile loading.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "BrushEngine/host/EngineState.h"
#include "platform/os/seams.h"
#include "rip/GeometryTypes.h"

struct Tile;
struct TilePicture;
struct TileSlot;

inline constexpr int16_t kTargetLayer = 0;
inline constexpr int16_t kTargetWetLayer = 1;
inline constexpr int16_t kTargetChannel = 2;
inline constexpr int16_t kTargetWetPaint = 3;
inline constexpr int16_t kTargetDepth = 4;
inline constexpr int16_t kTargetNone = 5;
inline constexpr int16_t kTargetAllPlanes = 6;

struct PlaneRequest {
  PaintTarget* target = nullptr;
  int16_t kind = 0;
  const QDRect* rect = nullptr;  // plane pixels; bottom and right exclusive
  dab_state* dab = nullptr;      // receives plane_stride and plane_channel
  const void* dab_source = nullptr;
  uint8_t flag = 0;
};

struct PlaneTileView {
  TilePicture* planes[4] = {};
  Tile* tiles[4] = {};  // null where the plane is absent or its tile cannot be had
  int16_t kind = 0;
  int16_t x_origin = 0, y_origin = 0;       // plane coordinates of the tile's first column, row
  int16_t tile_width = 0, tile_height = 0;  // 240 x 240; 960 x 240 for byte planes
  int16_t column = 0, row = 0;
};

// The tile procedure; its result is not looked at.
using plane_tile_proc_t = int32_t (*)(PlaneRequest* request, PlaneTileView* view);

// The cells of the primary plane's tile grid that a rectangle meets,
// clipped to the grid; tiles are tile_width x 240 pixels. Empty when the
// rectangle misses the grid or is empty itself.
struct PlaneTileRange {
  int32_t c0 = 0, c1 = -1, r0 = 0, r1 = -1;
  bool empty() const { return c1 < c0 || r1 < r0; }
};
PlaneTileRange plane_tile_range(const QDRect& rect, int32_t tile_width, const TilePicture* primary);

// Calls visit(view) for each cell of the range, row by row, with the view's
// kind, cell and origin filled in and no planes or tiles set.
template <class Visit>
void for_each_plane_tile(const PlaneTileRange& range, int16_t kind, int32_t tile_width,
                         int32_t tile_height, Visit&& visit) {
  for (int32_t row = range.r0; row <= range.r1; ++row) {
    for (int32_t col = range.c0; col <= range.c1; ++col) {
      PlaneTileView view;
      view.kind = kind;
      view.column = int16_t(col);
      view.row = int16_t(row);
      view.x_origin = int16_t(col * tile_width);
      view.y_origin = int16_t(row * tile_height);
      view.tile_width = int16_t(tile_width);
      view.tile_height = int16_t(tile_height);
      visit(view);
    }
  }
}

// The pixels of the view's tile that lie in a picture of the given size, in
// tile coordinates: the tile cut at the picture's right and bottom edges;
// empty (right or bottom <= 0) past them.
inline IntRect tile_clip_in_picture(const PlaneTileView& view, int32_t width, int32_t height) {
  return {0, 0, std::min<int32_t>(view.tile_width, width - view.x_origin),
          std::min<int32_t>(view.tile_height, height - view.y_origin)};
}

// Zeroes the request; returns 0.
int16_t InitPlaneRequest(PlaneRequest* request);
// The planes resolve_paint_target would hand the request's tile procedure,
// by slot, without loading or locking a tile (so that a team can bring a
// request's tiles into memory before they are locked); false, with none
// set, when the request's kind has no planes on its picture now.
bool paint_target_planes(const PlaneRequest& request, TilePicture* planes[4]);
void resolve_paint_target(PlaneRequest* request, plane_tile_proc_t proc);

// Resolves `rect` of `target` for one dab painted with `state`: a request of
// the given kind whose dab source is `source` (the pen, or a model's own
// spray job).
void resolve_dab_target(PaintTarget* target, int16_t kind, const QDRect& rect, dab_state* state,
                        const void* source, plane_tile_proc_t proc);

// Calls `row` (when set) on the view's tile for the dab of a request made by
// resolve_dab_target, with the dab rectangle's offset from the tile's origin
// (column << 16 | row).
void run_dab_row_proc(row_proc_t row, PlaneRequest* request, PlaneTileView* view);

// The tile a slot holds in memory, or null.
Tile* get_loaded_tile(TileSlot* slot);

// The dab rectangle of a pen image at a packed position (column in the high
// half): {row - origin row, column - origin column, + rows, + columns}.
QDRect dab_rect_at(const pen_image* pen, uint32_t position);

// The classic dab-stamp procedures: layer pixels (kind 0), depth (kind 4),
// mask or channel (kind 2). `clip` is not used. A depth dab large enough to
// pay, whose merge writes each word from that word alone (the pen, pen
// limit and pen grain merges, no mask buffer), has its tiles saved and held
// on the calling thread and its rows shared out a row at a time among the
// engine's standing team (BristleTeam.h): the same bytes at any team size.
void stamp_dab_on_layer(const pen_image* pen, uint32_t position, const QDRect* clip,
                        PaintTarget* target, dab_state* state);
void depth_stamp(const pen_image* pen, uint32_t position, const QDRect* clip, PaintTarget* target,
                 dab_state* state);
void channel_stamp(const pen_image* pen, uint32_t position, const QDRect* clip, PaintTarget* target,
                   dab_state* state);
// The same three with the dab's tiles shared out among a team of threads:
// every tile the dab covers is fetched and saved for undo on the calling
// thread first, then each thread runs the installed row procedure (the
// second one for the depth plane) on its own tiles. A tile's pixels are
// written by one thread only and every row procedure works from its run's
// position, so the picture comes out the same at any team size. Without
// an installed row procedure nothing is painted.
void parallel_stamp_a(const pen_image* pen, uint32_t position, const QDRect* clip,
                      PaintTarget* target, dab_state* state);
void parallel_stamp_b(const pen_image* pen, uint32_t position, const QDRect* clip,
                      PaintTarget* target, dab_state* state);
void parallel_stamp_c(const pen_image* pen, uint32_t position, const QDRect* clip,
                      PaintTarget* target, dab_state* state);
// Their tile procedures.
int32_t paint_dab_tile(PlaneRequest* request, PlaneTileView* view);
int32_t paint_depth_dab_tile(PlaneRequest* request, PlaneTileView* view);
int32_t paint_channel_dab_tile(PlaneRequest* request, PlaneTileView* view);

// --- Dab runs -------------------------------------------------------------
// The dabs of a stroke segment painted by one team of threads. While a run
// is open, stamp_dab_on_layer keeps a dab whose merge reads nothing but the
// pixel it writes (the plain and grain row procedures with a colour merge of
// the lerp or density families, no mask buffer, outside any parallel
// region) instead of painting it: its dab state is copied and its tiles are
// fetched, saved for undo and held, on the calling thread, as the one-dab
// stamp would. depth_stamp keeps a depth dab the same way beside them when
// its procedures are the plain rows with the pen or pen limit depth merge
// and it is not smoothed (smoothing reads the depth under the dab's
// centre, which the dabs before it paint); each kept dab is applied in its
// place among the run's, with the procedures it was kept with. Painting
// behind with a team, a segment's run too small to pay for the team is
// kept on into the next segments until it does. The kept dabs are painted together when the run
// ends, when it holds kDabRunLimit dabs or many tiles, when the method, picture or grain offset
// changes, and before any other writer addresses a picture (resolve_paint_target). Each band of a
// run is every n-th row of the picture (n the number of bands), and its thread applies every dab of
// the run, in order, to those rows, so each pixel meets the same dabs in the same order and with
// the same state as on one thread: the bytes are the same at any team size. A run ended by its
// segment or a limit hands the tiles of its last dabs on to the next, held and saved as they are,
// until anything else addresses a picture or the stroke's dabs are all painted at once (the next
// dabs over them need no tile walk). The stroke damage of
// kept dabs is held and given to the host once they are painted. Nothing else may read the
// picture's pixels while dabs are kept: a stroke opens a run only for variants that read none
// between dabs (PlaceDab.h, dabs_may_share_a_team). Main thread only; an inner begin only counts,
// the outer end paints.
inline constexpr int32_t kDabRunLimit = 64;
void begin_dab_run();
void end_dab_run();
// Paints the dabs the run keeps, after waiting for a run painting behind;
// nothing when there are none.
void paint_kept_dabs();
// Painting behind. Between these two calls the runs that the team paints
// are handed to the helpers as they end and left painting while the main
// thread goes on (the next points of a stroke played from a script): the
// calling thread places the next runs' dabs meanwhile and paints only when
// the helpers fall six runs behind. They are done, their tiles let go and
// their damage reported, when a run is painted at once, when anything else
// addresses a picture (resolve_paint_target), at finish_painting_behind,
// and at the outer end. Only the dabs of the
// stroke may be placed meanwhile: whatever else reads or writes pixels,
// frees pens or ends the stroke calls finish_painting_behind first (the
// stroke's end, the pen maker, the live display and the script player do).
// The bytes are those of painting every run at once.
void begin_painting_behind();
void end_painting_behind();
void finish_painting_behind();
// A run is painting behind (tests).
bool run_painting_behind();
// Work a brush model keeps from one call to the next (a stroke's spatter
// droplets) beside the dab runs: like kept dabs, it is painted before any
// other writer addresses a picture (resolve_paint_target) and at
// finish_painting_behind, by `paint`, which paints all of it. The hook is
// cleared before `paint` runs, so its own tile walks do not call it again;
// the model sets it anew when it keeps more. Main thread only; null: none
// kept.
void set_kept_model_work(void (*paint)());
// Dabs kept and not yet painted.
int32_t kept_dab_count();
// Runs painted by a team of more than one thread so far (diagnostics, tests).
int64_t dab_runs_painted_by_teams();
// The covered width of each row of `pen` (its first to its last covered
// byte) by which a run's work is weighed (whether a team pays): kept per
// pen image until any pen image is made (tests).
std::vector<int16_t> dab_run_pen_widths(const pen_image* pen);
// The stroke damage of a dab plotted while dabs are kept or a run paints
// behind: held and reported after they are painted (true), or false when
// there are none and the caller reports it itself.
bool hold_stroke_damage(const QDRect& rect);
// How kept dabs are painted. kDabRunsOff paints every dab at once on the
// calling thread (the one-thread oracle the tests and benchmarks compare
// with); kDabRunsOn (the default) keeps them, and paints a run by the team
// when it is large enough and teams have paid off lately; kDabRunsTeam
// paints every run of two rows or more by the team (tests). Leaving a mode
// paints what is kept.
enum DabRunMode : uint8_t { kDabRunsOff, kDabRunsOn, kDabRunsTeam };
void set_dab_run_mode(DabRunMode mode);

// Fills the colour ramp of the colourize methods (the dab state's
// colour_ramp, 256 Pixels made on first use and kept): entry i (0..254) is
// lerp_rgb(second colour, colour, i / 255), entry 255 lerp_rgb(.., 0xFFFF),
// top bytes 0. Nothing happens without a dab state or memory for the ramp.
void build_colour_ramp();

// Frees the ramp, drops an open dab run (unpainted) and turns runs on
// (tests).
void reset_colour_ramp_for_tests();
