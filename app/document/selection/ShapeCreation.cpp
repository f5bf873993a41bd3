#include "app/document/selection/ShapeCreation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "app/document/model/Picture.h"
#include "app/services/StringTables.h"
#include "platform/memory.h"

namespace shape_creation {
namespace {

constexpr int32_t kRectangleFlags = 0x110000;
constexpr int32_t kOvalFlags = 0x10000;
constexpr uint32_t kDefaultShapeFlags = 2;
constexpr uint32_t kShapePartBits = 2 | 4 | 8;

// The shapes made so far in each document, numbering their default names.
std::map<const canvas*, int32_t>& shape_counters() {
  static std::map<const canvas*, int32_t> counters;
  return counters;
}

// A coordinate k = 36162 / 65536 of the way from `from` to `corner`, as
// the two truncated products in doubles; an unchanged coordinate stays.
int32_t toward(int32_t from, int32_t corner) {
  if (from == corner) return from;
  return int32_t(std::trunc(double(from) * 29374.0 / 65536.0)) +
         int32_t(std::trunc(double(corner) * 36162.0 / 65536.0));
}

}  // namespace
}  // namespace shape_creation

std::array<ShapeOutlinePoint, 5> shape_outline_points(const QDRect& rect, int16_t kind) {
  using shape_creation::toward;
  const int32_t left = int32_t(rect.left) << 16, top = int32_t(rect.top) << 16;
  const int32_t right = int32_t(rect.right) << 16, bottom = int32_t(rect.bottom) << 16;
  std::array<ShapeOutlinePoint, 5> out{};
  if (kind == kShapeKindOval) {
    const int32_t mx = (left + right) / 2, my = (top + bottom) / 2;
    const LongPoint anchors[4] = {{mx, bottom}, {right, my}, {mx, top}, {left, my}};
    const LongPoint corners[4] = {{right, bottom}, {right, top}, {left, top}, {left, bottom}};
    for (int i = 0; i < 4; ++i) {
      const LongPoint a = anchors[i], b = anchors[(i + 1) % 4], k = corners[i];
      out[size_t(i)] = ShapeOutlinePoint{shape_creation::kOvalFlags,
                                         a.x,
                                         a.y,
                                         toward(a.x, k.x),
                                         toward(a.y, k.y),
                                         toward(b.x, k.x),
                                         toward(b.y, k.y)};
    }
  } else {
    const LongPoint anchors[4] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}};
    for (int i = 0; i < 4; ++i) {
      const LongPoint a = anchors[i], b = anchors[(i + 1) % 4];
      out[size_t(i)] =
          ShapeOutlinePoint{shape_creation::kRectangleFlags, a.x, a.y, a.x, a.y, b.x, b.y};
    }
  }
  out[4] = out[0];
  return out;
}

QDRect shape_drag_rect(QDPoint start, QDPoint current, bool constrain,
                       int32_t pixels_per_screen_pixel, int16_t width, int16_t height) {
  int32_t dx = int32_t(current.h) - start.h, dy = int32_t(current.v) - start.v;
  if (constrain) {
    // A square on the longer side, cut to what the picture leaves in the
    // drag's directions.
    int32_t side = std::max(std::abs(dx), std::abs(dy));
    side = std::min(side, dx < 0 ? int32_t(start.h) : width - 1 - start.h);
    side = std::min(side, dy < 0 ? int32_t(start.v) : height - 1 - start.v);
    side = std::max(side, 0);
    dx = dx < 0 ? -side : side;
    dy = dy < 0 ? -side : side;
  }
  const int32_t x0 = start.h, y0 = start.v, x1 = start.h + dx, y1 = start.v + dy;
  const int32_t c = std::max(pixels_per_screen_pixel, 1);
  return QDRect{int16_t(std::min(y0, y1)), int16_t(std::min(x0, x1)), int16_t(std::max(y0, y1) + c),
                int16_t(std::max(x0, x1) + c)};
}

int32_t document_shape_counter(const canvas* document) {
  const auto& counters = shape_creation::shape_counters();
  const auto found = counters.find(document);
  return found == counters.end() ? 0 : found->second;
}

void forget_document_shape_counter(const canvas* document) {
  shape_creation::shape_counters().erase(document);
}

shape* make_shape_object(canvas* document, const QDRect& rect, int16_t kind, int16_t point_count,
                         int32_t flags) {
  if (document == nullptr) return nullptr;
  auto* s = new (std::nothrow) shape();
  if (s == nullptr) return nullptr;
  s->flags = shape_creation::kDefaultShapeFlags;
  const int32_t number = ++shape_creation::shape_counters()[document];
  const int16_t entry = kind == kShapeKindRectangle ? 2
                        : kind == kShapeKindOval    ? 3
                        : kind == 103               ? 4
                                                    : 1;
  const std::string pattern =
      localized_string_or(kShapeNameTable, entry,
                          kind == kShapeKindOval ? "Oval %d" : "Rectangle %d")
          .UTF8CString();
  char name[256];
  // The table's text is a pattern with one %d; anything else is taken as is.
  if (std::count(pattern.begin(), pattern.end(), '%') == 1 &&
      pattern.find("%d") != std::string::npos)
    std::snprintf(name, sizeof name, pattern.c_str(), int(number));
  else
    std::snprintf(name, sizeof name, "%s", pattern.c_str());
  s->name.SetUTF8(name);
  if (flags != -1) s->flags = uint32_t(flags);
  s->flags |= shape_creation::kDefaultShapeFlags & shape_creation::kShapePartBits;
  const auto points = shape_outline_points(rect, kind);
  const size_t count =
      std::max<size_t>(size_t(std::max<int16_t>(point_count, 0)) + 1, points.size());
  s->outline = bw::platform::NewHandleClear(bw::platform::Size(count * sizeof(ShapeOutlinePoint)));
  if (s->outline == nullptr) {
    release_cruiser(s);
    return nullptr;
  }
  std::memcpy(*s->outline, points.data(), points.size() * sizeof(ShapeOutlinePoint));
  s->point_count = point_count;
  s->bounds = rect;
  return s;
}
