#include "app/effects/image/DistortLayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/document/compositing/PointCompositing.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/GroupQueries.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/image/RotateDocument.h"
#include "app/menus/CommandTable.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePoints.h"
#include "platform/os/endian.h"
#include "platform/os/extended_number.h"
#include "rip/PicDB.h"
#include "rip/SubpixelSampling.h"

namespace fximage {
namespace distort_detail {

using namespace bw::scriptcore;
namespace bp = bw::platform;

constexpr size_t kX = bp::kExtendedBytes;
constexpr size_t kRealsAt = 12;
constexpr size_t kRectAt = kRealsAt + 33 * kX;
constexpr size_t kFlagAt = kRectAt + 8;
static_assert(kFlagAt + 2 == size_t(kDistortRecordBytes));
// The largest side a picture may have.
constexpr int32_t kLargestSide = 16382;

// --- The record --------------------------------------------------------------------

struct DistortRecord {
  DistortQuad quad;
  QDRect rect{0, 0, 0, 0};
  bool oversampled = false;
};

std::vector<uint8_t> make_record(const DistortRecord& r) {
  std::vector<uint8_t> bytes(size_t(kDistortRecordBytes), 0);
  bp::StoreBE16(bytes.data(), uint16_t(kRecordDistort));
  bp::StoreBE32(bytes.data() + 4, uint32_t(kDistortRecordBytes));
  const double* groups[4] = {r.quad.corners, r.quad.midpoints, r.quad.forward, r.quad.inverse};
  const int counts[4] = {8, 8, 8, 9};
  size_t at = kRealsAt;
  for (int g = 0; g < 4; ++g)
    for (int i = 0; i < counts[g]; ++i, at += kX) bp::double_to_extended(groups[g][i], &bytes[at]);
  bp::StoreBE16(&bytes[kRectAt], uint16_t(r.rect.top));
  bp::StoreBE16(&bytes[kRectAt + 2], uint16_t(r.rect.left));
  bp::StoreBE16(&bytes[kRectAt + 4], uint16_t(r.rect.bottom));
  bp::StoreBE16(&bytes[kRectAt + 6], uint16_t(r.rect.right));
  bp::StoreBE16(&bytes[kFlagAt], r.oversampled ? 1 : 0);
  return bytes;
}

// The corners, midpoints, rectangle and flag; the stored coefficients are
// never trusted.
bool read_record(const uint8_t* bytes, size_t size, DistortRecord* r) {
  if (bytes == nullptr || size < size_t(kDistortRecordBytes)) return false;
  for (int i = 0; i < 8; ++i) {
    r->quad.corners[i] = bp::extended_to_double(bytes + kRealsAt + size_t(i) * kX);
    r->quad.midpoints[i] = bp::extended_to_double(bytes + kRealsAt + size_t(8 + i) * kX);
  }
  r->rect = QDRect{
      int16_t(bp::LoadBE16(bytes + kRectAt)), int16_t(bp::LoadBE16(bytes + kRectAt + 2)),
      int16_t(bp::LoadBE16(bytes + kRectAt + 4)), int16_t(bp::LoadBE16(bytes + kRectAt + 6))};
  r->oversampled = bp::LoadBE16(bytes + kFlagAt) != 0;
  return true;
}

// --- The text --------------------------------------------------------------------------

constexpr const char* kCornerWords[8] = {"p0X", "p0Y", "p1X", "p1Y", "p2X", "p2Y", "p3X", "p3Y"};
constexpr const char* kMidpointWords[8] = {"p01X", "p01Y", "p12X", "p12Y",
                                           "p23X", "p23Y", "p30X", "p30Y"};

// A real in "%8.3f" when that reads back to it, else with the digits it
// needs, so a printed script distorts as the recorded one did.
std::string real_text(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%8.3f", v);
  if (std::strtod(text, nullptr) == v) return text;
  for (int digits = 4; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (std::strtod(text, nullptr) == v) break;
  }
  return text;
}

bool read_reals_line(ScriptLineContext* line, const char* keyword, const char* const words[8],
                     double out[8]) {
  std::string next;
  if (!line->next_line || !line->next_line(&next))
    return fail_script_line(line, ScriptTextError::kScriptEnded);
  const std::string text = next + '\r';
  const char* p = text.c_str();
  skip_blanks(&p);
  if (!expect_keyword(&p, keyword)) return false;
  for (int i = 0; i < 8; ++i)
    if (!read_double_arg(&p, words[i], &out[i], 1, 0)) return false;
  return expect_end_of_line(&p);
}

bool parse_distort(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const std::string text = line->line + '\r';
  const char* p = text.c_str() + line->cursor;
  DistortRecord r;
  int16_t v[4] = {};
  const char* const words[4] = {"top", "left", "bottom", "right"};
  for (int i = 0; i < 4; ++i)
    if (!read_short_arg(&p, words[i], &v[i], -32767, 32767)) return false;
  r.rect = QDRect{v[0], v[1], v[2], v[3]};
  r.oversampled = optional_keyword(&p, "oversampled");
  if (!expect_end_of_line(&p)) return false;
  line->cursor = size_t(p - text.c_str());
  if (!read_reals_line(line, "quad1", kCornerWords, r.quad.corners) ||
      !read_reals_line(line, "quad2", kMidpointWords, r.quad.midpoints))
    return false;
  if (records != nullptr) {
    const std::vector<uint8_t> bytes = make_record(r);
    records->insert(records->end(), bytes.begin(), bytes.end());
  }
  return true;
}

bool print_distort(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  DistortRecord r;
  if (!read_record(bytes, size, &r)) return false;
  for (int i = 0; i < 8; ++i)
    if (!std::isfinite(r.quad.corners[i]) || !std::isfinite(r.quad.midpoints[i])) return false;
  char head[160];
  std::snprintf(head, sizeof head, "distort top %d left %d bottom %d right %d%s", r.rect.top,
                r.rect.left, r.rect.bottom, r.rect.right, r.oversampled ? " oversampled" : "");
  lines->push_back(head);
  for (int k = 0; k < 2; ++k) {
    std::string text = k == 0 ? "quad1" : "quad2";
    const double* values = k == 0 ? r.quad.corners : r.quad.midpoints;
    const char* const* words = k == 0 ? kCornerWords : kMidpointWords;
    for (int i = 0; i < 8; ++i) text += std::string(" ") + words[i] + " " + real_text(values[i]);
    lines->push_back(text);
  }
  return true;
}

bool play_distort(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  DistortRecord r;
  if (!read_record(bytes, size, &r)) return false;
  if (playback.map_coordinates) {
    playback_transform_rect(&r.rect);
    r.rect.top = std::max<int16_t>(r.rect.top, 0);
    r.rect.left = std::max<int16_t>(r.rect.left, 0);
    r.rect.bottom = std::max<int16_t>(r.rect.bottom, 0);
    r.rect.right = std::max<int16_t>(r.rect.right, 0);
    for (int i = 0; i < 8; i += 2) {
      if (!std::isfinite(r.quad.corners[i]) || !std::isfinite(r.quad.corners[i + 1])) continue;
      auto h = int32_t(std::trunc(std::clamp(r.quad.corners[i], -32767.0, 32767.0) * 65536 + 0.5));
      auto v =
          int32_t(std::trunc(std::clamp(r.quad.corners[i + 1], -32767.0, 32767.0) * 65536 + 0.5));
      playback_transform_point(&h, &v);
      r.quad.corners[i] = h / 65536.0;
      r.quad.corners[i + 1] = v / 65536.0;
    }
  }
  canvas* document = get_current_picture();
  cruiser* current = document != nullptr ? document->current_floater : nullptr;
  if (current == nullptr) return true;
  // The corners follow the layer from where it was recorded to where it is.
  for (int i = 0; i < 8; i += 2) {
    r.quad.corners[i] += r.rect.left - current->bounds.left;
    r.quad.corners[i + 1] += r.rect.top - current->bounds.top;
  }
  return played_ok(distort_current_layer(r.quad, r.oversampled));
}

constexpr ScriptField kFields[] = {
    {.name = "p0X", .type = ScriptFieldType::kExtended, .label = 74},
    {.name = "p0Y", .type = ScriptFieldType::kExtended, .label = 75},
    {.name = "p1X", .type = ScriptFieldType::kExtended, .label = 76},
    {.name = "p1Y", .type = ScriptFieldType::kExtended, .label = 77},
    {.name = "p2X", .type = ScriptFieldType::kExtended, .label = 78},
    {.name = "p2Y", .type = ScriptFieldType::kExtended, .label = 79},
    {.name = "p3X", .type = ScriptFieldType::kExtended, .label = 80},
    {.name = "p3Y", .type = ScriptFieldType::kExtended, .label = 81},
};

// --- The warp ------------------------------------------------------------------------

struct Warp {
  const DistortQuad* quad = nullptr;
  SampleLayer source;
  int32_t source_w = 0;
  int32_t source_h = 0;
  int32_t margin_x = 0;  // the source's bounds inside its planes
  int32_t margin_y = 0;
  uint32_t colour_fill = 0;
  uint32_t depth_fill = 0;
};

// The source position (16.16, relative to the source bounds) of the
// destination point (x, y); false outside the source.
bool source_point(const Warp& w, double x, double y, int32_t* sx, int32_t* sy) {
  const double* m = w.quad->inverse;
  const double q = m[2] * x + m[5] * y + m[8];
  const double xh = m[0] * x + m[3] * y + m[6];
  const double yh = m[1] * x + m[4] * y + m[7];
  const double fx = xh / q * 65536.0 + 0.5;
  const double fy = yh / q * 65536.0 + 0.5;
  const double wl = double(w.source_w) * 65536.0, hl = double(w.source_h) * 65536.0;
  // Tested as reals first: a point beyond 32 bits (or none, where q is 0)
  // never reaches an integer.
  if (!(fx >= 0 && fy >= 0 && std::trunc(fx) < wl && std::trunc(fy) < hl)) return false;
  *sx = int32_t(fx);
  *sy = int32_t(fy);
  return true;
}

uint32_t colour_at(const Warp& w, double x, double y, bool whole_bytes) {
  int32_t sx = 0, sy = 0;
  if (!source_point(w, x, y, &sx, &sy)) return w.colour_fill;
  const int32_t px = sx + w.margin_x * 65536, py = sy + w.margin_y * 65536;
  return whole_bytes ? sample_tile_store(&w.source, px, py)
                     : sample_plane_bilinear(&w.source, 0, px, py);
}

uint32_t depth_at(const Warp& w, double x, double y) {
  int32_t sx = 0, sy = 0;
  if (!source_point(w, x, y, &sx, &sy)) return w.depth_fill;
  return sample_plane_bilinear(&w.source, 4, sx + w.margin_x * 65536, sy + w.margin_y * 65536);
}

// Pixel (i, n) of the result is sampled about its centre (i + 1/2, n + 1/2):
// the corners on the source's own bounds then copy it pixel for pixel.
bool warp_rows(const Warp& w, layer* n, bool oversampled) {
  const int32_t width = n->bounds.right - n->bounds.left;
  const int32_t height = n->bounds.bottom - n->bounds.top;
  std::vector<uint32_t> row;
  try {
    row.resize(size_t(width));
  } catch (const std::bad_alloc&) {
    return false;
  }
  TilePicture* colour = n->colour_plane.GetPicture();
  TilePicture* depth = n->depth_plane.IsValid() ? n->depth_plane.GetPicture() : nullptr;
  constexpr double kThirds[3] = {-1.0 / 3, 0.0, 1.0 / 3};
  ProgressScope progress(localized_string_or(1, kDistortProgressEntry, "Distorting").UTF8CString());
  for (int32_t r = 0; r < height; ++r) {
    const double y = r + 0.5;
    for (int32_t i = 0; i < width; ++i) {
      const double x = i + 0.5;
      if (!oversampled) {
        row[size_t(i)] = colour_at(w, x, y, false);
        continue;
      }
      uint32_t sums[4] = {};
      for (double t : kThirds)
        for (double s : kThirds) {
          const uint32_t p = colour_at(w, x + s, y + t, true);
          for (int b = 0; b < 4; ++b) sums[b] += (p >> (8 * b)) & 0xFF;
        }
      uint32_t p = 0;
      for (int b = 0; b < 4; ++b) p |= ((sums[b] + 4) / 9) << (8 * b);
      row[size_t(i)] = p;
    }
    if (!WritePictureRow(colour, r + n->content_v, n->content_h, width, row.data())) return false;
    if (depth != nullptr) {
      for (int32_t i = 0; i < width; ++i) {
        const double x = i + 0.5;
        if (!oversampled) {
          row[size_t(i)] = depth_at(w, x, y);
          continue;
        }
        double sum = 0;
        for (double t : kThirds)
          for (double s : kThirds) sum += double(depth_at(w, x + s, y + t));
        row[size_t(i)] = uint32_t(std::trunc((sum + 4) / 9));
      }
      if (!WritePictureRow(depth, r + n->content_v, n->content_h, width, row.data())) return false;
    }
    // Progress is shown; the warp runs to its end.
    update_progress_clamped(int32_t(int64_t(r) * 65536 / height), false);
  }
  return true;
}

void record_distort(const DistortQuad& quad, const QDRect& rect, bool oversampled) {
  DistortRecord r;
  r.quad = quad;
  r.rect = rect;
  r.oversampled = oversampled;
  const std::vector<uint8_t> bytes = make_record(r);
  bw::effectsclassic::write_effect_record(kRecordDistort, bytes.data() + 8,
                                          int32_t(bytes.size() - 8));
}

// --- The shape pass -------------------------------------------------------------------

// The shapes the pass moves: the selected ones, the current one and those
// inside a selected or current group.
std::vector<shape*> chosen_shapes(canvas* document, cruiser* current) {
  std::vector<cruiser*> chosen;
  selected_floaters(&document->children, false, &chosen);
  if (std::find(chosen.begin(), chosen.end(), current) == chosen.end()) {
    chosen.push_back(current);
    if (ListLinks* children = child_list(current); children != nullptr)
      selected_floaters(children, true, &chosen);
  }
  std::vector<shape*> shapes;
  for (cruiser* f : chosen)
    if (f->kind == kFloaterShape) shapes.push_back(static_cast<shape*>(f));
  return shapes;
}

// Every point of every chosen shape mapped relative to the shapes' union
// bounds (whole pixels, rounded outward), not each shape's own.
Status distort_shapes(canvas* document, cruiser* current, const DistortQuad& quad) {
  const std::vector<shape*> shapes = chosen_shapes(document, current);
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (const shape* s : shapes) {
    if (!shape_has_points(s)) continue;
    const int32_t* o = s->outline_bounds;  // left, top, right, bottom in 16.16
    left = std::min(left, o[0] >> 16);
    top = std::min(top, o[1] >> 16);
    right = std::max(right, int32_t((int64_t(o[2]) + 0xFFFF) >> 16));
    bottom = std::max(bottom, int32_t((int64_t(o[3]) + 0xFFFF) >> 16));
  }
  if (left >= right || top >= bottom) return Status::success();
  const double width = right - left, height = bottom - top;
  if (!push_undo_entry(document, kUndoWholePicture2, kRecordDistort, false))
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  auto map = [&](int32_t& x, int32_t& y) {
    double dx = 0, dy = 0;
    distort_forward(quad, (x / 65536.0 - left) / width, (y / 65536.0 - top) / height, &dx, &dy);
    x = int32_t(std::clamp(std::trunc(dx * 65536.0 + 0.5), -2147483648.0, 2147483647.0));
    y = int32_t(std::clamp(std::trunc(dy * 65536.0 + 0.5), -2147483648.0, 2147483647.0));
  };
  for (shape* s : shapes) {
    if (!shape_has_points(s)) continue;
    save_shape_outline(s);
    const bool locked = lock_layer_update(s);
    ShapeOutlinePoint* points = shape_points(s);
    for (int16_t i = 0; i < s->point_count; ++i) {
      map(points[i].x, points[i].y);
      map(points[i].c1x, points[i].c1y);
      map(points[i].c2x, points[i].c2y);
    }
    rewrite_closing_copy(s);
    unlock_layer_update(s, locked);
    compute_shape_bounds(s);
  }
  finish_undo_entry();
  MarkDocumentChanged(document, true);
  Quarn::Brushwerk::Menus::update_menus();
  return Status::success();
}

// A 16.16 coordinate of a mapped point, held inside 32 bits (a corner far
// outside the picture must not make an undefined conversion).
int32_t fixed_point(double v) {
  const double f = std::trunc(v * 65536.0 + 0.5);
  if (!(f > -2147483648.0)) return INT32_MIN;
  return f < 2147483647.0 ? int32_t(f) : INT32_MAX;
}

struct FrisketMap {
  const DistortQuad* quad;
  int32_t width, height;
};

// Every point of the frisket tree (its control points too) through the
// forward map, from the source bounds (width x height) to the new frame.
void map_frisket(frisket* f, const DistortQuad& quad, int32_t width, int32_t height) {
  FrisketMap m{&quad, width, height};
  map_frisket_points(
      f,
      [](LongPoint* p, void* context) {
        const auto* m = static_cast<const FrisketMap*>(context);
        double x = 0, y = 0;
        distort_forward(*m->quad, p->x / 65536.0 / m->width, p->y / 65536.0 / m->height, &x, &y);
        p->x = fixed_point(x);
        p->y = fixed_point(y);
      },
      &m);
  compute_frisket_bounds(f);
}

// The new layer's outlines: copies of the old layer's, taken from its
// picture coordinates to its bounds, mapped, and put into the new layer's
// picture coordinates. False when the copies cannot be made.
bool map_friskets(const layer* from, layer* to, const DistortQuad& quad, int32_t width,
                  int32_t height, int32_t margin_x, int32_t margin_y) {
  if (list_is_empty(&from->friskets)) return true;
  if (!copy_frisket_list(&to->friskets, &from->friskets)) return false;
  for (ListLinks* l = to->friskets.next; l != &to->friskets; l = l->next) {
    frisket* f = frisket_of(l);
    translate_frisket(f, LongPoint{-margin_x * 65536, -margin_y * 65536});
    map_frisket(f, quad, width, height);
    translate_frisket(f, LongPoint{to->content_h * 65536, to->content_v * 65536});
  }
  return true;
}

}  // namespace distort_detail

namespace dd = distort_detail;

bool distort_setup_mapping(DistortQuad* quad, int32_t width, int32_t height) {
  const double* p = quad->corners;
  for (int i = 0; i < 8; ++i)
    if (!std::isfinite(p[i])) return false;
  const double x0 = p[0], y0 = p[1], x1 = p[2], y1 = p[3], x2 = p[4], y2 = p[5], x3 = p[6],
               y3 = p[7];
  const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
  double a, b, d, e, g, h;
  if (sx == 0 && sy == 0) {
    g = h = 0;
    a = x1 - x0;
    b = x3 - x0;
    d = y1 - y0;
    e = y3 - y0;
  } else {
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double det = dx1 * dy2 - dy1 * dx2;
    if (det == 0) return false;
    g = (sx * dy2 - sy * dx2) / det;
    h = (dx1 * sy - dy1 * sx) / det;
    a = x1 - x0 + g * x1;
    b = x3 - x0 + h * x3;
    d = y1 - y0 + g * y1;
    e = y3 - y0 + h * y3;
  }
  const double c = x0, f = y0;
  const double ai = e - f * h, bi = c * h - b, ci = b * f - c * e;
  const double di = f * g - d, ei = a - c * g, fi = c * d - a * f;
  const double gi = d * h - e * g, hi = b * g - a * h, ii = a * e - b * d;
  // The map's own determinant: 0 (corners on a line) leaves no inverse.
  const double m = a * ai + b * di + c * gi;
  if (!std::isfinite(m) || m == 0) return false;
  const double forward[8] = {a, d, g, b, e, h, c, f};
  const double inverse[9] = {ai * width, di * height, gi,          bi * width, ei * height,
                             hi,         ci * width,  fi * height, ii};
  std::copy(forward, forward + 8, quad->forward);
  std::copy(inverse, inverse + 9, quad->inverse);
  for (double v : inverse)
    if (!std::isfinite(v)) return false;
  return true;
}

void distort_forward(const DistortQuad& quad, double u, double v, double* x, double* y) {
  const double* f = quad.forward;  // a, d, g, b, e, h, c, f
  const double w = f[2] * u + f[5] * v + 1;
  *x = (f[0] * u + f[3] * v + f[6]) / w;
  *y = (f[1] * u + f[4] * v + f[7]) / w;
}

void distort_edge_midpoints(DistortQuad* quad) {
  const double at[4][2] = {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}};
  for (size_t k = 0; k < 4; ++k)
    distort_forward(*quad, at[k][0], at[k][1], &quad->midpoints[2 * k],
                    &quad->midpoints[2 * k + 1]);
}

Status distort_current_layer(const DistortQuad& corners, bool oversampled) {
  canvas* document = get_current_picture();
  if (document == nullptr) return Status::success();
  cruiser* current = document->current_floater;
  if (current != nullptr && (current->kind == kFloaterShape ||
                             (current->kind == kFloaterGroup && group_has_only_shapes(current)))) {
    DistortQuad quad = corners;
    const QDRect cb = current->bounds;
    if (!distort_setup_mapping(&quad, std::max(cb.right - cb.left, 1),
                               std::max(cb.bottom - cb.top, 1)))
      return Status::alert(kAlertDistortRefused, kVXErrParameter);
    Status done = dd::distort_shapes(document, current, quad);
    if (done.ok()) {
      distort_edge_midpoints(&quad);
      dd::record_distort(quad, cb, oversampled);
    }
    return done;
  }
  auto* l = dynamic_cast<layer*>(current);
  if (l == nullptr || l->kind != kFloaterPixel || l->reference_kind != 0 ||
      !l->colour_plane.IsValid())
    return Status::success();
  const QDRect b = l->bounds;
  const int32_t sw = b.right - b.left, sh = b.bottom - b.top;
  if (sw <= 0 || sh <= 0) return Status::success();
  // A layer without an outline gets one over its bounds, so that the new
  // layer carries the distorted outline; the undo entry keeps it with the
  // old planes.
  make_layer_bounds_frisket(nullptr, l);
  DistortQuad quad = corners;
  Status refused = Status::alert(kAlertDistortRefused, kVXErrParameter);
  if (!distort_setup_mapping(&quad, sw, sh)) return refused;
  // The new bounds: the corners' extent grown by a pixel each way.
  double lo_x = quad.corners[0], hi_x = lo_x, lo_y = quad.corners[1], hi_y = lo_y;
  for (int i = 0; i < 8; i += 2) {
    lo_x = std::min(lo_x, quad.corners[i]);
    hi_x = std::max(hi_x, quad.corners[i]);
    lo_y = std::min(lo_y, quad.corners[i + 1]);
    hi_y = std::max(hi_y, quad.corners[i + 1]);
  }
  if (lo_x < -32000 || lo_y < -32000 || hi_x > 32000 || hi_y > 32000) return refused;
  auto fixed = [](double v) { return int32_t(std::trunc(v * 65536.0 + 0.5)); };
  const QDRect r{int16_t((fixed(lo_y) >> 16) - 1), int16_t((fixed(lo_x) >> 16) - 1),
                 int16_t(((fixed(hi_y) + 0xFFFF) >> 16) + 1),
                 int16_t(((fixed(hi_x) + 0xFFFF) >> 16) + 1)};
  if (r.right - r.left > dd::kLargestSide || r.bottom - r.top > dd::kLargestSide) return refused;

  const uint32_t fill = GetPictureFillValue(l->colour_plane.GetPicture());
  layer* n = new_layer_for_rect(document, r, fill);
  if (n == nullptr) return Status::alert(kAlertUndoFailed, kVXErrNoMemory);
  const auto fail = [n](Status s) {
    release_layer(n);
    return s;
  };
  if (l->depth_plane.IsValid()) {
    n->depth_plane.CreateLike(n, n->width, n->height, l->depth_plane);
    if (!n->depth_plane.IsValid()) return fail(Status::alert(kAlertUndoFailed, kVXErrNoMemory));
  }
  n->bounds = r;
  n->origin_h = int16_t(r.left - n->content_h);
  n->origin_v = int16_t(r.top - n->content_v);
  // The corners in the new layer's own frame.
  for (int i = 0; i < 8; i += 2) {
    quad.corners[i] -= r.left;
    quad.corners[i + 1] -= r.top;
  }
  if (!distort_setup_mapping(&quad, sw, sh)) return fail(refused);
  dd::Warp w;
  w.quad = &quad;
  w.source = sample_layer_of(l);
  w.source_w = sw;
  w.source_h = sh;
  w.margin_x = b.left - l->origin_h;
  w.margin_y = b.top - l->origin_v;
  w.colour_fill = fill;
  w.depth_fill = l->depth_plane.IsValid() ? GetPictureFillValue(l->depth_plane.GetPicture()) : 0;
  if (!dd::map_friskets(l, n, quad, sw, sh, w.margin_x, w.margin_y) ||
      !dd::warp_rows(w, n, oversampled))
    return fail(Status::alert(kAlertUndoFailed, kVXErrNoMemory));
  n->plane_rect = QDRect{n->content_v, n->content_h, int16_t(n->content_v + (r.bottom - r.top)),
                         int16_t(n->content_h + (r.right - r.left))};

  if (!push_undo_entry(document, kUndoWholePicture2, bw::scriptcore::kRecordDistort, false))
    return fail(Status::alert(kAlertUndoFailed, kVXErrNoMemory));
  undo_stack_entry* entry = top_undo_entry(document);
  Status done = entry != nullptr ? replace_picture_planes(entry, l, n)
                                 : Status::alert(kAlertUndoFailed, kVXErrNoMemory);
  release_layer(n);
  if (!done.ok()) {
    undo_command(true);
    return done;
  }
  fit_margin_layer(l);
  finish_undo_entry();
  MarkDocumentChanged(document, true);
  inval_picture_rect(document, QDRect{std::min(b.top, r.top), std::min(b.left, r.left),
                                      std::max(b.bottom, r.bottom), std::max(b.right, r.right)});
  rebuild_channel_list();
  Quarn::Brushwerk::Menus::update_menus();
  quad = corners;
  distort_setup_mapping(&quad, sw, sh);
  distort_edge_midpoints(&quad);
  dd::record_distort(quad, b, oversampled);
  return Status::success();
}

void register_distort() {
  bw::scriptcore::register_script_command_decl(bw::scriptcore::script_command(
      bw::scriptcore::kRecordDistort, dd::kFields,
      {.parse = &dd::parse_distort, .print = &dd::print_distort, .play = &dd::play_distort}));
}

}  // namespace fximage
