#include "app/formats/psd/PsdPaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "platform/os/endian.h"

namespace {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;

constexpr int32_t kKnotFlag = 0x10000;
constexpr int32_t kUnlinkedKnotFlag = 0x100000;

void put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(uint8_t(v >> 8));
  out->push_back(uint8_t(v));
}
void put32(std::vector<uint8_t>* out, uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xFFFF);
}
void put_point(std::vector<uint8_t>* out, const LongPoint& p, int32_t width, int32_t height) {
  int32_t v = 0, h = 0;
  psd_knot_point_to_file(p, width, height, &v, &h);
  put32(out, uint32_t(v));
  put32(out, uint32_t(h));
}

bool is_bezier(const frisket* f) {
  return !f->control_points.empty();
}
size_t knot_count(const frisket* f) {
  return is_bezier(f) ? f->control_points.size() : size_t(f->point_count) + 1;
}

template <class Fn>
void for_each_child(const frisket* f, Fn fn) {
  for (const ListLinks* l = f->children.next; l != nullptr && l != &f->children; l = l->next)
    fn(frisket_of(l));
}

// The subpath that ended: flattened, bounded, appended and oriented; holes
// settled against the closed outlines made before it.
void finish_subpath(frisket* f, bool open, ListLinks* list) {
  if (open && !f->control_points.empty())
    f->control_points.back().fl = (f->control_points.back().fl & 0xF0) | kKnotFlag;
  f->flags = uint16_t((f->flags & ~uint16_t(kFrisketActive | kFrisketCurved)) | kFrisketActive);
  flatten_frisket(f);
  compute_frisket_bounds(f);
  std::vector<frisket*> earlier;
  for (ListLinks* l = list->next; l != list; l = l->next) {
    frisket* e = frisket_of(l);
    if ((e->flags & kFrisketBezierClosed) != 0) earlier.push_back(e);
  }
  append_frisket(list, f);
  set_frisket_orientation(f, 0);
  if (open || f->points.empty()) return;
  for (frisket* e : earlier) {
    if (point_in_frisket(f->points.front(), e)) {
      f->flags |= kFrisketInverted;
      set_frisket_orientation(e, 0);
      set_frisket_orientation(f, 0);
      return;
    }
  }
  for (frisket* e : earlier) {
    if (!e->points.empty() && point_in_frisket(e->points.front(), f)) {
      e->flags |= kFrisketInverted;
      set_frisket_orientation(e, 0);
    }
  }
  set_frisket_orientation(f, 0);
}

}  // namespace

LongPoint psd_knot_point_from_file(int32_t v, int32_t h, int32_t width, int32_t height) {
  const double scale = 1.0 / 16777216.0;
  // Points far outside the picture are held at the ends of the 16.16 range.
  const auto fixed = [](double pixels) {
    const double f = std::clamp(pixels * 65536.0 + 0.5, -2147483648.0, 2147483647.0);
    return int32_t(f);
  };
  return LongPoint{fixed(double(h) * scale * double(width)),
                   fixed(double(v) * scale * double(height))};
}

void psd_knot_point_to_file(const LongPoint& p, int32_t width, int32_t height, int32_t* v,
                            int32_t* h) {
  const double y = double(p.y) / 65536.0, x = double(p.x) / 65536.0;
  // Fractions beyond the file's 8.24 range are held at its ends.
  const auto fraction = [](double f) {
    return int32_t(std::clamp(f * 16777216.0, -2147483648.0, 2147483647.0));
  };
  *v = fraction(height != 0 ? y / double(height) : y);
  *h = fraction(width != 0 ? x / double(width) : x);
}

bool read_psd_path_records(const uint8_t* data, size_t size, const std::string& name, int32_t width,
                           int32_t height, ListLinks* list) {
  frisket* f = nullptr;
  bool open = false;
  size_t remaining = 0, index = 0;
  const size_t records = size / kPsdPathRecordBytes;
  for (size_t r = 0; r < records; ++r) {
    const uint8_t* rec = data + r * kPsdPathRecordBytes;
    const uint16_t selector = LoadBE16(rec);
    if (f == nullptr) {
      if (selector >= 6) continue;
      if (selector != 0 && selector != 3) return false;
      const uint16_t count = LoadBE16(rec + 2);
      if (count == 0) continue;  // an empty subpath makes nothing
      f = frisket_init();
      if (f == nullptr) return false;
      f->flags = uint16_t(kFrisketCurved | (selector == 0 ? kFrisketBezierClosed : 0));
      f->control_points.assign(count, ShapeControlPoint{});
      open = selector == 3;
      remaining = count;
      index = 0;
      continue;
    }
    if (selector == 0 || selector == 3 || selector >= 6) {
      free_frisket(f);
      return false;
    }
    LongPoint pts[3];
    for (int k = 0; k < 3; ++k)
      pts[k] = psd_knot_point_from_file(int32_t(LoadBE32(rec + 2 + 8 * k)),
                                        int32_t(LoadBE32(rec + 6 + 8 * k)), width, height);
    std::vector<ShapeControlPoint>& cp = f->control_points;
    ShapeControlPoint& e = cp[index];
    e.fl = selector == 2 || selector == 5 ? kKnotFlag | kUnlinkedKnotFlag : kKnotFlag;
    ShapeControlPoint& before = cp[index == 0 ? cp.size() - 1 : index - 1];
    before.c2x = pts[0].x;
    before.c2y = pts[0].y;
    e.x = pts[1].x;
    e.y = pts[1].y;
    e.c1x = pts[2].x;
    e.c1y = pts[2].y;
    ++index;
    if (--remaining == 0) {
      finish_subpath(f, open, list);
      f = nullptr;
    }
  }
  if (f != nullptr) {
    // The resource ended inside a subpath.
    free_frisket(f);
    return false;
  }
  if (!list_is_empty(list)) {
    unsigned char text[64];
    const size_t n = std::min<size_t>(name.size(), 63);
    text[0] = uint8_t(n);
    std::memcpy(text + 1, name.data(), n);
    frisket_of(list->previous)->name.AssignPascalString(text);
  }
  return true;
}

size_t psd_path_records_size(const frisket* f) {
  size_t size = kPsdPathRecordBytes * (knot_count(f) + 1);
  for_each_child(f, [&](const frisket* hole) { size += psd_path_records_size(hole); });
  return size;
}

size_t psd_path_resource_size(const frisket* f, int16_t* ids_left) {
  if (f->group != 0) {
    size_t size = 0;
    for_each_child(f, [&](const frisket* m) { size += psd_path_resource_size(m, ids_left); });
    return size;
  }
  if (*ids_left <= 0) return 0;
  --*ids_left;
  unsigned char name[256] = {0};
  f->name.ToPascalString(name);
  const size_t records = psd_path_records_size(f);
  return 4 + 2 + 4 + 1 + name[0] + (name[0] % 2 == 0 ? 1 : 0) + records + (records % 2);
}

void write_psd_path_records(const frisket* f, int32_t width, int32_t height,
                            std::vector<uint8_t>* out) {
  const bool closed = (f->flags & kFrisketBezierClosed) != 0;
  put16(out, closed ? 0 : 3);
  put16(out, uint32_t(knot_count(f)));
  out->insert(out->end(), kPsdPathRecordBytes - 4, 0);
  if (is_bezier(f)) {
    const std::vector<ShapeControlPoint>& cp = f->control_points;
    for (size_t i = 0; i < cp.size(); ++i) {
      const ShapeControlPoint& e = cp[i];
      const ShapeControlPoint& before = cp[i == 0 ? cp.size() - 1 : i - 1];
      const bool unlinked = (e.fl & kUnlinkedKnotFlag) != 0;
      put16(out, unlinked ? (closed ? 2 : 5) : (closed ? 1 : 4));
      put_point(out, LongPoint{before.c2x, before.c2y}, width, height);
      put_point(out, LongPoint{e.x, e.y}, width, height);
      put_point(out, LongPoint{e.c1x, e.c1y}, width, height);
    }
  } else {
    // Every stored point, the closing one included.
    for (size_t i = 0; i < knot_count(f); ++i) {
      const LongPoint p = i < f->points.size() ? f->points[i] : LongPoint{0, 0};
      put16(out, 2);
      for (int k = 0; k < 3; ++k) put_point(out, p, width, height);
    }
  }
  for_each_child(f, [&](const frisket* hole) { write_psd_path_records(hole, width, height, out); });
}

bool write_psd_path_resource(const frisket* f, PsdPathWriter* w, std::vector<uint8_t>* out) {
  if (f->group != 0) {
    bool go_on = true;
    for_each_child(f, [&](const frisket* m) {
      if (go_on) go_on = write_psd_path_resource(m, w, out);
    });
    return go_on;
  }
  if (w->next_id > kPsdLastPathIdWritten) {
    if (!w->limit_shown && w->show_limit_alert != nullptr) w->show_limit_alert();
    w->limit_shown = true;
    return false;
  }
  const int16_t id = w->next_id++;
  out->insert(out->end(), {'8', 'B', 'I', 'M'});
  put16(out, uint16_t(id));
  unsigned char name[256] = {0};
  f->name.ToPascalString(name);
  out->insert(out->end(), name, name + 1 + name[0]);
  if (name[0] % 2 == 0) out->push_back(0);
  put32(out, uint32_t(psd_path_records_size(f)));
  write_psd_path_records(f, w->width, w->height, out);
  if (out->size() % 2 != 0) out->push_back(0);
  return true;
}
