// The digital-oil brush model (type code 21): a row of bristles across the
// brush, each carrying its own paint colour, amount and height. This file
// holds the model's per-stroke and per-point state: the oil settings, the
// bristle count, the animated size (held to 3 % change per point), the
// loading of the bristles (fresh colour, the colour mixer's profile, the
// dirty colours of the last stroke or the clone source) and the four
// per-bristle shape arrays built from the oil profile with noise jitter.
// The stroke path, the pick-up along each new edge, the footprint fill
// between two edges and the per-pixel deposit live in DigitalOilPath.cpp,
// DigitalOilPickUp.cpp, DigitalOilFootprint.cpp and DigitalOilDeposit.cpp.
// Everything runs on the painting thread, but for one large footprint
// fill: there the worker team first updates the bristles of the pick-up
// before it (from the picture's pixels along the edge, read beforehand on
// the painting thread), smooths them and builds their terms, each job its
// own slice of bristles, and makes the fill's undo copies; then it paints
// the fill's rows in bands, each band with its own row buffers (a row reads
// and writes only its own row of each plane). Along a stroke's path the
// painting thread goes on to the next stamp while the team paints those
// rows, as far as that stamp's picture reads allow.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "BrushEngine/models/BitmapBrush.h"
#include "platform/os/zeroed_buffer.h"
#include "rip/PicDB.h"
#include "rip/Point5.h"
#include "rip/ValueNoise.h"

struct TilePicture;

inline constexpr int32_t kOilMaxBristles = 1650;
inline constexpr int32_t kOilProfileEntries = 100;
inline constexpr int32_t kOilFootprintHistory = 16;
// The fills of a run (CDigitalOilTool::FillRun) whose rows may be painting
// at once, besides the one being made ready.
inline constexpr int32_t kOilRunFillsInFlight = 4;

// A stroke point as the model uses it: x, y in picture pixels, pressure
// 0..1, tilt and bearing in radians.
using OilPoint = Point5;

// The record of one deposit: per row of its box the span of pixels it
// painted, its box (bottom and right exclusive), its new edge and the
// stamp's direction. Later footprints skip the pixels it covers.
// The spans and the box, which every later fill's rows read, fill one cache
// line, and the edge another: the edge is set while those rows paint, and
// with records packed in the ring its stores took lines from their readers.
class alignas(64) CFootprint {
 public:
  // Four spans to a cache line, those of picture rows 4k .. 4k + 3 on one:
  // a fill's rows go in stripes of about four rows, fill after fill to the
  // same member, which then shares no line of spans with another.
  struct alignas(16) Span {
    int32_t row, first_x, last_x;
  };
  // Clears the spans and the points; one empty span per row of the box.
  void SetRows(int32_t x_min, int32_t x_max, int32_t y_min, int32_t y_max);
  // Row i of the box (0 .. row_count - 1); other indexes are ignored.
  void SetSpan(int32_t i, int32_t row, int32_t first_x, int32_t last_x);
  // The span of row i of the box (0 .. row_count - 1).
  const Span& RowSpan(int32_t i) const { return spans[size_t(first_span) + size_t(i)]; }
  bool Covers(int32_t x, int32_t y) const;
  void SetEdge(const OilPoint& a, const OilPoint& b, const OilPoint& direction);

  std::vector<Span> spans;
  int32_t x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  int32_t row_count = 0;
  // Where row 0's span is in `spans`.
  int32_t first_span = 0;
  alignas(64) OilPoint edge_a{};
  OilPoint edge_b{}, direction{};
};

// Geometry of the footprint fill.
// r = |a - b| / |c - d| (1 when |c - d| is not positive), moved 10 % toward 1.
float edge_length_ratio(const OilPoint& a, const OilPoint& b, const OilPoint& c, const OilPoint& d);
inline constexpr float kNoCrossing = -10000000.0f;
// The x where the segment a-b crosses row y; kNoCrossing when both ends lie
// strictly on one side of the row or the segment is horizontal.
float scanline_crossing(const OilPoint& a, const OilPoint& b, int32_t y);
// The same for the whole line through a and b (kNoCrossing only when it is
// horizontal).
float scanline_crossing_any(const OilPoint& a, const OilPoint& b, int32_t y);
// The meeting point of two segments, (kNoCrossing, kNoCrossing) when they
// do not meet; parallel segments never meet.
OilPoint segment_intersection(const OilPoint& p1, const OilPoint& p2, const OilPoint& q1,
                              const OilPoint& q2);
// True when a-b meets the footprint's edge; the point in `out`.
bool footprint_edge_crossing(const CFootprint& footprint, const OilPoint& a, const OilPoint& b,
                             OilPoint* out);
// How far the first and last edges lie ahead of the pen: 1 up to a tilt of
// 0.3142 radians, then rising to 2.
float tilt_stretch_factor(float tilt);

// Pixel helpers of the pick-up and the deposit. Inside them the top byte of
// a word is a coverage or alpha (255 = fully covering).
EnginePixel mix_paint_over(EnginePixel src, EnginePixel dst);
EnginePixel mix_paint_over_opaque(EnginePixel src, EnginePixel dst);
// Moves the colour bytes toward (R, G, B) by opacity / 255; the top byte
// stays.
EnginePixel blend_toward_colour(float opacity, float R, float G, float B, EnginePixel p);
// Paint of alpha opacity / 255 over a pixel whose top byte is its alpha.
EnginePixel blend_over_layer_pixel(float opacity, float R, float G, float B, EnginePixel p);
// Transparency to alpha and back.
inline EnginePixel flip_top_byte(EnginePixel p) {
  return (~p & 0xFF000000u) | (p & 0x00FFFFFFu);
}

class CDigitalOilTool : public CBitmapBrush {
 public:
  CDigitalOilTool(int8_t type_code, engine_context* context);
  // The array references point into the instance's own block.
  CDigitalOilTool(const CDigitalOilTool&) = delete;
  CDigitalOilTool& operator=(const CDigitalOilTool&) = delete;
  ~CDigitalOilTool() override;

  void Attach(PaintTarget* target, PaintTarget* source, stroke_settings* settings) override;
  void EndStroke(IntRect* affected) override;
  EnginePixel GetPaintColor() override;
  void ReloadColor() override {}
  // Oil settings and the bristle count; the dirty colours are forgotten.
  void SetupRandom() override;
  // The noise walk back to its start (position 0, not mirrored): it goes on
  // from stroke to stroke and would differ after earlier strokes.
  void RestartRandom() override { SetNoisePosition(0); }
  // The animated angle, size, depth, pressure, wetness and opacity at `to`.
  void BeginSegment(const stroke_point* from, const stroke_point* to, uint8_t flag) override;
  // Records the stroke's first point.
  void PaintFirstPoint(const stroke_point* from, const stroke_point* to) override;
  // Every later point: waits for the first stamp, then follows the path.
  void PaintNextPoint(const stroke_point* from, const stroke_point* to, uint8_t flag,
                      IntRect* affected) override;

  void SetNoisePosition(int32_t value);
  void LoadOilSettings();
  void BuildProfiles();
  float BristleJitter(int32_t i) const;
  // Loads the bristles; `point` only with clone sampling and a clone source.
  void LoadPaint(const OilPoint* point);
  void SetupDepth();
  void SetupGrain();
  void ExpandColourProfile();
  void ReduceColourProfile();
  // A stroke's size moves at most 3 % per point once it runs.
  float LimitSizeChange(float previous, float wanted) const;
  // Dirty mode at the end of a stroke's last stamp: the colours are kept
  // for the next stroke and handed to the colour mixer.
  void SaveDirtyColours();

  // The stroke path (DigitalOilPath.cpp).
  void StampAlongPath(const OilPoint& p, IntRect* rect);
  // Until the first stamp; the new value of first_point (true: keep waiting).
  bool StartStroke(const OilPoint& start, const OilPoint& p, IntRect* rect);
  void StartStraightStroke(const OilPoint& start, const OilPoint& p, IntRect* rect);
  void DabAtPoint(const OilPoint& p, IntRect* rect);
  void FinishAtPoint(const OilPoint& p, IntRect* rect);
  void FeedPoint(const OilPoint& p);
  void Stamp(const OilPoint& c, IntRect* rect);
  void SmoothBristles();

  // Per bristle: coverage and coverage-weighted colour after and before the
  // pick-up, amounts and heights, as a fill's pixels read them (with the
  // shape factors, which change only when the bristles are set up: the
  // fewer lines the painting thread rewrites for each fill, the fewer it
  // takes back from the team that read them in the fill before).
  struct BristleTerms {
    float a, r, g, b, a_before, r_before, g_before, b_before;
    float amount, amount_before, depth, depth_before;
  };
  // What a bristle's terms are made from (half their size): a run's fills
  // (FillRun) carry these, and each member makes the terms for its own
  // rows, so that the painting thread takes half the lines from the team.
  struct BristleState {
    EnginePixel colour, colour_before;
    int32_t amount, amount_before, depth, depth_before;
  };
  // The terms of bristles 0 .. count - 1 from their states (the same
  // values as BuildBristleTerms).
  static void BuildTermsFromStates(const BristleState* states, int32_t count, bool draws_depth,
                                   BristleTerms* terms);

  // The pick-up along a new edge (DigitalOilPickUp.cpp).
  void PickUpAlongEdge(const OilPoint& a, const OilPoint& b);
  // The pick-up along a new edge and one smoothing pass, as PickUpAlongEdge
  // and SmoothBristles. Where it can, it reads the picture along the edge
  // now and leaves the bristles to the next footprint fill, which updates
  // them before it deposits (on the team, a slice of bristles a job);
  // while the team paints the rows of a fill posted alone, it updates them
  // at once, beside those rows, into the next fill's terms, and beside a
  // run of fills (FillRun) it leaves them to the run's next fill.
  void PickUpAndSmooth(const OilPoint& a, const OilPoint& b);
  // Bristles first .. last - 1 of the pick-up left to the fill: updated,
  // smoothed and their terms built into `terms`, or with `states` their
  // states copied there instead.
  void PickUpBristles(int32_t first, int32_t last, BristleTerms* terms,
                      BristleState* states = nullptr);
  // The pick-up left to the fill, all of it on the calling thread.
  void FinishPickUp();

  // The footprint fill (DigitalOilFootprint.cpp).
  void DepositEdge(const OilPoint& q0, const OilPoint& q1, IntRect* rect);
  void FillQuad(const OilPoint& E1, const OilPoint& E2, const OilPoint& N0, const OilPoint& N1);
  // FillQuad but for ending a pick-up left to a fill that paints nothing.
  void PaintQuad(const OilPoint& E1, const OilPoint& E2, const OilPoint& N0, const OilPoint& N1);
  // What every row of one FillQuad shares: the corners, the sides' slopes
  // and the planes and rows it reads and writes.
  struct QuadFill;
  // The row buffers of one thread's rows of a footprint fill, kept between
  // footprints.
  struct RowBuffers;
  // Rows top .. bottom - 1 of a fill; false, with nothing painted, when
  // the row buffers cannot be had.
  bool FillQuadRows(const QuadFill& q, int32_t top, int32_t bottom);
  // The bristles rows top .. bottom - 1 of a fill read, [*lo, *hi]; false
  // when the rows paint no pixel.
  static bool BandBristles(const QuadFill& q, int32_t top, int32_t bottom, int32_t* lo,
                           int32_t* hi);
  void FillQuadRow(const QuadFill& q, RowBuffers& rows, int32_t F);
  // Reads the rows under [rs, rs + rn) of row F into the row buffers; the
  // depth row, or null without depth.
  uint32_t* ReadQuadRows(const QuadFill& q, RowBuffers& rows, int32_t F, int32_t rs, int32_t rn);
  void WriteQuadRows(const QuadFill& q, RowBuffers& rows, int32_t F, int32_t rs, int32_t re,
                     uint32_t* depth_row);

  // The corners, planes and rows of a fill into `q` and its bottom row
  // (exclusive) into `y_end`; false when it paints nothing.
  bool SetUpQuad(const OilPoint& E1, const OilPoint& E2, const OilPoint& N0, const OilPoint& N1,
                 QuadFill* q, int32_t* y_end);
  // The row bands of a fill on the team now (1: the calling thread alone).
  int32_t FillBands(const QuadFill& q, int32_t y_end, int32_t team) const;
  // Beside a pending fill along the path whose next terms are ready (or
  // beside a run, whose members make them), the next fill over tiles
  // saved already (or beside a run, saved now) is made ready (its record,
  // values and held tiles) while those rows paint, and handed to the
  // team's run of fills (FillRun); false, with nothing done, where it
  // cannot be.
  bool PostFillBesidePending(const OilPoint& E1, const OilPoint& E2, const OilPoint& N0,
                             const OilPoint& N1);
  bool FillTaperedQuad(OilPoint& q0, OilPoint& q1);
  void ShrinkPreviousEdge(OilPoint& q1, OilPoint& q0, const OilPoint& E1, const OilPoint& E2,
                          float ratio) const;
  // A footprint fill of a stroke's path whose rows the team may still be
  // painting: its undo copies are made and its bristles readied. The
  // stroke goes on beside it, through the next point's segment values, as
  // far as the next stamp's picture reads along its edge, which wait for
  // the rows only where they meet them. The next fill, every other entry
  // of the model, and (as kept model work, PaintTargets.h) any other
  // reader or writer of a picture end it first.
  struct TeamFill;
  // The fills of a stroke's path over tiles saved before their rows, the
  // first of whose bristles were readied beside the rows of the fill
  // before: the team keeps taking them, kOilRunFillsInFlight at a time in flight, each
  // helper the same band of every fill (rows of the same stripes of the
  // picture), a band waiting only for the rows of the fills before that
  // lie under it and for the slices of its own fill's pick-up that its
  // rows read.
  struct FillRun;
  // Ends every fill whose rows may be painting.
  void FinishPendingFill();
  // Ends the pending fill that is not one of a run.
  void EndPendingFill();
  // Ends the oldest fill of the run still in flight.
  void FinishRunFill();
  // Ends every fill of the run and the run itself.
  void StopRun();
  // Gives back the tiles the run's fills held (each place in the run keeps
  // them for the next fill in it).
  void ReleaseRunTiles();
  // Whether a fill's rows may be painting (beside which the edge is read
  // and the bristles picked up).
  bool AnyFillPending() const;
  // Ends the pending fills up to the newest one that writes pixel (x, y)
  // of its planes (true), before the pixel is read.
  bool WaitForRowsUnder(int32_t x, int32_t y);
  void NoteEdgeReadBesideFill();
  void NotePickUpBesideFill();
  // Saves the tiles under a box (right and bottom exclusive) for undo and
  // notes which of them may be painted.
  void SaveTilesForUndo(int32_t x_min, int32_t x_max, int32_t y_min, int32_t y_max);

  // The pixel deposit (DigitalOilDeposit.cpp).
  struct BristleSample {
    float opacity = 0;
    float R = 0, G = 0, B = 0;
    float profile_sum = 0, fade_sum = 0;
    float amount = 0, depth_sample = 0, bristle_position = 0;
  };
  // Takes the per-footprint values DepositPixel reads (the variant's
  // opacity and depth, the dab state's bytes, the target's kind, the
  // model's flags and the bristles' weighted terms); FillQuad calls it.
  void PrepareFill();
  // The per-footprint values of PrepareFill without the bristles' terms,
  // and the terms of bristles first .. last - 1.
  void PrepareFillState();
  void BuildBristleTerms(int32_t first, int32_t last, BristleTerms* terms);
  // A pixel's deposit reads the values of its own fill (more than one fill
  // may be painting at once along a stroke's path).
  struct FillState;
  bool DepositPixel(const FillState& fill, EnginePixel* pixel, uint32_t* depth, int32_t m,
                    int32_t g, const OilPoint& point, float coverage, int32_t x, int32_t y,
                    bool soft);
  bool SampleBristles(const FillState& fill, BristleSample* sample, const OilPoint& point,
                      bool depth_painted) const;
  // The bristles SampleBristles reads for places v0 .. v1 across the brush
  // (either way round): [*lo, *hi].
  static void SampledBristles(const FillState& fill, float v0, float v1, int32_t* lo, int32_t* hi);
  bool StrokeEndShape(const FillState& fill, float* opacity, float profile_sum,
                      const OilPoint& point, bool* shaped) const;
  float ApplyPaint(const FillState& fill, float opacity, const BristleSample& sample,
                   EnginePixel* pixel, uint32_t* depth, float m, int32_t g, bool shaped, int32_t x,
                   int32_t y, bool soft);
  void ApplyGrain(const FillState& fill, float* opacity, int32_t g, float amount_fill) const;
  void ComputeDepth(const FillState& fill, uint32_t* depth, float o_depth, float profile_fade,
                    float amount_fraction, float depth_sample, float depth_rel, float depth_term,
                    bool shaped, bool soft) const;
  // The same with the values PrepareFill took.
  void ComputeDepth(uint32_t* depth, float o_depth, float profile_fade, float amount_fraction,
                    float depth_sample, float depth_rel, float depth_term, bool shaped,
                    bool soft) const {
    ComputeDepth(fill_, depth, o_depth, profile_fade, amount_fraction, depth_sample, depth_rel,
                 depth_term, shaped, soft);
  }
  void MixIntoPixel(EnginePixel* pixel, bool is_layer, float opacity, float R, float G,
                    float B) const;

  int32_t count() const { return count_; }
  int32_t load() const { return load_; }
  int32_t capacity() const { return capacity_; }
  float blend() const { return blend_; }
  float trail_off_amount() const { return trail_off_amount_; }
  float viscosity() const { return viscosity_; }
  float size() const { return size_; }
  float opacity_factor() const { return opacity_factor_; }
  int32_t noise_position() const { return noise_position_; }
  uint8_t mirrored() const { return mirrored_; }
  bool first_point() const { return first_point_ != 0; }
  const OilPoint& current_point() const { return current_point_; }
  int32_t stamp_count() const { return stamp_count_; }
  const OilPoint& stamp_position() const { return stamp_position_; }
  int32_t phase() const { return phase_; }
  // (the records of a fill the team may still be painting once it is done)
  const CFootprint& footprint() {
    FinishPendingFill();
    return history_[size_t(history_head_)];
  }
  int32_t footprint_history_count() {
    FinishPendingFill();
    return history_count_;
  }
  const CFootprint& footprint_history(int32_t i) {
    FinishPendingFill();
    return History(i);
  }
  const std::array<int32_t, kOilMaxBristles>& depth() const { return depth_; }
  // Test hooks: the stamp state a footprint is filled from.
  void SetEdgeForTests(const OilPoint& a, const OilPoint& b) {
    edge_a_ = a;
    edge_b_ = b;
  }
  void SetPhaseForTests(int32_t phase) { phase_ = fill_.phase = phase; }
  void SetCheckOverlapForTests(bool on) { check_overlap_ = on ? 1 : 0; }
  const std::array<EnginePixel, kOilMaxBristles>& colour() const { return colour_; }
  const std::array<int32_t, kOilMaxBristles>& amount() const { return amount_; }
  const std::array<float, kOilMaxBristles>& profile() const { return profile_; }
  const std::array<float, kOilMaxBristles>& edge_dryness() const { return edge_dryness_; }
  const std::array<float, kOilMaxBristles>& bristle_factor() const { return bristle_factor_; }
  const std::array<float, kOilMaxBristles>& edge_fade() const { return edge_fade_; }

 private:
  bool LoadCloneColours(const OilPoint* point, float radius);
  bool DrawsDepth() const;
  bool DrawsColour() const;
  bool CloneMode() const;
  bool AnglePinned() const;
  void UpdateOrientation();
  // The edge ends at a centre, across the current orientation.
  void EdgeAt(const OilPoint& c, OilPoint* a, OilPoint* b) const;
  void AdvanceNoise(float k);
  void LoadPaintForStroke(const OilPoint& p);
  void ClearFootprintHistory() {
    FinishPendingFill();
    history_count_ = 0;
  }
  void PushFootprintHistory();
  void PruneFootprintHistory();
  // The picture whose pixels a footprint changes, and how.
  bool TargetIsLayer() const;
  EnginePixel PickUpColourAt(int32_t x, int32_t y, bool clone, bool underlying) const;
  struct PickUpRead;
  struct PendingPickUp;
  // The pick-up's picture reads along a-b into pickup_ (not yet active);
  // false, with nothing read, when there is nothing to pick up from.
  bool ReadAlongEdge(const OilPoint& a, const OilPoint& b);
  // Bristle n, holding `colour` and amount `L`, touching the pixel of
  // `read`: its colour and amount after (the amount as it would be; clone
  // sampling keeps the old one).
  void TouchBristle(int32_t n, const PickUpRead& read, EnginePixel* colour, int32_t* L) const;
  // The same for pick-up `p`, with the bristle's noise factor (1 + its
  // noise / 65535) and load factor (the load over its amount; 64 without a
  // load, 1 when it is empty) worked out already.
  void TouchBristle(const PendingPickUp& p, int32_t n, const PickUpRead& read, float noise,
                    float lf, EnginePixel* colour, int32_t* L) const;
  // Bristles first .. last - 1 of pick-up `p` and one smoothing pass:
  // before(n, own) gives bristle n's colour (for its own bristles only),
  // amount and height before, for them and one neighbour on each side, and
  // after(n, colour, amount, height) takes each own bristle's after.
  template <class Before, class After>
  void PickUpSlice(const PendingPickUp& p, int32_t first, int32_t last, Before&& before,
                   After&& after) const;
  // Bristle n's noise of the pick-up (0 .. 65535).
  uint32_t BristleNoise(int32_t n) const;

  // The per-bristle arrays, some 72 KB, in one block of zeroed pages, so
  // that the brush table's instance made at start-up leaves them unwritten
  // until a stroke loads the bristles (BuildProfiles writes the first
  // entries of four of them). The references keep the arrays' names.
  struct BristleArrays {
    std::array<EnginePixel, kOilMaxBristles> colour;
    std::array<int32_t, kOilMaxBristles> amount;
    std::array<int32_t, kOilMaxBristles> depth;
    std::array<EnginePixel, kOilMaxBristles> colour_before;
    std::array<int32_t, kOilMaxBristles> amount_before;
    std::array<int32_t, kOilMaxBristles> depth_before;
    std::array<EnginePixel, kOilMaxBristles> dirty_colour;
    std::array<EnginePixel, kOilProfileEntries> mixer_profile;
    std::array<float, kOilMaxBristles> profile;
    std::array<float, kOilMaxBristles> edge_dryness;
    std::array<float, kOilMaxBristles> bristle_factor;
    std::array<float, kOilMaxBristles> edge_fade;
  };
  // All zero; throws std::bad_alloc when memory is short.
  static bw::platform::ZeroedBuffer<BristleArrays> MakeBristleArrays();
  bw::platform::ZeroedBuffer<BristleArrays> arrays_ = MakeBristleArrays();
  std::array<EnginePixel, kOilMaxBristles>& colour_ = arrays_[0].colour;
  std::array<int32_t, kOilMaxBristles>& amount_ = arrays_[0].amount;
  std::array<int32_t, kOilMaxBristles>& depth_ = arrays_[0].depth;
  std::array<EnginePixel, kOilMaxBristles>& colour_before_ = arrays_[0].colour_before;
  std::array<int32_t, kOilMaxBristles>& amount_before_ = arrays_[0].amount_before;
  std::array<int32_t, kOilMaxBristles>& depth_before_ = arrays_[0].depth_before;
  std::array<EnginePixel, kOilMaxBristles>& dirty_colour_ = arrays_[0].dirty_colour;
  std::array<EnginePixel, kOilProfileEntries>& mixer_profile_ = arrays_[0].mixer_profile;
  std::array<float, kOilMaxBristles>& profile_ = arrays_[0].profile;
  std::array<float, kOilMaxBristles>& edge_dryness_ = arrays_[0].edge_dryness;
  std::array<float, kOilMaxBristles>& bristle_factor_ = arrays_[0].bristle_factor;
  std::array<float, kOilMaxBristles>& edge_fade_ = arrays_[0].edge_fade;

  int32_t count_ = 100;
  float count_f_ = 100;
  float clumpiness_ = 0.25f;
  uint8_t mirrored_ = 0;
  gCRandom noise_{0, 0};
  int32_t noise_position_ = 0;
  float size_ = 25, half_size_ = 12.5f;
  float trail_off_amount_ = 10000;
  uint8_t check_overlap_ = 0;
  OilPoint stroke_start_point_{}, current_point_{};
  uint8_t first_point_ = 0;
  uint8_t path_primed_ = 0;
  int32_t stamp_count_ = 0;
  int32_t load_ = 35000, capacity_ = 25000;
  float load_f_ = 35000;
  float wetness_ = 0.25f, viscosity_ = 200, trail_off_ = 1, blend_ = 2.5f, bristling_ = 1;
  float grain_factor_ = 0.5f, depth_factor_ = 1, depth_scale_ = 0, depth_scale_inverse_ = 0;
  float pressure_ = 1, opacity_factor_ = 1, angle_ = 0;
  uint8_t dirty_mode_ = 0, dirty_saved_ = 0;

  // The stroke path and the stamps.
  int32_t phase_ = 2;
  static constexpr int32_t min_spacing_ = 6;
  OilPoint stamp_position_{}, previous_stamp_position_{};
  OilPoint edge_a_{}, edge_b_{};
  OilPoint previous_motion_{}, motion_{}, orientation_{};
  std::array<OilPoint, 4> path_{};
  // In the straight-line draw style: the line has its first stamp and is
  // extended from the last stamp at each point.
  bool straight_started_ = false;
  // The stroke has had its first point since Attach.
  bool has_point_ = false;
  float edge_length_ = 0, bristles_per_pixel_ = 1;
  float grain_strength_ = 0, grain_gap_ = 1;

  // The recent footprints, newest first, in a fixed ring of records whose
  // span arrays are reused. A fill writes its spans into the place its
  // record takes in the ring (NewRecord), and the record joins the recent
  // ones once the fill is set out, while its rows may still be painting:
  // a later fill's row reads a record's row only once it is painted. The
  // ring holds a record more than are recent for each fill in flight and
  // the one being made ready, so that none of them writes a record that
  // one of them still reads.
  static constexpr int32_t kHistorySlots = kOilFootprintHistory + kOilRunFillsInFlight + 1;
  std::array<CFootprint, kHistorySlots> history_{};
  int32_t history_count_ = 0;
  // Where the newest record is: a footprint takes the oldest record's place
  // and leaves the others where they are.
  int32_t history_head_ = 0;
  CFootprint& History(int32_t i) { return history_[size_t((history_head_ + i) % kHistorySlots)]; }
  const CFootprint& History(int32_t i) const {
    return history_[size_t((history_head_ + i) % kHistorySlots)];
  }
  // The record the next footprint fills (the last one's, until a fill).
  CFootprint& NewRecord() {
    return history_[size_t((history_head_ + kHistorySlots - 1) % kHistorySlots)];
  }

  // The mask a stroke paints into (a stroke channel of kind 2-4), or null.
  TilePicture* mask_plane_ = nullptr;

  // Per footprint: the tiles of its box and whether each may be painted
  // (saved for undo), for the colour (or mask) plane and the depth plane.
  // A 32-bit plane's tiles that may be painted are held (pinned and marked
  // modified) from the fill's start until its rows are done (a run's fill:
  // until the fill that takes its place in the run holds other tiles, or
  // the run ends), so that the rows read and write their pixels in place:
  // row calls would pin, stamp and mark the tile at every row, on lines
  // every member of the team shares. A tile that could not be had (null)
  // goes through row calls.
  struct TileGrid {
    // (the plane the cells are of)
    const TilePicture* plane = nullptr;
    int32_t c0 = 0, r0 = 0, columns = 0, rows = 0, tile_width = 240;
    std::vector<uint8_t> ok;
    std::vector<Tile*> held;
    bool Paintable(int32_t x, int32_t y) const;
    // The held tile under (x, y), or null (the grid's tiles are kTileSize
    // wide when they are held).
    Tile* Held(int32_t x, int32_t y) const;
    void Release();
  };
  TileGrid colour_tiles_, depth_tiles_;
  // Row y's words x .. x + n - 1 of a plane (inside it), from the grid's
  // held tiles where it has them; the write within one tile that may be
  // painted.
  static void ReadHeldRow(TilePicture* plane, const TileGrid& grid, int32_t y, int32_t x, int32_t n,
                          uint32_t* out);
  static void WriteHeldRow(TilePicture* plane, const TileGrid& grid, int32_t y, int32_t x,
                           int32_t n, const uint32_t* from);
  void ReleaseHeldTiles() {
    colour_tiles_.Release();
    depth_tiles_.Release();
  }
  // Pixel (x, y) of a plane (inside it), from the grid's held tile of the
  // fill still painting where it has one (the edge reads beside its rows).
  static uint32_t HeldOrPicturePixel(TilePicture* plane, const TileGrid& grid, int32_t x,
                                     int32_t y);
  // The held tiles of the newest fill that may be painting (its box lies
  // where the next edge is read), of the colour or the depth plane.
  const TileGrid& NewestHeldTiles(bool depth) const;
  // SaveTilesForUndo into the given grids.
  void SaveTilesForUndo(int32_t x_min, int32_t x_max, int32_t y_min, int32_t y_max,
                        TileGrid* colour_grid, TileGrid* depth_grid);
  // Whether every tile of a box is saved for undo already (32-bit planes).
  bool TilesSavedForUndo(int32_t x_min, int32_t x_max, int32_t y_min, int32_t y_max) const;
  // The tiles of a plane this stroke has saved for undo, so that a later
  // footprint over them asks the undo store nothing: cleared when a
  // stroke starts or ends, and whenever the plane is another.
  struct SavedTiles {
    const TilePicture* plane = nullptr;
    int32_t columns = 0;
    std::vector<uint8_t> saved;
    void Clear() {
      plane = nullptr;
      columns = 0;
      saved.clear();
    }
  };
  SavedTiles saved_colour_, saved_depth_;
  // A fill's undo copies, made by the team before it paints any row.
  std::vector<DeferredTileCopy> copies_;
  // The team's share of a fill, kept for the next one; whether its rows
  // may still be painting, and whether StampAlongPath lets a fill run on
  // beside it.
  std::unique_ptr<TeamFill> team_fill_;
  bool fill_pending_ = false, overlap_fills_ = false;
  // The fills along the path the team takes one after the other (made on
  // first use).
  std::unique_ptr<FillRun> run_;
  // A pick-up whose picture reads are done and whose bristles the next
  // footprint fill updates: per pixel read along the edge what it offers,
  // and per bristle the read it takes (-1: none, the bristle is kept).
  struct PickUpRead {
    EnginePixel colour;
    int32_t cover, offer, height;
    float ratio;
  };
  // With the settings a bristle's touch reads, as they were at the reads
  // (the next point's segment values move them on while a run's fill may
  // still be picking up).
  struct PendingPickUp {
    bool active = false, draws_depth = false, clone = false;
    int32_t count = 0, noise_position = 0;
    float stride = 0;
    int32_t capacity = 0, load = 0;
    float load_f = 0, viscosity = 0, blend = 0;
    // The stroke's noise and shape arrays, here rather than read from the
    // model on a run's members: the model's values beside them are written
    // by the path at every stamp.
    gCRandom noise{0, 0};
    const float *profile = nullptr, *edge_dryness = nullptr;
    std::vector<PickUpRead> reads;
    std::vector<int32_t> read_of;
  };
  PendingPickUp pickup_;
  // The pick-up in pickup_ was read beside a run of fills (FillRun), whose
  // members make it, from the bristle states of the run's newest fill: the
  // amounts and heights before it are not copied until the run stops.
  bool pickup_in_run_ = false;
  // The bristles' state is that of the run's newest fill (whose members
  // picked it up), not yet copied back to the model's arrays.
  bool bristles_in_run_ = false;
  // Bristles first .. last - 1 of the pick-up `p` a run's fill makes (its
  // own copy of the reads): their states after it into `out`, from the
  // states `before` of the fill before, as PickUpBristles.
  void PickUpStates(const PendingPickUp& p, const BristleState* before, int32_t first, int32_t last,
                    BristleState* out) const;
  // Copies the run's bristle states back (StopRun), and the amounts and
  // heights before of a pick-up read beside the run but not handed to it.
  void TakeBristlesFromRun();
  // The state before of the bristles from count on, once after the paint
  // is loaded (tail_kept_).
  void KeepBristleTail(int32_t count, bool draws_depth);
  // The state before of the bristles from count_ on (colours and amounts,
  // heights) is the current one's: set by a pick-up left to a fill, which
  // then copies no more of it; cleared when the paint is loaded, the count
  // is set or a stroke starts.
  bool tail_kept_ = false, depth_tail_kept_ = false;
  void ForgetKeptTail() { tail_kept_ = depth_tail_kept_ = false; }
  // What PrepareFill takes for a footprint: with the stamp's phase, noise
  // position, number, mirroring and overlap check and the point's animated
  // values, which the path and the next point move on while the team may
  // still be painting the footprint's rows. Every value a pixel's deposit
  // reads is here, on cache lines of its own: the members beside them are
  // written by the path while the team paints, and each such write would
  // take the line from every member of the team in the middle of its rows.

 public:
  struct alignas(64) FillState {
    float opacity = 0, depth = 0;
    uint8_t mask_mode = 1;
    bool paint_transparent = false, is_layer = false, draws_colour = true, draws_depth = false;
    int32_t phase = 2, noise_position = 0, stamp_count = 0;
    bool mirrored = false, check_overlap = false;
    // The stroke paints a mask plane's bytes (the model's mask plane).
    bool paints_mask = false;
    float opacity_factor = 1, pressure = 1, wetness = 0.25f, depth_factor = 1, grain_factor = 0.5f;
    int32_t capacity = 25000;
    // The stroke's settings and the footprint's edge, as the model's.
    int32_t count = 100;
    float count_f = 100, bristles_per_pixel = 1, edge_length = 0;
    float clumpiness = 0.25f, bristling = 1, trail_off_amount = 10000, load_f = 35000;
    float depth_scale = 0, depth_scale_inverse = 0, grain_gap = 1, grain_strength = 0;
    gCRandom noise{0, 0};
    // The fill's bristle terms and the bristles' shape arrays: the members
    // that point to them share lines with state the path writes.
    const BristleTerms* terms = nullptr;
    const float *profile = nullptr, *bristle_factor = nullptr, *edge_fade = nullptr;
  };

 private:
  FillState fill_;
  // PrepareFillState into `state`, with the fill's bristle terms.
  void PrepareFillState(FillState* state, const BristleTerms* terms);
  // kOilMaxBristles zeroed records, so the brush table's instance made at
  // start-up leaves their pages unwritten until a footprint is filled: the
  // fill's (which its rows read), and the next fill's, readied beside the
  // rows of a fill the team is painting (made on first use); the two swap
  // when that next fill starts (or the next one with the buffer of a run's
  // fill that is done).
  bw::platform::ZeroedBuffer<BristleTerms> terms_;
  // The bristles readied beside the rows of a fill the team is painting,
  // for the next fill (made on first use; kOilMaxBristles records): their
  // states, and whether they were taken with depth.
  bw::platform::ZeroedBuffer<BristleState> next_states_;
  // Where the states are made before they are streamed to their buffer.
  std::vector<BristleState> state_scratch_;
  bool next_terms_ready_ = false, next_states_depth_ = false;
};

// Footprint fills whose rows a team painted so far, and those of them
// whose pick-up the team made (diagnostics, tests).
int64_t digital_oil_fills_painted_by_teams();
int64_t digital_oil_pick_ups_made_by_teams();
// Stamps whose picture reads along their new edge ran beside the team's
// rows of the fill before, and reads that waited for those rows because
// they meet them (diagnostics, tests).
int64_t digital_oil_edges_read_beside_fills();
int64_t digital_oil_edge_reads_waiting_for_fills();
// Pick-ups whose bristles were updated beside the team's rows of the fill
// before (diagnostics, tests).
int64_t digital_oil_pick_ups_beside_fills();
// Fills made ready beside the team's rows of the fill before and handed to
// the team, and those of them handed over while the rows of the fill
// before were still in flight (diagnostics, tests).
int64_t digital_oil_fills_readied_beside_fills();
int64_t digital_oil_fills_overlapping_fills();
// Fills of a run handed over while more than one fill before them was
// still in flight (diagnostics, tests).
int64_t digital_oil_fills_behind_fills_in_flight();
// Pick-ups a run's members made, and fills handed to a run that saved
// tiles for undo (diagnostics, tests).
int64_t digital_oil_pick_ups_made_in_runs();
int64_t digital_oil_fills_saving_tiles_beside_runs();
// Bands of a run's fills whose rows read a part of the bristles only, and
// waited for that part of the pick-up alone (diagnostics, tests).
int64_t digital_oil_bands_ahead_of_pick_ups();

// While on, no thread can have its own copy of a run's fill (as when memory
// is short): its rows are left to the painting thread (tests).
void digital_oil_fail_lane_fills_for_tests(bool on);
// While on, each slice of a run's pick-up is held back some 50 us before
// it is made (tests: a band that reads bristles it did not wait for reads
// another fill's).
void digital_oil_slow_run_slices_for_tests(bool on);

// Null for any type code but 21.
CBrush* new_digital_oil_tool(int8_t type_code, engine_context* context);
// Registers the model, by the brush types it serves, in the brush model
// registry (BrushModelRegistry.h).
void register_digital_oil_tool_model();
