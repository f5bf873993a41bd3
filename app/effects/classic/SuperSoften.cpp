#include "app/effects/classic/SuperSoften.h"

#include <algorithm>
#include <cstdio>

#include "app/document/compositing/SelectionRows.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/SoftenKernel.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/CursorManager.h"
#include "app/services/DialogFields.h"
#include "app/services/InterfaceState.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace bw::effectsclassic {
namespace super_soften_detail {

using namespace bw::scriptcore;
namespace bp = bw::platform;

SuperSoftenSettings g_settings;

constexpr int16_t kRadiusItem = 3;
constexpr int16_t kWrapsItem = 4;
constexpr double kRadiusMax = 10000.0;

// The colour plane seen as lines that wrap (or repeat their edge pixel)
// past the picture and are written back through the selection.
struct Lines {
  picture* target = nullptr;
  TilePicture* pixels = nullptr;
  int32_t height = 0;
  int32_t width = 0;
  bool wraps = false;
};

// The line of `size` pixels at [first, first + count): the inside part
// read by `read` (from, n, at), the rest wrapped around or repeated.
template <class Read>
bool read_line(int32_t first, int32_t count, int32_t size, bool wraps, uint32_t* line,
               const Read& read) {
  const int32_t from = std::max(first, 0);
  const int32_t to = std::min(first + count, size);
  if (to <= from) return true;
  bool ok = read(from, to - from, line + (from - first));
  const int32_t lead = from - first;
  const int32_t tail = first + count - to;
  if (wraps) {
    // A line longer than the picture reads its far end once, then repeats.
    for (int32_t k = 0; k < lead; ++k) {
      const int32_t x = ((first + k) % size + size) % size;
      ok = read(x, 1, line + k) && ok;
    }
    for (int32_t k = 0; k < tail; ++k) {
      const int32_t x = (to + k) % size;
      ok = read(x, 1, line + (to - first) + k) && ok;
    }
    return ok;
  }
  std::fill(line, line + lead, line[lead]);
  std::fill(line + (to - first), line + count, line[to - first - 1]);
  return ok;
}

bool read_row(void* data, int32_t row, int32_t first, int32_t count, uint32_t* line) {
  const Lines& l = *static_cast<Lines*>(data);
  const int32_t y = std::clamp(row, 0, l.height - 1);
  return read_line(first, count, l.width, l.wraps, line, [&](int32_t x, int32_t n, uint32_t* at) {
    return ReadPictureRow(l.pixels, y, x, n, at);
  });
}

bool read_column(void* data, int32_t column, int32_t first, int32_t count, uint32_t* line) {
  const Lines& l = *static_cast<Lines*>(data);
  const int32_t x = std::clamp(column, 0, l.width - 1);
  return read_line(first, count, l.height, l.wraps, line, [&](int32_t y, int32_t n, uint32_t* at) {
    return ReadPictureColumn(l.pixels, int16_t(y), int16_t(x), int16_t(n), at);
  });
}

bool write_row(void* data, int32_t row, int32_t first, int32_t count, const uint32_t* line) {
  const Lines& l = *static_cast<Lines*>(data);
  const int32_t from = std::max(first, 0), to = std::min(first + count, l.width);
  if (row < 0 || row >= l.height || to <= from) return true;
  // The writer blends in place: hand it a copy.
  std::vector<uint32_t> copy(line + (from - first), line + (to - first));
  return put_layer_row_in_selection(l.target, int16_t(row), int16_t(from), int16_t(to - from),
                                    copy.data(), nullptr);
}

bool write_column(void* data, int32_t column, int32_t first, int32_t count, const uint32_t* line) {
  const Lines& l = *static_cast<Lines*>(data);
  const int32_t from = std::max(first, 0), to = std::min(first + count, l.height);
  if (column < 0 || column >= l.width || to <= from) return true;
  std::vector<uint32_t> copy(line + (from - first), line + (to - first));
  return put_layer_column_in_selection(l.target, int16_t(from), int16_t(column), int16_t(to - from),
                                       copy.data(), nullptr);
}

// soften_box_line's twin for bytes 0, 1 and 2, each with its own running
// sum; byte 3 keeps its source value.
void colour_box_line(const uint32_t* source, uint32_t* destination, int32_t count, int32_t diameter,
                     const uint8_t* table) {
  std::copy(source, source + count, destination);
  const int32_t h = diameter / 2;
  if (count <= 2 * h) return;
  uint32_t sum[3] = {0, 0, 0};
  for (int32_t i = 0; i < diameter; ++i)
    for (int c = 0; c < 3; ++c) sum[c] += (source[i] >> (8 * c)) & 0xFF;
  for (int32_t p = h;; ++p) {
    destination[p] = (source[p] & 0xFF000000u) | uint32_t(table[sum[2]]) << 16 |
                     uint32_t(table[sum[1]]) << 8 | table[sum[0]];
    if (p + h + 1 >= count) break;
    for (int c = 0; c < 3; ++c)
      sum[c] += ((source[p + h + 1] >> (8 * c)) & 0xFF) - ((source[p - h] >> (8 * c)) & 0xFF);
  }
}

constexpr ScriptField kFields[] = {
    {.name = "wraps",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 255,
     // 105 names another command's field in our tables.
     .label = 850,
     .shown = ScriptFieldShown::kCheckBox,
     .line_place = 1},
    {.name = "radius",
     .type = ScriptFieldType::kFixed,
     .minimum = 0,
     .maximum = kRadiusMax,
     .label = 104,
     .shown = ScriptFieldShown::kSlider,
     .step = 65536 / 10,
     .form = "%8.3f",
     .shown_minimum = 0,
     .shown_maximum = 127},
};

bool play_super_soften(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < 14) return false;
  g_settings.wraps = bp::LoadBE16(bytes + 8) != 0;
  g_settings.radius = int32_t(bp::LoadBE32(bytes + 10));
  Status done = super_soften(true);
  if (done.ok() || done.cancelled()) return true;
  report_failure(done);
  return false;
}

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordSuperSoften, kFields, {.play = &play_super_soften});

void write_record(const SuperSoftenSettings& s) {
  uint8_t payload[6];
  bp::StoreBE16(payload, s.wraps ? 1 : 0);
  bp::StoreBE32(payload + 2, uint32_t(s.radius));
  write_effect_record(kRecordSuperSoften, payload, 6);
}

}  // namespace super_soften_detail

namespace ssd = super_soften_detail;

SuperSoftenSettings& super_soften_settings() {
  return ssd::g_settings;
}

int32_t super_soften_whole_radius(const QDRect& rect, int32_t radius) {
  const int32_t b = soften_whole_radius(radius);
  return std::min({b, (rect.bottom - rect.top) / 3, (rect.right - rect.left) / 3});
}

Status super_soften_rect(QDRect* rect, int32_t radius, bool wraps, picture* target) {
  TilePicture* pixels = colour_plane_of(target);
  if (pixels == nullptr || target->height <= 0 || target->width <= 0) return Status::success();
  const SoftenPasses passes = plan_soften_passes(*rect, super_soften_whole_radius(*rect, radius));
  // The passes' own room, asked of the tile store before the buffers.
  const int64_t longest = std::max(passes.r3.width(), passes.r3.height());
  const int64_t room = 256 * int64_t(passes.diameter) + 8 * longest + 128;
  if (!EnsureTileMemory(GetTileManager(), room))
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  ssd::Lines held{target, pixels, target->height, target->width, wraps};
  SoftenLines lines;
  lines.data = &held;
  lines.read_row = &ssd::read_row;
  lines.read_column = &ssd::read_column;
  lines.write_row = &ssd::write_row;
  lines.write_column = &ssd::write_column;
  lines.filter = &ssd::colour_box_line;
  Status done = run_soften_passes(
      passes, lines, localized_string_or(1, kSuperSoftenProgressEntry, "Softening").UTF8CString());
  if (done.ok() || done.cancelled())
    *rect = QDRect{int16_t(std::max(passes.r3.top, 0)), int16_t(std::max(passes.r3.left, 0)),
                   int16_t(std::min<int32_t>(passes.r3.bottom, target->height)),
                   int16_t(std::min<int32_t>(passes.r3.right, target->width))};
  return done;
}

Status super_soften(bool replaying) {
  EffectTarget t;
  Status status;
  if (!resolve_effect_target(!replaying, &t, &status)) return status;
  if (!replaying && !super_soften_dialog(&ssd::g_settings))
    return Status::from_code(kVXErrUserCancelled);
  const SuperSoftenSettings s = ssd::g_settings;
  clear_user_cancelled();
  // The mask flag only tells the undo entry what the user was looking at:
  // the blur always works on the colour.
  const bool mask = t.mode == ChannelMode::kChannel;
  QDRect r = t.rect;
  const bool opened =
      t.as_layer != nullptr
          ? save_floater_rect_for_undo_ex(t.document, &r, mask, bw::scriptcore::kRecordSuperSoften)
          : save_rect_for_undo_ex(t.document, r, mask, bw::scriptcore::kRecordSuperSoften);
  if (!opened && t.document->undo_disabled == 0) return Status::alert(kAlertUndoFailed);
  Status done = super_soften_rect(&r, s.radius, s.wraps, t.target);
  if (!done.ok()) {
    // A cancel or a failure takes back the lines already written, so a
    // replayed script never goes on as if the blur had been made.
    if (opened) undo_command(true);
    clear_user_cancelled();
    inval_picture_rect(t.document, t.canvas_rect);
    return done;
  }
  if (opened) finish_undo_entry();
  if (t.as_layer != nullptr)
    invalidate_layer(t.document, t.as_layer);
  else
    inval_picture_rect(t.document, r);
  MarkDocumentChanged(t.document, true);
  ssd::write_record(s);
  Quarn::Brushwerk::Menus::update_menus();
  return Status::success();
}

bool super_soften_dialog(SuperSoftenSettings* settings) {
  namespace menus = Quarn::Brushwerk::Menus;
  using Kind = ssd::bp::DialogItemKind;
  if (menus::menu_flags().menus_disabled) return false;
  ssd::bp::ModalDialog dialog;
  dialog.resource_id = kSuperSoftenDialog;
  dialog.title = "Super Soften";
  dialog.items.push_back(ssd::bp::make_dialog_item(1, Kind::kButton, "OK"));
  dialog.items.push_back(ssd::bp::make_dialog_item(2, Kind::kButton, "Cancel"));
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", settings->radius / 65536.0);
  ssd::bp::DialogItem radius = ssd::bp::make_dialog_item(ssd::kRadiusItem, Kind::kEditText, text);
  radius.select_text = true;
  dialog.items.push_back(radius);
  ssd::bp::DialogItem wraps = ssd::bp::make_dialog_item(ssd::kWrapsItem, Kind::kCheckBox, "Wrap");
  wraps.checked = settings->wraps;
  dialog.items.push_back(wraps);
  set_arrow_cursor();
  menus::disable_menus(true);
  int16_t previous_script = 0;
  const bool forced = force_roman_keyboard(&previous_script);
  bool confirmed = false;
  double value = 0;
  while (ssd::bp::RunModalDialog(dialog) == ssd::bp::ModalDialogResult::kConfirmed) {
    // A value outside the field's range is told (by the reader) and the
    // dialog stays.
    if (!get_dialog_item_float(dialog.Find(ssd::kRadiusItem), &value, 0.0, ssd::kRadiusMax, true))
      continue;
    settings->radius = int32_t(value * 65536.0 + 0.5);
    settings->wraps = dialog.Find(ssd::kWrapsItem)->checked;
    confirmed = true;
    break;
  }
  if (forced) restore_keyboard_script(previous_script);
  menus::disable_menus(false);
  menus::update_menus();
  return confirmed;
}

void register_super_soften() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("super_soften_command", [](const menus::EffectArguments&) {
    Status done = super_soften(false);
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
  register_script_command_decl(ssd::kCommand);
}

void reset_super_soften_for_tests() {
  ssd::g_settings = {};
}

}  // namespace bw::effectsclassic
