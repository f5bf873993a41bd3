#include "app/shapes/ShapeQuickCurveScript.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/document/layers/LayerControls.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/shapes/ShapeData.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapeQuickCurve.h"
#include "app/shapes/ShapeSelection.h"
#include "platform/os/endian.h"
#include "rip/Lists.h"

using namespace bw::scriptcore;

namespace shape_quick_curve_script {
namespace {

using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

constexpr size_t kHeaderBytes = 8;
constexpr size_t kSizeBytes = 4;
constexpr size_t kRecordPiece = 32000;
// The recorder's swap kinds: bytes as they are, 32-bit words.
constexpr int16_t kWriteBytes = 0;
constexpr int16_t kWriteWords = 2;

// The record's data, or false when its lengths do not agree.
bool record_data(const uint8_t* bytes, size_t size, const uint8_t** data, size_t* length) {
  if (size < kHeaderBytes + kSizeBytes) return false;
  const int32_t n = int32_t(LoadBE32(bytes + kHeaderBytes));
  if (n < 0 || size_t(n) > size - kHeaderBytes - kSizeBytes) return false;
  *data = bytes + kHeaderBytes + kSizeBytes;
  *length = size_t(n);
  return true;
}

// A record's length is even, as every record's: data of an odd size ends
// with a zero pad byte the size word leaves out.
size_t padded_record_bytes(size_t length) {
  const size_t bytes = kHeaderBytes + kSizeBytes + length;
  return bytes + (bytes & 1);
}

void write_record(const uint8_t* data, size_t length) {
  const auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordQuickCurveData, 0, int32_t(padded_record_bytes(length)));
  const int32_t n = int32_t(length);
  write(&n, 4, kWriteWords);
  for (size_t at = 0; at < length; at += kRecordPiece)
    write(data + at, int32_t(std::min(kRecordPiece, length - at)), kWriteBytes);
  if ((length & 1) != 0) {
    const uint8_t pad = 0;
    write(&pad, 1, kWriteBytes);
  }
}

bool parse_quick_curve_data(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const std::string key = next_line_word(line);
  if (key.empty()) return fail_script_line(line, ScriptTextError::kLineEndedEarly);
  if (key != "size") return fail_script_line(line, ScriptTextError::kOtherKeyword);
  const std::string number = next_line_word(line);
  if (number.empty()) return fail_script_line(line, ScriptTextError::kLineEndedEarly);
  const char* c = number.c_str();
  int32_t size = 0;
  if (scan_int32(&c, &size) != ScanResult::kOk || *c != '\0')
    return fail_script_line(line, ScriptTextError::kNotANumber);
  if (size < 0 || size > kMostQuickCurveData)
    return fail_script_line(line, ScriptTextError::kOutOfRange);
  if (!next_line_word(line).empty()) return fail_script_line(line, ScriptTextError::kTextLeft);
  std::vector<uint8_t> record;
  try {
    record.reserve(padded_record_bytes(size_t(size)));
  } catch (const std::bad_alloc&) {
    show_document_alert(kAlertQuickCurveNoMemory);
    return fail_script_line(line, ScriptTextError::kOutOfRange);
  }
  record.resize(kHeaderBytes + kSizeBytes);
  StoreBE16(record.data(), uint16_t(kRecordQuickCurveData));
  StoreBE16(record.data() + 2, 0);
  StoreBE32(record.data() + 4, uint32_t(padded_record_bytes(size_t(size))));
  StoreBE32(record.data() + kHeaderBytes, uint32_t(size));
  if (!read_hex_data_lines(line, size_t(size), &record)) return false;
  record.resize(padded_record_bytes(size_t(size)), 0);
  records->insert(records->end(), record.begin(), record.end());
  return true;
}

bool print_quick_curve_data(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  const uint8_t* data = nullptr;
  size_t length = 0;
  if (!record_data(bytes, size, &data, &length)) return false;
  lines->push_back("quick_curve_data size " + std::to_string(length));
  write_hex_data_lines(data, length, lines);
  return true;
}

void release_shape_list(ListLinks* head) {
  while (!list_is_empty(head)) {
    ListLinks* l = head->next;
    list_remove(l);
    release_cruiser(queue_of(l));
  }
}

bool play_quick_curve_data(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  const uint8_t* data = nullptr;
  size_t length = 0;
  if (!record_data(bytes, size, &data, &length)) return false;
  canvas* c = get_current_picture();
  if (c == nullptr) return false;
  EditArea* view = current_edit_area();
  if (view != nullptr && view->document != c) view = nullptr;
  write_record(data, length);
  ListLinks decoded;
  list_init(&decoded);
  size_t remaining = length;
  if (length == 0 || read_shape_data(data, &remaining, &decoded) == nullptr ||
      list_is_empty(&decoded)) {
    release_shape_list(&decoded);
    return false;
  }
  ListLinks* first = decoded.next;
  list_remove(first);
  release_shape_list(&decoded);
  auto* s = static_cast<shape*>(queue_of(first));
  shape* join = nullptr;
  bool from_start = false;
  LongPoint join_point{0, 0};
  const SelectedPointTally tally = collect_selected_points(c);
  if (tally.count == 1 && shape_is_open(tally.layers[0]) && shape_has_points(tally.layers[0])) {
    shape* open = tally.layers[0];
    const int16_t k = tally.indices[0];
    if (k == 0 || k == open->point_count - 1) {
      join = open;
      from_start = k == 0;
      join_point = anchor_of(shape_points(open)[k]);
    }
  }
  append_child(c, s);
  compute_shape_bounds(s);
  shape* result = finish_quick_curve_shape(c, view, s, join, from_start, join_point, false);
  invalidate_shape_layer(result);
  sync_layer_selection_from_points();
  rebuild_channel_list(c);
  update_layer_commands(true);
  update_document_menus();
  return true;
}

}  // namespace
}  // namespace shape_quick_curve_script

void record_quick_curve_data(const shape* s) {
  using namespace shape_quick_curve_script;
  if (s == nullptr || document_script_services().write_script_field == nullptr) return;
  std::vector<uint8_t> data;
  try {
    data.resize(size_t(shape_data_size(s, 1)));
  } catch (const std::bad_alloc&) {
    show_document_alert(kAlertQuickCurveNoMemory);
    return;
  }
  write_shape_data(data.data(), s, 1);
  write_record(data.data(), data.size());
}

void register_quick_curve_script_command() {
  using namespace shape_quick_curve_script;
  ScriptCommandDecl decl = script_command(kRecordQuickCurveData);
  decl.entries.parse = &parse_quick_curve_data;
  decl.entries.print = &print_quick_curve_data;
  decl.entries.play = &play_quick_curve_data;
  register_script_command_decl(decl);
}
