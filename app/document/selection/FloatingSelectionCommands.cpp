#include "app/document/selection/FloatingSelectionCommands.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "app/document/compositing/CompositeKernelChoice.h"
#include "app/document/compositing/WetDepthRows.h"
#include "app/document/layers/FloaterCopy.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/layers/LayerScripts.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/InterfaceState.h"
#include "platform/os/endian.h"
#include "rip/CompositeMethods.h"
#include "rip/PicDB.h"
#include "rip/RIPGlobals.h"

using namespace bw::scriptcore;

namespace {

constexpr uint32_t kCanvasMaskBits = 0xFF000000u;
constexpr int32_t kDropRecordLength = 10;
constexpr int32_t kMoveDeltaLength = 12;
constexpr int32_t kMoveRectLength = 16;
// Labels of string table 24: masked; x and y of a move's delta; the
// rectangle's top, left, bottom and right from kMoveLabelTop on.
constexpr int16_t kDropLabelMasked = 300;
constexpr int16_t kMoveLabelX = 301, kMoveLabelY = 302;
constexpr int16_t kMoveLabelTop = 82;
// Where the commands sit in the script engine's tables.
// The busy cursor while the copies are made.
constexpr int16_t kDuplicateCursor = 4;
constexpr int16_t kResetCursor = -1;

int16_t record_int16(const uint8_t* p) {
  return int16_t(bw::platform::LoadBE16(p));
}

// One 16-bit field of a stored record, at its stream position, for the script editor.
void describe_word(int16_t kind, int16_t label, int32_t position, int32_t lowest, int32_t highest) {
  const auto describe = &describe_document_field;
  ScriptFieldDescription f;
  f.kind = kind;
  f.label = label;
  f.position = position;
  f.size = 2;
  f.minimum = lowest;
  f.maximum = highest;
  describe(f);
}

void put_float_header(std::vector<uint8_t>* out, int16_t type, int32_t length) {
  uint8_t h[8];
  bw::platform::StoreBE16(h, uint16_t(type));
  bw::platform::StoreBE16(h + 2, 0);
  bw::platform::StoreBE32(h + 4, uint32_t(length));
  out->insert(out->end(), h, h + 8);
}

void put_float_int16(std::vector<uint8_t>* out, int16_t v) {
  uint8_t b[2];
  bw::platform::StoreBE16(b, uint16_t(v));
  out->insert(out->end(), b, b + 2);
}

// A keyword and its value, held to -32767..32767.
bool read_keyed_short(ScriptLineContext* line, const char* key, int16_t* out) {
  const std::string k = next_line_word(line);
  if (k.empty()) return fail_script_line(line, ScriptTextError::kNoKeyword);
  if (k != key) return fail_script_line(line, ScriptTextError::kOtherKeyword);
  const std::string w = next_line_word(line);
  if (w.empty()) return fail_script_line(line, ScriptTextError::kLineEndedEarly);
  size_t used = 0;
  long long v = 0;
  try {
    v = std::stoll(w, &used, 10);
  } catch (const std::out_of_range&) {
    v = w[0] == '-' ? -32767 : 32767;
    used = w.size();
  } catch (const std::exception&) {
    return fail_script_line(line, ScriptTextError::kNotANumber);
  }
  if (used != w.size()) return fail_script_line(line, ScriptTextError::kNotANumber);
  *out = int16_t(std::clamp<long long>(v, -32767, 32767));
  return true;
}

bool line_ends(ScriptLineContext* line) {
  if (!next_line_word(line).empty()) return fail_script_line(line, ScriptTextError::kTextLeft);
  return true;
}

void write_drop_record(bool masked) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordDropFloatingSelection, 0, kDropRecordLength);
  const int16_t m = masked ? 1 : 0;
  write(&m, 2, 1);
}

void write_move_record(int16_t dx, int16_t dy) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordFloatMove, 0, kMoveDeltaLength);
  const int16_t d[2] = {dx, dy};
  write(d, 4, 1);
}

bool parse_drop(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const std::string word = next_line_word(line);
  if (!word.empty() && word != "masked")
    return fail_script_line(line, ScriptTextError::kOtherKeyword);
  if (!word.empty() && !line_ends(line)) return false;
  put_float_header(records, kRecordDropFloatingSelection, kDropRecordLength);
  put_float_int16(records, word.empty() ? 0 : 1);
  return true;
}

bool print_drop(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (size < size_t(kDropRecordLength)) return false;
  lines->emplace_back(record_int16(bytes + 8) != 0 ? "drop_floating_selection masked"
                                                   : "drop_floating_selection");
  return true;
}

bool describe_drop(const uint8_t*, size_t size, int32_t base_position) {
  if (size < size_t(kDropRecordLength)) return false;
  describe_word(kFieldBoolean16, kDropLabelMasked, base_position + 8, 0, 1);
  return true;
}

bool play_drop(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size < size_t(kDropRecordLength)) return false;
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  if (drop_floating_selection_into_canvas(document, record_int16(bytes + 8) != 0))
    invalidate_picture_rect(document, document->target_rect);
  return true;
}

constexpr const char* kRectKeys[4] = {"top", "left", "bottom", "right"};

// Variant 1 is "float_move_delta", 0 "float_move".
bool parse_move(ScriptLineContext* line, int16_t variant, std::vector<uint8_t>* records) {
  if (variant != 0) {
    int16_t x = 0, y = 0;
    if (!read_keyed_short(line, "x", &x) || !read_keyed_short(line, "y", &y) || !line_ends(line))
      return false;
    put_float_header(records, kRecordFloatMove, kMoveDeltaLength);
    put_float_int16(records, x);
    put_float_int16(records, y);
    return true;
  }
  int16_t r[4] = {};
  for (int i = 0; i < 4; ++i)
    if (!read_keyed_short(line, kRectKeys[i], &r[i])) return false;
  if (!line_ends(line)) return false;
  put_float_header(records, kRecordFloatMove, kMoveRectLength);
  for (int16_t v : r) put_float_int16(records, v);
  return true;
}

// The delta form's x and y, or the rectangle's top, left, bottom and right.
bool describe_move(const uint8_t* bytes, size_t size, int32_t base_position) {
  const uint32_t length = size >= 8 ? bw::platform::LoadBE32(bytes + 4) : 0;
  if (length == uint32_t(kMoveDeltaLength) && size >= size_t(kMoveDeltaLength)) {
    describe_word(kFieldInteger16, kMoveLabelX, base_position + 8, -32767, 32767);
    describe_word(kFieldInteger16, kMoveLabelY, base_position + 10, -32767, 32767);
    return true;
  }
  if (length != uint32_t(kMoveRectLength) || size < size_t(kMoveRectLength)) return false;
  for (int16_t i = 0; i < 4; ++i)
    describe_word(kFieldInteger16, int16_t(kMoveLabelTop + i), base_position + 8 + 2 * i, -32767,
                  32767);
  return true;
}

bool print_move(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  const uint32_t length = size >= 8 ? bw::platform::LoadBE32(bytes + 4) : 0;
  if (length == uint32_t(kMoveDeltaLength) && size >= size_t(kMoveDeltaLength)) {
    lines->push_back("float_move_delta x " + std::to_string(record_int16(bytes + 8)) + " y " +
                     std::to_string(record_int16(bytes + 10)));
    return true;
  }
  if (length != uint32_t(kMoveRectLength) || size < size_t(kMoveRectLength)) return false;
  std::string text = "float_move";
  for (int i = 0; i < 4; ++i)
    text += std::string(" ") + kRectKeys[i] + " " +
            std::to_string(record_int16(bytes + 8 + 2 * size_t(i)));
  lines->push_back(text);
  return true;
}

bool play_move(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  const uint32_t length = size >= 8 ? bw::platform::LoadBE32(bytes + 4) : 0;
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  if (length == uint32_t(kMoveDeltaLength) && size >= size_t(kMoveDeltaLength)) {
    int32_t dx = record_int16(bytes + 8), dy = record_int16(bytes + 10);
    if (playback.map_coordinates) playback_transform_point(&dx, &dy);
    move_selected_layers_by(document, int16_t(dx), int16_t(dy));
    return true;
  }
  if (length != uint32_t(kMoveRectLength) || size < size_t(kMoveRectLength)) return false;
  QDRect r{record_int16(bytes + 8), record_int16(bytes + 10), record_int16(bytes + 12),
           record_int16(bytes + 14)};
  if (playback.map_coordinates) playback_transform_rect(&r);
  move_selected_layers_by(document, int16_t(r.left - document->target_rect.left),
                          int16_t(r.top - document->target_rect.top));
  return true;
}

bool play_delete(const uint8_t*, size_t, const ScriptPlayback&) {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  delete_selected_layers(document);
  return true;
}

bool play_duplicate(const uint8_t*, size_t, const ScriptPlayback&) {
  canvas* document = get_current_picture();
  if (document == nullptr || document->current_floater == nullptr) return false;
  duplicate_selected_layers(document);
  return true;
}

}  // namespace

bool drop_floating_selection_into_canvas(canvas* document, bool masked) {
  if (document == nullptr) return false;
  auto* l = dynamic_cast<layer*>(document->current_floater);
  TilePicture* plane = colour_plane_of(document);
  if (l == nullptr || static_cast<cruiser*>(l) == document || !l->colour_plane.IsValid() ||
      plane == nullptr)
    return false;
  const QDRect r = qd_rect_intersect(l->bounds, QDRect{0, 0, document->height, document->width});
  if (qd_rect_empty(r)) return false;
  const int32_t n = r.right - r.left;
  std::vector<uint32_t> src, dst, mask;
  try {
    src.resize(size_t(n));
    dst.resize(size_t(n));
    mask.resize(size_t(n));
  } catch (const std::bad_alloc&) {
    // A drop that could not run is neither recorded nor marked done.
    show_document_alert(kAlertOutOfMemory);
    return false;
  }
  save_rect_for_undo(document, r, kUndoDropFloatingSelection);
  CompositeKernel kernel = nullptr;
  if (masked) {
    select_layer_composite_kernel(l, false);
    kernel = GetCompositeKernel(GetRIPGlobals());
  }
  for (int32_t y = r.top; y < r.bottom; ++y) {
    get_layer_row_wet(l, int16_t(y - l->origin_v), int16_t(r.left - l->origin_h), int16_t(n),
                      src.data());
    ReadPictureRow(plane, y, r.left, n, dst.data());
    for (int32_t i = 0; i < n; ++i) mask[size_t(i)] = dst[size_t(i)] & kCanvasMaskBits;
    if (masked) {
      // The kernel sees an opaque canvas, as the display does; the
      // canvas's top bytes are its selection, put back afterwards.
      for (uint32_t& d : dst) d |= kCanvasMaskBits;
      CallCompositePrologue(GetRIPGlobals(), r.left, y);
      if (kernel != nullptr) kernel(dst.data(), src.data(), int16_t(n));
    } else {
      for (int32_t i = 0; i < n; ++i) dst[size_t(i)] = src[size_t(i)];
    }
    for (int32_t i = 0; i < n; ++i)
      dst[size_t(i)] = (dst[size_t(i)] & ~kCanvasMaskBits) | mask[size_t(i)];
    WritePictureRow(plane, y, r.left, n, dst.data());
  }
  finish_undo_entry();
  mark_document_changed(document);
  write_drop_record(masked);
  return true;
}

bool move_selected_layers_by(canvas* document, int16_t dx, int16_t dy) {
  if (document == nullptr) return false;
  std::vector<cruiser*> moved;
  walk_selected_layers(document, false, [&](cruiser* f) { moved.push_back(f); });
  if (moved.empty()) return false;
  QDRect old{0, 0, 0, 0};
  for (cruiser* f : moved) old = qd_rect_empty(old) ? f->bounds : qd_rect_union(old, f->bounds);
  prepare_undo(kUndoFloatMove, document);
  for (cruiser* f : moved) {
    offset_layer(f, dy, dx);
    new_undo_shape_record(f, dx, dy);
    update_parent_group_bounds(f);
  }
  finish_undo_entry();
  invalidate_picture_rect(document, old);
  for (cruiser* f : moved) invalidate_layer(document, f);
  rebuild_channel_list(document);
  mark_document_changed(document);
  command_states_changed();
  write_move_record(dx, dy);
  return true;
}

bool delete_selected_layers(canvas* document) {
  if (document == nullptr) return false;
  std::vector<cruiser*> doomed;
  walk_selected_layers(document, false, [&](cruiser* f) { doomed.push_back(f); });
  if (doomed.empty()) return false;
  for (cruiser* f : doomed) invalidate_layer(document, f);
  // One undo step for every layer, and one record: each layer's own
  // removal record would delete the whole selection again on replay.
  const bool grouped = open_numbered_undo_group(document, kUndoDeleteFloatingSelection) > 0;
  {
    ScriptRecordingHold hold;
    for (cruiser* f : doomed) delete_layer(document, f, true);
  }
  if (grouped) end_undo_group(document);
  // Listeners hear of the current layer the removals left.
  SetCurrentFloater(document, document->current_floater);
  rebuild_channel_list(document);
  mark_document_changed(document);
  command_states_changed();
  write_script_record_header(kRecordDeleteLayer, 0, 8);
  return true;
}

bool duplicate_selected_layers(canvas* document) {
  if (document == nullptr) return false;
  std::vector<cruiser*> originals;
  walk_selected_layers(document, false, [&](cruiser* f) { originals.push_back(f); });
  // A piece goes with its holder's copy.
  std::erase_if(originals, [&](cruiser* f) {
    return std::find(originals.begin(), originals.end(), find_layer_parent(document, f)) !=
           originals.end();
  });
  if (originals.empty()) return false;
  set_document_cursor(kDuplicateCursor);
  // One undo step: each copy adds its change record to the entry.
  if (prepare_undo(kUndoDuplicateFloatingSelection, document) == nullptr) {
    set_document_cursor(kResetCursor);
    show_document_alert(kAlertOutOfMemory);
    return false;
  }
  bool ok = true;
  for (cruiser* f : originals) {
    cruiser* copy = copy_layer(f, nullptr);
    if (copy == nullptr) {
      ok = false;
      break;
    }
    list_insert_after(&f->link, &copy->link);
    new_undo_change_record(copy, nullptr, document);
    f->selected = 0;
    copy->selected = 1;
    if (document->current_floater == f) {
      SetCurrentFloater(document, copy);
      document->target_rect = copy->bounds;
    }
    update_parent_group_bounds(copy);
    invalidate_layer(document, copy);
  }
  set_document_cursor(kResetCursor);
  if (!ok) show_document_alert(kAlertOutOfMemory);
  if (!ok || user_cancelled()) {
    // The copies made so far go again.
    undo_command(true);
    return false;
  }
  mark_document_changed(document);
  rebuild_channel_list(document);
  command_states_changed();
  write_script_record_header(kRecordDuplicateFloatingSelection, 0, 8);
  return true;
}

void register_floating_selection_script_commands() {
  register_script_command_decl({.name = "drop_floating_selection",
                                .type = kRecordDropFloatingSelection,
                                .flags = kRecordNeedsDocument | kRecordNeedsLayer,
                                .entries = {.parse = &parse_drop,
                                            .print = &print_drop,
                                            .describe = &describe_drop,
                                            .play = &play_drop}});
  register_script_command_decl({.name = "float_move_delta",
                                .variant = true,
                                .second_name = "float_move",
                                .type = kRecordFloatMove,
                                .flags = kRecordNeedsDocument | kRecordNeedsLayer,
                                .entries = {.parse = &parse_move,
                                            .print = &print_move,
                                            .describe = &describe_move,
                                            .play = &play_move}});
  register_script_command_decl({.name = "delete_floating_selection",
                                .type = kRecordDeleteLayer,
                                .flags = kRecordNeedsDocument | kRecordNeedsLayer,
                                .entries = {.play = &play_delete}});
  register_script_command_decl({.name = "floating_duplicate_selection",
                                .type = kRecordDuplicateFloatingSelection,
                                .flags = kRecordNeedsDocument | kRecordNeedsLayer,
                                .entries = {.play = &play_duplicate}});
}
