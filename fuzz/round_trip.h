// The round trip of the image formats' fuzz targets: a document a reader
// made from outside bytes is saved by the same format's writer, with alpha,
// and the file read back. What the format keeps must come back as the first
// read gave it: the size, the resolution, the composite's colour (to the
// format's loss), the canvas's own top bytes where the reader sets them, and
// the layers, guides and paths of a "psd" file. A writer may refuse a
// document (a picture too wide for its format); a file it did write must
// open, whole.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/Frisket.h"
#include "app/document/view/Rulers.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/formats_wiring.h"
#include "app/formats/registry/FormatRegistry.h"
#include "fuzz/fuzz_support.h"
#include "rip/PicDB.h"

namespace bwfuzz {

struct RoundTrip {
  int16_t save_format = 0;
  // The largest difference of a colour channel of the composite; below 0
  // the colour is not compared (a format that reduces colours or
  // compresses with loss).
  int colour_tolerance = 0;
  // The canvas's own top bytes (the selection or the alpha the reader put
  // there) come back as they were.
  bool top_bytes = false;
  // Layers (their bounds), guides and paths come back.
  bool layers = false;
  // The step in which the file holds the resolution (pixels per inch): it
  // comes back to within half of one.
  double resolution_step = 0.0;
};

namespace round_trip_detail {

inline std::vector<uint32_t> composite(canvas* c) {
  reset_composite_cache();
  std::vector<uint32_t> out(size_t(c->width) * size_t(c->height));
  for (int16_t y = 0; y < c->height; ++y)
    composite_layer_row(c, y, 0, c->width, out.data() + size_t(y) * size_t(c->width), false, false,
                        true);
  return out;
}

inline std::vector<uint32_t> top_bytes(canvas* c) {
  std::vector<uint32_t> out(size_t(c->width) * size_t(c->height));
  for (int32_t y = 0; y < c->height; ++y)
    ReadPictureRow(colour_plane_of(c), y, 0, c->width, out.data() + size_t(y) * size_t(c->width));
  for (uint32_t& v : out) v >>= 24;
  return out;
}

inline std::vector<int32_t> guides(canvas* c) {
  std::vector<int32_t> out;
  if (c->guides == nullptr) return out;
  for (const bool vertical : {true, false}) {
    ListLinks* head = guide_list(c->guides, vertical);
    for (ListLinks* l = head->next; l != head; l = l->next) out.push_back(guide_of(l)->position);
  }
  return out;
}

inline std::vector<int32_t> layer_bounds(canvas* c) {
  std::vector<int32_t> out;
  for (cruiser* f = first_child(c); f != nullptr; f = next_floater(f, &c->children))
    out.insert(out.end(),
               {f->kind, f->bounds.top, f->bounds.left, f->bounds.bottom, f->bounds.right});
  return out;
}

inline std::vector<int32_t> path_knots(canvas* c) {
  std::vector<int32_t> out;
  for (ListLinks* l = c->friskets.next; l != &c->friskets; l = l->next) {
    const frisket* f = frisket_of(l);
    out.push_back(int32_t(f->control_points.size()));
    for (const ShapeControlPoint& p : f->control_points) out.insert(out.end(), {p.x, p.y});
  }
  return out;
}

}  // namespace round_trip_detail

// Saves `first` through its format's writer and reads the file back,
// checking what `trip` names.
inline void SaveAndReadBack(canvas* first, const RoundTrip& trip) {
  namespace d = round_trip_detail;
  static const bool installed = [] {
    if (image_formats().empty()) install_formats_services();
    return true;
  }();
  (void)installed;
  const ImageFormat* format = image_format_for_code(trip.save_format);
  Check(format != nullptr && format->save != nullptr, "the format has no writer");
  const std::string path = ScratchFolder() + "/round_trip" + format->extensions.at(0);
  FormatSaveOptions options;
  options.with_alpha = true;
  options.file_name = "round_trip" + format->extensions.at(0);
  MemoryOutputTarget out;
  if (!save_with_format(*format, *first, out, options).ok()) return;
  const std::vector<uint8_t>& bytes = out.bytes();
  Check(WriteBytes(path, bytes.data(), bytes.size()), "the scratch file cannot be written");
  const FormatOpenResult opened = open_with_format(*format, path, FormatOpenOptions{});
  canvas* second = opened.document;
  Check(second != nullptr, "the file the writer wrote does not open");
  Check(opened.damage.ok(), "the file the writer wrote reads as damaged");
  Check(second->width == first->width && second->height == first->height,
        "the size changed at a save and an open");
  Check(std::abs(double(second->resolution) - double(first->resolution)) <=
            trip.resolution_step / 2 + 1e-9 * double(first->resolution),
        "the resolution changed at a save and an open");
  if (trip.colour_tolerance >= 0) {
    const std::vector<uint32_t> a = d::composite(first), b = d::composite(second);
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
      for (const int shift : {0, 8, 16})
        most = std::max(most, std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255)));
    Check(most <= trip.colour_tolerance, "the pixels changed at a save and an open");
  }
  if (trip.top_bytes)
    Check(d::top_bytes(first) == d::top_bytes(second),
          "the canvas's top bytes changed at a save and an open");
  if (trip.layers) {
    Check(d::layer_bounds(first) == d::layer_bounds(second),
          "the layers changed at a save and an open");
    Check(d::guides(first) == d::guides(second), "the guides moved at a save and an open");
    Check(d::path_knots(first) == d::path_knots(second), "the paths changed at a save and an open");
  }
  release_picture(second);
}

}  // namespace bwfuzz
