#include "app/document/view/GridRecord.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "app/services/ResourceFileHelpers.h"
#include "app/services/ServiceSeams.h"
#include "platform/os/endian.h"

namespace grid_record_detail {
namespace {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

struct GridRecordState {
  PerspectiveGridRecord perspective;
  uint32_t trailing = 1;
};
GridRecordState& record_state() {
  static GridRecordState s;
  return s;
}

void put_float(uint8_t* p, float v) {
  StoreBE32(p, std::bit_cast<uint32_t>(v));
}
float get_float(const uint8_t* p) {
  return std::bit_cast<float>(LoadBE32(p));
}
int16_t get16(const uint8_t* p) {
  return int16_t(LoadBE16(p));
}

// One id, so that each save replaces the one before.
constexpr int16_t kCurrentGridId = 128;

int16_t primary_file() {
  const ServicesShellServices& shell = services_shell_services();
  return shell.primary_resource_file != nullptr ? shell.primary_resource_file() : int16_t(-1);
}

}  // namespace
}  // namespace grid_record_detail

PerspectiveGridRecord& perspective_grid_record() {
  return grid_record_detail::record_state().perspective;
}
uint32_t& current_grid_trailing_word() {
  return grid_record_detail::record_state().trailing;
}

std::array<uint8_t, kGridSettingsBytes> encode_grid_settings(const GridSettings& g) {
  std::array<uint8_t, kGridSettingsBytes> b{};
  grid_record_detail::put_float(&b[0], g.origin_h);
  grid_record_detail::put_float(&b[4], g.origin_v);
  grid_record_detail::put_float(&b[8], g.spacing_h);
  grid_record_detail::put_float(&b[12], g.spacing_v);
  grid_record_detail::put_float(&b[16], g.thickness);
  grid_record_detail::StoreBE32(&b[20], g.colour & 0x00FFFFFFu);
  grid_record_detail::StoreBE32(&b[24], g.background & 0x00FFFFFFu);
  grid_record_detail::StoreBE16(&b[28], uint16_t(g.type));
  for (int i = 0; i < 3; ++i) grid_record_detail::StoreBE16(&b[30 + 2 * i], uint16_t(g.units[i]));
  return b;
}

void decode_grid_settings(const uint8_t* b, GridSettings* g) {
  g->origin_h = grid_record_detail::get_float(b);
  g->origin_v = grid_record_detail::get_float(b + 4);
  g->spacing_h = grid_record_detail::get_float(b + 8);
  g->spacing_v = grid_record_detail::get_float(b + 12);
  g->thickness = grid_record_detail::get_float(b + 16);
  // One line colour is stored: both line directions draw in it.
  g->colour = grid_record_detail::LoadBE32(b + 20) & 0x00FFFFFFu;
  g->horizontal_colour = g->colour;
  g->background = grid_record_detail::LoadBE32(b + 24) & 0x00FFFFFFu;
  g->type = grid_record_detail::get16(b + 28);
  for (size_t i = 0; i < 3; ++i) g->units[i] = grid_record_detail::get16(b + 30 + 2 * i);
}

std::array<uint8_t, kCurrentGridBytes> encode_current_grid() {
  std::array<uint8_t, kCurrentGridBytes> b{};
  const std::array<uint8_t, kGridSettingsBytes> display = encode_grid_settings(grid_settings());
  std::copy(display.begin(), display.end(), b.begin());
  const PerspectiveGridRecord& p = grid_record_detail::record_state().perspective;
  uint8_t* q = &b[36];
  q[0] = p.reserved;
  q[1] = grid_settings().perspective != 0 ? 1 : 0;
  grid_record_detail::StoreBE16(q + 2, uint16_t(p.a_first));
  grid_record_detail::StoreBE16(q + 4, uint16_t(p.a_second));
  grid_record_detail::StoreBE16(q + 6, uint16_t(p.b_first));
  grid_record_detail::StoreBE16(q + 8, uint16_t(p.b_second));
  q[10] = p.show_horizontal;
  q[11] = p.show_vertical;
  grid_record_detail::StoreBE16(q + 12, uint16_t(p.reserved2));
  grid_record_detail::StoreBE16(q + 14, uint16_t(p.spacing));
  grid_record_detail::StoreBE32(q + 16, p.horizontal_colour);
  grid_record_detail::StoreBE32(q + 20, p.vertical_colour);
  grid_record_detail::StoreBE16(q + 24, uint16_t(p.reserved3[0]));
  grid_record_detail::StoreBE16(q + 26, uint16_t(p.reserved3[1]));
  grid_record_detail::StoreBE32(&b[64], grid_record_detail::record_state().trailing);
  return b;
}

void decode_current_grid(const uint8_t* b) {
  GridSettings& g = grid_settings();
  decode_grid_settings(b, &g);
  PerspectiveGridRecord& p = grid_record_detail::record_state().perspective;
  const uint8_t* q = b + 36;
  p.reserved = q[0];
  p.shown = q[1] != 0 ? 1 : 0;
  g.perspective = p.shown;
  p.a_first = grid_record_detail::get16(q + 2);
  p.a_second = grid_record_detail::get16(q + 4);
  p.b_first = grid_record_detail::get16(q + 6);
  p.b_second = grid_record_detail::get16(q + 8);
  p.show_horizontal = q[10];
  p.show_vertical = q[11];
  p.reserved2 = grid_record_detail::get16(q + 12);
  p.spacing = grid_record_detail::get16(q + 14);
  p.horizontal_colour = grid_record_detail::LoadBE32(q + 16);
  p.vertical_colour = grid_record_detail::LoadBE32(q + 20);
  p.reserved3[0] = grid_record_detail::get16(q + 24);
  p.reserved3[1] = grid_record_detail::get16(q + 26);
  grid_record_detail::record_state().trailing = grid_record_detail::LoadBE32(b + 64);
}

bool load_current_grid_from(int16_t file) {
  if (file <= 0) return false;
  std::vector<uint8_t> stored;
  if (!read_named_resource_bytes(file, kGridSettingsType, kCurrentGridName, &stored) ||
      stored.size() != kCurrentGridBytes)
    return false;
  decode_current_grid(stored.data());
  return true;
}

bool save_current_grid_to(int16_t file) {
  if (file <= 0) return false;
  const std::array<uint8_t, kCurrentGridBytes> bytes = encode_current_grid();
  int16_t id = grid_record_detail::kCurrentGridId;
  return write_resource_bytes(file, uint32_t(bytes.size()), bytes.data(), kGridSettingsType, &id,
                              kCurrentGridName, true);
}

bool load_current_grid() {
  return load_current_grid_from(grid_record_detail::primary_file());
}
bool save_current_grid() {
  return save_current_grid_to(grid_record_detail::primary_file());
}

void reset_grid_record_for_tests() {
  grid_record_detail::record_state() = grid_record_detail::GridRecordState{};
}
