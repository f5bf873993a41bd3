#include "app/shapes/ShapePenScript.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/shapes/ShapePen.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

namespace {

constexpr int32_t kPenHeaderBytes = 8;
constexpr int32_t kPenPointBytes = kPenHeaderBytes + 16;
constexpr int32_t kControlPointMoveBytes = kPenHeaderBytes + 8;

constexpr ScriptField kPenPointFields[] = {
    {.name = "p1x", .type = ScriptFieldType::kFixed, .label = 820},
    {.name = "p1y", .type = ScriptFieldType::kFixed, .label = 821},
    {.name = "p2x", .type = ScriptFieldType::kFixed, .label = 826},
    {.name = "p2y", .type = ScriptFieldType::kFixed, .label = 827},
};

int32_t pen_word_at(const uint8_t* bytes, size_t offset) {
  return int32_t(bw::platform::LoadBE32(bytes + offset));
}

// Five decimals tell every 16.16 value from its neighbours, so the line
// reads back to the same record.
bool print_pen_point(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (size < size_t(kPenPointBytes)) return false;
  char line[160];
  std::snprintf(line, sizeof line, "pen_point p1x %8.5f p1y %8.5f p2x %8.5f p2y %8.5f",
                pen_word_at(bytes, 8) / 65536.0, pen_word_at(bytes, 12) / 65536.0,
                pen_word_at(bytes, 16) / 65536.0, pen_word_at(bytes, 20) / 65536.0);
  lines->emplace_back(line);
  return true;
}

bool play_pen_point(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size < size_t(kPenPointBytes)) return false;
  LongPoint anchor{pen_word_at(bytes, 8), pen_word_at(bytes, 12)};
  LongPoint drag{pen_word_at(bytes, 16), pen_word_at(bytes, 20)};
  map_playback_point(&anchor.x, &anchor.y);
  map_playback_point(&drag.x, &drag.y);
  replay_pen_point(anchor, drag);
  return true;
}

void write_pen_words(int16_t type, const int32_t* words, int count) {
  const auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(type, 0, kPenHeaderBytes + 4 * count);
  write(words, 4 * count, 2);
}

}  // namespace

void record_pen_point(LongPoint anchor, LongPoint drag) {
  const int32_t words[4] = {anchor.x, anchor.y, drag.x, drag.y};
  write_pen_words(kRecordPenPoint, words, 4);
}

void record_control_point_move(LongPoint offset) {
  const int32_t words[2] = {offset.x, offset.y};
  static_assert(kControlPointMoveBytes == kPenHeaderBytes + int32_t(sizeof words));
  write_pen_words(kRecordControlPointMove, words, 2);
}

void register_pen_script_commands() {
  ScriptCommandDecl pen = script_command(kRecordPenPoint, kPenPointFields);
  pen.entries.print = &print_pen_point;
  pen.entries.play = &play_pen_point;
  register_script_command_decl(pen);
}
