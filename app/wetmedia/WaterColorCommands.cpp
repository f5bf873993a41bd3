#include "app/wetmedia/WaterColorCommands.h"

#include <algorithm>
#include <bit>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/merge/WetLookupTables.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Status.h"
#include "app/wetmedia/DigitalWatercolorCommands.h"
#include "app/wetmedia/LiquidInkLayer.h"
#include "app/wetmedia/WaterColorDisplay.h"
#include "app/wetmedia/WaterColorLayer.h"
#include "app/wetmedia/WaterColorNewLayer.h"
#include "app/wetmedia/WaterColorStep.h"
#include "app/wetmedia/WetTiles.h"
#include "platform/os/endian.h"
#include "rip/PackedDensity.h"
#include "rip/PicDB.h"

using namespace bw::scriptcore;

namespace {

void record(int16_t type) {
  if (auto r = document_script_services().record_simple_command) r(type);
}

// The current layer when it is an unlocked watercolour layer that fits the
// scratch rows.
water_color_layer* current_watercolor_layer(canvas** document) {
  *document = get_current_picture();
  if (*document == nullptr) return nullptr;
  auto* l = dynamic_cast<water_color_layer*>((*document)->current_floater);
  if (l == nullptr || (l->flags & kFloaterLocked) != 0 || !watercolor_scratch_fits(l->width) ||
      !watercolor_deposit_plane(l) || !watercolor_pigment_plane(l) || !watercolor_water_plane(l))
    return nullptr;
  return l;
}

QDRect whole_plane(const water_color_layer* l) {
  return QDRect{0, 0, l->height, l->width};
}

// Opens the layer's undo entry and saves its three planes' tiles that the
// pass may change; false (the entry closed) when a save fails.
bool save_planes(canvas* document, water_color_layer* l, int16_t command, const WetTileMap& tiles) {
  if (!push_floater_undo_entry(document, l, false, command, nullptr)) return false;
  if (!tiles.save_for_undo(l, {watercolor_pigment_plane(l), watercolor_deposit_plane(l),
                               watercolor_water_plane(l)})) {
    finish_undo_entry();
    return false;
  }
  return true;
}

// Closes a pass over the layer's planes: its colour rebuilt (with the
// colour check the pass made, when given) and the entry finished.
void finish_pass(canvas* document, water_color_layer* l, int16_t command,
                 const WatercolorColourCheck* check = nullptr) {
  l->wet_rect = whole_plane(l);
  l->dry = 0;
  rebuild_watercolor_colour(l, check, true);
  finish_undo_entry();
  l->dry = 1;
  invalidate_floater(document, l);
  mark_document_changed(document);
  record(command);
}

const WaterColorScriptCommand* command_named(const std::string& name) {
  for (const WaterColorScriptCommand& c : watercolor_script_commands())
    if (name == c.name) return &c;
  return nullptr;
}

const WaterColorScriptCommand* command_of_type(int16_t type) {
  for (const WaterColorScriptCommand& c : watercolor_script_commands())
    if (type == c.type) return &c;
  return nullptr;
}

// Drying n pixels: where the water is not 0 (a NaN is not 0) the wet
// pigment settles onto the deposit, each channel's sum held at 1023, and
// the water goes.
void settle_wet_pigment(uint32_t* deposit, uint32_t* pigment, uint32_t* water, int32_t n) {
  for (int32_t x = 0; x < n; ++x) {
    if (std::bit_cast<float>(water[x]) == 0.0f) continue;
    const uint32_t d = deposit[x], p = pigment[x];
    deposit[x] = pack_10bit_triple(std::min(density_red(d) + density_red(p), 1023),
                                   std::min(density_green(d) + density_green(p), 1023),
                                   std::min(density_blue(d) + density_blue(p), 1023));
    pigment[x] = 0;
    water[x] = 0;
  }
}

}  // namespace

bool dry_watercolor_layer() {
  canvas* document = nullptr;
  water_color_layer* l = current_watercolor_layer(&document);
  if (l == nullptr) return false;
  TilePicture* deposit_plane = watercolor_deposit_plane(l);
  TilePicture* pigment_plane = watercolor_pigment_plane(l);
  TilePicture* water_plane = watercolor_water_plane(l);
  // A pixel whose water is 0 keeps its pigment where it is.
  WetTileMap tiles(whole_plane(l), l->height, l->width);
  tiles.mark_where([water_plane](int32_t c, int32_t r) {
    uint32_t v = 0;
    return !wet_cell_constant(water_plane, c, r, &v) || std::bit_cast<float>(v) != 0.0f;
  });
  if (!push_floater_undo_entry(document, l, false, kRecordDryWaterColorLayer, nullptr))
    return false;
  // Each pixel moves only its own pigment: the marked tiles' pieces are
  // independent, each worked in place in its three tiles (read through
  // rows only when one of them cannot be had), after their undo saves,
  // which make each piece's rows of their copies just before it. Each
  // row's colour is checked against its new pigment as it is written, for
  // the rebuild.
  const int32_t width = std::clamp(tiles.widest_run(), 1, int32_t{kTileSize});
  const int32_t slices = wet_row_slices(tiles.marked_pixels());
  std::vector<uint32_t> scratch(size_t(slices) * 3 * size_t(width));
  WatercolorColourCheck check(l, tiles, slices, width);
  const auto dry_piece = [&](int32_t slice, const WetTilePiece& p) {
    const auto n = int16_t(p.right - p.left);
    Tile* const held[3] = {GetPictureTile(deposit_plane, p.row, p.column, true, nullptr),
                           GetPictureTile(pigment_plane, p.row, p.column, true, nullptr),
                           GetPictureTile(water_plane, p.row, p.column, true, nullptr)};
    const bool in_place = held[0] != nullptr && held[1] != nullptr && held[2] != nullptr;
    if (in_place) {
      for (int32_t y = p.top; y < p.bottom; ++y) {
        const ptrdiff_t at =
            ptrdiff_t(y - p.row * kTileSize) * kTileSize + (p.left - p.column * kTileSize);
        uint32_t* const deposit = GetTilePixels(held[0]) + at;
        uint32_t* const pigment = GetTilePixels(held[1]) + at;
        settle_wet_pigment(deposit, pigment, GetTilePixels(held[2]) + at, n);
        check.check_run(slice, y, p.left, n, deposit, pigment, true);
      }
    }
    for (Tile* t : held) UnlockTile(t);
    if (in_place) return;
    uint32_t* const deposit = scratch.data() + size_t(slice) * 3 * size_t(width);
    uint32_t* const pigment = deposit + width;
    uint32_t* const water = pigment + width;
    const auto x0 = int16_t(p.left);
    for (int32_t row = p.top; row < p.bottom; ++row) {
      const auto y = int16_t(row);
      GetPictureRow(deposit_plane, y, x0, n, deposit);
      GetPictureRow(pigment_plane, y, x0, n, pigment);
      GetPictureRow(water_plane, y, x0, n, water);
      settle_wet_pigment(deposit, pigment, water, n);
      PutPictureRow(water_plane, y, x0, n, water);
      const bool pigment_written = PutPictureRow(pigment_plane, y, x0, n, pigment);
      const bool deposit_written = PutPictureRow(deposit_plane, y, x0, n, deposit);
      check.check_run(slice, y, x0, n, deposit, pigment, pigment_written && deposit_written);
    }
  };
  if (!tiles.save_for_undo_then_run(l, {pigment_plane, deposit_plane, water_plane}, slices,
                                    dry_piece)) {
    finish_undo_entry();
    return false;
  }
  finish_pass(document, l, kRecordDryWaterColorLayer, &check);
  return true;
}

bool wet_entire_watercolor_layer() {
  canvas* document = nullptr;
  water_color_layer* l = current_watercolor_layer(&document);
  if (l == nullptr) return false;
  const int16_t w = l->width;
  std::vector<uint8_t> grain;
  try {
    grain.assign(size_t(std::max<int16_t>(w, 1)), 255);
  } catch (const std::bad_alloc&) {
    show_document_alert(kAlertOutOfMemory);
    return false;
  }
  TilePicture* deposit_plane = watercolor_deposit_plane(l);
  TilePicture* pigment_plane = watercolor_pigment_plane(l);
  TilePicture* water_plane = watercolor_water_plane(l);
  // Where there is no pigment and no water, wetting leaves none either.
  WetTileMap tiles(whole_plane(l), l->height, l->width);
  tiles.mark_where([&](int32_t c, int32_t r) {
    return !wet_cell_holds(deposit_plane, c, r, 0) || !wet_cell_holds(pigment_plane, c, r, 0) ||
           !wet_cell_holds(water_plane, c, r, 0);
  });
  if (!save_planes(document, l, kRecordWetEntireWaterColorLayer, tiles)) return false;
  const brush_variant* v = engine_current_variant();
  const float wetness = v != nullptr ? v->wetness : 0.0f;
  const auto get_grain_row = engine_state().callbacks.get_grain_row;
  std::vector<uint32_t> deposit(grain.size()), water(grain.size()), zero(grain.size(), 0u);
  for (int16_t y = 0; y < l->height; ++y) {
    tiles.for_each_run(y, [&](int32_t left, int32_t right) {
      const int16_t x0 = int16_t(left), n = int16_t(right - left);
      GetPictureRow(deposit_plane, y, x0, n, deposit.data());
      PutPictureRow(pigment_plane, y, x0, n, deposit.data());
      if (get_grain_row != nullptr)
        get_grain_row(int16_t(y + l->origin_v), int16_t(l->origin_h + x0), n, grain.data());
      for (int16_t x = 0; x < n; ++x)
        water[size_t(x)] = std::bit_cast<uint32_t>(
            deposit[size_t(x)] != 0 ? wetness * (float(grain[size_t(x)]) * 0.00392157f) : 0.0f);
      PutPictureRow(water_plane, y, x0, n, water.data());
      PutPictureRow(deposit_plane, y, x0, n, zero.data());
    });
  }
  finish_pass(document, l, kRecordWetEntireWaterColorLayer);
  return true;
}

bool load_background_into_watercolor_layer(bool record_it) {
  canvas* document = nullptr;
  water_color_layer* l = current_watercolor_layer(&document);
  if (l == nullptr) {
    if (document == nullptr) return false;
    if (const Status made = new_watercolor_layer(false, false).status(); !made.ok()) {
      report_unless_cancelled(made);
      return false;
    }
    l = current_watercolor_layer(&document);
    if (l == nullptr) return false;
  }
  const int16_t* density = wet_density_table();
  if (density == nullptr || !document->colour_plane.IsValid()) return false;
  TilePicture* canvas_plane = document->colour_plane.GetPicture();
  TilePicture* deposit_plane = watercolor_deposit_plane(l);
  const int16_t w = document->width;
  std::vector<uint32_t> row(size_t(std::max<int16_t>(w, 1))), deposit(row.size());
  for (int16_t y = 0; y < document->height; ++y) {
    const int32_t plane_y = int32_t(y) - l->origin_v, plane_x = -int32_t(l->origin_h);
    if (plane_y < 0 || plane_y >= l->height) continue;
    const int16_t n = int16_t(std::min<int32_t>(w, l->width - plane_x));
    if (plane_x < 0 || n <= 0) continue;
    GetPictureRow(canvas_plane, y, 0, n, row.data());
    GetPictureRow(deposit_plane, int16_t(plane_y), int16_t(plane_x), n, deposit.data());
    for (int16_t x = 0; x < n; ++x) {
      const uint32_t c = row[size_t(x)], d = deposit[size_t(x)];
      deposit[size_t(x)] =
          pack_10bit_triple(std::min(density_red(d) + density[(c >> 16) & 0xFF], 1023),
                            std::min(density_green(d) + density[(c >> 8) & 0xFF], 1023),
                            std::min(density_blue(d) + density[c & 0xFF], 1023));
    }
    PutPictureRow(deposit_plane, int16_t(plane_y), int16_t(plane_x), n, deposit.data());
  }
  if (record_it) {
    const QDRect all{0, 0, document->height, document->width};
    save_rect_for_undo(document, all, kRecordClear);
    for (int16_t y = 0; y < document->height; ++y) {
      GetPictureRow(canvas_plane, y, 0, w, row.data());
      for (uint32_t& c : row) c |= 0x00FFFFFFu;  // the selection byte kept
      PutPictureRow(canvas_plane, y, 0, w, row.data());
    }
    finish_undo_entry();
  }
  update_layer_bounds(l, false);
  update_watercolor_rect(l, nullptr, false);
  invalidate_floater(document, l);
  if (record_it) {
    mark_document_changed(document);
    record(kRecordLoadBackgroundIntoWaterColorLayer);
  }
  return true;
}

bool diffuse_watercolor_layer() {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  auto* l = dynamic_cast<water_color_layer*>(document->current_floater);
  if (l == nullptr) return false;
  QDRect r{0, 0, 0, 0};
  if (watercolor_step(l, &r) == 0) return false;
  update_watercolor_rect(l, &r, false);
  invalidate_floater(document, l);
  return true;
}

const std::vector<WaterColorScriptCommand>& watercolor_script_commands() {
  static const std::vector<WaterColorScriptCommand> commands = {
      {"create_new_water_color_layer", kRecordCreateWaterColorLayer},
      {"dry_water_color_layer", kRecordDryWaterColorLayer},
      {"wet_entire_water_color_layer", kRecordWetEntireWaterColorLayer},
      {"load_background_into_water_color_layer", kRecordLoadBackgroundIntoWaterColorLayer},
      {"diffuse_water_color_layer", kRecordDiffuseWaterColorLayer},
      {"create_new_liquid_ink_layer", kRecordCreateLiquidInkLayer},
      {"dry", kRecordDryDigitalWatercolor},
      {"diffuse", kRecordDiffuseDigitalWatercolor},
  };
  return commands;
}

bool parse_watercolor_script_line(const std::string& line, std::vector<uint8_t>* out) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  const size_t stop = line.find_first_of(" \t\r\n", start);
  const WaterColorScriptCommand* c = command_named(line.substr(start, stop - start));
  if (c == nullptr) return false;
  if (stop != std::string::npos && line.find_first_not_of(" \t\r\n", stop) != std::string::npos)
    return false;  // the end of the line must follow the name
  if (out != nullptr) {
    out->assign(8, 0);
    bw::platform::StoreBE16(out->data(), uint16_t(c->type));
    bw::platform::StoreBE32(out->data() + 4, 8);
  }
  return true;
}

bool print_watercolor_script_record(const uint8_t* bytes, size_t size, std::string* line) {
  if (bytes == nullptr || size != 8 || bw::platform::LoadBE32(bytes + 4) != 8) return false;
  const WaterColorScriptCommand* c = command_of_type(int16_t(bw::platform::LoadBE16(bytes)));
  if (c == nullptr) return false;
  if (line != nullptr) *line = c->name;
  return true;
}

bool play_watercolor_script_record(const uint8_t* bytes, size_t size) {
  if (!print_watercolor_script_record(bytes, size, nullptr)) return false;
  switch (int16_t(bw::platform::LoadBE16(bytes))) {
    case kRecordCreateWaterColorLayer:
      // A layer that cannot be made stops the script with the reason.
      if (const Status made = new_watercolor_layer(false, false).status();
          !made.ok() && !made.cancelled()) {
        report_failure(made);
        return false;
      }
      break;
    case kRecordDryWaterColorLayer:
      dry_watercolor_layer();
      break;
    case kRecordDryDigitalWatercolor:
      play_dry_digital_watercolor_record();
      break;
    case kRecordDiffuseDigitalWatercolor:
      play_diffuse_digital_watercolor_record();
      break;
    case kRecordWetEntireWaterColorLayer:
      wet_entire_watercolor_layer();
      break;
    case kRecordLoadBackgroundIntoWaterColorLayer:
      load_background_into_watercolor_layer(true);
      break;
    case kRecordCreateLiquidInkLayer:
      if (const Status made = new_liquid_ink_layer(false, false).status();
          !made.ok() && !made.cancelled()) {
        report_failure(made);
        return false;
      }
      break;
    default:
      diffuse_watercolor_layer();
      break;
  }
  return true;
}
