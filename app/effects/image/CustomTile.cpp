#include "app/effects/image/CustomTile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BrushEngine/dabs/TextureFetch.h"
#include "app/colour/CurrentColours.h"
#include "app/document/compositing/SelectionRows.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/image/StylisePasses.h"
#include "app/materials/paper/PaperGrain.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/FieldDescriptions.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/DialogFields.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"

namespace fximage {
namespace custom_tile_detail {

using bw::effectsclassic::EffectTarget;
using namespace bw::scriptcore;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

constexpr int16_t kUndoCustomTile = 276;
constexpr int32_t kRecordBytes = 36;
constexpr int32_t kMargin = 20;
constexpr uint8_t kOutline = 1;
constexpr uint8_t kFilled = 2;

enum Pattern : int16_t {
  kBricks = 1,
  kHexagons = 2,
  kSquares = 3,
  kTriangles = 4,
  kCrosses = 5,
  kDodecagons = 6,
  kDividedDodecagons = 7,
  kCloneSource = 8,
  kPaperGrain = 9,
  kFirstChannel = 10,
};

CustomTileSettings& settings() {
  static CustomTileSettings s;
  return s;
}

int32_t rounded(int32_t fixed) {
  return int32_t((int64_t(fixed) + 0x8000) >> 16);
}

// --- The lattice tilings -------------------------------------------------------------

struct Vec {
  double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) {
  return {a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y};
}
// A unit step at `degrees` (y grows downwards).
Vec polar(double degrees) {
  const double t = degrees * M_PI / 180.0;
  return {std::cos(t), -std::sin(t)};
}

struct Mesh {
  std::vector<Vec> vertices;
  std::vector<std::pair<int, int>> edges;
  Vec a, b;
  double size_offset = 1;
};

Mesh dodecagon_mesh() {
  Mesh m;
  m.vertices.push_back({0, 0});
  for (int k = 1; k <= 11; ++k)
    m.vertices.push_back(m.vertices[size_t(k - 1)] + polar(-30.0 * (k - 1)));
  const auto& v = m.vertices;
  const Vec extra[6] = {v[1] + polar(60), v[2] + polar(60),  v[3] + polar(0),
                        v[4] + polar(0),  v[5] + polar(-60), v[6] + polar(-60)};
  for (const Vec& e : extra) m.vertices.push_back(e);
  for (int i = 0; i <= 10; ++i) m.edges.push_back({i, i + 1});
  m.edges.push_back({11, 0});
  for (int i = 1; i <= 6; ++i) m.edges.push_back({i, i + 11});
  m.a = m.vertices[14] - m.vertices[10];
  m.b = m.vertices[8] - m.vertices[12];
  return m;
}

Mesh mesh_of(int16_t pattern) {
  Mesh m;
  switch (pattern) {
    case kHexagons: {
      const Vec v1 = polar(-30), v2 = v1 + polar(-90), v3 = v2 + polar(-150);
      m.vertices = {{0, 0}, v1, v2, v3};
      m.edges = {{0, 1}, {1, 2}, {2, 3}};
      m.a = {2 * v1.x, 0};
      m.b = v2;
      m.size_offset = 2;
      break;
    }
    case kSquares:
      m.vertices = {{0, 0}, {1, 0}, {1, 1}};
      m.edges = {{0, 1}, {1, 2}};
      m.a = {1, 0};
      m.b = {0, 1};
      break;
    case kTriangles: {
      const Vec v1 = polar(0), v2 = v1 + polar(-120);
      m.vertices = {{0, 0}, v1, v2};
      m.edges = {{0, 1}, {1, 2}, {2, 0}};
      m.a = {1, 0};
      m.b = v2;
      m.size_offset = 3;
      break;
    }
    case kCrosses:
      m.vertices = {{0, 0}, {1, 0}, {1, 1}, {2, 1},  {2, 2},  {1, 2},
                    {1, 3}, {0, 3}, {0, 2}, {-1, 2}, {-1, 1}, {0, 1}};
      for (int i = 0; i < 12; ++i) m.edges.push_back({i, (i + 1) % 12});
      m.a = {3, 1};
      m.b = {-1, 3};
      break;
    case kDodecagons:
      m = dodecagon_mesh();
      break;
    case kDividedDodecagons: {
      m = dodecagon_mesh();
      const auto mid = [&m](int i, int j) {
        return Vec{(m.vertices[size_t(i)].x + m.vertices[size_t(j)].x) / 2,
                   (m.vertices[size_t(i)].y + m.vertices[size_t(j)].y) / 2};
      };
      const Vec mids[6] = {mid(1, 2), mid(3, 4), mid(5, 6), mid(7, 8), mid(9, 10), mid(11, 0)};
      for (const Vec& p : mids) m.vertices.push_back(p);
      m.edges.push_back({18, 21});
      m.edges.push_back({19, 22});
      m.edges.push_back({20, 23});
      break;
    }
    default:
      break;
  }
  return m;
}

int32_t round_away(double v) {
  return int32_t(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

void plot_line(std::vector<uint8_t>& bits, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1,
               int32_t y1) {
  const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int32_t err = dx + dy;
  for (;;) {
    if (x0 >= 0 && x0 < w && y0 >= 0 && y0 < h)
      bits[size_t(y0) * size_t(w) + size_t(x0)] = kOutline;
    if (x0 == x1 && y0 == y1) break;
    const int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// The mesh scaled by scale + its size offset, turned by the angle, stamped
// at every lattice cell that reaches the rectangle, the origin cell centred.
void stamp_mesh(const Mesh& m, const CustomTileSettings& s, std::vector<uint8_t>& bits, int32_t w,
                int32_t h) {
  const double size = double(s.scale) / 65536.0 + m.size_offset;
  const double t = double(s.angle) / 65536.0 * M_PI / 180.0;
  const double c = std::cos(t), sn = std::sin(t);
  const auto map = [&](Vec p) {
    const Vec q{p.x * size, p.y * size};
    return Vec{c * q.x - sn * q.y, sn * q.x + c * q.y};
  };
  const Vec a = map(m.a), b = map(m.b);
  // The origin cell sits on the rectangle's middle pixel (whole halves).
  const int32_t half_w = w / 2, half_h = h / 2;
  const Vec origin{double(half_w), double(half_h)};
  std::vector<Vec> cached;
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    cached.push_back(map(m.vertices[i]));
    const Vec& v = cached.back();
    min_x = i == 0 ? v.x : std::min(min_x, v.x);
    min_y = i == 0 ? v.y : std::min(min_y, v.y);
    max_x = i == 0 ? v.x : std::max(max_x, v.x);
    max_y = i == 0 ? v.y : std::max(max_y, v.y);
  }
  std::set<std::pair<int32_t, int32_t>> seen;
  std::vector<std::pair<int32_t, int32_t>> pending{{0, 0}};
  seen.insert({0, 0});
  while (!pending.empty()) {
    const auto [i, j] = pending.back();
    pending.pop_back();
    const Vec p{origin.x + i * a.x + j * b.x, origin.y + i * a.y + j * b.y};
    const double top = std::floor(min_y + p.y), left = std::floor(min_x + p.x);
    const double bottom = std::ceil(max_y + p.y), right = std::ceil(max_x + p.x);
    if (bottom <= 0 || right <= 0 || top >= h || left >= w) continue;
    for (const auto& [e0, e1] : m.edges) {
      const Vec u = cached[size_t(e0)] + p, v = cached[size_t(e1)] + p;
      plot_line(bits, w, h, round_away(u.x), round_away(u.y), round_away(v.x), round_away(v.y));
    }
    for (const auto& n :
         {std::pair{i + 1, j}, std::pair{i - 1, j}, std::pair{i, j + 1}, std::pair{i, j - 1}})
      if (seen.insert(n).second) pending.push_back(n);
  }
}

// Dilates the outline by a t x t square: right and down first, as the
// offsets run from -(t - 1) / 2 to t / 2.
void thicken(std::vector<uint8_t>& bits, int32_t w, int32_t h, int32_t t) {
  if (t <= 1) return;
  const int32_t from = -((t - 1) / 2), to = t / 2;
  std::vector<uint8_t> in = bits;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t v = 0;
      for (int32_t k = from; k <= to && v == 0; ++k)
        if (x - k >= 0 && x - k < w) v = in[size_t(y) * size_t(w) + size_t(x - k)];
      bits[size_t(y) * size_t(w) + size_t(x)] = v;
    }
  in = bits;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t v = 0;
      for (int32_t k = from; k <= to && v == 0; ++k)
        if (y - k >= 0 && y - k < h) v = in[size_t(y - k) * size_t(w) + size_t(x)];
      bits[size_t(y) * size_t(w) + size_t(x)] = v;
    }
}

// A cancel seen by the progress, for the run to tell it from a failure.
bool& cancel_seen() {
  static bool seen = false;
  return seen;
}

bool report(int32_t done, int32_t of, bool progress) {
  if (progress && update_progress_clamped(int32_t((int64_t(done) << 16) / std::max(of, 1)), true))
    cancel_seen() = true;
  return cancel_seen();
}

// Every tile (4-connected pixels free of outline) takes its own mean colour.
bool fill_tiles(std::vector<uint8_t>& bits, std::vector<uint32_t>& px, int32_t w, int32_t h,
                bool progress) {
  std::vector<int32_t> stack, region;
  for (int32_t y = 0; y < h; ++y) {
    if (report(y, 2 * h, progress)) return false;
    for (int32_t x = 0; x < w; ++x) {
      const size_t seed = size_t(y) * size_t(w) + size_t(x);
      if (bits[seed] != 0) continue;
      int64_t r = 0, g = 0, b = 0;
      region.clear();
      stack.assign(1, int32_t(seed));
      bits[seed] |= kFilled;
      while (!stack.empty()) {
        const int32_t at = stack.back();
        stack.pop_back();
        region.push_back(at);
        const uint32_t p = px[size_t(at)];
        r += (p >> 16) & 0xFF;
        g += (p >> 8) & 0xFF;
        b += p & 0xFF;
        const int32_t cx = at % w, cy = at / w;
        const int32_t next[4][2] = {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}};
        for (const auto& n : next) {
          if (n[0] < 0 || n[0] >= w || n[1] < 0 || n[1] >= h) continue;
          const size_t i = size_t(n[1]) * size_t(w) + size_t(n[0]);
          if (bits[i] != 0) continue;
          bits[i] |= kFilled;
          stack.push_back(int32_t(i));
        }
      }
      const auto n = int64_t(region.size());
      const uint32_t colour = uint32_t(r / n) << 16 | uint32_t(g / n) << 8 | uint32_t(b / n);
      for (int32_t at : region) px[size_t(at)] = (px[size_t(at)] & 0xFF000000u) | colour;
    }
  }
  return true;
}

// Outline pixels become the cone-weighted mean of the pixels around them
// that count: every one with grout, else the tiles' only (beyond the
// rectangle lies grout).
bool smooth_pass(const CustomTileSettings& s, const std::vector<uint8_t>& bits,
                 std::vector<uint32_t>& px, int32_t w, int32_t h, int32_t r, bool progress,
                 int32_t pass, int32_t passes) {
  const int32_t k = 2 * r + 1;
  std::vector<int32_t> weights(size_t(k) * size_t(k));
  for (int32_t j = -r; j <= r; ++j)
    for (int32_t i = -r; i <= r; ++i)
      weights[size_t(j + r) * size_t(k) + size_t(i + r)] =
          int32_t(std::max(0.0, 1.0 - std::sqrt(double(i * i + j * j)) / double(r + 1)) * 255.0);
  const std::vector<uint32_t> src = px;
  for (int32_t y = 0; y < h; ++y) {
    if (report(h + (pass * h + y) / std::max(passes, 1), 2 * h, progress)) return false;
    for (int32_t x = 0; x < w; ++x) {
      if ((bits[size_t(y) * size_t(w) + size_t(x)] & kOutline) == 0) continue;
      int64_t sr = 0, sg = 0, sb = 0, sw = 0;
      for (int32_t j = -r; j <= r; ++j)
        for (int32_t i = -r; i <= r; ++i) {
          const int32_t wt = weights[size_t(j + r) * size_t(k) + size_t(i + r)];
          if (wt == 0) continue;
          const int32_t qx = x + i, qy = y + j;
          uint32_t q = s.grout;
          bool tile = false;
          if (qx >= 0 && qx < w && qy >= 0 && qy < h) {
            const size_t at = size_t(qy) * size_t(w) + size_t(qx);
            q = src[at];
            tile = (bits[at] & kOutline) == 0;
          }
          if (!s.use_grout && !tile) continue;
          sr += int64_t(wt) * ((q >> 16) & 0xFF);
          sg += int64_t(wt) * ((q >> 8) & 0xFF);
          sb += int64_t(wt) * (q & 0xFF);
          sw += wt;
        }
      if (sw == 0) continue;
      uint32_t& p = px[size_t(y) * size_t(w) + size_t(x)];
      p = (p & 0xFF000000u) | uint32_t(sr / sw) << 16 | uint32_t(sg / sw) << 8 | uint32_t(sb / sw);
    }
  }
  return true;
}

}  // namespace custom_tile_detail

CustomTileSettings& custom_tile_settings() {
  return custom_tile_detail::settings();
}

std::vector<uint8_t> custom_tile_outline(const CustomTileSettings& s, int32_t left, int32_t top,
                                         int32_t width, int32_t height) {
  using namespace custom_tile_detail;
  std::vector<uint8_t> bits(size_t(width) * size_t(height), 0);
  if (s.pattern == kBricks) {
    const int32_t bw = std::clamp(rounded(s.brick_width), 2, 100);
    const int32_t bh = std::clamp(rounded(s.brick_height), 2, 100);
    const int32_t half = bw / 2;
    for (int32_t r = 0; r < height; ++r) {
      const int32_t y = top + r;
      for (int32_t c = 0; c < width; ++c) {
        const int32_t x = left + c;
        const bool line = y % bh == 0 || (y % (2 * bh) < bh ? x % bw == 0 : (x + half) % bw == 0);
        if (line) bits[size_t(r) * size_t(width) + size_t(c)] = kOutline;
      }
    }
  } else if (s.pattern >= kHexagons && s.pattern <= kDividedDodecagons) {
    stamp_mesh(mesh_of(s.pattern), s, bits, width, height);
  } else {
    return {};
  }
  thicken(bits, width, height, rounded(s.thickness));
  return bits;
}

bool custom_tile_pixels(const CustomTileSettings& s, std::vector<uint8_t>& outline,
                        std::vector<uint32_t>& pixels, int32_t width, int32_t height,
                        bool progress) {
  using namespace custom_tile_detail;
  const std::vector<uint32_t> before = pixels;
  try {
    if (s.use_grout)
      for (size_t i = 0; i < pixels.size(); ++i)
        if (outline[i] & kOutline) pixels[i] = (pixels[i] & 0xFF000000u) | (s.grout & 0xFFFFFFu);
    bool ok = fill_tiles(outline, pixels, width, height, progress);
    const int32_t passes = rounded(s.blur_passes), radius = std::max(1, rounded(s.blur_radius));
    for (int32_t p = 0; ok && p < passes; ++p)
      ok = smooth_pass(s, outline, pixels, width, height, radius, progress, p, passes);
    if (!ok) pixels = before;
    return ok;
  } catch (const std::bad_alloc&) {
    pixels = before;
    return false;
  }
}

namespace custom_tile_detail {

// The outline of a threshold pattern: grey values below the threshold.
bool threshold_outline(const CustomTileSettings& s, const EffectTarget& t, const QDRect& r,
                       const std::vector<uint32_t>& pixels, std::vector<uint8_t>* bits) {
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  const int32_t threshold = std::clamp(rounded(s.threshold), 0, 256);
  const int32_t dh = t.as_layer != nullptr ? t.as_layer->origin_h : 0;
  const int32_t dv = t.as_layer != nullptr ? t.as_layer->origin_v : 0;
  bits->assign(size_t(w) * size_t(h), 0);
  TilePicture* channel = nullptr;
  if (s.pattern > kFirstChannel) {
    channel_object* c = canvas_channel_at(t.document, s.pattern - kFirstChannel - 1);
    if (c != nullptr && !c->is_entry) channel = static_cast<mask_channel*>(c)->plane.GetPicture();
  }
  std::vector<uint8_t> grey(static_cast<size_t>(w));
  std::vector<uint32_t> lanes(static_cast<size_t>(w));
  const bool clone = s.pattern == kCloneSource && engine_clone_source() != nullptr;
  for (int32_t y = 0; y < h; ++y) {
    if (s.pattern == kPaperGrain) {
      get_grain_row(int16_t(r.top + y + dv), int16_t(r.left + dh), int16_t(w), grey.data());
    } else if (channel != nullptr) {
      std::fill(lanes.begin(), lanes.end(), 0u);
      ReadByteRowIntoChannel(channel, int16_t(r.top + y + dv), int16_t(r.left + dh), int16_t(w),
                             lanes.data(), 0, false);
      for (int32_t x = 0; x < w; ++x) grey[size_t(x)] = uint8_t(lanes[size_t(x)]);
    } else if (clone) {
      // The clone source under the row, as the brushes' clone mapping
      // places it; its grey is (R + 2G + B) / 4.
      std::fill(lanes.begin(), lanes.end(), 0u);
      FetchTextureRow(int16_t(r.top + y + dv), int16_t(r.left + dh), int16_t(w), lanes.data());
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t p = lanes[size_t(x)];
        grey[size_t(x)] = uint8_t((((p >> 16) & 0xFF) + 2 * ((p >> 8) & 0xFF) + (p & 0xFF)) >> 2);
      }
    } else {
      // A channel that has gone, or no clone source: the row's own bits
      // 24-31 are the grey.
      for (int32_t x = 0; x < w; ++x)
        grey[size_t(x)] = uint8_t(pixels[size_t(y) * size_t(w) + size_t(x)] >> 24);
    }
    for (int32_t x = 0; x < w; ++x)
      if (grey[size_t(x)] < threshold) (*bits)[size_t(y) * size_t(w) + size_t(x)] = kOutline;
  }
  return true;
}

Status apply_tile(const CustomTileSettings& s, const EffectTarget& t) {
  picture* p = t.target;
  const QDRect r{int16_t(std::max(0, t.rect.top - kMargin)),
                 int16_t(std::max(0, t.rect.left - kMargin)),
                 int16_t(std::min<int32_t>(p->height, t.rect.bottom + kMargin)),
                 int16_t(std::min<int32_t>(p->width, t.rect.right + kMargin))};
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return Status::success();
  std::vector<uint32_t> pixels, old;
  std::vector<uint8_t> bits;
  try {
    pixels.resize(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
      ReadPictureRow(colour_plane_of(p), r.top + y, r.left, w,
                     pixels.data() + size_t(y) * size_t(w));
    CustomTileSettings use = s;
    if (use.pattern > kFirstChannel &&
        canvas_channel_at(t.document, use.pattern - kFirstChannel - 1) == nullptr)
      use.pattern = kBricks;
    bits = custom_tile_outline(use, r.left, r.top, w, h);
    if (bits.empty()) threshold_outline(use, t, r, pixels, &bits);
    old.resize(size_t(w));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  const bool opened = t.as_layer != nullptr
                          ? save_floater_rect_for_undo(t.document, &r, kUndoCustomTile)
                          : save_rect_for_undo(t.document, r, kUndoCustomTile);
  if (!opened && t.document->undo_disabled == 0)
    return Status::alert(kAlertUndoFailed, kVXErrGeneral);
  cancel_seen() = false;
  begin_progress(localized_string_or(400, 40, "Tiling").UTF8CString());
  const bool ok = custom_tile_pixels(s, bits, pixels, w, h, true);
  end_progress();
  if (!ok) {
    if (opened) undo_command(true);
    if (cancel_seen()) return Status::from_code(kVXErrUserCancelled);
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = pixels.data() + size_t(y) * size_t(w);
    if (!t.whole) {
      ReadPictureRow(colour_plane_of(p), r.top + y, r.left, w, old.data());
      blend_row_in_selection(p, int16_t(r.top + y), r.left, int16_t(w), row, old.data(), false);
    }
    WritePictureRow(colour_plane_of(p), r.top + y, r.left, w, row);
  }
  if (opened) finish_undo_entry();
  inval_picture_rect(t.document, QDRect{0, 0, t.document->height, t.document->width});
  MarkDocumentChanged(t.document, true);
  return Status::success();
}

// --- The record --------------------------------------------------------------------

void store_record(const CustomTileSettings& s, uint8_t* b) {
  StoreBE16(b, uint16_t(kRecordCustomTile));
  StoreBE16(b + 2, 0);
  StoreBE32(b + 4, uint32_t(kRecordBytes));
  StoreBE16(b + 8, uint16_t(s.pattern));
  StoreBE32(b + 10, s.grout & 0xFFFFFFu);
  StoreBE16(b + 14, s.use_grout ? 1 : 0);
  StoreBE16(b + 16, uint16_t(rounded(s.blur_radius)));
  StoreBE16(b + 18, uint16_t(rounded(s.blur_passes)));
  StoreBE16(b + 20, uint16_t(rounded(s.thickness)));
  StoreBE16(b + 22, uint16_t(rounded(s.brick_width)));
  StoreBE16(b + 24, uint16_t(rounded(s.brick_height)));
  StoreBE32(b + 26, uint32_t(s.angle));
  StoreBE32(b + 30, uint32_t(s.scale));
  StoreBE16(b + 34, uint16_t(rounded(s.threshold)));
}

bool load_record(const uint8_t* b, size_t size, CustomTileSettings* s) {
  if (b == nullptr || size != size_t(kRecordBytes)) return false;
  const auto word = [b](size_t at) { return int32_t(int16_t(LoadBE16(b + at))); };
  s->pattern = int16_t(word(8));
  s->grout = LoadBE32(b + 10) & 0xFFFFFFu;
  s->use_grout = word(14) != 0;
  s->blur_radius = word(16) << 16;
  s->blur_passes = word(18) << 16;
  s->thickness = word(20) << 16;
  s->brick_width = word(22) << 16;
  s->brick_height = word(24) << 16;
  s->angle = int32_t(LoadBE32(b + 26));
  s->scale = int32_t(LoadBE32(b + 30));
  s->threshold = word(34) << 16;
  return s->pattern >= 1 && word(16) >= 1 && word(16) <= 20 && word(18) >= 0 && word(18) <= 5 &&
         word(20) >= 1 && word(20) <= 20;
}

void record_custom_tile() {
  uint8_t b[kRecordBytes] = {};
  store_record(settings(), b);
  WriteScriptField(b, kRecordBytes, kSwapRaw);
}

bool parse_custom_tile(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  script_parse_state().error = 0;
  const std::string text = line->line + '\r';
  const char* c = text.c_str() + line->cursor;
  CustomTileSettings s;
  int16_t v[10] = {};
  static constexpr const char* kKeys[10] = {
      "using",       "red1",        "green1",    "blue1",       "use_grout",
      "blur_radius", "blur_passes", "thickness", "brick_width", "brick_height"};
  static constexpr int16_t kLow[10] = {1, 0, 0, 0, 0, 1, 0, 1, 2, 2};
  static constexpr int16_t kHigh[10] = {42, 255, 255, 255, 1, 20, 5, 20, 100, 100};
  bool ok = true;
  for (size_t i = 0; i < 10 && ok; ++i) ok = read_short_arg(&c, kKeys[i], &v[i], kLow[i], kHigh[i]);
  int16_t threshold = 0;
  ok = ok && read_number_arg(&c, "angle", &s.angle, 0.0, 180.0) &&
       read_number_arg(&c, "scale", &s.scale, 1.0, 100.0) &&
       read_short_arg(&c, "threshold", &threshold, 1, 255) && expect_end_of_line(&c);
  if (!ok) {
    const int16_t code = script_parse_state().error;
    line->error = code != 0 ? code : int16_t(ScriptTextError::kTextLeft);
    return false;
  }
  s.pattern = v[0];
  s.grout = uint32_t(v[1]) << 16 | uint32_t(v[2]) << 8 | uint32_t(v[3]);
  s.use_grout = v[4] != 0;
  s.blur_radius = v[5] << 16;
  s.blur_passes = v[6] << 16;
  s.thickness = v[7] << 16;
  s.brick_width = v[8] << 16;
  s.brick_height = v[9] << 16;
  s.threshold = threshold << 16;
  if (records != nullptr) {
    uint8_t b[kRecordBytes] = {};
    store_record(s, b);
    records->insert(records->end(), b, b + kRecordBytes);
  }
  return true;
}

bool print_custom_tile(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  CustomTileSettings s;
  if (!load_record(bytes, size, &s)) return false;
  char text[256];
  std::snprintf(text, sizeof text,
                "custom_tile using %d red1 %d green1 %d blue1 %d use_grout %d blur_radius %d "
                "blur_passes %d thickness %d brick_width %d brick_height %d angle %4.1f scale "
                "%4.1f threshold %d",
                s.pattern, int(s.grout >> 16), int((s.grout >> 8) & 0xFF), int(s.grout & 0xFF),
                s.use_grout ? 1 : 0, rounded(s.blur_radius), rounded(s.blur_passes),
                rounded(s.thickness), rounded(s.brick_width), rounded(s.brick_height),
                double(s.angle) / 65536.0, double(s.scale) / 65536.0, rounded(s.threshold));
  lines->push_back(text);
  return true;
}

bool play_custom_tile(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  CustomTileSettings s;
  if (!load_record(bytes, size, &s)) return false;
  settings() = s;
  return played_ok(run_custom_tile(false));
}

// The script editor's view of the record, in its order.
bool describe_custom_tile(const uint8_t* bytes, size_t size, int32_t base) {
  CustomTileSettings s;
  if (!load_record(bytes, size, &s)) return false;
  namespace sc = bw::scriptcore;
  sc::describe_menu_item(527, base + 8, 9);
  sc::describe_colour(414, base + 10, 0);
  sc::describe_integer16(415, base + 14, 0, 1);
  sc::describe_integer16(416, base + 16, 1, 20);
  sc::describe_integer16(417, base + 18, 0, 5);
  sc::describe_integer16(418, base + 20, 1, 20);
  sc::describe_integer16(419, base + 22, 2, 100);
  sc::describe_integer16(420, base + 24, 2, 100);
  sc::describe_fixed_step(55, base + 26, 0, 180 << 16, 1 << 16, 1);
  sc::describe_fixed_step(231, base + 30, 1 << 16, 100 << 16, 6554, 2);
  sc::describe_integer16(297, base + 34, 1, 255);
  return true;
}

constexpr ScriptCommandDecl kCustomTileDecl = script_command(kRecordCustomTile, {},
                                                             {.parse = &parse_custom_tile,
                                                              .print = &print_custom_tile,
                                                              .describe = &describe_custom_tile,
                                                              .play = &play_custom_tile});

// --- The dialog --------------------------------------------------------------------

namespace bp = bw::platform;
using Kind = bp::DialogItemKind;

constexpr int16_t kPatternItem = 4, kRadiusItem = 5, kPassesItem = 6, kGroutItem = 7,
                  kThicknessItem = 12, kFirstVariableItem = 13;

constexpr int16_t kPreviewItem = 3, kSwatchItem = 8, kFirstLabelItem = 23;
constexpr int32_t kPreviewSide = 128;
constexpr bp::RegionRect kPreviewBounds{16, 16, 16 + kPreviewSide, 16 + kPreviewSide};
constexpr bp::RegionRect kSwatchBounds{160, 16, 200, 40};

std::string whole(int32_t fixed) {
  return std::to_string(rounded(fixed));
}

// The two variable fields follow the pattern: bricks their size, the
// tilings angle and scale (squares' scale in tenths), the threshold
// patterns one threshold.
enum class VariableSet { kBricks, kTiling, kSquares, kThreshold };
VariableSet variable_set(int16_t pattern) {
  if (pattern == kBricks) return VariableSet::kBricks;
  if (pattern == kSquares) return VariableSet::kSquares;
  if (pattern >= kCloneSource) return VariableSet::kThreshold;
  return VariableSet::kTiling;
}

struct VariableField {
  int16_t label = 0;  // entry of string table 2
  const char* fallback = "";
  double minimum = 0, maximum = 0;
  int32_t CustomTileSettings::*value = nullptr;
};

// Items 13 and 14 for the set (the second has no value for thresholds).
std::pair<VariableField, VariableField> variable_fields(VariableSet set) {
  switch (set) {
    case VariableSet::kBricks:
      return {{139, "Brick Width", 2, 100, &CustomTileSettings::brick_width},
              {140, "Brick Height", 2, 100, &CustomTileSettings::brick_height}};
    case VariableSet::kThreshold:
      return {{116, "Threshold", 1, 255, &CustomTileSettings::threshold}, {}};
    case VariableSet::kTiling:
    case VariableSet::kSquares:
      break;
  }
  return {{102, "Angle", 0, 180, &CustomTileSettings::angle},
          {25, "Scale", 1, 100, &CustomTileSettings::scale}};
}

std::string variable_text(VariableSet set, int item, int32_t fixed) {
  if (set == VariableSet::kSquares && item == 1) {
    char text[16];
    std::snprintf(text, sizeof text, "%4.1f", double(fixed) / 65536.0);
    return text;
  }
  return whole(fixed);
}

// Labels and values of the variable fields for the settings' pattern.
void show_variable_fields(bp::ModalDialog& d, const CustomTileSettings& s) {
  const VariableSet set = variable_set(s.pattern);
  const auto [first, second] = variable_fields(set);
  int item = 0;
  for (const VariableField* f : {&first, &second}) {
    bp::DialogItem* label = d.Find(int16_t(kFirstLabelItem + item));
    bp::DialogItem* field = d.Find(int16_t(kFirstVariableItem + item));
    const bool used = f->value != nullptr;
    label->hidden = field->hidden = !used;
    label->text = used ? localized_string_or(2, f->label, f->fallback).ToStdString() : "";
    field->text = used ? variable_text(set, item, s.*(f->value)) : "";
    ++item;
  }
}

// A field's number in its range; squares' scale keeps tenths, the others
// are whole. With `alert` a refused text is told (alerts 87, 13); without,
// it is not (while the dialog is up the text may be half typed).
bool field_value(const bp::ModalDialog& d, int16_t item, double minimum, double maximum,
                 bool tenths, bool alert, int32_t* fixed) {
  const bp::DialogItem* field = d.Find(item);
  double v = 0;
  if (field == nullptr || field->hidden ||
      !parse_number_in_range(field->text, &v, minimum, maximum, alert))
    return false;
  v = tenths ? std::round(v * 10.0) / 10.0 : std::round(v);
  *fixed = int32_t(std::lround(v * 65536.0));
  return true;
}

// Every field whose text is a number in its range goes into `s`; false
// when any is not (with `alert`, the first refused is told and the rest
// are not read).
bool read_fields(const bp::ModalDialog& d, CustomTileSettings* s, bool alert) {
  bool all = field_value(d, kRadiusItem, 1, 20, false, alert, &s->blur_radius);
  all = (!alert || all) && field_value(d, kPassesItem, 0, 5, false, alert, &s->blur_passes) && all;
  all =
      (!alert || all) && field_value(d, kThicknessItem, 1, 20, false, alert, &s->thickness) && all;
  const VariableSet set = variable_set(s->pattern);
  const auto [first, second] = variable_fields(set);
  int item = 0;
  for (const VariableField* f : {&first, &second}) {
    if (f->value != nullptr && (!alert || all))
      all = field_value(d, int16_t(kFirstVariableItem + item), f->minimum, f->maximum,
                        set == VariableSet::kSquares && item == 1, alert, &(s->*(f->value))) &&
            all;
    ++item;
  }
  return all;
}

// The preview: the effect on the square at the middle of the target,
// computed on a copy (the target is not written).
void preview_tile(const CustomTileSettings& s, const EffectTarget& t, EffectPreview* out) {
  *out = {};
  const QDRect r = preview_square(t.rect, kPreviewSide);
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  try {
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
      ReadPictureRow(colour_plane_of(t.target), r.top + y, r.left, w,
                     pixels.data() + size_t(y) * size_t(w));
    CustomTileSettings use = s;
    if (use.pattern > kFirstChannel &&
        canvas_channel_at(t.document, use.pattern - kFirstChannel - 1) == nullptr)
      use.pattern = kBricks;
    std::vector<uint8_t> bits = custom_tile_outline(use, r.left, r.top, w, h);
    if (bits.empty()) threshold_outline(use, t, r, pixels, &bits);
    if (!custom_tile_pixels(use, bits, pixels, w, h, false)) return;
    for (uint32_t& p : pixels) p &= 0x00FFFFFFu;
    out->width = w;
    out->height = h;
    out->pixels = std::move(pixels);
  } catch (const std::bad_alloc&) {
    *out = {};  // no preview shown
  }
}

struct DialogState {
  EffectTarget target;
  EffectPreview shown;
  bool stale = true;
};

void draw_item(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  auto* state = static_cast<DialogState*>(data);
  if (state == nullptr) return;
  if (item == kSwatchItem) {
    const bp::RegionRect& r = kSwatchBounds;
    bp::FillDialogRect(canvas, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
                       settings().grout & 0x00FFFFFFu);
    bp::FrameDialogRect(canvas, r, 0x000000);
    return;
  }
  if (item != kPreviewItem) return;
  if (state->stale) {
    preview_tile(settings(), state->target, &state->shown);
    state->stale = false;
  }
  draw_preview_pixels(canvas, kPreviewBounds, state->shown);
}

// A live dialog: every change reaches the settings at once, so the preview
// shows it.
void dialog_hit(void* data, bp::ModalDialog& d, int16_t item) {
  auto* state = static_cast<DialogState*>(data);
  CustomTileSettings& s = settings();
  if (item == kPatternItem) {
    const bp::DialogChoice* chosen = d.FindChoice(kPatternItem);
    // Item 10 is the separator: channel n is item 10 + n, pattern 10 + n.
    const int32_t index = chosen != nullptr ? chosen->chosen : 0;
    if (index + 1 != kFirstChannel) s.pattern = int16_t(std::max(index, 0) + 1);
    show_variable_fields(d, s);
  } else if (item == kGroutItem) {
    s.use_grout = d.Find(kGroutItem)->checked;
  } else if (item == kSwatchItem) {
    uint32_t chosen = 0;
    if (!run_system_color_picker(s.grout & 0x00FFFFFFu, &chosen,
                                 localized_string_or(1, 385, "Choose a color").ToStdString()))
      return;
    s.grout = chosen & 0x00FFFFFFu;
  } else {
    (void)read_fields(d, &s, false);
  }
  state->stale = true;
}

// Cancel, or closing the dialog otherwise, puts back every setting of the
// dialog's start; OK keeps them once every field holds a number in its
// range (a field refused says so and the dialog stays).
bool run_dialog(const EffectTarget& t) {
  CustomTileSettings& s = settings();
  const CustomTileSettings before = s;
  canvas* document = t.document;
  if (s.pattern > kFirstChannel &&
      canvas_channel_at(document, s.pattern - kFirstChannel - 1) == nullptr)
    s.pattern = kBricks;
  bp::ModalDialog d;
  d.resource_id = 156;
  d.title = "Custom Tile";
  bp::DialogChoice patterns{kPatternItem,
                            {"Bricks", "Hexagons", "Squares", "Triangles", "Crosses", "Dodecagons",
                             "Divided Dodecagons", "Clone Source", "Paper Grain"},
                            {},
                            s.pattern - 1};
  for (int32_t i = 0; canvas_channel_at(document, i) != nullptr; ++i) {
    if (patterns.texts.size() == 9) patterns.texts.push_back("-");
    patterns.texts.push_back("Channel " + std::to_string(i + 1));
  }
  if (patterns.texts.size() > 9) {
    patterns.enabled.assign(patterns.texts.size(), true);
    patterns.enabled[9] = false;
  }
  d.choices = {patterns};
  d.items = {{1, Kind::kButton, "OK"},
             {2, Kind::kButton, "Cancel"},
             {10, Kind::kStaticText, "Using:"},
             {20, Kind::kStaticText, localized_string_or(2, 142, "Blur Radius").ToStdString()},
             {kRadiusItem, Kind::kEditText, whole(s.blur_radius)},
             {21, Kind::kStaticText, localized_string_or(2, 138, "Blur Passes").ToStdString()},
             {kPassesItem, Kind::kEditText, whole(s.blur_passes)},
             {22, Kind::kStaticText, localized_string_or(2, 108, "Thickness").ToStdString()},
             {kThicknessItem, Kind::kEditText, whole(s.thickness)},
             {kGroutItem, Kind::kCheckBox, "Use Grout", s.use_grout},
             {kFirstLabelItem, Kind::kStaticText, ""},
             {kFirstVariableItem, Kind::kEditText, ""},
             {kFirstLabelItem + 1, Kind::kStaticText, ""},
             {kFirstVariableItem + 1, Kind::kEditText, ""}};
  // A row each under the preview: the label, then its value beside it (as
  // the other effect dialogs lay their values out); the runner places the
  // pop-up and the check box below.
  constexpr int32_t kTop = 160, kPitch = 26, kHeight = 20;
  const std::pair<int16_t, int16_t> rows[] = {{20, kRadiusItem},
                                              {21, kPassesItem},
                                              {22, kThicknessItem},
                                              {kFirstLabelItem, kFirstVariableItem},
                                              {kFirstLabelItem + 1, kFirstVariableItem + 1}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    const int32_t y = kTop + int32_t(i) * kPitch;
    d.Find(rows[i].first)->bounds = {16, y, 176, y + kHeight};
    d.Find(rows[i].second)->bounds = {184, y, 280, y + kHeight};
  }
  for (const auto& [item, bounds] :
       {std::pair{kPreviewItem, kPreviewBounds}, std::pair{kSwatchItem, kSwatchBounds}}) {
    bp::DialogItem user = bp::make_dialog_item(item, Kind::kUserItem);
    user.bounds = bounds;
    user.draw = &draw_item;
    d.items.push_back(user);
  }
  show_variable_fields(d, s);
  DialogState state;
  state.target = t;
  d.item_hit = &dialog_hit;
  d.item_hit_data = &state;
  for (;;) {
    if (bp::RunModalDialog(d) != bp::ModalDialogResult::kConfirmed) {
      s = before;
      return false;
    }
    CustomTileSettings next = s;
    if (!read_fields(d, &next, true)) continue;
    next.use_grout = d.Find(kGroutItem)->checked;
    s = next;
    return true;
  }
}

}  // namespace custom_tile_detail

Status run_custom_tile(bool interactive) {
  using namespace custom_tile_detail;
  EffectTarget t;
  Status status;
  if (!bw::effectsclassic::resolve_effect_target(interactive, &t, &status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  if (interactive && !run_dialog(t)) return Status::from_code(kVXErrUserCancelled);
  clear_user_cancelled();
  const bool recording = suspend_script_recording();
  Status done = apply_tile(settings(), t);
  restore_script_recording(recording);
  clear_user_cancelled();
  if (done.ok()) record_custom_tile();
  Quarn::Brushwerk::Menus::update_menus();
  return done;
}

void register_custom_tile() {
  using namespace custom_tile_detail;
  using Quarn::Brushwerk::Menus::EffectArguments;
  using Quarn::Brushwerk::Menus::EntryOutcome;
  register_script_command_decl(kCustomTileDecl);
  Quarn::Brushwerk::Menus::register_effect_entry_point(
      "custom_tile_command", [](const EffectArguments& a) {
        const bool replay = a.count > 0 && a.values[0] != 0;
        const Status done = run_custom_tile(!replay);
        if (done.cancelled()) return EntryOutcome::kCancelled;
        if (!done.ok()) show_status(done);
        return EntryOutcome::kDone;
      });
}

void reset_custom_tile_for_tests() {
  custom_tile_detail::settings() = {};
}

}  // namespace fximage
