#include "app/document/selection/FrisketScriptCommands.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/document/layers/LayerScripts.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/FrisketRaster.h"
#include "app/document/selection/FrisketText.h"
#include "app/document/selection/QzktBlock.h"
#include "app/document/selection/SelectionDrawModes.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextErrors.h"
#include "app/services/InterfaceState.h"
#include "platform/os/endian.h"
#include "rip/Tiles.h"

using namespace bw::scriptcore;

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

// Named, so that the unity build keeps these apart from the other command
// files' helpers.
namespace frisket_commands {
namespace {

// Undo entry names (their command ids).
constexpr int16_t kUndoFrisketSelection = 240;
constexpr int16_t kUndoIncrementalSelection = 293;
constexpr uint32_t kHeaderBytes = 8;
constexpr uint32_t kFrisketSelectionHead = 20;
constexpr uint32_t kIncrementalHead = 12;
// Swap kinds of the recording writer: 16-bit and 32-bit word arrays.
constexpr int16_t kWords16 = 1;
constexpr int16_t kWords32 = 2;
// The recording writer takes a block in pieces of at most this many bytes.
constexpr size_t kBlockPiece = 32000;
constexpr double kMostFeather = 50.0;
constexpr const char* kEndLine = "frisket_selection_end";
// The feather's label in the script editor and its display (two decimals).
constexpr int16_t kFeatherLabel = 120;
constexpr int16_t kTwoDecimals = 2;
// Room the tile store must have beyond a played block, so that rendering the
// selection that follows does not run it dry.
constexpr int64_t kBlockTileHeadroom = 128000;

bool blank(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

// The number after the keyword `key`, whole (base 10) or real, within
// [lowest, highest]; a real that is no number is out of range.
template <typename T>
bool read_keyed_number(ScriptLineContext* line, const char* key, T lowest, T highest, T* out) {
  const std::string word = next_line_word(line);
  if (word.empty()) return fail_script_line(line, ScriptTextError::kLineEndedEarly);
  if (word != key) return fail_script_line(line, ScriptTextError::kOtherKeyword);
  const std::string number = next_line_word(line);
  if (number.empty()) return fail_script_line(line, ScriptTextError::kLineEndedEarly);
  size_t used = 0;
  try {
    if constexpr (std::is_floating_point_v<T>)
      *out = std::stod(number, &used);
    else
      *out = std::stol(number, &used, 10);
  } catch (const std::exception&) {
    return fail_script_line(line, ScriptTextError::kNotANumber);
  }
  if (used != number.size()) return fail_script_line(line, ScriptTextError::kNotANumber);
  if (!(*out >= lowest && *out <= highest))
    return fail_script_line(line, ScriptTextError::kOutOfRange);
  return true;
}

bool read_whole(ScriptLineContext* line, const char* key, long lowest, long highest, long* out) {
  return read_keyed_number(line, key, lowest, highest, out);
}

bool read_real(ScriptLineContext* line, const char* key, double lowest, double highest,
               double* out) {
  return read_keyed_number(line, key, lowest, highest, out);
}

bool at_line_end(ScriptLineContext* line) {
  if (!next_line_word(line).empty()) return fail_script_line(line, ScriptTextError::kTextLeft);
  return true;
}

std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Reads the next continuation line, which must be a frisket's header line,
// and the frisket's lines after it into the block at its current end.
bool read_frisket_lines(ScriptLineContext* line, QzktBlock* block, int64_t* offset) {
  std::string text;
  if (!line->next_line || !line->next_line(&text))
    return fail_script_line(line, ScriptTextError::kScriptEnded);
  size_t i = 0;
  while (i < text.size() && blank(text[i])) ++i;
  size_t end = i;
  while (end < text.size() && !blank(text[end])) ++end;
  if (end == i) return fail_script_line(line, ScriptTextError::kNoWord);
  if (text.compare(i, end - i, "frisket") != 0)
    return fail_script_line(line, ScriptTextError::kWrongKeyword);
  *offset = int64_t(block->size());
  FrisketTextError error;
  if (ReadFrisketText(text.substr(end), line->next_line, block, *offset, &error) < 0)
    return fail_script_line(line, ScriptTextError::kBadRecord);
  return true;
}

bool read_end_line(ScriptLineContext* line) {
  std::string text;
  if (!line->next_line || !line->next_line(&text))
    return fail_script_line(line, ScriptTextError::kScriptEnded);
  const std::string t = trimmed(text);
  if (t.rfind(kEndLine, 0) != 0) return fail_script_line(line, ScriptTextError::kWrongKeyword);
  if (t.size() != std::string(kEndLine).size())
    return fail_script_line(line, ScriptTextError::kTextLeft);
  return true;
}

void put_header(std::vector<uint8_t>* out, int16_t type, bool create_undo, size_t length) {
  uint8_t h[kHeaderBytes];
  StoreBE16(h, uint16_t(type));
  StoreBE16(h + 2, create_undo ? kFrisketRecordCreateUndo : 0);
  StoreBE32(h + 4, uint32_t(length));
  out->insert(out->end(), h, h + kHeaderBytes);
}

// "frisket_selection [create_undo] top T left L bottom B right R count N
// feather F", the N friskets, the end line.
bool parse_frisket_selection(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const size_t start = line->cursor;
  bool create_undo = false;
  if (next_line_word(line) == "create_undo")
    create_undo = true;
  else
    line->cursor = start;
  long rect[4] = {0, 0, 0, 0};
  static const char* const kKeys[4] = {"top", "left", "bottom", "right"};
  for (int i = 0; i < 4; ++i)
    if (!read_whole(line, kKeys[i], -32767, 32767, &rect[i])) return false;
  long count = 0;
  if (!read_whole(line, "count", 0, 32767, &count)) return false;
  // The block's head is written before any frisket and must fit the first
  // 32,000 bytes; a larger count used to write past them.
  if (count > kFrisketSelectionMostCount)
    return fail_script_line(line, ScriptTextError::kOutOfRange);
  double feather = 0;
  if (!read_real(line, "feather", 0, kMostFeather, &feather)) return false;
  if (!at_line_end(line)) return false;

  QzktBlock block;
  block.bytes().assign(8 + 4 * size_t(count), 0);
  block.set_word(0, kQzktMagic);
  block.set_word(4, uint32_t(count));
  for (long i = 0; i < count; ++i) {
    int64_t offset = 0;
    if (!read_frisket_lines(line, &block, &offset)) return false;
    block.set_word(8 + 4 * i, uint32_t(offset));
  }
  if (!read_end_line(line)) return false;

  const std::vector<uint8_t>& stored = block.stored();
  put_header(records, kRecordFrisketSelection, create_undo, kFrisketSelectionHead + stored.size());
  uint8_t head[12];
  for (size_t i = 0; i < 4; ++i) StoreBE16(head + 2 * i, uint16_t(int16_t(rect[i])));
  StoreBE32(head + 8, uint32_t(int32_t(feather * 65536.0 + 0.5)));
  records->insert(records->end(), head, head + sizeof head);
  records->insert(records->end(), stored.begin(), stored.end());
  return true;
}

// The lines of a frisket, without their line feeds.
bool frisket_lines(const QzktBlock& block, int64_t offset, std::vector<std::string>* out) {
  return WriteFrisketText(block, offset, [out](const std::string& l) {
    out->push_back(!l.empty() && l.back() == '\n' ? l.substr(0, l.size() - 1) : l);
  });
}

QzktBlock block_after(const uint8_t* bytes, size_t size, size_t head) {
  return QzktBlock::from_stored(std::vector<uint8_t>(bytes + head, bytes + size));
}

bool print_frisket_selection(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (size < kFrisketSelectionHead) return false;
  const QzktBlock block = block_after(bytes, size, kFrisketSelectionHead);
  uint32_t magic = 0, count = 0;
  if (!block.word(0, &magic) || magic != kQzktMagic || !block.word(4, &count)) return false;
  const bool create_undo = (LoadBE16(bytes + 2) & kFrisketRecordCreateUndo) != 0;
  char first[160];
  std::snprintf(first, sizeof first, "%s top %d left %d bottom %d right %d count %d feather %7.2f",
                create_undo ? "frisket_selection create_undo" : "frisket_selection",
                int16_t(LoadBE16(bytes + 8)), int16_t(LoadBE16(bytes + 10)),
                int16_t(LoadBE16(bytes + 12)), int16_t(LoadBE16(bytes + 14)), int(count),
                int32_t(LoadBE32(bytes + 16)) / 65536.0);
  std::vector<std::string> out{first};
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset = 0;
    if (!block.word(8 + 4 * int64_t(i), &offset) || !frisket_lines(block, offset, &out))
      return false;
  }
  out.emplace_back(kEndLine);
  lines->insert(lines->end(), out.begin(), out.end());
  return true;
}

// The feather is offered to the script editor; the block is only checked.
bool describe_frisket_selection(const uint8_t* bytes, size_t size, int32_t base_position) {
  if (size < kFrisketSelectionHead) return false;
  uint32_t magic = 0;
  if (!block_after(bytes, size, kFrisketSelectionHead).word(0, &magic) || magic != kQzktMagic)
    return false;
  {
    const auto describe = &describe_document_field;
    ScriptFieldDescription f;
    f.kind = kFieldFixedStep;
    f.label = kFeatherLabel;
    f.position = base_position + 16;
    f.size = 4;
    f.minimum = 0;
    f.maximum = 1000 * 65536;
    f.step = 32768;
    f.display_code = kTwoDecimals;
    describe(f);
  }
  return true;
}

void map_frisket_points(frisket* f) {
  for (LongPoint& p : f->points) playback_transform_point(&p.x, &p.y);
  for (ListLinks* l = f->children.next; l != &f->children; l = l->next)
    map_frisket_points(frisket_of(l));
  compute_frisket_bounds(f);
}

// Saves the selection mask under both rectangles for undo.
void prepare_selection_undo(canvas* c, int16_t name, const QDRect& rect) {
  if (prepare_undo(name, c) == nullptr) return;
  const QDRect old = c->marquee_rect;
  const QDRect both = qd_rect_empty(old) ? rect : qd_rect_union(old, rect);
  save_rect_for_undo_ex(c, qd_rect_intersect(both, QDRect{0, 0, c->height, c->width}), true, name);
}

void show_rendered_selection(canvas* c) {
  c->marquee_shown = 1;
  c->frisket_outlines_shown = 0;
  mark_document_changed(c);
  c->target_rect = c->marquee_rect;
  invalidate_picture_rect(c, c->marquee_rect);
}

// Whether the tile store has room for the block and the headroom; when not,
// alert 11 is shown and the playback asked to stop.
bool block_memory_available(size_t size, uint32_t head) {
  if (EnsureTileMemory(GetTileManager(), int64_t(size - head) + kBlockTileHeadroom)) return true;
  show_document_alert(kAlertOutOfMemory);
  if (auto stop = document_script_services().request_playback_stop) stop();
  return false;
}

bool play_frisket_selection(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  if (size < kFrisketSelectionHead) return false;
  // A shortage has been reported and the playback stops: no second message.
  if (!block_memory_available(size, kFrisketSelectionHead)) return true;
  EditArea* view = current_edit_area();
  if (view == nullptr || view->document == nullptr) return false;
  canvas* c = view->document;
  QDRect rect{int16_t(LoadBE16(bytes + 8)), int16_t(LoadBE16(bytes + 10)),
              int16_t(LoadBE16(bytes + 12)), int16_t(LoadBE16(bytes + 14))};
  const int32_t feather = int32_t(LoadBE32(bytes + 16));
  const QzktBlock block = block_after(bytes, size, kFrisketSelectionHead);
  uint32_t magic = 0;
  // A refused record leaves the document's feather as it was.
  if (!block.word(0, &magic) || magic != kQzktMagic) return false;
  c->feather = feather;
  c->feathered = feather > 0 ? 1 : 0;
  if (feather != frisket_feather_amount()) refresh_selection_state();
  // Of a run of these records only the last is applied: one that another
  // follows is passed over, unless the user cancels between them.
  if (playback.next_type == kRecordFrisketSelection) return !user_cancelled();
  const bool create_undo = (LoadBE16(bytes + 2) & kFrisketRecordCreateUndo) != 0;
  if (create_undo) prepare_selection_undo(c, kUndoFrisketSelection, rect);
  const bool versioned = playback.version != 0;
  if (versioned) write_frisket_selection_record(block, rect, create_undo, c->feathered, c->feather);

  clear_marquee_and_friskets(c);
  if (!read_qzkt_paths(&c->friskets, block, true, nullptr)) return false;
  if (playback.map_coordinates) {
    for (ListLinks* l = c->friskets.next; l != &c->friskets; l = l->next)
      if ((frisket_of(l)->flags & kFrisketSelected) != 0) map_frisket_points(frisket_of(l));
    playback_transform_rect(&rect);
    c->feather = int32_t(double(feather) * double(playback.scale_h) / 65536.0);
  }
  if (!versioned) {
    // Older scripts rendered ordinary friskets before inverted ones.
    std::vector<ListLinks*> inverted;
    for (ListLinks* l = c->friskets.previous; l != &c->friskets; l = l->previous)
      if ((frisket_of(l)->flags & kFrisketInverted) != 0) inverted.push_back(l);
    for (ListLinks* l : inverted) {
      list_remove(l);
      list_insert_after(c->friskets.previous, l);
    }
  }
  c->marquee_rect = rect;
  std::vector<std::pair<frisket*, bool>> marks;
  for (ListLinks* l = c->friskets.next; l != &c->friskets; l = l->next)
    marks.emplace_back(frisket_of(l), mark_frisket_tree(frisket_of(l)));
  render_friskets_to_mask(c, &c->friskets);
  for (auto& [f, was_set] : marks) unmark_frisket_tree(f, was_set);
  c->marquee_rect = rect;
  show_rendered_selection(c);
  if (!versioned) record_frisket_selection(false);
  if (list_is_empty(&c->friskets) && c->selection_draw_mode != 0) apply_frisket_draw_mode(c, 0);
  return true;
}

// "incremental_frisket_selection op N [create_undo] [antialias A]", the
// frisket, the end line.
bool parse_incremental(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  long op = 0, antialias = 1;
  if (!read_whole(line, "op", 0, 7, &op)) return false;
  bool create_undo = false;
  size_t before = line->cursor;
  std::string word = next_line_word(line);
  if (word == "create_undo") {
    create_undo = true;
    before = line->cursor;
    word = next_line_word(line);
  }
  if (word == "antialias") {
    line->cursor = before;
    if (!read_whole(line, "antialias", 0, 1, &antialias)) return false;
  } else {
    line->cursor = before;
  }
  if (!at_line_end(line)) return false;
  QzktBlock block;
  block.bytes().assign(12, 0);
  block.set_word(0, kQzktMagic);
  block.set_word(4, 1);
  block.set_word(8, 12);
  int64_t offset = 0;
  if (!read_frisket_lines(line, &block, &offset) || !read_end_line(line)) return false;
  const std::vector<uint8_t>& stored = block.stored();
  put_header(records, kRecordIncrementalFrisketSelection, create_undo,
             kIncrementalHead + stored.size());
  uint8_t head[4];
  StoreBE16(head, uint16_t(op));
  StoreBE16(head + 2, uint16_t(antialias));
  records->insert(records->end(), head, head + sizeof head);
  records->insert(records->end(), stored.begin(), stored.end());
  return true;
}

bool one_frisket_block(const QzktBlock& block) {
  uint32_t magic = 0, count = 0;
  return block.word(0, &magic) && magic == kQzktMagic && block.word(4, &count) && count == 1;
}

bool describe_incremental(const uint8_t* bytes, size_t size, int32_t) {
  return size >= kIncrementalHead && one_frisket_block(block_after(bytes, size, kIncrementalHead));
}

bool print_incremental(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (size < kIncrementalHead) return false;
  const QzktBlock block = block_after(bytes, size, kIncrementalHead);
  uint32_t offset = 0;
  if (!one_frisket_block(block) || !block.word(8, &offset)) return false;
  const bool create_undo = (LoadBE16(bytes + 2) & kFrisketRecordCreateUndo) != 0;
  std::vector<std::string> out{"incremental_frisket_selection op " +
                               std::to_string(int16_t(LoadBE16(bytes + 8))) +
                               (create_undo ? " create_undo" : "") + " antialias " +
                               std::to_string(int16_t(LoadBE16(bytes + 10)))};
  if (!frisket_lines(block, offset, &out)) return false;
  out.emplace_back(kEndLine);
  lines->insert(lines->end(), out.begin(), out.end());
  return true;
}

bool play_incremental(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  if (size < kIncrementalHead) return false;
  if (!block_memory_available(size, kIncrementalHead)) return true;
  EditArea* view = current_edit_area();
  if (view == nullptr || view->document == nullptr) return false;
  canvas* c = view->document;
  const int16_t op = int16_t(LoadBE16(bytes + 8));
  const int16_t antialias = int16_t(LoadBE16(bytes + 10));
  const QzktBlock block = block_after(bytes, size, kIncrementalHead);
  if (!one_frisket_block(block)) return false;
  const bool create_undo = (LoadBE16(bytes + 2) & kFrisketRecordCreateUndo) != 0;
  if (create_undo) prepare_selection_undo(c, kUndoIncrementalSelection, c->marquee_rect);
  write_incremental_selection_record(block, op, antialias, create_undo);
  frisket* f = unpack_single_frisket(block);
  if (f == nullptr) return false;
  set_selection_antialias(antialias != 0);
  f->flags |= kFrisketSelected | kFrisketActive;
  if (op == 2) f->flags |= kFrisketInverted;
  if (playback.map_coordinates) map_frisket_points(f);

  if (op == 0) {
    clear_marquee_and_friskets(c);
    append_frisket(&c->friskets, f);
    const bool was_set = mark_frisket_tree(f);
    render_friskets_to_mask(c, &c->friskets);
    unmark_frisket_tree(f, was_set);
    show_rendered_selection(c);
  } else if (c->frisket_outlines_shown == 0) {
    c->marquee_shown = 1;
    append_frisket(&c->friskets, f);
    update_mask_from_friskets(c);
  } else {
    // The friskets are shown as outlines: only this one is drawn into the
    // mask, and it is not kept.
    ListLinks alone;
    list_init(&alone);
    append_frisket(&alone, f);
    mark_frisket_tree(f);
    const QDRect kept = c->marquee_rect;
    const QDRect changed = render_friskets_to_mask(c, &alone);
    c->marquee_rect = kept;
    update_marquee_bounds(c, &changed);
    c->marquee_shown = 1;
    free_frisket_list(&alone);
    invalidate_picture_rect(c, changed);
  }
  mark_document_changed(c);
  update_document_menus();
  return true;
}

void write_block(decltype(DocumentScriptServices::write_script_field) write,
                 const QzktBlock& block) {
  const std::vector<uint8_t> words = block.host_words();
  for (size_t at = 0; at < words.size(); at += kBlockPiece)
    write(words.data() + at, int32_t(std::min(kBlockPiece, words.size() - at)), kWords32);
}

}  // namespace
}  // namespace frisket_commands

void write_frisket_selection_record(const QzktBlock& block, const QDRect& rect, bool create_undo,
                                    bool feather_on, int32_t feather) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordFrisketSelection,
                             int16_t(create_undo ? kFrisketRecordCreateUndo : 0),
                             int32_t(frisket_commands::kFrisketSelectionHead + block.size()));
  const int16_t r[4] = {rect.top, rect.left, rect.bottom, rect.right};
  write(r, 8, frisket_commands::kWords16);
  const int32_t f = feather_on ? feather : 0;
  write(&f, 4, frisket_commands::kWords32);
  frisket_commands::write_block(write, block);
}

void write_incremental_selection_record(const QzktBlock& block, int16_t op, int16_t antialias,
                                        bool create_undo) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordIncrementalFrisketSelection,
                             int16_t(create_undo ? kFrisketRecordCreateUndo : 0),
                             int32_t(frisket_commands::kIncrementalHead + block.size()));
  const int16_t head[2] = {op, antialias};
  write(head, 4, frisket_commands::kWords16);
  frisket_commands::write_block(write, block);
}

void record_frisket_selection(bool create_undo) {
  canvas* c = get_current_picture();
  if (c == nullptr || document_script_services().write_script_field == nullptr) return;
  std::optional<QzktBlock> block =
      pack_frisket_list(&c->friskets, kFrisketSelected | kFrisketActive, true);
  if (!block) return;
  write_frisket_selection_record(*block, c->marquee_rect, create_undo, c->feathered != 0,
                                 c->feather);
}

void record_incremental_selection(frisket* f, int16_t op, int16_t antialias, bool create_undo) {
  if (f == nullptr || document_script_services().write_script_field == nullptr) return;
  std::optional<QzktBlock> block = pack_single_frisket(f, true);
  if (block) write_incremental_selection_record(*block, op, antialias, create_undo);
}

void register_frisket_script_commands() {
  ScriptCommandDecl whole = script_command(kRecordFrisketSelection);
  whole.entries = {.parse = &frisket_commands::parse_frisket_selection,
                   .print = &frisket_commands::print_frisket_selection,
                   .describe = &frisket_commands::describe_frisket_selection,
                   .play = &frisket_commands::play_frisket_selection};
  register_script_command_decl(whole);
  ScriptCommandDecl incremental = script_command(kRecordIncrementalFrisketSelection);
  incremental.entries = {.parse = &frisket_commands::parse_incremental,
                         .print = &frisket_commands::print_incremental,
                         .describe = &frisket_commands::describe_incremental,
                         .play = &frisket_commands::play_incremental};
  register_script_command_decl(incremental);
}
