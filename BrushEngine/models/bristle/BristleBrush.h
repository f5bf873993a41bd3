// The bristle brush model: a stroke painted as a set of single bristles.
//
// The brush lays its bristles out once over a disc of the brush's size from
// the process's static-bristle pattern (PenMaker.h), a few cells of pattern
// points per feature size, at most about 10,000 of them. At every stroke
// point BeginSegment places each bristle by the size and angle animators
// (a fixed size's placing is made with each bristle's set-up in
// PaintNextPoint, or by the set's first reader), and PaintNextPoint moves
// it from where it was, mixes the paint it carries
// with the colour under its path and paints that path as one hairline
// through the bristle renderer (BristleRenderers.h).
//
// The same class serves the type codes 0, 1, 9, 10, 14 and 15 (camel hair
// and flat, plain, liquid ink and watercolour). Liquid-ink types deposit
// into a liquid-ink layer through the liquid-ink dabs (LiquidInkDabs.h)
// instead of painting hairlines.
//
// Threads. Everything runs on the main thread except the painting of one
// point, which the bristle renderer spreads over its team. To make the
// picture byte-identical at any thread count, every value that draws random
// numbers or moves animator state (damping, jitter, the opacities at both
// ends, the clone base colour, the resaturation and bleed factors) is taken
// before the region, bristle by bristle in index order; inside the region a
// bristle only reads the picture as it was before the point and writes its
// own record, and the renderer applies the writes in bristle order.
// Liquid-ink bristles are deposited on the main thread in index order, since
// overlapping liquid-ink dabs must not be painted at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "BrushEngine/DeformableMedia/CDeformableBrush.h"
#include "BrushEngine/models/LiquidInkDabs.h"
#include "BrushEngine/models/bristle/BristleRenderers.h"
#include "BrushEngine/stroke/CBrush.h"
#include "rip/Random.h"

// Brush type tests by type code (dab-type minus 5); other codes are false.
bool is_flat_brush_type(int type_code);
bool is_spray_brush_type(int type_code);
bool is_liquid_ink_bristle_type(int type_code);

// A point of the pattern inside its unit cell (0 <= x, y < 1).
struct BristlePatternPoint {
  float x = 0, y = 0;
};

// What a bristle's segment takes at a point, worked out by the point's
// set-up before the segment is read (CBristleBrush).
struct BristlePointInputs {
  float w_from = 0, w_to = 0;
  EnginePixel base = 0;
  float resat = 1;  // toward the base colour; 1 takes the base as it is
  float bleed = 0;  // toward the pick-up; 0 keeps the paint colour
};

// One bristle. The first four floats are the segment painted at a point
// (previous position, then the current one), as lock_bristle_tiles and the
// liquid-ink undo preparation read them. What a point of CBristleBrush
// writes lies on the record's first cache line, what the layout sets up
// (and those points only read) on its second: a team may deal neighbouring
// bristles to different members (BristleRenderers.h), which would otherwise
// write the same lines, and a bristle dealt to another member than at the
// last point then takes one written line from that member.
struct alignas(64) Bristle {
  float prev_x = 0, prev_y = 0;
  float x = 0, y = 0;
  float last_segment[4] = {0, 0, 0, 0};  // x0, y0, x1, y1
  EnginePixel paint_color = 0;           // laid down at the current point
  EnginePixel carried_color = 0;         // held after picking up from the picture
  uint8_t has_last_segment = 0;
  BristlePointInputs in;
  // Offset from the brush centre at full size in pixels (spray types
  // without deformable media: as a fraction of the brush radius).
  alignas(64) float offset_x = 0;
  float offset_y = 0;
  // The offset divided by the layout radius in cells (length at most 1).
  float radial_x = 0, radial_y = 0;
  float radius_fraction = 0;
  EnginePixel loaded_color = 0;  // the fresh paint (or clone colour)
  float opacity_factor = 0;
  float volume_factor = 1;  // liquid-ink volume
  float size_factor = 1;    // liquid-ink deposit size and spacing, at least 0.1
  float paint_load = 0;     // for the blend brush
  float mix_factor = 0;     // for the blend brush
  float deformable_opacity = 1;
};
static_assert(offsetof(Bristle, offset_x) == 64, "a point's writes fill the first line");

struct BristleSet {
  std::unique_ptr<BristlePatternPoint[]> pattern;
  std::unique_ptr<Bristle[]> bristles;
  // One per bristle: where its last liquid-ink deposit was, the distance to
  // the next one and its own random generator.
  std::unique_ptr<liquid_ink_bristle_state[]> ink_states;
  int16_t pattern_count = 0;
  int32_t bristle_count = 0;
  float mean_pattern_radius = 0;
  float pattern_count_root = 0;
};

namespace bristle_brush_detail {
// One point of a bristle layout: its offset from the centre in cells, its
// distance as a fraction of the disc's radius and its weight.
struct LayoutPoint {
  float dx = 0, dy = 0, fraction = 0, w = 0;
};
// The layout over a pattern of `count` points: every point of the
// (2k + 1)² cells (rows, then columns, then the pattern) inside the disc of
// radius² `R2` whose weight is positive.
std::vector<LayoutPoint> layout_points(const BristlePatternPoint* pattern, size_t count, float R2,
                                       int16_t k);
// How many points layout_points accepts, without making them: whole cells
// are counted from bounds on their points where the bounds decide.
int32_t count_layout_points(const BristlePatternPoint* pattern, size_t count, float R2, int16_t k);
}  // namespace bristle_brush_detail

// The second base supplies the deformable media: while they are on (the
// variant's DeformableBrush flag, straight-line drawing off) the bristle
// positions come from the bent bristles instead of the rigid layout. The
// one PaintFirstPoint/PaintNextPoint below serves both bases.
class CBristleBrush : public CBrush, public CDeformableBristleBrush {
 public:
  CBristleBrush(int8_t type_code, engine_context* context);
  ~CBristleBrush() override;

  // Copies the process's static-bristle pattern into the set; false (the
  // set empty) when no pattern is loaded or memory is short.
  bool LoadBristlePattern();

  void Reset() override;
  void Attach(PaintTarget* target, PaintTarget* source, stroke_settings* settings) override;
  // `next_flag` set: the painting pass only samples (nothing is laid down).
  void PaintSegment(const stroke_point* from, const stroke_point* to, uint8_t first,
                    uint8_t next_flag, uint8_t begin_flag) override;
  void EndStroke(IntRect* affected) override;
  EnginePixel GetPaintColor() override;
  void ReloadColor() override;
  // The layout. Leaves the engine generator and the program generator A as
  // it found them; generator B (random_unit) moves.
  void SetupRandom() override;
  void BeginSegment(const stroke_point* from, const stroke_point* to, uint8_t flag) override;
  void PaintFirstPoint(const stroke_point* from, const stroke_point* to) override;
  void PaintNextPoint(const stroke_point* from, const stroke_point* to, uint8_t sample,
                      IntRect* affected) override;

  // The set, its records written first when a layout left them waiting.
  const BristleSet& set() const {
    const_cast<CBristleBrush*>(this)->FinishLayout();
    return set_;
  }
  BristleSet& mutable_set() {
    FinishLayout();
    return set_;
  }
  // The liquid-ink layer of the stroke (liquid-ink types on a liquid-ink
  // layer), else null.
  PaintTarget* liquid_ink_layer() const { return ink_layer_; }
  // The renderer contexts of the stroke (empty outside one).
  int32_t renderer_count() const { return int32_t(renderers_.size()); }
  // Whether this stroke's bristles follow the deformable media.
  bool deformable_media_on() const;

 protected:
  void DeleteRenderers();
  // Whether the stroke start loads the bristles from the colour mixer's
  // brush grid when it holds one (the knife does not).
  virtual bool LoadsFromMixerGrid() const { return true; }
  // The renderer contexts of the stroke, renderer_count() of them.
  bristle_paint_context* const* renderer_list() const { return renderer_pointers_.data(); }
  // The bristle records as the deformable media read and write them.
  deformable_bristle_fields BristleFields();

  // Where BeginSegment puts the bristles about the point when every
  // bristle's place is its own (the size fixed over the point): left for
  // the point's set-up, which places each bristle with the rest of its own
  // set-up, or placed by the first reader of the set (FinishLayout). A
  // row's bristle i sits i steps from the point (the knife's edge).
  struct Placing {
    bool waiting = false;
    bool row = false;
    bool flat = false;
    float scale = 0, flat_scale = 0, c = 0, s = 0, qx = 0, qy = 0;
    double row_x = 0, row_y = 0, step_x = 0, step_y = 0;
    void Place(Bristle& b, int32_t i) const {
      if (row) {
        b.x = float(row_x - double(i) * step_x);
        b.y = float(row_y + double(i) * step_y);
        return;
      }
      const float X = flat ? b.offset_x * flat_scale : b.offset_x * scale;
      const float Y = b.offset_y * scale;
      // Picture rows grow downwards.
      b.x = qx + X * c - Y * s;
      b.y = qy - X * s - Y * c;
    }
  };
  // Leaves `placing` waiting for the point's set-up.
  void LeavePlacing(const Placing& placing) {
    placing_ = placing;
    placing_.waiting = true;
  }

 private:
  static void ReadOneBristle(void* user, bristle_paint_context* context, int32_t index,
                             bristle_segment* out);

  // Places the bristles as the waiting placing says, if one waits.
  void FinishPlacing();
  void PaintLiquidInk(const stroke_point* to, IntRect* affected);

  // The points a layout accepted, in layout order, and what they came from
  // (the pattern and the disc): every control sync lays the brush out again
  // for the same variant, and the walk over the disc's cells is most of a
  // layout. The random draws and the records are made afresh each time.
  // A layout counts its points at once (the count sizes the records and
  // moves generator B) but makes them only when records are written from
  // them, which a brush laid out at start-up and never painted with never
  // does.
  using LayoutPoint = bristle_brush_detail::LayoutPoint;
  struct LayoutMemo {
    bool valid = false;
    uint64_t generation = 0;  // counts the rebuilds
    int16_t k = 0;
    uint32_t r2_bits = 0;
    std::vector<BristlePatternPoint> pattern;
    int32_t count = 0;         // of the accepted points
    bool points_made = false;  // points holds them
    std::vector<LayoutPoint> points;
  };
  // The number of accepted points for the disc of radius² `R2` and `k`
  // cells each way over the set's pattern; the memo is made for these
  // inputs unless it was already.
  int32_t LayoutCount(float R2, int16_t k);
  // The accepted points of the memo's inputs, made on first use.
  const std::vector<LayoutPoint>& LayoutPoints();

  // The records the last layout allocated (set_ may be handed others).
  struct LaidRecords {
    const Bristle* bristles = nullptr;
    const liquid_ink_bristle_state* ink_states = nullptr;
    int32_t count = 0;
  };

  // What the last layout drew when its every record value followed from its
  // inputs and the engine generator alone (no colour procedure, no random
  // volume or size), with those inputs: a layout for the same inputs writes
  // the records from its points and these opacities, draws nothing and only
  // moves generator B as the draws would have. The opacities alone are
  // kept, not a copy of the records, which would be as large again.
  struct RecordsMemo {
    bool valid = false;
    uint64_t points_generation = 0;
    uint32_t cell_bits = 0, r_bits = 0, inverse_bits = 0;
    bool spray = false;
    EnginePixel colour = 0;
    bool has_engine_random = false;
    int32_t engine_seed = 0;
    int16_t engine_position = 0;
    std::vector<float> engine_table;
    std::vector<float> opacity;
  };

  // What the records of a layout are written from.
  struct RecordInputs {
    float cell = 0, R = 0, inverse_size = 0;
    bool spray = false;
    int32_t accepted = 0, bristle_count = 0;
    // Every value follows from these and the engine generator alone (see
    // SetupRandom): such records may wait for their first reader.
    bool plain = false;
    EnginePixel colour = 0;
    float random_volume = 0, random_size = 0;
  };
  // A plain layout whose records are not written yet, with the engine
  // generator as the layout found it (none when the brush had none). Held
  // only when there is one: a generator made to be overwritten fills its
  // table from the clock first, and every brush made or laid out made one.
  struct WaitingRecords {
    bool waiting = false;
    RecordInputs inputs;
    std::optional<CRandom> engine;
  };
  // Writes the records of the layout `in` of the points in the layout memo,
  // drawing the opacities from `random` (none: 0) and, for records that are
  // not plain, the colours and generator B.
  void LayRecords(const RecordInputs& in, CRandom* random);
  // Writes the waiting records, if any; every reader of set_ calls it first.
  void FinishLayout();

  BristleSet set_;
  Placing placing_;
  WaitingRecords waiting_;
  LayoutMemo layout_memo_;
  LaidRecords laid_;
  RecordsMemo records_memo_;
  std::vector<bristle_paint_context> renderers_;
  std::vector<bristle_paint_context*> renderer_pointers_;
  PaintTarget* ink_layer_ = nullptr;
  const stroke_point* painting_to_ = nullptr;
  uint8_t painting_sample_ = 0;
};

// What the bristle models share with their subclasses: the 16.16 factor of
// an animated control (Animators.h), the animated size scale
// (min-radius-fraction at 0, 1 at full), and the segment handed to the
// animators at `to` (distance from `from` and unit direction).
struct brush_variant;
struct stroke_segment;
int32_t bristle_animate(const brush_variant& v, int8_t kind, uint32_t invert_flag, float direction,
                        const stroke_segment* segment, uint8_t channel);
float bristle_size_scale(const brush_variant& v, int32_t factor);
stroke_segment bristle_segment_at(const stroke_point* from, const stroke_point* to);
// The clone source's colour under a bristle at (x, y) of the brush's target
// (moved by the target's place in the canvas, mapped through the clone
// geometry, read with the host's sampler), before colour variability.
EnginePixel bristle_clone_colour(const CBrush* brush, PaintTarget* clone_source, float x, float y);
// A position in pixels as 16.16, truncated; 2^31 and beyond saturate.
int32_t bristle_position_fixed(float v);
// The host room asked for per bristle before a layout.
inline constexpr int64_t kBristleHostBytesPerBristle = 132;

namespace bristle_brush_detail {
// Moves generator B (random_next_b) on by `steps` draws, as drawing them
// would.
void advance_generator_b(int64_t steps);
}  // namespace bristle_brush_detail

// The factory of the brush table: null when the pattern cannot be had.
CBrush* new_bristle_brush(int8_t type_code, engine_context* context);
// Registers the model, by the brush types it serves, in the brush model
// registry (BrushModelRegistry.h).
void register_bristle_brush_model();
