#include "app/wetmedia/ImpastoMap.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "app/document/compositing/PointCompositing.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/services/Status.h"
#include "app/wetmedia/WetTiles.h"
#include "platform/os/endian.h"
#include "platform/os/threads.h"
#include "rip/PicDB.h"
#include "rip/SubpixelSampling.h"

namespace {

// The lighting table's rows, shared among the team when there is one: a
// table with a light takes about a third of a millisecond on one thread.
void ShareEmapRows(Renderer::CEmap::rows_proc rows, const void* user) {
  const int32_t slices =
      omp_in_parallel() ? 1 : std::clamp(omp_get_max_threads(), 1, bw::platform::kMaxTeamThreads);
  run_wet_row_slices(0, Renderer::kEmapSide, slices,
                     [&](int32_t, int32_t first, int32_t end) { rows(user, first, end); });
}

}  // namespace

bool ImpastoMap::rebuild_map() {
  return compute_map(&ShareEmapRows);
}

Status rebuild_impasto_lighting(ImpastoMap* map) {
  if (map == nullptr || map->rebuild_map()) return Status::success();
  return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
}

void ImpastoMap::sample_reflection(int32_t u, int32_t v, int16_t rgb[3]) {
  rgb[0] = rgb[1] = rgb[2] = 0;
  // (CEmap has a member called picture: the class needs its full name.)
  const ::picture* source = picture_globals().clone_source;
  if (source == nullptr || source->width <= 0 || source->height <= 0) return;
  // u / 8192 of the width in 16.16 is u x width x 8.
  auto fixed = [](int32_t fraction, int16_t size) {
    return int32_t(std::clamp<int64_t>(int64_t(fraction) * size * 8, INT32_MIN, INT32_MAX));
  };
  const SampleLayer layer = sample_layer_of(source);
  const uint32_t c =
      sample_layer_bilinear(&layer, fixed(u, source->width), fixed(v, source->height));
  rgb[0] = int16_t((c >> 16) & 0xFF);
  rgb[1] = int16_t((c >> 8) & 0xFF);
  rgb[2] = int16_t(c & 0xFF);
}

bool ensure_depth_plane(picture* p) {
  if (p == nullptr) return false;
  if (p->depth_plane.IsValid()) return true;
  return p->depth_plane.Create(p, p->width, p->height, kDepthPlaneFill, kPixelInt32, 1, 0.0,
                               double(0xFFFFFF)) &&
         p->depth_plane.IsValid();
}

Status ensure_impasto_map(canvas* document) {
  if (document == nullptr) return Status::from_code(kVXErrParameter);
  if (document->emap == nullptr) {
    auto* map = new (std::nothrow) ImpastoMap();
    if (map == nullptr) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
    map->init_lightvec();
    // A map without its lighting table would light nothing: it is not kept.
    if (Status built = rebuild_impasto_lighting(map); !built.ok()) {
      delete map;
      return built;
    }
    document->emap = map;
  }
  if (!ensure_depth_plane(document)) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  return Status::success();
}

Result<ImpastoMap*> copy_impasto_map(const ImpastoMap* map) {
  if (map == nullptr) return static_cast<ImpastoMap*>(nullptr);
  auto* copy = new (std::nothrow) ImpastoMap();
  if (copy == nullptr) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  uint8_t packed[Renderer::kPackedImpastoBytes];
  pack_emap_impasto(*map, packed);
  copy->unpack_emap_impasto(packed);
  if (Status built = rebuild_impasto_lighting(copy); !built.ok()) {
    delete copy;
    return built;
  }
  return copy;
}

void delete_impasto_map(ImpastoMap* map) {
  delete map;
}

Renderer::CEmap* canvas_lighting_map(const canvas* c) {
  return c != nullptr ? c->emap : nullptr;
}

void pack_emap_impasto(const ImpastoMap& map, uint8_t out[Renderer::kPackedImpastoBytes]) {
  // Written from the map's fields, so settings changed since the map was
  // unpacked are what is stored; every light slot is written.
  std::memset(out, 0, Renderer::kPackedImpastoBytes);
  map.write_emap_settings(out, Renderer::kMaxEmapLights);
  using bw::platform::StoreLE32;
  for (int k = 0; k < 3; ++k) StoreLE32(out + 650 + 4 * k, uint32_t(map.kept[k]));
  StoreLE32(out + 662, uint32_t(map.kept_word));
}

int16_t impasto_preview_gain(const ImpastoMap& map) {
  int32_t g = 0;
  if (map.entries != nullptr)
    for (int32_t i = 0; i < map.entry_count; ++i) {
      const int16_t* e = map.entries[i].o;
      g = std::max(g, int32_t(e[0]) + std::max({int32_t(e[1]), int32_t(e[2]), int32_t(e[3])}));
    }
  if (g <= 0) return 256;
  return int16_t(std::clamp<int32_t>(0x1000000 / g, 256, 32767));
}

void render_light_preview(const ImpastoMap&, uint32_t* pixels, const Renderer::emap_entry* entries,
                          int16_t gain, int16_t width, int16_t height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  const int32_t cx = std::max(1, (width - 1) / 2);
  const int32_t cy = std::max(1, (height - 1) / 2);
  auto channel = [&](int32_t a, int32_t b) {
    return uint32_t(std::clamp(((a + b) * 255) >> 12, 0, 255));
  };
  for (int32_t r = 0; r < height; ++r)
    for (int32_t c = 0; c < width; ++c) {
      const int32_t nx = (c * 4096 - cx * 4096) / cx;
      const int32_t ny = (cy * 4096 - r * 4096) / cy;
      uint32_t& px = pixels[size_t(r) * size_t(width) + size_t(c)];
      if (int64_t(nx) * nx + int64_t(ny) * ny > int64_t(4096) * 4096) {
        px = 0;
        continue;
      }
      const int16_t normal[2] = {int16_t(nx), int16_t(ny)};
      int16_t o[4];
      Renderer::CEmap::get_emap(entries, normal, o);
      int32_t s[4];
      for (int k = 0; k < 4; ++k) s[k] = (int32_t(o[k]) * gain) >> 12;
      px = channel(s[0], s[1]) << 16 | channel(s[0], s[2]) << 8 | channel(s[0], s[3]);
    }
}

std::vector<impasto_light_marker> light_marker_positions(const ImpastoMap& map, int16_t left,
                                                         int16_t top, int16_t width,
                                                         int16_t height) {
  std::vector<impasto_light_marker> out;
  const int n = std::clamp<int>(map.light_count, 0, Renderer::kMaxEmapLights);
  for (int i = 0; i < n; ++i) {
    const Renderer::emap_light& light = map.lights[i];
    double a = 0.0, phi = 0.0;
    const double z = light.direction[2];
    if (!(z >= 0.99999)) {
      a = std::sin(std::acos(std::clamp(z, -1.0, 1.0)) / 2.0);
      phi = std::atan2(double(light.direction[1]), double(light.direction[0]));
    }
    impasto_light_marker m;
    m.h = int16_t(left + 0.5 * (1.0 + a * std::cos(phi)) * (width - 1));
    m.v = int16_t(top + 0.5 * (1.0 - a * std::sin(phi)) * (height - 1));
    m.rect[0] = int16_t(m.v - 5);
    m.rect[1] = int16_t(m.h - 5);
    m.rect[2] = int16_t(m.v + 6);
    m.rect[3] = int16_t(m.h + 6);
    auto byte = [](float c) {
      const double v = std::isfinite(c) ? std::round(double(c) * 255.0) : 0.0;
      return uint32_t(std::clamp(v, 0.0, 255.0));
    };
    m.colour = byte(light.colour[0]) << 16 | byte(light.colour[1]) << 8 | byte(light.colour[2]);
    out.push_back(m);
  }
  return out;
}
