#include "app/shapes/ShapePointRecords.h"

#include <cstdio>
#include <map>

#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scripts/ScriptPlayer.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

namespace shape_point_records {

constexpr int32_t kRecordBytes = 16;
constexpr int16_t kWord32 = 2;

std::map<int16_t, ShapePointAction>& actions() {
  static std::map<int16_t, ShapePointAction> by_type;
  return by_type;
}

LongPoint point_of(const uint8_t* bytes) {
  return LongPoint{int32_t(bw::platform::LoadBE32(bytes + 8)),
                   int32_t(bw::platform::LoadBE32(bytes + 12))};
}

bool play_point(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size < size_t(kRecordBytes)) return false;
  const auto it = actions().find(int16_t(bw::platform::LoadBE16(bytes)));
  if (it == actions().end()) return false;
  EditArea* view = current_edit_area();
  if (view == nullptr) return true;
  LongPoint point = point_of(bytes);
  map_playback_point(&point.x, &point.y);
  it->second(view, point);
  return true;
}

constexpr ScriptField kPointFields[] = {
    {.name = "x", .type = ScriptFieldType::kFixed, .label = 810},
    {.name = "y", .type = ScriptFieldType::kFixed, .label = 811},
};

}  // namespace shape_point_records

void record_shape_point(int16_t type, LongPoint point) {
  const auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(type, 0, shape_point_records::kRecordBytes);
  const int32_t words[2] = {point.x, point.y};
  write(words, 8, shape_point_records::kWord32);
}

bool print_shape_point_record(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (size < size_t(shape_point_records::kRecordBytes)) return false;
  const ScriptCommandDecl* decl =
      script_command_decl_of_type(int16_t(bw::platform::LoadBE16(bytes)));
  if (decl == nullptr || decl->name == nullptr) return false;
  const LongPoint p = shape_point_records::point_of(bytes);
  char line[120];
  // Five decimals tell every 16.16 value from its neighbours, so the line
  // reads back to the same record.
  std::snprintf(line, sizeof line, "%s x %8.5f y %8.5f", decl->name, p.x / 65536.0, p.y / 65536.0);
  lines->emplace_back(line);
  return true;
}

void register_shape_point_command(int16_t type, ShapePointAction action) {
  shape_point_records::actions()[type] = action;
  ScriptCommandDecl decl = script_command(type, shape_point_records::kPointFields);
  decl.entries.print = &print_shape_point_record;
  decl.entries.play = &shape_point_records::play_point;
  register_script_command_decl(decl);
}
