#include "app/document/selection/SelectionScriptCommands.h"

#include "app/document/selection/SelectionCommands.h"
#include "app/document/selection/SelectionDrawModes.h"
#include "app/document/selection/SelectionLibrary.h"
#include "app/document/selection/ShapeCreation.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "app/document/layers/LayerScripts.h"
#include "app/document/layers/LayerStacking.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/ChannelScriptCommands.h"
#include "app/document/selection/FloatingSelection.h"
#include "app/document/selection/FloatingSelectionCommands.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/FrisketScriptCommands.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MarqueeOutline.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionPixels.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextErrors.h"
#include "app/services/Status.h"
#include "platform/os/endian.h"
#include "platform/toolbox/surface.h"

using namespace bw::scriptcore;

namespace {

// The undo entry's name (its command id).
constexpr int16_t kUndoTranslateSelection = 249;
constexpr uint32_t kHeaderBytes = 8;
// From this script version on, "sel_none" ends the document's selection and
// "deselect" deselects the current layer; older scripts do both for either.
constexpr int32_t kSeparateDeselectVersion = 6;

bool parse_deselect(ScriptLineContext* line, int16_t variant, std::vector<uint8_t>* records) {
  for (size_t i = line->cursor; i < line->line.size(); ++i) {
    const char ch = line->line[i];
    if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') {
      line->error = static_cast<int16_t>(ScriptTextError::kTextLeft);
      return false;
    }
  }
  uint8_t header[kHeaderBytes];
  bw::platform::StoreBE16(header, uint16_t(kRecordDeselect));
  bw::platform::StoreBE16(header + 2, uint16_t(variant != 0 ? 1 : 0));
  bw::platform::StoreBE32(header + 4, kHeaderBytes);
  records->insert(records->end(), header, header + kHeaderBytes);
  return true;
}

bool print_deselect(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (size < kHeaderBytes) return false;
  lines->push_back((bw::platform::LoadBE16(bytes + 2) & 1) != 0 ? "sel_none" : "deselect");
  return true;
}

bool play_deselect(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  if (size < kHeaderBytes) return false;
  canvas* document = get_current_picture();
  const bool document_selection = (bw::platform::LoadBE16(bytes + 2) & 1) != 0;
  const bool both = playback.version < kSeparateDeselectVersion;
  if (both || document_selection) deselect_document(document);
  if (both || !document_selection) deselect_layers(document, true);
  return true;
}

// "float_selection top T left L bottom B right R [rectangular] [option]".
bool parse_float(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  int16_t rect[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    static const char* const kKeys[4] = {"top", "left", "bottom", "right"};
    const std::string key = next_line_word(line);
    if (key.empty()) return fail_script_line(line, ScriptTextError::kLineEndedEarly);
    if (key != kKeys[i]) return fail_script_line(line, ScriptTextError::kOtherKeyword);
    const std::string number = next_line_word(line);
    if (number.empty()) return fail_script_line(line, ScriptTextError::kLineEndedEarly);
    size_t used = 0;
    long long v = 0;
    try {
      v = std::stoll(number, &used, 10);
    } catch (const std::out_of_range&) {
      v = number[0] == '-' ? -32767 : 32767;
      used = number.size();
    } catch (const std::exception&) {
      return fail_script_line(line, ScriptTextError::kNotANumber);
    }
    if (used != number.size()) return fail_script_line(line, ScriptTextError::kNotANumber);
    // Held to the rectangle's range, as the other selection rectangles are:
    // recorded scripts carry sides beyond it.
    rect[i] = int16_t(std::clamp<long long>(v, -32767, 32767));
  }
  uint8_t flags[2] = {0, 0};
  std::string word = next_line_word(line);
  if (word == "rectangular") {
    flags[0] = 1;
    word = next_line_word(line);
  }
  if (word == "option") {
    flags[1] = 1;
    word = next_line_word(line);
  }
  if (!word.empty()) return fail_script_line(line, ScriptTextError::kTextLeft);
  uint8_t record[kFloatRecordLength];
  bw::platform::StoreBE16(record, uint16_t(kRecordFloatSelection));
  bw::platform::StoreBE16(record + 2, 0);
  bw::platform::StoreBE32(record + 4, uint32_t(kFloatRecordLength));
  record[8] = flags[0];
  record[9] = flags[1];
  for (size_t i = 0; i < 4; ++i) bw::platform::StoreBE16(record + 10 + 2 * i, uint16_t(rect[i]));
  records->insert(records->end(), record, record + kFloatRecordLength);
  return true;
}

bool print_float(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (size < size_t(kFloatRecordLength)) return false;
  std::string text = "float_selection";
  static const char* const kKeys[4] = {" top ", " left ", " bottom ", " right "};
  for (size_t i = 0; i < 4; ++i)
    text += kKeys[i] + std::to_string(int16_t(bw::platform::LoadBE16(bytes + 10 + 2 * i)));
  if (bytes[8] != 0) text += " rectangular";
  if (bytes[9] != 0) text += " option";
  lines->push_back(text);
  return true;
}

// Labels of string table 24: rectangular 298, option 299, the rectangle's
// top, left, bottom and right 82 to 85.
bool describe_float(const uint8_t*, size_t size, int32_t base_position) {
  if (size < size_t(kFloatRecordLength)) return false;
  const auto describe = &describe_document_field;
  for (int16_t i = 0; i < 2; ++i) {
    ScriptFieldDescription flag;
    flag.kind = kFieldBoolean8;
    flag.label = int16_t(298 + i);
    flag.position = base_position + 8 + i;
    flag.size = 1;
    describe(flag);
  }
  for (int16_t i = 0; i < 4; ++i) {
    ScriptFieldDescription side;
    side.kind = kFieldInteger16;
    side.label = int16_t(82 + i);
    side.position = base_position + 10 + 2 * i;
    side.size = 2;
    side.minimum = -32767;
    side.maximum = 32767;
    describe(side);
  }
  return true;
}

bool play_float(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  if (size < size_t(kFloatRecordLength)) return false;
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  QDRect r{int16_t(bw::platform::LoadBE16(bytes + 10)), int16_t(bw::platform::LoadBE16(bytes + 12)),
           int16_t(bw::platform::LoadBE16(bytes + 14)),
           int16_t(bw::platform::LoadBE16(bytes + 16))};
  if (playback.map_coordinates) playback_transform_rect(&r);
  if (!has_active_selection(document, nullptr)) {
    if (!list_is_empty(&document->friskets)) {
      document->selection_active = 1;
      document->marquee_shown = 1;
    } else {
      document->target_rect = r;
    }
  }
  picture* source = document;
  if (auto* l = dynamic_cast<picture*>(document->current_floater);
      l != nullptr && l->kind == kFloaterPixel)
    source = l;
  deselect_layer(document, false);
  const Status floated = float_selection_to_layer(document, source, document->rect_selection != 0,
                                                  bytes[9] != 0, true, true);
  if (floated.ok()) {
    deselect_document(document);
    scroll_layer_list_to_current(document);
    return true;
  }
  rebuild_channel_list(document);
  // An empty area floats nothing and the script goes on; a float that
  // failed stops it with its reason (it used to go on as if done).
  if (floated.cancelled()) return true;
  report_failure(floated);
  return false;
}

constexpr ScriptField kTranslateFields[] = {
    {.name = "dx", .label = 154, .shown = ScriptFieldShown::kUnranged},
    {.name = "dy", .label = 155, .shown = ScriptFieldShown::kUnranged},
};

bool play_translate(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size < size_t(kTranslateSelectionRecordLength)) return false;
  EditArea* view = current_edit_area();
  if (view == nullptr || view->document == nullptr) return false;
  translate_selection_by(view, int16_t(bw::platform::LoadBE16(bytes + 8)),
                         int16_t(bw::platform::LoadBE16(bytes + 10)));
  return true;
}

}  // namespace

bool translate_selection_by(EditArea* view, int16_t dx, int16_t dy) {
  if (view == nullptr || view->document == nullptr) return false;
  canvas* c = view->document;
  const QDRect old = c->marquee_rect;
  // 32-bit sums: a marquee near the 16-bit limits must not wrap back onto
  // the picture.
  const int32_t top = old.top + dy, bottom = old.bottom + dy;
  const int32_t left = old.left + dx, right = old.right + dx;
  if (top >= c->height || bottom < 0 || left >= c->width || right < 0) return false;
  const QDRect moved{int16_t(std::max(top, 0)), int16_t(std::max(left, 0)),
                     int16_t(std::min(bottom, int32_t(c->height))),
                     int16_t(std::min(right, int32_t(c->width)))};
  set_marquee_visible(view, false);
  release_marquee_outline(c);
  if (prepare_undo(kUndoTranslateSelection, c) != nullptr) {
    const QDRect changed = qd_rect_empty(old) ? moved : qd_rect_union(old, moved);
    save_rect_for_undo_ex(c, qd_rect_intersect(changed, QDRect{0, 0, c->height, c->width}), true,
                          kUndoTranslateSelection);
  }
  offset_selection_mask(c, dx, dy);
  c->marquee_rect = moved;
  update_marquee_bounds(c, &moved);
  mark_document_changed(c);
  set_marquee_visible(view, true);
  record_translate_selection(dx, dy);
  return true;
}

void record_translate_selection(int16_t dx, int16_t dy) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordTranslateSelection, 0, kTranslateSelectionRecordLength);
  const int16_t offsets[2] = {dx, dy};
  write(offsets, 4, 1);
}

bool drag_marquee(EditArea* view, LongPoint press, const std::vector<LongPoint>& pointer) {
  if (view == nullptr || view->document == nullptr || pointer.empty()) return false;
  canvas* c = view->document;
  const QDRect r = c->marquee_rect;
  const LongPoint start = edit_area_view_to_picture_fx(*view, press);
  // The picture offset of a pointer, in 16.16 units and in whole pixels.
  auto offset_fx = [&](LongPoint at) {
    const LongPoint p = edit_area_view_to_picture_fx(*view, at);
    return LongPoint{p.x - start.x, p.y - start.y};
  };
  LongPoint shown{0, 0};
  draw_rect_outline_offset(view, r, 0, 0, bw::platform::kGreyPattern);
  for (size_t i = 0; i + 1 < pointer.size(); ++i) {
    const LongPoint now = offset_fx(pointer[i]);
    if (now.x == shown.x && now.y == shown.y) continue;
    draw_rect_outline_offset(view, r, shown.x, shown.y, bw::platform::kGreyPattern);
    draw_rect_outline_offset(view, r, now.x, now.y, bw::platform::kGreyPattern);
    shown = now;
    const int16_t dh = int16_t(now.x >> 16), dv = int16_t(now.y >> 16);
    selection_info_changed(InfoRect{int16_t(r.top + dv), int16_t(r.left + dh),
                                    int16_t(r.bottom + dv), int16_t(r.right + dh)},
                           true);
  }
  draw_rect_outline_offset(view, r, shown.x, shown.y, bw::platform::kGreyPattern);
  // Whole picture pixels of the press and the release, floored.
  const LongPoint end = edit_area_view_to_picture_fx(*view, pointer.back());
  const int32_t dh = (end.x >> 16) - (start.x >> 16), dv = (end.y >> 16) - (start.y >> 16);
  if (dh == 0 && dv == 0) return false;
  return translate_selection_by(view, int16_t(std::clamp(dh, -32767, 32767)),
                                int16_t(std::clamp(dv, -32767, 32767)));
}

void register_selection_script_commands() {
  register_frisket_script_commands();
  register_selection_command_scripts();
  register_floating_selection_script_commands();
  register_shape_creation_commands();
  register_selection_library_commands();
  register_draw_mode_commands();
  register_channel_script_commands();
  ScriptCommandDecl translate = script_command(kRecordTranslateSelection, kTranslateFields);
  translate.entries = {.play = &play_translate};
  register_script_command_decl(translate);
  ScriptCommandDecl float_selection = script_command(kRecordFloatSelection);
  float_selection.entries = {.parse = &parse_float,
                             .print = &print_float,
                             .describe = &describe_float,
                             .play = &play_float};
  register_script_command_decl(float_selection);
  ScriptCommandDecl deselect = script_command(kRecordDeselect);
  deselect.entries = {.parse = &parse_deselect, .print = &print_deselect, .play = &play_deselect};
  register_script_command_decl(deselect);
}
