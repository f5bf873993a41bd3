#include "support/reference_harness.h"

#include <omp.h>
#include <png.h>
#include <zlib.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/dabs/Animators.h"
#include "BrushEngine/dabs/DabMethodTable.h"
#include "BrushEngine/dabs/DabPlot.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/dabs/PlaceDab.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/models/LiquidInkDabs.h"
#include "BrushEngine/models/bristle/BristleRenderers.h"
#include "app/brushes/VariantXml.h"
#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/compositing/PointCompositing.h"
#include "app/document/engine/EngineHostServices.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/undo/UndoStack.h"
#include "app/wetmedia/WaterColorDisplay.h"
#include "app/wetmedia/WaterColorLayer.h"
#include "rip/CompositeMethods.h"
#include "rip/PicDB.h"
#include "rip/RandomData.h"
#include "rip/Renderer.h"
#include "rip/Tiles.h"
#include "support/test_env.h"
#include "support/wired_process.h"

namespace bwtest::reference {
namespace {

constexpr int32_t kCanvasWidth = 480;
constexpr int32_t kCanvasHeight = 360;
constexpr int32_t kTile = 240;
constexpr uint32_t kPaper = 0x00F4EFE4;  // warm white; top byte 0: selected everywhere
constexpr EnginePixel kInk = 0x00283C8C;
// The "CloneOpacity" method, and the watercolour methods that paint a
// watercolour layer's planes.
constexpr int32_t kCloneMethod = 11;
bool PaintsWatercolour(int32_t pen_type) {
  return pen_type >= 22 && pen_type <= 24;
}
// Undo command number of the painting operations (a brush stroke).
constexpr int16_t kStrokeCommand = 1;
// Empty layer pixels: white, fully transparent.
constexpr uint32_t kEmptyLayerPixel = 0xFFFFFFFFu;

// The stroke: an S across the canvas, a point every `step` pixels.
struct StrokeSample {
  float x, y;
};
// Canvas coordinates, moved by (dx, dy) into the stroke layer's planes.
std::vector<StrokeSample> ScriptedStroke(float step, float dx, float dy) {
  std::vector<StrokeSample> points;
  for (float x = 70.0f; x <= 410.0f; x += step)
    points.push_back({x + dx, dy + 180.0f + 70.0f * std::sin((x - 70.0f) / 340.0f * 6.2831853f)});
  return points;
}

// The host state the engine reads through its global slots, and the host
// tables: the callbacks the wiring root installed, with the document's own
// functions in the entries it left empty.
struct Host {
  brush_variant variant;
  brush_variant* variant_ptr = &variant;
  brush_variant built;
  dab_state dab{};
  PaintTarget* stroke_layer = nullptr;
  PaintTarget* stroke_canvas = nullptr;
  PaintTarget* front_canvas = nullptr;
  PaintTarget* clone_source = nullptr;
  void* channel_entry = nullptr;
  uint8_t plane_flag = 1;
  uint8_t keep_mask_byte = 0;
  uint8_t sample_below = 0;
  uint8_t painted = 0;
  EnginePixel current_colour = kInk;
  EnginePixel background_colour = 0x00FFFFFF;
  dab_proc_t dab_proc = nullptr;
  int16_t clone_offset_x = 0, clone_offset_y = 0, clone_mode = 0, clone_active = 0;
  int32_t stroke_angle = 100 << 16;
  int32_t dab_radius = 10 << 16;
  // The paper: a 64 x 64 weave of diagonal ridges, the same in every run.
  static constexpr int16_t kPaperSide = 64;
  std::vector<uint8_t> paper = Paper();
  uint8_t* paper_pixels = paper.data();
  uint8_t** paper_handle = &paper_pixels;
  int16_t paper_width = kPaperSide, paper_height = kPaperSide, paper_row_bytes = kPaperSide;
  int16_t paper_offset_x = 0, paper_offset_y = 0;
  // The pen table's largest image, as the pen builder publishes it, and the
  // table itself (one pen: one size, angle and squeeze step).
  int16_t pen_height = 0, pen_width = 0;
  void** pen_table = nullptr;
  QDRect pen_bounds{};
  // Canvas to stroke-layer plane coordinates: minus the layer's origin.
  float plane_dx = 0, plane_dy = 0;

  engine_host_globals globals{};
  engine_host_callbacks callbacks{};

  static std::vector<uint8_t> Paper() {
    std::vector<uint8_t> out(size_t(kPaperSide) * kPaperSide);
    for (int y = 0; y < kPaperSide; ++y)
      for (int x = 0; x < kPaperSide; ++x)
        out[size_t(y * kPaperSide + x)] = uint8_t(((x + y) % 8) * 28 + ((x * 7 + y * 3) % 5) * 8);
    return out;
  }

  void Install() {
    globals.current_variant = &variant_ptr;
    globals.built_variant = &built;
    globals.dab_state_holder = &dab;
    globals.stroke_layer = &stroke_layer;
    globals.stroke_canvas = &stroke_canvas;
    globals.front_canvas = &front_canvas;
    globals.clone_source = &clone_source;
    globals.stroke_channel = &channel_entry;
    globals.stroke_plane_flag = &plane_flag;
    globals.keep_mask_byte = &keep_mask_byte;
    globals.sample_below_pref = &sample_below;
    globals.painting_dab = &painted;
    globals.current_colour = &current_colour;
    globals.background_colour = &background_colour;
    globals.dab_proc = &dab_proc;
    globals.clone_offset_x = &clone_offset_x;
    globals.clone_offset_y = &clone_offset_y;
    globals.clone_mode = &clone_mode;
    globals.clone_active = &clone_active;
    globals.stroke_angle = &stroke_angle;
    globals.dab_radius = &dab_radius;
    globals.grain_pixels = &paper_handle;
    globals.pen_height = &pen_height;
    globals.pen_width = &pen_width;
    globals.pen_bounds = &pen_bounds;
    globals.pen_table = &pen_table;
    globals.grain_width = &paper_width;
    globals.grain_height = &paper_height;
    globals.grain_row_bytes = &paper_row_bytes;
    globals.grain_offset_x = &paper_offset_x;
    globals.grain_offset_y = &paper_offset_y;

    // Start from what start-up installed: once the host tables are
    // registered there, the references are painted through them.
    if (engine_state().tables_installed) callbacks = engine_state().callbacks;
    // The document model's own services for the entries still empty.
    engine_host_callbacks document{};
    fill_document_host_callbacks(&document);
    if (!callbacks.save_tile_for_undo) callbacks.save_tile_for_undo = document.save_tile_for_undo;
    if (!callbacks.top_undo_entry) callbacks.top_undo_entry = document.top_undo_entry;
    if (!callbacks.finish_undo_entry) callbacks.finish_undo_entry = document.finish_undo_entry;
    if (!callbacks.get_composite_pixel)
      callbacks.get_composite_pixel = document.get_composite_pixel;
    install_engine_host_tables(&globals, &callbacks);
    // The pigment tables of the density merges, as the engine's host gives
    // them (the rendering layer names them the other way round).
    dab.density_table = Renderer::getAbsorptionTable();
    dab.absorption_table = Renderer::getDensityTable();
  }
};

// --- Dumps --------------------------------------------------------------------

using Rows = std::vector<uint32_t>;

// The words of a plane of `owner`, row after row; empty for an invalid plane.
Rows PlaneWords(const picture* owner, TilePictureRef& plane, int32_t* width, int32_t* height) {
  if (!plane.IsValid()) return {};
  TilePicture* p = plane.GetPicture();
  *width = owner->width;
  *height = owner->height;
  Rows words(size_t(*width) * size_t(*height));
  for (int32_t y = 0; y < *height; ++y)
    GetPictureRow(p, int16_t(y), 0, int16_t(*width), &words[size_t(y) * size_t(*width)]);
  return words;
}

// One line per `tile` x `tile` square (240 unless said):
// "<name> <tile row> <tile column> <crc32>".
void DumpTiles(std::ostringstream& out, const std::string& name, const Rows& words, int32_t width,
               int32_t height, int32_t tile = kTile) {
  for (int32_t ty = 0; ty * tile < height; ++ty) {
    for (int32_t tx = 0; tx * tile < width; ++tx) {
      uLong crc = crc32(0L, Z_NULL, 0);
      for (int32_t y = ty * tile; y < std::min(height, (ty + 1) * tile); ++y) {
        const int32_t x0 = tx * tile, x1 = std::min(width, (tx + 1) * tile);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(&words[size_t(y) * size_t(width) + x0]),
                    uInt((x1 - x0) * 4));
      }
      char line[96];
      std::snprintf(line, sizeof line, "%s %d %d %08lx\n", name.c_str(), int(ty), int(tx),
                    static_cast<unsigned long>(crc));
      out << line;
    }
  }
}

Rows Composite(canvas* doc) {
  Rows words(size_t(kCanvasWidth) * kCanvasHeight);
  for (int32_t y = 0; y < kCanvasHeight; ++y)
    composite_layer_row(doc, int16_t(y), 0, int16_t(kCanvasWidth), &words[size_t(y) * kCanvasWidth],
                        false, false, false);
  return words;
}

// Every plane of every picture, then the canvas composited with the painted
// layer in every layer mode that has a kernel.
std::string DumpScene(canvas* doc, layer* painted, Rows* normal) {
  std::ostringstream out;
  struct Named {
    const char* name;
    picture* p;
  } pictures[] = {{"canvas", doc}, {"layer", painted}};
  for (const Named& n : pictures) {
    struct PlaneOf {
      const char* name;
      TilePictureRef* plane;
    } planes[] = {{"colour", &n.p->colour_plane},
                  {"wet", &n.p->wet_plane},
                  {"depth", &n.p->depth_plane},
                  {"wetpaint", &n.p->wet_paint_plane}};
    for (const PlaneOf& pl : planes) {
      int32_t w = 0, h = 0;
      const Rows words = PlaneWords(n.p, *pl.plane, &w, &h);
      if (!words.empty()) DumpTiles(out, std::string(n.name) + "." + pl.name, words, w, h);
    }
  }
  char geometry[160];
  std::snprintf(geometry, sizeof geometry, "layer.bounds %d %d %d %d origin %d %d\n",
                painted->bounds.top, painted->bounds.left, painted->bounds.bottom,
                painted->bounds.right, painted->origin_h, painted->origin_v);
  out << geometry;
  const int16_t kept = painted->composite_method;
  for (int16_t method = 0; method < 32; ++method) {
    CompositeRow row;
    if (!CompositeMethodRow(method, false, &row)) continue;
    painted->composite_method = method;
    const Rows words = Composite(doc);
    DumpTiles(out, "composite." + std::to_string(method), words, kCanvasWidth, kCanvasHeight);
    if (method == 0 && normal) *normal = words;
  }
  painted->composite_method = kept;
  return out.str();
}

// The painted layer over the canvas's area as a picture (see ReferenceRun).
Rows LayerPicture(layer* l) {
  Rows out(size_t(kCanvasWidth) * kCanvasHeight, 0x00FFFFFF);
  int32_t w = 0, h = 0, dw = 0, dh = 0;
  const Rows colour = PlaneWords(l, l->colour_plane, &w, &h);
  const bool ink = l->kind == kFloaterLiquidInk;
  const Rows amount = ink ? PlaneWords(l, l->depth_plane, &dw, &dh) : Rows();
  const Rows tint = ink ? PlaneWords(l, l->wet_plane, &dw, &dh) : Rows();
  // A pixel layer's depth (the low 16 bits) shades its colour; a watercolour
  // layer's depth plane holds its deposit, already in its colour.
  const bool shaded = !ink && dynamic_cast<water_color_layer*>(l) == nullptr;
  const Rows depth = shaded ? PlaneWords(l, l->depth_plane, &dw, &dh) : Rows();
  uint32_t deepest = 1;  // the shading spans the depth range painted
  for (uint32_t d : depth) deepest = std::max(deepest, d & 0xFFFF);
  for (int32_t y = 0; y < kCanvasHeight; ++y) {
    for (int32_t x = 0; x < kCanvasWidth; ++x) {
      const int32_t px = x - l->origin_h, py = y - l->origin_v;
      if (px < 0 || py < 0 || px >= w || py >= h) continue;
      const size_t at = size_t(py) * size_t(w) + size_t(px);
      uint32_t& o = out[size_t(y) * kCanvasWidth + size_t(x)];
      if (ink) {
        if (at >= amount.size()) continue;
        const float a = std::clamp(std::bit_cast<float>(amount[at]) + 0.5f, 0.0f, 1.0f);
        const uint32_t c = tint[at];
        auto mix = [&](int shift) {
          const uint32_t v = (c >> shift) & 0xFF;
          return uint32_t(255.0f - a * float(255 - v) + 0.5f) << shift;
        };
        o = mix(16) | mix(8) | mix(0);
      } else {
        // Top byte: transparency (0 opaque).
        const uint32_t p = colour[at], t = p >> 24;
        auto over = [&](int shift) {
          const uint32_t v = (p >> shift) & 0xFF;
          return ((v * (255 - t) + 255 * t + 127) / 255) << shift;
        };
        o = over(16) | over(8) | over(0);
        if (at < depth.size()) {
          const uint32_t shade = 255 - (depth[at] & 0xFFFF) * 200 / deepest;
          o = ((((o >> 16) & 0xFF) * shade / 255) << 16) |
              ((((o >> 8) & 0xFF) * shade / 255) << 8) | ((o & 0xFF) * shade / 255);
        }
      }
    }
  }
  return out;
}

// --- The scene ------------------------------------------------------------------

// Background content of a layer: bands of colour with a transparency ramp,
// so that every layer mode composites something different.
void FillPattern(layer* l, uint32_t seed) {
  TilePicture* p = l->colour_plane.GetPicture();
  Rows row(size_t(l->width));
  for (int32_t y = 0; y < l->height; ++y) {
    for (int32_t x = 0; x < l->width; ++x) {
      const uint32_t r = uint32_t((x * 255) / std::max<int32_t>(1, l->width - 1));
      const uint32_t g = uint32_t(((y + int32_t(seed)) * 7) & 0xFF);
      const uint32_t b = (((x / 40) + (y / 40) + seed) & 1) ? 0xC0u : 0x30u;
      const uint32_t t = uint32_t(std::clamp((x - 60) * 255 / 360, 0, 255));  // 0 opaque
      row[size_t(x)] = (t << 24) | (r << 16) | (g << 8) | b;
    }
    PutPictureRow(p, int16_t(y), 0, int16_t(l->width), row.data());
  }
}

// Paint already on the painted layer, for the families that take paint
// away or move it: an opaque block across the middle of the stroke.
void FillBlock(layer* l) {
  TilePicture* p = l->colour_plane.GetPicture();
  const int32_t left = 200 - l->origin_h, width = 120;
  Rows row(static_cast<size_t>(width));
  for (int32_t y = 120 - l->origin_v; y < 250 - l->origin_v; ++y) {
    for (int32_t x = 0; x < width; ++x)
      row[size_t(x)] = ((x / 12 + y / 12) & 1) ? 0x00C83C28u : 0x00F0C040u;
    PutPictureRow(p, int16_t(y), int16_t(left), int16_t(width), row.data());
  }
}

struct Scene {
  canvas* doc = nullptr;
  layer* under = nullptr;  // a patterned layer below the painted one
  layer* painted = nullptr;
  std::string failure;

  bool Build(const ReferenceCase& c) {
    const StrokeDriver driver = c.driver;
    SetScratchVolume(bwtest::FreshDir("reference-scratch").c_str());
    if (!StartRasterLibrary()) return Fail("the raster library does not start");
    if (alloc_composite_buffers() != 1) return Fail("no composite buffers");
    doc = NewPicture(kCanvasHeight, kCanvasWidth, "reference", kPaper, false);
    if (doc == nullptr) return Fail("NewPicture failed");
    set_current_picture(doc);
    under =
        new_floater_at(doc, 20, 20, 300, 200, false, true, kEmptyLayerPixel, false, false, true);
    if (under == nullptr) return Fail("no layer below");
    FillPattern(under, 3);
    doc->current_floater = under;  // the painted layer goes above it
    if (driver == StrokeDriver::kLiquidInk) {
      painted = NewLiquidInkLayer();
    } else if (PaintsWatercolour(c.pen_type)) {
      painted = NewWatercolourLayer();
    } else {
      painted = new_floater_at(doc, 0, 0, int16_t(kCanvasWidth), int16_t(kCanvasHeight), false,
                               true, kEmptyLayerPixel, false, false, true);
    }
    if (painted == nullptr) return Fail("no layer to paint");
    if (driver != StrokeDriver::kLiquidInk && !PaintsWatercolour(c.pen_type)) {
      FillBlock(painted);
      // An impasto layer's depth plane, as the wet-media code makes it for
      // a depth stroke: flat.
      if (c.z_drawing_type != 0 &&
          !painted->depth_plane.Create(painted, painted->width, painted->height, 0x00080000,
                                       kPixelInt32, 1, 0, 0))
        return Fail("no depth plane");
      update_layer_bounds(painted, false);
    }
    doc->current_floater = painted;
    return true;
  }

  // A liquid-ink layer over the whole canvas: ink amounts (-0.5 empty) in
  // its depth plane, ink colour in its wet plane.
  layer* NewLiquidInkLayer() {
    auto* l = new liquid_ink_layer();
    if (init_layer_planes(l, kCanvasHeight, kCanvasWidth, kEmptyLayerPixel) == nullptr) {
      return nullptr;
    }
    l->kind = kFloaterLiquidInk;
    l->depth_plane.Create(l, int16_t(kCanvasWidth), int16_t(kCanvasHeight),
                          int32_t(std::bit_cast<uint32_t>(-0.5f)), kPixelFloat, 1, 0, 0);
    l->wet_plane.Create(l, int16_t(kCanvasWidth), int16_t(kCanvasHeight), 0, kPixelARGB, 1, 0, 0);
    l->bounds = QDRect{0, 0, int16_t(kCanvasHeight), int16_t(kCanvasWidth)};
    l->nesting_depth = 1;
    l->layer_opacity = 0xFFFF;
    append_child(doc, l);
    return l;
  }

  // A dry watercolour layer over the whole canvas, as New Layer makes one
  // for a watercolour brush.
  layer* NewWatercolourLayer() {
    water_color_layer* l = new_watercolor_layer_object(doc, nullptr);
    if (l == nullptr) return nullptr;
    l->nesting_depth = 1;
    l->layer_opacity = 0xFFFF;
    append_child(doc, l);
    return init_watercolor_buffers(l) ? l : nullptr;
  }

  bool Fail(const char* why) {
    failure = why;
    return false;
  }

  ~Scene() {
    set_current_picture(nullptr);
    delete doc;  // its layers with it
  }
};

// --- Strokes --------------------------------------------------------------------

void SetUpVariant(Host& host, const ReferenceCase& c, const brush_variant* shipped) {
  brush_variant& v = host.variant;
  v.dab_type = c.dab_type;
  v.pen_type = int16_t(c.pen_type);
  v.radius = 10.0f;
  v.min_radius_fraction = 1.0f;
  v.radius_log = 1.01f;
  v.thinness = 1.0f;
  v.profile = 1;
  v.opacity = 0.8f;
  v.min_grain = 0.2f;
  v.max_grain = 0.9f;
  v.clone_type = 1;  // the plain offset clone
  // A clone variant lays the source as it is: full resaturation from the
  // source rows.
  if (c.pen_type == kCloneMethod) v.resat = 1.0f;
  v.liquid_ink_type = 2;
  v.volume = 1.0f;
  v.smoothness = 0.2f;
  v.z_drawing_type = c.z_drawing_type;
  // Every dab the same: no animator changes size, angle, grain, opacity or
  // depth; grain half way between min-grain and max-grain, depth 0.5.
  for (int8_t* kind : {&v.radius_animator, &v.angle_animator, &v.grain_animator,
                       &v.opacity_animator, &v.depth_animator})
    *kind = int8_t(AnimatorKind::None);
  v.grain = 0.5f;
  v.depth = 0.5f;
  // A shipped variant paints with its own record; the host's state below
  // (colours, opacity, depth pass) is the scene's.
  if (shipped != nullptr) copy_brush_variant(&v, shipped);
  host.dab.mask_mode = 1;
  // Bit 1 the colour pass, bit 2 the depth pass.
  host.dab.z_drawing_type = uint8_t(c.z_drawing_type);
  host.dab.z_drawing_mask = c.z_drawing_type != 0 ? 3 : 1;
  host.dab.depth = 0x8000;
  host.dab.depth_8_8 = int16_t(host.dab.depth >> 8);
  // As the stroke set-up does for a layer target: paint makes the layer's
  // pixels opaque where it lands.
  host.dab.write_layer_transparency = host.stroke_layer != host.stroke_canvas ? 1 : 0;
  set_dab_color(kInk);
  set_dab_second_color(0x00E0A020);
  set_dab_opacity(0xCCCC);
  set_dab_opacity_fraction(0x8000, v.min_grain, v.max_grain);
}

bool ClassicStroke(Host& host, std::string* failure) {
  PenShape shape;
  shape.dab_type = host.variant.dab_type;
  shape.pen_type = host.variant.pen_type;
  shape.radius = host.variant.radius;
  std::unique_ptr<PenTable> pens;
  if (build_pen_table(shape, {}, static_bristle_pattern(), {}, &pens) != kPenBuilt || !pens) {
    *failure = "the pen table was not built";
    return false;
  }
  // The scratch sized for the pen, as building a pen leaves it.
  host.pen_height = pens->pen_height;
  host.pen_width = pens->pen_width;
  host.pen_bounds = pens->bounds;
  host.pen_table = reinterpret_cast<void**>(pens->pens);
  alloc_engine_scratch();
  SelectDabMethod();
  // Each sample is one dab placed by the stroke's own per-dab step.
  const std::vector<StrokeSample> samples = ScriptedStroke(4.0f, host.plane_dx, host.plane_dy);
  paint_context paint = engine_paint_context();
  for (size_t i = 0; i < samples.size(); ++i) {
    const StrokeSample& s = samples[i];
    const StrokeSample& from = samples[i > 0 ? i - 1 : 0];
    stroke_point point;
    point.x = int32_t(s.x * 65536.0f);
    point.y = int32_t(s.y * 65536.0f);
    point.pressure = 0x10000;
    const float dx = s.x - from.x, dy = s.y - from.y;
    // The stroke's direction, as the stroke core keeps it for the drops:
    // none yet at the first dab.
    if (i > 0) {
      float direction = std::atan2(dy, dx);
      if (direction < 0.0f) direction += 6.2831855f;
      host.stroke_angle = int32_t(direction * 65536.0f + 0.5f);
    }
    const stroke_segment segment{&point, int32_t(std::hypot(dx, dy) * 65536.0f),
                                 int32_t(dx * 65536.0f), int32_t(dy * 65536.0f)};
    place_dab(paint, &segment, nullptr, nullptr);
  }
  host.pen_table = nullptr;
  // A watercolour layer shows its pigment once its colour is rebuilt, as
  // the stroke's display update does.
  if (auto* wl = dynamic_cast<water_color_layer*>(host.stroke_layer))
    update_watercolor_rect(wl, nullptr, true);
  return true;
}

void LiquidInkStroke(Host& host) {
  for (const StrokeSample& s : ScriptedStroke(5.0f, host.plane_dx, host.plane_dy)) {
    prepare_liquid_ink_undo_for_dab(host.stroke_layer, s.x, s.y, 9.0f);
    paint_liquid_ink_dab(host.stroke_layer, s.x, s.y, 9.0f, kInk, 0.9f);
  }
}

// Hairlines of a fan of bristles following the stroke, painted point by
// point by the bristle renderer's teams (every point by a team, however
// small, so that the thread count matters).
struct BristleJob {
  std::vector<float> segments;  // start x, y, end x, y
  std::vector<EnginePixel> colours;
};
void PaintBristle(void* user, bristle_paint_context* context, int32_t index, IntRect* dirty) {
  auto* job = static_cast<BristleJob*>(user);
  const float* s = &job->segments[size_t(index) * 4];
  paint_bristle_segment(context, s[0], s[1], 0.85f, job->colours[size_t(index)], s[2], s[3], 0.85f,
                        job->colours[size_t(index)], dirty, false, false, true);
}

void BristleStroke(Host& host) {
  const int max_threads = std::max(8, omp_get_max_threads());
  std::vector<bristle_paint_context> contexts(size_t(max_threads + 0));
  std::vector<bristle_paint_context*> pointers;
  for (auto& c : contexts) {
    init_bristle_paint_context(&c);
    c.target = host.stroke_layer;
    c.canvas = host.stroke_canvas;
    c.bounds = {0, 0, host.stroke_layer->target_facts().width,
                host.stroke_layer->target_facts().height};
    pointers.push_back(&c);
  }
  use_bristle_teams_always_for_tests(true);
  const std::vector<StrokeSample> points = ScriptedStroke(6.0f, host.plane_dx, host.plane_dy);
  constexpr int kBristles = 24;
  for (size_t i = 1; i < points.size(); ++i) {
    BristleJob job;
    for (int b = 0; b < kBristles; ++b) {
      const float off = (float(b) - kBristles / 2.0f) * 0.9f;
      job.segments.insert(job.segments.end(),
                          {points[i - 1].x, points[i - 1].y + off, points[i].x, points[i].y + off});
      job.colours.push_back(kInk + EnginePixel(b * 0x060402));
    }
    IntRect dirty{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    lock_bristle_tiles(&contexts[0], job.segments.data(), kBristles, 4 * sizeof(float), false);
    paint_bristles_in_parallel(pointers.data(), omp_get_max_threads(), kBristles, PaintBristle,
                               &job, &dirty);
    unlock_bristle_tiles(&contexts[0]);
  }
  use_bristle_teams_always_for_tests(false);
}

std::string Section(const char* name, const std::string& body) {
  return std::string("[") + name + "]\n" + body;
}

}  // namespace

namespace {

ReferenceRun RunCase(const ReferenceCase& c, int threads, const brush_variant* shipped) {
  ReferenceRun run;
  run.width = kCanvasWidth;
  run.height = kCanvasHeight;
  const int kept_threads = omp_get_max_threads();
  omp_set_num_threads(threads);
  bwtest::WireProcess();
  // The dither table of the opacity merges is built from the process's
  // random generator: a fixed seed makes the pictures the same in every run.
  GetRandomData()->Reseed(0x5EED);
  {
    Scene scene;
    if (!scene.Build(c)) {
      run.failure = scene.failure;
      omp_set_num_threads(kept_threads);
      return run;
    }
    Host host;
    host.stroke_layer = scene.painted;
    host.stroke_canvas = scene.doc;
    host.front_canvas = scene.doc;
    host.clone_source = scene.under;
    host.clone_offset_x = -30;
    host.clone_offset_y = -20;
    host.clone_mode = 1;
    host.plane_dx = -float(scene.painted->origin_h);
    host.plane_dy = -float(scene.painted->origin_v);
    host.Install();
    // The engine's own start-up: per-thread records, pen scratch.
    alloc_dab_thread_state();
    SetUpVariant(host, c, shipped);

    run.before = DumpScene(scene.doc, scene.painted, nullptr);
    if (!push_floater_undo_entry(scene.doc, scene.painted, false, kStrokeCommand, nullptr)) {
      run.failure = "no undo entry for the stroke";
    } else {
      switch (c.driver) {
        case StrokeDriver::kClassicDabs:
          ClassicStroke(host, &run.failure);
          break;
        case StrokeDriver::kLiquidInk:
          LiquidInkStroke(host);
          break;
        case StrokeDriver::kBristles:
          BristleStroke(host);
          break;
      }
      // The stroke's end: the layer's bounds follow its content.
      update_layer_bounds(scene.painted, false);
      finish_undo_entry();
      run.after = DumpScene(scene.doc, scene.painted, &run.composite);
      run.layer_picture = LayerPicture(scene.painted);
      undo_command(false);
      run.after_undo = DumpScene(scene.doc, scene.painted, nullptr);
      redo_command();
      run.after_redo = DumpScene(scene.doc, scene.painted, nullptr);
    }
    free_dab_thread_state();
  }
  omp_set_num_threads(kept_threads);
  run.dump = Section("before", run.before) + Section("after", run.after) +
             Section("undone", run.after_undo) + Section("redone", run.after_redo);
  return run;
}

}  // namespace

ReferenceRun RunReferenceCase(const ReferenceCase& c, int threads) {
  return RunCase(c, threads, nullptr);
}

ReferenceRun RunShippedVariantCase(const ShippedVariant& v, int threads) {
  const std::filesystem::path file = bwtest::SourceResources() / "Brushes" / "Brushwerk Brushes" /
                                     v.category / (v.variant + ".xml");
  brush_variant record;
  std::vector<int16_t> errors;
  if (!ParseVariantXml(&record, std::string_view(bwtest::ReadFileBytes(file)), v.variant,
                       &errors)) {
    ReferenceRun run;
    run.failure = "the variant file does not read: " + file.string();
    return run;
  }
  const ReferenceCase c{v.stem.c_str(),
                        StrokeDriver::kClassicDabs,
                        record.pen_type,
                        record.dab_type,
                        record.z_drawing_type,
                        true,
                        ""};
  return RunCase(c, threads, &record);
}

// --- Shipped variants -------------------------------------------------------------

namespace {

constexpr int32_t kVariantCanvasWidth = 360;
constexpr int32_t kVariantCanvasHeight = 240;
constexpr int32_t kVariantTile = 120;
constexpr uint32_t kVariantPaper = 0x00F4EFE4;  // the same warm white as the scenes

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

std::string StemPart(const std::string& name) {
  std::string out;
  for (char ch : name) out += ch == ' ' ? '_' : char(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// How far the layer a variant paints on is moved from the canvas: a
// watercolour or liquid-ink variant paints its own layer, which reaches 50
// pixels past the canvas on every side. Recorded points are in the target layer's
// coordinates, so a stroke meant for the canvas's middle is recorded moved
// by that much.
int32_t TargetLayerShift(const ShippedVariant& v) {
  constexpr int32_t kWatercolourMargin = 50;  // kLayerMargin
  const std::filesystem::path file = bwtest::SourceResources() / "Brushes" / "Brushwerk Brushes" /
                                     v.category / (v.variant + ".xml");
  brush_variant record;
  std::vector<int16_t> errors;
  if (!ParseVariantXml(&record, std::string_view(bwtest::ReadFileBytes(file)), v.variant, &errors))
    return 0;
  return is_watercolor_dab_type(record) || is_liquid_ink_dab_type(record) ? kWatercolourMargin : 0;
}

// The stroke a tablet gives: an S across the canvas, a point every two
// pixels, pressure rising to full in the middle and easing off, the pen
// tilting further as it goes; `play.passes` times over the same path.
std::string VariantScript(const ShippedVariant& v, const VariantPlay& play) {
  const double shift = TargetLayerShift(v);
  std::ostringstream out;
  out << "new width " << kVariantCanvasWidth << " height " << kVariantCanvasHeight
      << " resolution 72.00000 width_unit 1 height_unit 1 resolution_unit 1 paper_color red "
      << ((kVariantPaper >> 16) & 0xFF) << " green " << ((kVariantPaper >> 8) & 0xFF) << " blue "
      << (kVariantPaper & 0xFF) << "\n";
  out << "start_random 1234567 7654321\n";
  out << "variant \"Brushwerk Brushes\" \"" << v.category << "\" \"" << v.variant << "\"\n";
  // An image hose paints with a nozzle: one of the shipped library's.
  const std::string definition =
      bwtest::ReadFileBytes(bwtest::SourceResources() / "Brushes" / "Brushwerk Brushes" /
                            v.category / (v.variant + ".xml"));
  if (definition.find("stroke-type=\"ImageHose\"") != std::string::npos)
    out << "nozzle_change \"Brushwerk Nozzles.nzl\" \"Soft Dots\"\n";
  if (play.colour.has_value())
    out << "color red " << ((*play.colour >> 16) & 0xFF) << " green "
        << ((*play.colour >> 8) & 0xFF) << " blue " << (*play.colour & 0xFF) << "\n";
  constexpr int kPoints = 140;
  for (int pass = 0; pass < play.passes; ++pass) {
    out << "stroke_start\n";
    for (int i = 0; i < kPoints; ++i) {
      const double f = double(i) / (kPoints - 1);
      const double x = 40.0 + 280.0 * f;
      const double y = 120.0 + 55.0 * std::sin(f * 6.2831853);
      const double pressure = 0.25 + 0.75 * std::sin(f * 3.1415927);
      const double tilt = 0.15 + 0.5 * f;
      char line[128];
      std::snprintf(line, sizeof line, "pnt x %.2f y %.2f time %d prs %.2f tlt %.2f brg 0.30\n",
                    x + shift, y + shift, pass * kPoints * 2 + i, pressure, tilt);
      out << line;
    }
    out << "stroke_end\n";
  }
  for (int step = 0; step < play.water_steps; ++step) out << "diffuse_water_color_layer\n";
  out << "save_as \"stroke.png\" type 3 flags 0\n";
  return out.str();
}

bool DecodeRgbPng(const std::filesystem::path& path, int32_t* width, int32_t* height,
                  std::vector<uint32_t>* pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  *width = int32_t(image.width);
  *height = int32_t(image.height);
  pixels->assign(size_t(*width) * size_t(*height), 0);
  for (size_t i = 0; i < pixels->size(); ++i)
    (*pixels)[i] = (uint32_t(rgb[i * 3]) << 16) | (uint32_t(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
  return true;
}

// One line per tile of the picture, as DumpTiles writes them, in tiles of
// `kVariantTile`.
std::string DumpPicture(const std::vector<uint32_t>& words, int32_t width, int32_t height) {
  std::ostringstream out;
  DumpTiles(out, "picture", words, width, height, kVariantTile);
  return out.str();
}

}  // namespace

std::vector<ShippedVariant> ShippedVariants() {
  namespace fs = std::filesystem;
  std::vector<ShippedVariant> out;
  const fs::path library = bwtest::SourceResources() / "Brushes" / "Brushwerk Brushes";
  std::error_code ec;
  for (const auto& category : fs::directory_iterator(library, ec)) {
    if (!category.is_directory()) continue;
    for (const auto& file : fs::directory_iterator(category.path(), ec)) {
      if (file.path().extension() != ".xml") continue;
      ShippedVariant v;
      v.category = category.path().filename().string();
      v.variant = file.path().stem().string();
      v.stem = "variant." + StemPart(v.category) + "." + StemPart(v.variant);
      out.push_back(v);
    }
  }
  std::sort(out.begin(), out.end(),
            [](const ShippedVariant& a, const ShippedVariant& b) { return a.stem < b.stem; });
  return out;
}

ReferenceRun PlayVariantStroke(const ShippedVariant& v, int threads,
                               const std::filesystem::path& folder, const VariantPlay& play) {
  ReferenceRun run;
  bwtest::WriteFileBytes(folder / "stroke.txt", VariantScript(v, play));
  // The child's leak check stays off: a first font look-up in the fresh
  // cache folder leaks inside the system's font library, which is not what
  // these pictures check.
  const std::string command =
      "cd " + Quoted(folder.string()) +
      " && ASAN_OPTIONS=detect_leaks=0 OMP_NUM_THREADS=" + std::to_string(threads) + " " +
      Quoted(bwtest::BrushwerkProgram().string()) + " --headless --home " +
      Quoted((folder / "home").string()) + " --script stroke.txt --quit-when-idle >out.txt 2>&1";
  const int status = std::system(command.c_str());
  const std::string output = bwtest::ReadFileBytes(folder / "out.txt");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      output.find("alerts logged 0") == std::string::npos) {
    run.failure = "the script did not play cleanly:\n" + output;
    return run;
  }
  if (!DecodeRgbPng(folder / "stroke.png", &run.width, &run.height, &run.composite)) {
    run.failure = "no picture was saved:\n" + output;
    return run;
  }
  const std::vector<uint32_t> paper(run.composite.size(), kVariantPaper);
  run.before = DumpPicture(paper, run.width, run.height);
  run.after = DumpPicture(run.composite, run.width, run.height);
  run.dump = run.after;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return run;
}

// --- References -------------------------------------------------------------------

namespace {

std::filesystem::path ReferenceDir() {
  return bwtest::Fixture("reference");
}

std::filesystem::path DiffDir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const auto dir = (ec ? std::filesystem::current_path() : exe.parent_path()) / "reference-diffs";
  std::filesystem::create_directories(dir, ec);
  return dir;
}

}  // namespace

std::string FirstDifferences(const std::string& a, const std::string& b, int most) {
  std::istringstream ia(a), ib(b);
  std::string la, lb, out;
  int shown = 0, line = 0;
  while (shown < most) {
    const bool ga = bool(std::getline(ia, la)), gb = bool(std::getline(ib, lb));
    if (!ga && !gb) break;
    ++line;
    if (!ga) la = "(end)";
    if (!gb) lb = "(end)";
    if (la != lb) {
      out += "  line " + std::to_string(line) + ": reference '" + la + "', now '" + lb + "'\n";
      ++shown;
    }
  }
  return out;
}

std::string CheckAgainstReference(const ReferenceCase& c, const ReferenceRun& run) {
  return CheckAgainstReference(std::string(c.name), run);
}

std::string CheckAgainstReference(const std::string& name, const ReferenceRun& run) {
  const auto dir = ReferenceDir();
  const auto text = dir / (name + ".txt");
  const auto png = dir / (name + ".png");
  if (std::getenv("BW_UPDATE_REFERENCES") != nullptr) {
    std::filesystem::create_directories(dir);
    bwtest::WriteFileBytes(text, run.dump);
    if (!WritePng(png, run.width, run.height, run.composite)) return "cannot write " + png.string();
    const auto layer_png = dir / (name + ".layer.png");
    if (!run.layer_picture.empty() &&
        !WritePng(layer_png, run.width, run.height, run.layer_picture))
      return "cannot write " + layer_png.string();
    return {};
  }
  const std::string reference = bwtest::ReadFileBytes(text);
  if (reference == run.dump) return {};
  const auto out = DiffDir();
  const auto actual_png = out / (name + ".actual.png");
  const auto diff_png = out / (name + ".diff.png");
  WritePng(actual_png, run.width, run.height, run.composite);
  int32_t w = 0, h = 0;
  std::vector<uint32_t> expected;
  std::string pictures = "  now: " + actual_png.string() + "\n";
  if (ReadPng(png, &w, &h, &expected) && w == run.width && h == run.height &&
      expected.size() == run.composite.size()) {
    // Differing pixels in red over a faded copy of the reference.
    std::vector<uint32_t> diff(expected.size());
    for (size_t i = 0; i < diff.size(); ++i) {
      const uint32_t e = expected[i] & 0xFFFFFF, a = run.composite[i] & 0xFFFFFF;
      const uint32_t grey = ((e & 0xFF) + ((e >> 8) & 0xFF) + ((e >> 16) & 0xFF)) / 12 + 170;
      diff[i] = e == a ? (grey << 16) | (grey << 8) | grey : 0x00FF0000;
    }
    WritePng(diff_png, w, h, diff);
    pictures += "  difference: " + diff_png.string() + "\n";
  }
  if (reference.empty()) {
    return "no reference " + text.string() +
           " (make it with BW_UPDATE_REFERENCES=1 and look at the picture)\n" + pictures;
  }
  return "differs from " + text.string() + "\n" + FirstDifferences(reference, run.dump, 8) +
         pictures;
}

bool WritePng(const std::filesystem::path& path, int32_t width, int32_t height,
              const std::vector<uint32_t>& pixels) {
  if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  std::vector<uint8_t> row(size_t(width) * 3);
  if (png != nullptr && info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
        row[size_t(x) * 3] = uint8_t(p >> 16);
        row[size_t(x) * 3 + 1] = uint8_t(p >> 8);
        row[size_t(x) * 3 + 2] = uint8_t(p);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 && ok;
}

bool ReadPng(const std::filesystem::path& path, int32_t* width, int32_t* height,
             std::vector<uint32_t>* pixels) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (png != nullptr && info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8) {
      *width = int32_t(png_get_image_width(png, info));
      *height = int32_t(png_get_image_height(png, info));
      std::vector<uint8_t> row(size_t(*width) * 3);
      pixels->assign(size_t(*width) * size_t(*height), 0);
      for (int32_t y = 0; y < *height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int32_t x = 0; x < *width; ++x)
          (*pixels)[size_t(y) * size_t(*width) + size_t(x)] =
              (uint32_t(row[size_t(x) * 3]) << 16) | (uint32_t(row[size_t(x) * 3 + 1]) << 8) |
              row[size_t(x) * 3 + 2];
      }
      ok = true;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ok;
}

}  // namespace bwtest::reference
