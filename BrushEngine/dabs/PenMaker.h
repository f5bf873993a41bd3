// The pen builder: turns a brush variant's shape parameters into the pen
// table, a set of pre-rendered 8-bit coverage images ("pens") for every dab
// size, angle and squeeze a stroke can ask for, each in 1, 2, 4 or 8 x that
// many sub-pixel phases. Classic dabs are stamped straight from one phase
// image; the table is built once per variant change and then only read.
//
// The build runs on the main thread and renders over an OpenMP team: the
// largest of the three dimensions is spread with dynamic scheduling, chunk 1.
// Every phase image depends only on its own indices, so the table is the same
// byte for byte at any thread count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "BrushEngine/host/DabTypes.h"
#include "BrushEngine/host/EngineAlerts.h"
#include "BrushEngine/host/PenTypes.h"
#include "platform/os/memory.h"
#include "platform/os/seams.h"
#include "platform/os/signals.h"
#include "rip/GeometryTypes.h"

class TVXStringUTF8;
struct brush_variant;

// ---- Records ---------------------------------------------------------------

// A phase image: four 16-bit header words, then rows x columns coverage bytes
// (0..255, row after row) directly behind the header.
struct pen_image {
  int16_t rows;
  int16_t columns;
  int16_t origin_row;     // the first row lies this many rows above the dab centre
  int16_t origin_column;  // the first column lies this many columns left of it

  uint8_t* Coverage() { return reinterpret_cast<uint8_t*>(this + 1); }
  const uint8_t* Coverage() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};
static_assert(sizeof(pen_image) == 8);

inline constexpr int kMaxPenPhases = 8;
inline constexpr int32_t kMaxPenCount = 32767;

// One pen: a size, angle and squeeze of the variant's dab.
struct pen_record {
  int32_t radius = 0;       // 16.16 pixels times the smaller squeeze
  int32_t forward[4] = {};  // 16.16 rows of the 2 x 2 shape matrix (angle count >= 2)
  int16_t profile = 0;
  int16_t phase_count = 0;                                // phases per axis: 1, 2, 4 or 8
  pen_image* phases[kMaxPenPhases * kMaxPenPhases] = {};  // row-major, phase_count^2 used
};

struct PenTableStorage;

// The table: pens[size + size_count x (angle + angle_count x squeeze)].
struct PenTable {
  int16_t size_count = 0;
  int16_t angle_count = 0;
  int16_t squeeze_count = 0;
  int16_t pen_count = 0;
  pen_record** pens = nullptr;
  int16_t pen_height = 0;  // most phase-image rows over the table
  int16_t pen_width = 0;   // most phase-image columns
  QDRect bounds = {};      // union of every phase image's extent about the centre
  std::unique_ptr<PenTableStorage> storage;

  PenTable();
  ~PenTable();
  PenTable(const PenTable&) = delete;
  PenTable& operator=(const PenTable&) = delete;

  pen_record* PenAt(int size, int angle, int squeeze) const {
    return pens[size + size_count * (angle + angle_count * squeeze)];
  }
};

// ---- Variant values ----------------------------------------------------------

// The one stroke type that needs no pen (the dab types are DabTypes.h's).
inline constexpr int32_t kStrokeImageHose = 3;

// Profiles.
inline constexpr int32_t kProfileCusp = 1;
inline constexpr int32_t kProfileCubic = 2;
inline constexpr int32_t kProfileLinear = 3;
inline constexpr int32_t kProfileRounded = 4;
inline constexpr int32_t kProfileWaterColor = 5;
inline constexpr int32_t kProfileTrapezoid = 6;
inline constexpr int32_t kProfilePencil = 7;
inline constexpr int32_t kProfileSoftRound = 8;
inline constexpr int32_t kProfilePointedRake = 9;
inline constexpr int32_t kProfileFlatRake = 10;
inline constexpr int32_t kProfileFlat = 11;
inline constexpr int32_t kProfileChisel = 12;
inline constexpr int32_t kProfileWedge = 13;

// Build results (also the numbers of the alerts shown).
inline constexpr int16_t kPenBuilt = 0;
inline constexpr int16_t kPenCancelled = 1;
inline constexpr int16_t kPenOutOfMemory = kEngineAlertOutOfMemory;
inline constexpr int16_t kPenCapturedDabMissing = kAlertCapturedDabMissing;

// The shape parameters of a variant that the builder reads, as the variant
// holds them (angles in radians, sizes in pixels, squeezes as fractions).
struct PenShape {
  int32_t dab_type = 0;
  int32_t stroke_type = 0;
  int32_t pen_type = kPenNone;
  int32_t profile = 1;
  float radius = 4.0f;
  float min_radius_fraction = 1.0f;
  float radius_log = 1.01f;
  float base_angle = 0.0f;
  float delta_angle = 0.0f;
  float min_angle = 0.0f;
  float thinness = 1.0f;
  float min_x_squeeze = 1.0f;
  float min_y_squeeze = 1.0f;
  float max_x_squeeze = 1.0f;
  float max_y_squeeze = 1.0f;
  float squeeze_log = 2.0f;
  float factor = 1.0f;
  float rand_rad = 0.0f;
  float speckle_scale = 1.0f;
  float scale_size = 0.0f;
};

// True for the digital-wet and marker pen types (is_digital_wet_pen_type).
bool is_wet_or_marker_pen_type(int32_t pen_type);
// The profile a round pen renders with: the digital-wet pen types
// GrainDigitalWetSubtractive and DigitalWetDiffuseSubtractive
// always use the watercolour rim, the others the variant's profile.
int32_t round_pen_profile(const PenShape& shape);
// True when the variant needs no pen: a brush-model dab type or the image hose.
bool shape_needs_no_pen(const PenShape& shape);

// ---- Steps -------------------------------------------------------------------

// The sizes, angles and squeezes of a table, in 16.16.
struct PenSteps {
  // Sizes: radius of size k = fixed_exp(k x log_ratio), times min_radius
  // unless from_one_pixel.
  int32_t size_count = 1;
  int32_t min_radius = 0;
  int32_t log_ratio = 0;
  bool from_one_pixel = false;
  // Angles: base + j x step.
  int32_t angle_count = 1;
  int32_t base_angle = 0;
  int32_t angle_step = 0;
  // Squeezes: max + i x delta, raised to the one-pixel value.
  int32_t squeeze_count = 1;
  int32_t max_x = 0x10000, max_y = 0x10000;
  int32_t min_x = 0x10000, min_y = 0x10000;
  int32_t delta_x = 0, delta_y = 0;
  bool squeeze_flag = false;
  int32_t thinness = 0x10000;
  int32_t clamp_radius = 0x10000;  // R0 of the one-pixel clamp

  int64_t Count() const { return int64_t(size_count) * angle_count * squeeze_count; }
  int32_t SizeRadius(int k) const;
  void Squeeze(int i, int32_t* sx, int32_t* sy) const;
  int32_t Angle(int j) const { return base_angle + j * angle_step; }
};

// Computes the steps of `shape`. The count may exceed kMaxPenCount; the
// caller refuses such a table.
PenSteps compute_pen_steps(const PenShape& shape);

// Phases per axis of a pen of radius `radius` (16.16) with squeezes sx, sy.
int16_t pen_phase_count(const PenShape& shape, const PenSteps& steps, int32_t radius, int32_t sx,
                        int32_t sy);

// The angle transform of angle `theta` (16.16 radians): the inverse maps an
// image offset into the unit dab, the forward matrix the unit dab onto the pen.
struct PenTransform {
  int32_t inverse[4];
  int32_t forward[4];
};
PenTransform pen_angle_transform(const PenSteps& steps, int32_t theta, int32_t sx, int32_t sy);

// The inverse matrix of the last angle transform the builder computed; the
// single-dab preview of a squeezed dab sets it. The ghost and the outlines
// compute their resting transform instead: this one is the last angle step
// of a table, or a stroke's.
const int32_t* ghost_inverse_matrix();
void set_ghost_inverse_matrix(const int32_t inverse[4]);

// ---- Lookup tables -------------------------------------------------------

// Unit distance of (u, v) in 16.16 (|u|, |v| < 1.0): 0..16384 for 0..1, from
// the 129 x 129 table with bilinear interpolation; 16384 when either
// coordinate is 1.0 or more in magnitude.
int32_t pen_unit_distance(int32_t u, int32_t v);
// Entry k (0..4096) of the curve of profile 1..4.
uint8_t pen_profile_curve(int32_t profile, int32_t k);
// The watercolour rim value at `r` pixels inside the rim, parameter `p`.
uint8_t watercolour_rim_value(double r, double p);
// Fills 512 entries: entry i = rim value at i / 16 pixels.
void fill_watercolour_rim_table(uint8_t table[512], double p);

// ---- Static bristles --------------------------------------------------------

struct BristlePatternEntry {
  double x;
  double y;
};

struct BristlePattern {
  int32_t count = 0;
  std::unique_ptr<BristlePatternEntry[]> entries;
  double mean_size = 0.0;
  double count_root = 0.0;
};

// The process's static-bristle pattern (empty until loaded).
const BristlePattern& static_bristle_pattern();
// Parses a 'PST2' resource in host byte order: a 16-bit count, then count
// records of three unsigned 32-bit fractions (x, y, size). False (pattern
// left empty) when the data is short or the count is not positive.
bool parse_static_bristle_pattern(const uint8_t* data, size_t size, BristlePattern* out);
// Reads 'PST2' id 1 from the application's resource file (the resource file
// reference given) and keeps it as the process's pattern. Returns 1 when
// loaded, else 0 (the pattern left empty).
int32_t load_static_bristle_pattern(int16_t app_resource_file);
// Empties the process's pattern (tests).
void reset_static_bristle_pattern();

// ---- Building --------------------------------------------------------------

// The captured dab: width x height bytes, row-major.
struct CapturedDab {
  const uint8_t* pixels = nullptr;
  int16_t width = 0;
  int16_t height = 0;
};

// Bilinear sample of the captured dab at a 16.16 point, pixel centres at
// +0.5, coordinates clamped into the image: 0..255.
int32_t sample_captured_image(const CapturedDab& dab, int32_t x, int32_t y);

// Called after each (squeeze, angle) pair with the running fraction, on the
// main thread only; true asks the build to stop.
using PenProgressProc = bool (*)(double fraction, void* context);

struct PenBuildOptions {
  // Null: no progress and no cancel.
  PenProgressProc progress = nullptr;
  void* progress_context = nullptr;
  // At most this many threads render (0: the start-up maximum).
  int thread_limit = 0;
};

// The bytes a table of `shape` takes (4 per pen plus each phase image with
// its 8-byte header); also leaves the last inverse in ghost_inverse_matrix.
int64_t estimate_pen_table_bytes(const PenShape& shape, const PenSteps& steps,
                                 const BristlePattern& pattern);

// Allocates and renders the whole table. kPenBuilt with *out set, or
// kPenCancelled / kPenOutOfMemory with *out null. No alert is shown and no
// global is touched; MakePen wraps it.
int16_t build_pen_table(const PenShape& shape, const CapturedDab& captured,
                        const BristlePattern& pattern, const PenBuildOptions& options,
                        std::unique_ptr<PenTable>* out);

// True while a build is running (a progress callback that pumps events must
// not start another one, nor reallocate the engine's scratch).
bool pen_build_in_progress();

// How many blocks of pen images have been made so far (tables built and
// single pens allocated). Whatever is kept about a pen image by its address
// is stale once this changes: a new image may have taken a freed one's
// place. Any thread.
uint32_t pen_images_made();

// ---- Single pens ----------------------------------------------------------------

// A pen image of its own, apart from the pen table: the header and the
// coverage in one block.
class owned_pen_image {
 public:
  owned_pen_image() = default;
  // A zeroed image of that size, or an empty one when memory is short or a
  // side is not positive.
  static owned_pen_image allocate(int16_t rows, int16_t columns, int16_t origin_row,
                                  int16_t origin_column);
  pen_image* get() const { return reinterpret_cast<pen_image*>(block_.get()); }
  explicit operator bool() const { return block_ != nullptr; }

 private:
  std::unique_ptr<uint8_t[]> block_;
};

// How a round pen maps its sample points into the unit dab: unchanged,
// through a 2 x 2 inverse matrix, or with the vertical coordinate divided by
// the thinness.
enum class pen_mapping : int { none = 0, matrix = 1, thinness = 2 };

struct single_pen_request {
  int32_t radius = 0;  // R, 16.16
  int32_t extent = 0;  // sizes the image: R, or R x the larger squeeze
  int32_t profile = kProfileCusp;
  pen_mapping mapping = pen_mapping::none;
  int32_t inverse[4] = {0x10000, 0, 0, 0x10000};  // 16.16 rows
  int32_t thinness = 0x10000;
};

// One phase-0 image of a round pen ("Circular", "Captured", "Eraser") of
// `shape`, rendered as the table builder renders its pens. Empty when the
// radius, extent or thinness leaves no image or memory is short.
owned_pen_image render_single_round_pen(const PenShape& shape, const single_pen_request& request,
                                        const CapturedDab& captured);
// One phase-0 static-bristle image of radius `radius` (16.16), its size
// ratio 1.0.
owned_pen_image render_single_static_bristle_pen(const PenShape& shape, int32_t radius,
                                                 const BristlePattern& pattern);

// The captured dab a host handle holds (captured_dab_width x
// captured_dab_height bytes); empty for a null handle or one shorter than
// that size.
CapturedDab captured_dab_of(bw::platform::Handle captured);

// ---- The engine's pen table --------------------------------------------------

// What the pen builder asks of the brush library above the engine, which
// installs it; null: no captured dab is ever found.
struct pen_maker_host_services {
  // The captured dab handle the host's loader (callback 54) filled, or null.
  bw::platform::Handle (*current_captured_dab)() = nullptr;
};
BW_SEAM_TABLE(pen_maker_host_services, current_captured_dab)

// A pen is being made for the current brush (its captured dab, if it needs
// one, is there): the brush-design views follow.
inline bw::signals::Signal<> pen_brush_changed{"pen_brush_changed"};

// The shape parameters of a variant record.
PenShape pen_shape_of(const brush_variant& variant);

// Builds the pen table of the current variant (host slot 64) and publishes
// it through the host globals. `captured` is the host's captured dab handle
// (captured_dab_width x captured_dab_height bytes) or null; `progress_message`
// null builds without progress and cancel. Returns kPenBuilt (also when the
// variant needs no pen), kPenCancelled, kPenOutOfMemory or
// kPenCapturedDabMissing; refusals are shown through the host's alert.
int16_t MakePen(bw::platform::Handle captured, const TVXStringUTF8* progress_message);

// The table MakePen built last, or null.
const PenTable* current_pen_table();

// Disposes of the pen table and clears the host's table handle and counts.
void free_pen_table();
// Hands the pen table over to the caller (null when there is none) and
// clears the host's table handle and counts, as free_pen_table does; a
// variant swapped in for a while builds its own, and the table taken goes
// back with restore_pen_table without being built again.
std::unique_ptr<PenTable> take_pen_table();
// Disposes of the current table and makes `table` (may be null) the
// engine's, publishing its handle and counts.
void restore_pen_table(std::unique_ptr<PenTable> table);

// Forgets the table, the services, the pattern and the ghost matrix (tests).
void reset_pen_maker_for_tests();
