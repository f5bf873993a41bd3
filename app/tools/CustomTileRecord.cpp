#include "app/tools/CustomTileRecord.h"

#include <string>
#include <vector>

#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"

using namespace bw::scriptcore;

namespace Quarn::Brushwerk::Tools {
namespace custom_tile_record_file {

// The swap kinds of the record writer.
constexpr int16_t kSwap16 = 1;
constexpr int16_t kSwap32 = 2;
constexpr int16_t kSwap32Value = 3;

constexpr ScriptField kCustomTileFields[] = {
    {.name = "kind", .type = ScriptFieldType::kInt16},
    {.name = "tile", .type = ScriptFieldType::kColour},
    {.name = "setting", .type = ScriptFieldType::kInt16},
    {.name = "size", .type = ScriptFieldType::kInt16},
    {.name = "spacing", .type = ScriptFieldType::kInt16},
    {.name = "thickness", .type = ScriptFieldType::kInt16},
    {.name = "variation", .type = ScriptFieldType::kInt16},
    {.name = "softness", .type = ScriptFieldType::kInt16},
    {.name = "first", .type = ScriptFieldType::kInt32},
    {.name = "second", .type = ScriptFieldType::kInt32},
    {.name = "blur", .type = ScriptFieldType::kInt16},
};

const ScriptCommandDecl& custom_tile_decl();

bool parse_custom_tile(ScriptLineContext* line, int16_t, std::vector<uint8_t>* record) {
  const ScriptTextError error = parse_script_fields(custom_tile_decl(), line->line, record);
  return error == ScriptTextError::kNone || fail_script_line(line, error);
}

bool print_custom_tile(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  std::string line;
  if (!print_script_fields(custom_tile_decl(), bytes, size, &line)) return false;
  lines->push_back(line);
  return true;
}

bool describe_custom_tile(const uint8_t* bytes, size_t size, int32_t base_position) {
  return describe_script_fields(custom_tile_decl(), bytes, size, base_position);
}

const ScriptCommandDecl& custom_tile_decl() {
  static const ScriptCommandDecl decl = script_command(kRecordCustomTile, kCustomTileFields,
                                                       {.parse = &parse_custom_tile,
                                                        .print = &print_custom_tile,
                                                        .describe = &describe_custom_tile});
  return decl;
}

// A 16.16 setting to the nearest whole number.
int16_t whole(int32_t fixed) {
  return int16_t((int64_t(fixed) + 0x8000) >> 16);
}

CustomTileSeedFill& seed_fill_state() {
  static CustomTileSeedFill state;
  return state;
}

}  // namespace custom_tile_record_file

using namespace custom_tile_record_file;

void custom_tile_record(const CustomTileSettings& s) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordCustomTile, 0, kCustomTileRecordLength);
  write(&s.kind, 2, kSwap16);
  write(&s.tile_colour, 4, kSwap32);
  const int16_t byte_setting = s.byte_setting;
  write(&byte_setting, 2, kSwap16);
  for (int32_t fixed : s.fixed_settings) {
    const int16_t w = whole(fixed);
    write(&w, 2, kSwap16);
  }
  write(&s.words[0], 4, kSwap32Value);
  write(&s.words[1], 4, kSwap32Value);
  const int16_t last = whole(s.last_fixed_setting);
  write(&last, 2, kSwap16);
}

void set_custom_tile_seed_fill(uint8_t* buffer, int32_t value) {
  seed_fill_state() = CustomTileSeedFill{buffer, value};
}

const CustomTileSeedFill& custom_tile_seed_fill() {
  return seed_fill_state();
}

void register_custom_tile_script_command() {
  register_script_command_decl(custom_tile_decl());
}

void reset_custom_tile_for_tests() {
  seed_fill_state() = CustomTileSeedFill{};
}

}  // namespace Quarn::Brushwerk::Tools
