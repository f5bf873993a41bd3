#include "app/fileio/ImageMaps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/OutputTarget.h"
#include "platform/os/endian.h"
#include "platform/os/memory.h"
#include "platform/os/text.h"

namespace {

// The size the free-space check asks for, whatever the map's length.
constexpr int64_t kExpectedMapBytes = 1028;
// Outline point records of a shape layer: 16.16 x and y at 4 and 8.
constexpr size_t kOutlinePointBytes = 40;

// A link on a server map's line: a space or control character would end or
// break it.
std::string server_link(const std::string& url) {
  std::string out;
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7F) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  return out;
}

// A name on a comment line: a line break would end the comment.
std::string one_line(const std::string& text) {
  std::string out = text;
  std::replace(out.begin(), out.end(), '\r', ' ');
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out;
}

struct Circle {
  int32_t cx, cy, half_width, half_height, radius;
};

Circle circle_of(const QDRect& b) {
  Circle c{};
  c.cx = (int32_t(b.left) + b.right) / 2;
  c.cy = (int32_t(b.top) + b.bottom) / 2;
  c.half_width = (int32_t(b.right) - b.left) / 2;
  c.half_height = std::abs((int32_t(b.bottom) - b.top) / 2);
  c.radius = std::min(c.half_width, c.half_height);
  return c;
}

struct Point {
  int32_t x, y;
};

// Halves round up: an arithmetic shift after adding one half.
int32_t whole_pixel(int32_t v) {
  return int32_t((int64_t(v) + 0x8000) >> 16);
}

// The outline points a shape layer holds; as many as its outline's bytes
// carry when the count claims more.
std::vector<Point> outline_points(cruiser* f) {
  std::vector<Point> points;
  auto* s = dynamic_cast<shape*>(f);
  if (s == nullptr || s->outline == nullptr || *s->outline == nullptr || s->point_count <= 0)
    return points;
  const size_t room = size_t(bw::platform::GetHandleSize(s->outline)) / kOutlinePointBytes;
  const size_t count = std::min(size_t(s->point_count), room);
  const auto* bytes = reinterpret_cast<const uint8_t*>(*s->outline);
  for (size_t i = 0; i < count; ++i) {
    int32_t x = 0, y = 0;
    std::memcpy(&x, bytes + i * kOutlinePointBytes + 4, 4);
    std::memcpy(&y, bytes + i * kOutlinePointBytes + 8, 4);
    points.push_back({whole_pixel(x), whole_pixel(y)});
  }
  return points;
}

enum class Area { kNone, kRectangle, kOval, kPolygon };

Area area_of(const cruiser* f) {
  if ((f->flags & kFloaterMapRectangle) != 0) return Area::kRectangle;
  if ((f->flags & kFloaterMapOval) != 0) return Area::kOval;
  if ((f->flags & kFloaterMapPolygon) != 0) return Area::kPolygon;
  return Area::kNone;
}

class MapText {
 public:
  void line(const std::string& text) {
    text_ += text;
    text_ += '\r';
  }
  template <class... Args>
  void linef(const char* format, Args... args) {
    line(format_text(format, args...));
  }
  template <class... Args>
  static std::string format_text(const char* format, Args... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string s(size_t(std::max(n, 0)), '\0');
    std::snprintf(s.data(), s.size() + 1, format, args...);
    return s;
  }
  std::string& text() { return text_; }

 private:
  std::string text_;
};

bool linked(const cruiser* f) {
  return (f->flags & kFloaterInImageMap) != 0 && f->url.Length() != 0;
}

// Server maps: every floater before its members, from the first.
std::vector<cruiser*> walk(canvas* document, bool backwards) {
  std::vector<cruiser*> visited;
  for_each_layer_and_group(document, [&visited](cruiser* f) { visited.push_back(f); });
  // From the last backwards with each group after its members is the same
  // order reversed.
  if (backwards) std::reverse(visited.begin(), visited.end());
  return visited;
}

void ncsa_area(MapText* m, cruiser* f) {
  const std::string url = server_link(f->url.UTF8String());
  const QDRect& b = f->bounds;
  m->line("# " + one_line(f->name.UTF8String()));
  switch (area_of(f)) {
    case Area::kRectangle:
      m->linef("rect %s %d,%d %d,%d", url.c_str(), b.left, b.top, b.right, b.bottom);
      break;
    case Area::kOval: {
      const Circle c = circle_of(b);
      m->linef("circle %s %d,%d %d,%d", url.c_str(), c.cx, c.cy, c.cx + c.radius, c.cy);
      break;
    }
    case Area::kPolygon:
      if (f->kind == kFloaterShape) {
        std::string s = "poly " + url + " ";
        for (const Point& p : outline_points(f)) s += MapText::format_text("%d,%d ", p.x, p.y);
        m->line(s);
      } else {
        m->line("");
      }
      break;
    case Area::kNone:
      break;
  }
}

void cern_area(MapText* m, cruiser* f) {
  const std::string url = server_link(f->url.UTF8String());
  const QDRect& b = f->bounds;
  m->line("# " + one_line(f->name.UTF8String()));
  switch (area_of(f)) {
    case Area::kRectangle:
      m->linef("rectangle (%d,%d) (%d,%d) %s", b.left, b.top, b.right, b.bottom, url.c_str());
      break;
    case Area::kOval: {
      const Circle c = circle_of(b);
      m->linef("circle (%d,%d) %d %s", c.cx, c.cy, c.radius, url.c_str());
      break;
    }
    case Area::kPolygon:
      if (f->kind == kFloaterShape) {
        std::string s = "polygon ";
        for (const Point& p : outline_points(f)) s += MapText::format_text("(%d,%d) ", p.x, p.y);
        m->line(s + url);
      } else {
        m->line(url);
      }
      break;
    case Area::kNone:
      break;
  }
}

void client_area(MapText* m, cruiser* f) {
  const std::string url = bw::platform::EscapeMarkupText(f->url.UTF8String());
  const QDRect& b = f->bounds;
  auto rectangle = [&] {
    m->linef("<area shape=\"rect\" href=\"%s\" coords=\"%d,%d,%d,%d\">", url.c_str(), b.left, b.top,
             b.right, b.bottom);
  };
  switch (area_of(f)) {
    case Area::kRectangle:
      rectangle();
      break;
    case Area::kOval: {
      const Circle c = circle_of(b);
      // Single precision, as the area was always judged round or not.
      const bool round =
          c.half_height != 0 && std::fabs(1.0f - float(c.half_width) / float(c.half_height)) < 0.2f;
      if (round)
        m->linef("<area shape=\"circle\" href=\"%s\" coords=\"%d,%d,%d\">", url.c_str(), c.cx, c.cy,
                 c.radius);
      else
        rectangle();
      break;
    }
    case Area::kPolygon:
      if (f->kind == kFloaterShape) {
        std::string s = "<area shape=\"poly\" href=\"" + url + "\" coords=\"";
        for (const Point& p : outline_points(f)) s += MapText::format_text("%d,%d,", p.x, p.y);
        m->line(s + "\">");
      } else {
        m->line("\">");
      }
      m->line("");
      break;
    case Area::kNone:
      break;
  }
}

const char* suffix_of(ImageMapKind kind) {
  switch (kind) {
    case ImageMapKind::kNcsa:
      return ".NCSA.map";
    case ImageMapKind::kCern:
      return ".CERN.map";
    case ImageMapKind::kClientSide:
      return ".CS.htm";
  }
  return "";
}

}  // namespace

std::string image_map_text(canvas* document, ImageMapKind kind) {
  MapText m;
  const std::string name = document->file_name.UTF8String();
  const bool has_default =
      (document->flags & kFloaterMapRectangle) != 0 && document->url.Length() != 0;
  const std::vector<cruiser*> layers = walk(document, kind == ImageMapKind::kClientSide);
  const int32_t total = int32_t(layers.size());
  int32_t with_links = 0;
  for (cruiser* f : layers)
    if (linked(f)) ++with_links;

  switch (kind) {
    case ImageMapKind::kNcsa:
      m.line("#");
      m.line("# WWW NCSA Image Map file for '" + one_line(name) + "'");
      for (const char* l : {"#", "# Created by Brushwerk!", "#", "#"}) m.line(l);
      for (cruiser* f : layers)
        if (linked(f)) ncsa_area(&m, f);
      if (has_default) m.line("default " + server_link(document->url.UTF8String()));
      m.line("");
      m.linef("# %d total floaters, %d have URLs", total, with_links);
      m.line("");
      break;
    case ImageMapKind::kCern:
      m.line("#");
      m.line("# WWW CERN Image Map file for '" + one_line(name) + "'");
      for (const char* l : {"#", "# Created by Brushwerk!", "#", "#", "", "default"}) m.line(l);
      for (cruiser* f : layers)
        if (linked(f)) cern_area(&m, f);
      if (has_default) m.line("default " + server_link(document->url.UTF8String()));
      m.linef("# %d total floaters, %d have URLs", total, with_links);
      m.line("");
      break;
    case ImageMapKind::kClientSide: {
      const std::string html = bw::platform::EscapeMarkupText(name);
      m.line("<!--");
      m.line(" WWW Client Side Image Map file for '" + html + "'");
      for (const char* l : {"", " Created by Brushwerk!", "", "-->"}) m.line(l);
      m.line("<img src=\"" + html + "\" usemap=\"#" + html + "\">");
      m.line("");
      m.line("");
      m.line("<map name=\"" + html + "\">");
      for (cruiser* f : layers)
        if (linked(f)) client_area(&m, f);
      if (has_default)
        m.line("<area shape=\"default\" href=\"" +
               bw::platform::EscapeMarkupText(document->url.UTF8String()) + "\">");
      m.line("</map>");
      m.line("");
      m.linef("<!-- %d total floaters, %d have URLs -->", total, with_links);
      m.line("");
      break;
    }
  }
  return std::move(m.text());
}

std::string image_map_path(canvas* document, ImageMapKind kind) {
  std::string folder = document->folder.UTF8String();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + document->file_name.UTF8String() + suffix_of(kind);
}

Status write_image_map(canvas* document, ImageMapKind kind) {
  const std::string path = image_map_path(document, kind);
  Status refused;
  std::unique_ptr<FileOutputTarget> out = FileOutputTarget::Open(path, &refused);
  if (out == nullptr) return refused;
  if (!out->Begin(kExpectedMapBytes, bw::platform::FourCC("TEXT"), bw::platform::FourCC("ttxt")))
    return Status::alert(kAlertWriteFailed, kVXErrIO, path);
  const std::string text = image_map_text(document, kind);
  if (!out->Write(text.data(), text.size()) || out->Commit() != 0)
    return Status::alert(kAlertWriteFailed, kVXErrIO, path);
  return Status::success();
}

Status write_chosen_image_maps(canvas* document, bool ncsa, bool cern, bool client_side) {
  const std::pair<bool, ImageMapKind> chosen[] = {{ncsa, ImageMapKind::kNcsa},
                                                  {cern, ImageMapKind::kCern},
                                                  {client_side, ImageMapKind::kClientSide}};
  for (const auto& [on, kind] : chosen) {
    if (!on) continue;
    Status s = write_image_map(document, kind);
    if (!s.ok()) return s;
  }
  return Status::success();
}
