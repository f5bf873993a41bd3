// Our own rendering layer: the pigment tables of subtractive (dye) mixing.
//
// This is a stand-in written for this program, not the maker's rendering
// framework: the table contents below are our own choice, so colours mixed
// through them differ from those of other builds. What callers rely on is
// the contract, which this layer keeps:
//
//   - the absorption table A has 256 signed 16-bit entries, indexed by a
//     channel value 0..255, giving that channel's absorbance;
//   - the density table D has unsigned bytes indexed by an absorbance and
//     gives a channel value back;
//   - D[A[c]] = c for every channel value c, so mixing in no dye leaves a
//     colour unchanged;
//   - D covers every index the dye formulas can form: a sum of one absorbance
//     and up to eight times another (kDensityTableLength > 9 x kMaxAbsorbance);
//   - both tables are built once, never change and live for the whole
//     process, so any thread may read them.
//
// Formulas. Absorbances are optical densities (base 10) in units of 1/1024,
// with the channel value c read as the transmittance (c + 1) / 256:
//
//   A[c] = round(1024 x log10(256 / (c + 1)))        A[255] = 0, A[0] = 2466
//   D[a] = clamp(round(256 x 10^(-a / 1024) - 1), 0, 255)
//
// and then D[A[c]] := c for every c, which fixes the rounding of the inverse.
// A is strictly decreasing, so those entries never collide; indices beyond
// every absorbance of a channel give black.
//
// Wet paint, depth combination and impasto lighting: see the second half of
// this header. They keep the row formats, argument orders and constants the
// document's compositing relies on; the mixing, combining and lighting
// formulas are this layer's own simple, documented choices.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "rip/ImpastoLight.h"

namespace Renderer {

// The largest absorbance, A[0].
inline constexpr int32_t kMaxAbsorbance = 2466;
// Entries of the density table: indices 0 .. 9 x kMaxAbsorbance.
inline constexpr int32_t kDensityTableLength = 9 * kMaxAbsorbance + 1;

// 256 signed 16-bit absorbances; never null.
const int16_t* getAbsorptionTable();

// kDensityTableLength channel values; never null.
const uint8_t* getDensityTable();

// ---------------------------------------------------------------------------
// Wet paint.
//
// A wet word holds wet paint over one pixel: the colour the paint gives over
// white paper in bits 0-23, and in bits 24-31 how soaked the paper is there
// (the digital-wet methods) or the ink's lightness (the markers). 0xFFFFFFFF
// (the wet plane's "nothing wet") and 0 (an untouched wet plane) carry no
// paint. Paint is transparent: it glazes, every channel p becomes
// round(p x w / 255). The fringe f deepens the paint where the top byte is
// low (a stroke's rim): with e = clamp(round((255 - top) x f), 0, 255) each
// paint channel w moves by e / 255 toward w x w / 255, the glaze laid twice.
// A fringe of 0 shows the paint as it is.
//
// applyWetPaint is the canvas form: the pixel's top byte (the selection mask
// on a canvas) is kept. applyWetPaintLayer is the layer form (top byte =
// transparency T): the paint also covers, by its densest channel, and the
// colour is chosen so that over white paper the pixel shows the glaze over
// what the layer showed there before.
// Both update `pixels` in place and read `wet`; count <= 0 does nothing.

inline constexpr uint32_t kNoWetPaint = 0xFFFFFFFFu;

void applyWetPaint(uint32_t* pixels, const uint32_t* wet, int32_t count, float fringe);
void applyWetPaintLayer(uint32_t* pixels, const uint32_t* wet, int32_t count, float fringe);

// ---------------------------------------------------------------------------
// Depth rows.
//
// A depth word holds a height in bits 0-23 (8.16: the neutral height
// 0x080000 is 8.0) and, in a combined depth row, the shading visibility in
// bits 24-31 (255 full shading, 0 none). Combined rows start as
// kNeutralDepth. The procedures below change heights only, never the
// visibility byte; heights are clamped to 0 .. 0xFFFFFF.
//
// A layer's weight at a pixel is its opacity there, a = 255 - the top byte
// of its colour row (full when no colour row is given). With H the combined
// and h the layer's height:
//   method 1, add:     H += round((h - 0x080000) a / 255)
//   method 2, maximum: when h > H, H += round((h - H) a / 255)
//   method 3, replace: H += round((h - H) a / 255)
// Any other method leaves the combined row unchanged. The parameter (the
// document passes 0x78000 for layers and 0 for a canvas's own depth) is
// accepted for the interface and not used by these procedures.

inline constexpr uint32_t kNeutralDepth = 0xFF080000u;
inline constexpr int32_t kNeutralHeight = 0x080000;
inline constexpr int32_t kDepthCombineParameter = 0x78000;

// Selects the procedure of the next call_depth_combine_proc (main thread).
void depth_combine_setup(int16_t method);
// The layer's depth combined into `combined` with the selected procedure.
void call_depth_combine_proc(uint32_t* combined, const uint32_t* depth, const uint32_t* colour,
                             int32_t parameter, int count);
// The same with the procedure of `method` given, not selected: safe on
// worker threads.
void depth_combine(int16_t method, uint32_t* combined, const uint32_t* depth,
                   const uint32_t* colour, int count);
// The depth row added into `combined` (method 1), weighted by `colour`'s
// opacity when a colour row is given.
void depth_composite_add(uint32_t* combined, const uint32_t* depth, const uint32_t* colour,
                         int32_t parameter, int count);

// ---------------------------------------------------------------------------
// Impasto lighting.
//
// Lambert shading of a height field. At a pixel the slopes are the height
// differences to the pixel on its left (gx) and above it (gy), in pixel
// units (8.16 heights / 65536) times the map's relief. The surface normal
// n = (-gx, -gy, 1) / |...| is lit by the unit light direction L, and every
// colour channel is multiplied by max(0, n.L) / L.z, rounded and clamped to
// 0..255. A flat surface, so every neutral depth, gives exactly 1: no change.
//
// A normal is one 32-bit word: gx in bits 0-15 and gy in 16-31, each a
// signed height difference in 1/256 pixel (clamped to 16 bits).

// ---------------------------------------------------------------------------
// Lighting maps.
//
// A map holds up to 20 lights and a shading table of 64 x 64 entries, one
// per surface normal: entry (i, j) stands for the normal with
//   nx = (2j + 1) / 64 - 1,   ny = (2i + 1) / 64 - 1,
//   nz = sqrt(1 - nx^2 - ny^2)  (outside the unit disc (nx, ny) is scaled to
//                               length 1 and nz = 0).
// compute_map fills each entry with four 4.12 terms (4096 = 1.0), clamped to
// 0..32767, with E the exposure (held to 0..8; not finite: 1):
//   o0 = E x kEmapAmbient                                  shared by the channels
//   o[1 + c] = E x sum over lit lights of brightness x colour[c] x
//                (max(0, n.L) + shine / 100 x max(0, n.H)^q)
//              + reflection / 100 x R[c] / 255             per channel c
// with L the light's unit direction, H the unit half vector of L and the
// view (0, 0, 1), q the light's concentration (at least 1), and R the
// reflection sampler's colour at (u, v) = ((nx + 1) x 4096, (ny + 1) x 4096)
// (sampled only while reflection is non-zero). A caller lights a channel
// value c as ((o0 + o[1 + c]) x gain >> 12) x c >> 12.
//
// A light record of the view drawing ("photvecent", 45 bytes, host byte
// order, version 1):
//   0 float ambient weight      4 float diffuse weight     8 float shine weight
//   12..23 zero                 24 int16 ambient, 4.12      26 int16 diffuse, 4.12
//   28..43 zero                 44 version byte (1)
// xrender_shade reads the floats (each held to 0..1; a weight that is not a
// finite number falls back to its 4.12 form, shine to 0) into the three light
// values of the light-value form below; there is no second formula.

inline constexpr int kEmapSide = 64;
inline constexpr int kEmapEntryCount = kEmapSide * kEmapSide;
inline constexpr int kMaxEmapLights = 20;
inline constexpr double kEmapAmbient = 0.2;
inline constexpr int kPhotvecentBytes = 45;
inline constexpr uint8_t kPhotvecentVersion = 1;

struct emap_light {
  int16_t flag = 0;  // non-zero: the light is on
  int16_t concentration = 0;
  float brightness = 0.0f;
  float direction[3] = {0.0f, 0.0f, 0.0f};  // towards the light
  float colour[3] = {0.0f, 0.0f, 0.0f};     // red, green, blue; 1 = full
};

struct emap_entry {
  int16_t o[4];
};

// The view drawing's light record with the given weights (version 1).
void make_photvecent(float ambient, float diffuse, float shine, uint8_t out[kPhotvecentBytes]);

class CEmap {
 public:
  CEmap();
  virtual ~CEmap();
  CEmap(const CEmap& other);
  CEmap& operator=(const CEmap& other);

  // The fields the application reads directly, in this order.
  int16_t entry_count = 0;        // 0 until a map is computed
  emap_entry* entries = nullptr;  // entry_count entries, owned by the map
  int32_t kept[3] = {0, 0, 0};
  int16_t light_count = 0;
  emap_light lights[kMaxEmapLights];
  float exposure = 1.0f;
  int32_t kept_word = 0;
  int16_t amount = 100;  // relief x 100
  int16_t picture = 0;
  int16_t shine = 0;       // specular weight x 100
  int16_t reflection = 0;  // reflected picture weight x 100

  // Rebuilds the shading table from the lights (compute_map); false when
  // there is none (the caller shows alert 11).
  virtual bool rebuild_map();
  // The reflected picture at (u, v), each in 1/8192 of its size: red, green,
  // blue as 0..255. The application overrides it; here it reflects nothing.
  virtual void sample_reflection(int32_t u, int32_t v, int16_t rgb[3]);

  // No lights, exposure 1, no shine or reflection, relief 1, no table.
  void init_lightvec();
  // Appends a light that is on; false when the map holds 20 already or the
  // direction has no length.
  bool add_light(float brightness, const float direction[3], const float colour[3],
                 int16_t concentration);
  // Fills the shading table (formulas above); false when the light count is
  // outside 0..20. The first lit light also becomes the light of the row
  // shading below, and amount / 100 its relief.
  bool compute_map();
  // (user, first row, end row): fills the table's rows first .. end - 1.
  using rows_proc = void (*)(const void* user, int32_t first, int32_t end);
  // Runs rows(user, ...) over rows 0 .. kEmapSide - 1, split in any runs on
  // any threads, and returns once every row is done.
  using row_sharer = void (*)(rows_proc rows, const void* user);
  // compute_map with the table's rows shared out by `share` (null: on the
  // calling thread); a map that reflects a picture fills its rows on the
  // calling thread, since sample_reflection may not be called from others.
  // Every entry is its own: the table is the same however the rows are run.
  bool compute_map(row_sharer share);
  // The entry of the table nearest the normal (nx, ny in 4.12, -4096..4096);
  // four zeros without a table.
  static void get_emap(const emap_entry* entries, const int16_t normal[2], int16_t out[4]);

  // Light direction (need not be unit length; z must be positive) and relief
  // (until the next compute_map, which takes the relief from the amount).
  void set_light(double x, double y, double z);
  void set_relief(double relief) { relief_ = relief; }
  // The light and relief as the light factors take them.
  ImpastoLight light() const { return ImpastoLight{relief_, lx_, ly_, lz_}; }

  // n normals from the current line: pixel k's left neighbour is cur[k - 1],
  // for k = 0 the element `before`; its upper neighbour's depth is
  // `previous` (by value, the same for all n).
  void compute_normals(const uint32_t* cur, const uint32_t* before, uint32_t* normal,
                       uint32_t previous, int16_t n) const;
  // n colours shaded by their normals into `out` (which may be `normal`);
  // the colour's top byte is kept.
  void render_shaded(const uint32_t* colour, const uint32_t* normal, uint32_t* out,
                     int16_t n) const;

  // One colour shaded by the slopes of a normal word.
  uint32_t shade(uint32_t colour, uint32_t normal) const;

  // One pixel of the shaded display. `normal` holds the slopes across and
  // down in 1/4096 (each clamped to -2047..2047); `light` the three light
  // values ambient A, diffuse D and shine S (0..65535 for 0..1); `colour`
  // red, green, blue in 12 bits (channel x 16). With n the surface normal
  // (-gx, -gy, 1) / |...|, s = max(0, n.L) / L.z the map's Lambert factor (1
  // on a flat surface) and h = max(0, n.H)^16 the highlight along the half
  // vector H of L and the view (0, 0, 1), each channel is
  //   round(c / 16 x (A + D s) / 65535 + 255 x S / 65535 x h)
  // clamped to 0..255; returned as 0x00RRGGBB. A pure function of its inputs
  // and the map's light, so any thread may call it.
  uint32_t xrender_shade(const int16_t normal[2], const uint16_t light[3],
                         const uint16_t colour[3]) const;
  // xrender_shade in two steps, for callers that shade many colours by one
  // normal: what the normal and light values give (gain = (A + D s) /
  // 65535, shine = 255 x S / 65535 x h), then a colour lit by it. The two
  // give exactly xrender_shade's pixel.
  struct XrenderLight {
    double gain = 0.0;
    double shine = 0.0;
  };
  XrenderLight xrender_light(const int16_t normal[2], const uint16_t light[3]) const;
  static uint32_t xrender_colour(const XrenderLight& lit, const uint16_t colour[3]);
  // The same with the view drawing's light record (kPhotvecentBytes).
  uint32_t xrender_shade(const int16_t normal[2], const uint8_t* photvecent,
                         const uint16_t colour[3]) const;

  // The lighting settings of a map as the packed record of documents and
  // copies (kPackedImpastoBytes, little-endian):
  //   0   4   zero                 4   int16 light count (at most 20)
  //   6 + 32 i  light i: flag int16, concentration int16, brightness,
  //             direction x, y, z, red, green, blue (float32)
  //   646 float32 exposure         650 3 x int32 kept words
  //   662 int32 kept word          666 int16 amount (relief x 100)
  //   668 int16 picture            670 int16 shine
  //   672 4 zero                   676 int16 reflection     678 24 zero
  // unpack_emap_impasto takes the settings: the lights, exposure, amount,
  // picture, shine and reflection fields; the first light whose flag is set
  // gives the light direction (when its z is positive), the amount the
  // relief; the whole record is kept, and packing writes the map's settings
  // fields over it, so an unchanged map packs the record it was given.
  void unpack_emap_impasto(const uint8_t* packed);
  void pack_emap_impasto(uint8_t* packed) const;
  // Writes the settings fields into a packed record: the light count, the
  // first `slots` lights, exposure, amount, picture, shine and reflection;
  // the other bytes stay as they are.
  void write_emap_settings(uint8_t* packed, int slots) const;

 private:
  double lx_ = 0.0, ly_ = 0.0, lz_ = 1.0;
  double relief_ = 1.0;
  std::array<uint8_t, 702> packed_{};
  bool has_packed_ = false;
  std::vector<emap_entry> table_;
};

inline constexpr int kPackedImpastoBytes = 702;

// The normal word of a pixel from its height and its left and upper
// neighbours' heights (visibility bytes ignored).
uint32_t impasto_normal(uint32_t depth, uint32_t left, uint32_t up);

// Shades `count` colours by the current and previous combined depth lines.
// The left neighbour of pixel i is cur[i - 1] for i > 0; pixel 0 has none
// (the slope across is 0). The visibility byte v of cur[i] weighs the
// result: v = 0 keeps the colour, 255 takes the shaded colour, otherwise
// c + round((s - c) v / 255) per channel. The colour's top byte is kept.
void apply_impasto(CEmap* map, uint32_t* colour, const uint32_t* cur, const uint32_t* prev,
                   int count);
// The same, honouring transparency: for a layer row (canvas false) a fully
// transparent pixel (top byte 255) is left as it is; a canvas row's top byte
// is its selection mask and every pixel is shaded.
void apply_impasto_alpha(CEmap* map, uint32_t* colour, const uint32_t* cur, const uint32_t* prev,
                         int count, bool canvas);

// ---------------------------------------------------------------------------
// Call counts of the row operations, for diagnostics and tests.
struct CallCounts {
  std::atomic<int32_t> wet_paint{0};
  std::atomic<int32_t> wet_paint_layer{0};
  std::atomic<int32_t> depth_combine{0};
  std::atomic<int32_t> depth_add{0};
  std::atomic<int32_t> impasto{0};
  std::atomic<int32_t> impasto_alpha{0};
};
CallCounts& call_counts();
void reset_call_counts_for_tests();

}  // namespace Renderer
