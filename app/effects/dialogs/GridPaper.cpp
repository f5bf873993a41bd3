#include "app/effects/dialogs/GridPaper.h"

#include <bit>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/undo/UndoStack.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/dialogs/GridOptions.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/CursorManager.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"

namespace bw::effectsdialogs {
namespace grid_paper_detail {

namespace bp = bw::platform;
namespace fx = bw::effectsclassic;
namespace sc = bw::scriptcore;
using sc::kRecordGridPaper;

constexpr int16_t kOutOfMemoryAlert = 11;
constexpr int16_t kProgressMessage = 47;  // of string table 1
// Where nothing of the grid was painted in a transparent row.
constexpr uint32_t kUnpainted = 0xFF000000u;

GridSettings g_settings;

float load_float(const uint8_t* p) {
  return std::bit_cast<float>(bp::LoadBE32(p));
}
void store_float(uint8_t* p, float v) {
  bp::StoreBE32(p, std::bit_cast<uint32_t>(v));
}

std::vector<uint8_t> make_record(const GridSettings& g) {
  std::vector<uint8_t> r(kGridPaperRecordBytes, 0);
  uint8_t* b = r.data();
  bp::StoreBE16(b, uint16_t(kRecordGridPaper));
  bp::StoreBE32(b + 4, uint32_t(kGridPaperRecordBytes));
  store_float(b + 8, g.origin_h);
  store_float(b + 12, g.origin_v);
  store_float(b + 16, g.spacing_h);
  store_float(b + 20, g.spacing_v);
  store_float(b + 24, g.thickness);
  bp::StoreBE32(b + 28, g.colour & 0x00FFFFFFu);
  bp::StoreBE32(b + 32, g.background & 0x00FFFFFFu);
  bp::StoreBE16(b + 36, uint16_t(g.type));
  for (size_t i = 0; i < 3; ++i) bp::StoreBE16(b + 38 + 2 * i, uint16_t(g.units[i]));
  bp::StoreBE16(b + 44, g.transparent != 0 ? 1 : 0);
  return r;
}

bool read_record(const uint8_t* b, size_t size, GridSettings* g) {
  if (b == nullptr || size < size_t(kGridPaperRecordBytes)) return false;
  g->origin_h = load_float(b + 8);
  g->origin_v = load_float(b + 12);
  g->spacing_h = load_float(b + 16);
  g->spacing_v = load_float(b + 20);
  g->thickness = load_float(b + 24);
  g->colour = bp::LoadBE32(b + 28) & 0x00FFFFFFu;
  g->horizontal_colour = g->colour;
  g->background = bp::LoadBE32(b + 32) & 0x00FFFFFFu;
  g->type = int16_t(bp::LoadBE16(b + 36));
  for (size_t i = 0; i < 3; ++i) g->units[i] = int16_t(bp::LoadBE16(b + 38 + 2 * i));
  g->transparent = bp::LoadBE16(b + 44) != 0 ? 1 : 0;
  return true;
}

void record_grid_paper() {
  const std::vector<uint8_t> r = make_record(g_settings);
  fx::write_effect_record(kRecordGridPaper, r.data() + 8, int32_t(r.size()) - 8);
}

// --- The script command ------------------------------------------------------------

bool fail_with_parse_error(sc::ScriptLineContext* line, sc::ScriptTextError fallback) {
  const int16_t code = sc::script_parse_state().error;
  line->error = code != 0 ? code : int16_t(fallback);
  return false;
}

// "red", "green" and "blue" (0 to 255 each) packed as 0x00RRGGBB.
bool read_colour(const char** p, uint32_t* colour) {
  uint32_t packed = 0;
  for (const char* part : {"red", "green", "blue"}) {
    int16_t v = 0;
    if (!sc::read_short_arg(p, part, &v, 0, 255)) return false;
    packed = (packed << 8) | uint32_t(v);
  }
  *colour = packed;
  return true;
}

bool parse_grid_paper(sc::ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const std::string text = line->line + '\r';
  const char* p = text.c_str() + line->cursor;
  GridSettings g;
  constexpr double kNoRange[2] = {1.0, 0.0};  // maximum below minimum: taken as written
  if (!sc::read_short_arg(&p, "kind", &g.type, 0, 10) || !sc::expect_keyword(&p, "offset") ||
      !sc::read_float_arg(&p, "x", &g.origin_h, kNoRange[0], kNoRange[1]) ||
      !sc::read_float_arg(&p, "y", &g.origin_v, kNoRange[0], kNoRange[1]) ||
      !sc::expect_keyword(&p, "spacing") ||
      !sc::read_float_arg(&p, "x", &g.spacing_h, 0.0, 100000.0) ||
      !sc::read_float_arg(&p, "y", &g.spacing_v, 0.0, 100000.0) ||
      !sc::read_float_arg(&p, "thickness", &g.thickness, 0.0, 10000.0) ||
      !sc::expect_keyword(&p, "units") || !sc::read_short_arg(&p, "x", &g.units[0], 0, 10) ||
      !sc::read_short_arg(&p, "y", &g.units[1], 0, 10) ||
      !sc::read_short_arg(&p, "thickness", &g.units[2], 0, 10))
    return fail_with_parse_error(line, sc::ScriptTextError::kTextLeft);
  g.transparent = sc::optional_keyword(&p, "transparent") ? 1 : 0;
  if (!sc::expect_end_of_line(&p))
    return fail_with_parse_error(line, sc::ScriptTextError::kTextLeft);
  std::string next;
  if (!line->next_line || !line->next_line(&next)) {
    line->detail = "grid_paper2";
    return fail_script_line(line, sc::ScriptTextError::kScriptEnded);
  }
  const std::string second = next + '\r';
  const char* q = second.c_str();
  if (!sc::expect_keyword(&q, "grid_paper2") || !sc::expect_keyword(&q, "color") ||
      !read_colour(&q, &g.colour) || !sc::expect_keyword(&q, "background_color") ||
      !read_colour(&q, &g.background) || !sc::expect_end_of_line(&q))
    return fail_with_parse_error(line, sc::ScriptTextError::kWrongKeyword);
  line->cursor = text.size() - 1;
  if (records == nullptr) return true;
  const std::vector<uint8_t> r = make_record(g);
  records->insert(records->end(), r.begin(), r.end());
  return true;
}

bool print_grid_paper(const uint8_t* b, size_t size, std::vector<std::string>* lines) {
  GridSettings g;
  if (!read_record(b, size, &g)) return false;
  char text[320];
  std::snprintf(text, sizeof text,
                "grid_paper kind %d offset x %8.3f y %8.3f spacing x %8.3f y %8.3f thickness "
                "%8.3f units x %d y %d thickness %d%s",
                int(g.type), double(g.origin_h), double(g.origin_v), double(g.spacing_h),
                double(g.spacing_v), double(g.thickness), int(g.units[0]), int(g.units[1]),
                int(g.units[2]), g.transparent != 0 ? " transparent" : "");
  lines->push_back(text);
  const auto part = [](uint32_t c, int shift) { return int((c >> shift) & 0xFF); };
  std::snprintf(text, sizeof text,
                "grid_paper2 color red %d green %d blue %d background_color red %d green %d "
                "blue %d",
                part(g.colour, 16), part(g.colour, 8), part(g.colour, 0), part(g.background, 16),
                part(g.background, 8), part(g.background, 0));
  lines->push_back(text);
  return true;
}

bool play_grid_paper(const uint8_t* bytes, size_t size, const sc::ScriptPlayback&) {
  GridSettings g;
  if (!read_record(bytes, size, &g)) return false;
  g_settings = g;
  return played_ok(grid_paper_command(true));
}

constexpr sc::ScriptField kFields[] = {
    {.name = "offset x", .type = sc::ScriptFieldType::kFloat, .label = 172},
    {.name = "offset y", .type = sc::ScriptFieldType::kFloat, .label = 173},
    {.name = "spacing x",
     .type = sc::ScriptFieldType::kFloat,
     .minimum = 1,
     .maximum = 100000,
     .label = 174},
    {.name = "spacing y",
     .type = sc::ScriptFieldType::kFloat,
     .minimum = 1,
     .maximum = 100000,
     .label = 175},
    {.name = "thickness", .type = sc::ScriptFieldType::kFloat, .label = 176},
    {.name = "color", .type = sc::ScriptFieldType::kColour, .label = 177},
    {.name = "background_color", .type = sc::ScriptFieldType::kColour, .label = 178},
    {.name = "kind", .type = sc::ScriptFieldType::kInt16, .minimum = 1, .maximum = 4, .label = 120},
    {.name = "units x", .type = sc::ScriptFieldType::kInt16, .label = 117},
    {.name = "units y", .type = sc::ScriptFieldType::kInt16, .label = 118},
    {.name = "units thickness", .type = sc::ScriptFieldType::kInt16, .label = 119},
    {.name = "transparent", .type = sc::ScriptFieldType::kCheck, .label = 179},
};

constexpr sc::ScriptCommandDecl kCommand = sc::script_command(
    kRecordGridPaper, kFields,
    {.parse = &parse_grid_paper, .print = &print_grid_paper, .play = &play_grid_paper});

// One row merged with its grid row: without a selection limiting it every
// pixel takes the grid's colour, else by how much the pixel is selected
// (its top byte m: 0 takes the grid, 255 stays); transparent rows merge
// only what the grid painted. Every pixel keeps its top byte.
void merge_row(uint32_t* row, const uint32_t* grid, int32_t n, bool whole) {
  for (int32_t x = 0; x < n; ++x) {
    const uint32_t ink = grid[x];
    if (ink == kUnpainted) continue;
    const uint32_t old = row[x];
    const uint32_t top = old & 0xFF000000u;
    if (whole) {
      row[x] = top | (ink & 0x00FFFFFFu);
      continue;
    }
    const uint32_t m = top >> 24;
    if (m == 255) continue;
    const uint32_t f = (255 - m) * 257;  // 16-bit share of the grid colour
    uint32_t out = top;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int32_t a = int32_t((old >> shift) & 0xFF), b = int32_t((ink >> shift) & 0xFF);
      const int32_t v = a + int32_t((int64_t(b - a) * f + 32767) / 65535);
      out |= uint32_t(v & 0xFF) << shift;
    }
    row[x] = out;
  }
}

}  // namespace grid_paper_detail

GridSettings& grid_paper_settings() {
  return grid_paper_detail::g_settings;
}

Status grid_paper_command(bool replaying) {
  namespace gp = grid_paper_detail;
  if (get_current_picture() == nullptr) return Status::from_code(kVXErrNotFound);
  if (!replaying) {
    // Changes stay in a copy until the grid is painted.
    GridSettings edited = gp::g_settings;
    if (!grid_options_dialog(edited)) return Status::from_code(kVXErrUserCancelled);
    gp::g_settings = edited;
  }
  gp::fx::EffectTarget t;
  Status status;
  // Nothing to paint (no view, a group): nothing is recorded.
  if (!gp::fx::resolve_effect_target(!replaying, &t, &status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  const int32_t width = t.rect.right - t.rect.left, height = t.rect.bottom - t.rect.top;
  if (width <= 0 || height <= 0) return Status::success();
  std::vector<uint32_t> row, grid;
  try {
    row.resize(size_t(width));
    grid.resize(size_t(width));
  } catch (const std::bad_alloc&) {
    return Status::alert(gp::kOutOfMemoryAlert, kVXErrNoMemory);
  }
  if (t.as_layer != nullptr)
    save_floater_rect_for_undo(t.document, &t.rect, gp::kRecordGridPaper);
  else
    save_rect_for_undo(t.document, t.rect, gp::kRecordGridPaper);
  const GridSettings& g = gp::g_settings;
  TilePicture* plane = colour_plane_of(t.target);
  begin_progress(localized_string_or(1, gp::kProgressMessage, "Filling"));
  for (int32_t y = t.rect.top; y < t.rect.bottom; ++y) {
    ReadPictureRow(plane, y, t.rect.left, width, row.data());
    // The grid is rendered at the row's canvas place, so a layer's grid
    // lies where the canvas's would.
    const auto canvas_y = int16_t(t.canvas_rect.top + (y - t.rect.top));
    if (g.transparent != 0) std::fill(grid.begin(), grid.end(), gp::kUnpainted);
    render_grid_rect(g,
                     QDRect{canvas_y, t.canvas_rect.left, int16_t(canvas_y + 1),
                            int16_t(t.canvas_rect.left + width)},
                     grid.data());
    gp::merge_row(row.data(), grid.data(), width, t.whole);
    WritePictureRow(plane, y, t.rect.left, width, row.data());
    if (update_progress_clamped(int32_t((int64_t(y - t.rect.top) << 16) / height))) {
      end_progress();
      undo_command(true);
      return Status::from_code(kVXErrUserCancelled);
    }
  }
  end_progress();
  MarkDocumentChanged(t.document, true);
  finish_undo_entry();
  inval_picture_rect(t.document, t.canvas_rect);
  Quarn::Brushwerk::Menus::update_menus();
  gp::record_grid_paper();
  return Status::success();
}

void register_grid_paper() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("grid_paper_command", [](const menus::EffectArguments&) {
    const Status done = grid_paper_command(false);
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
  bw::scriptcore::register_script_command_decl(grid_paper_detail::kCommand);
}

void reset_grid_paper_for_tests() {
  grid_paper_detail::g_settings = GridSettings{};
}

}  // namespace bw::effectsdialogs
