#include "app/tools/TransformScript.h"

#include <cstdio>
#include <cstring>

#include "app/document/layers/LayerScripts.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/tools/ToolManager.h"
#include "app/tools/TransformTool.h"
#include "platform/os/endian.h"
#include "platform/os/extended_number.h"

using namespace bw::scriptcore;

namespace tools = Quarn::Brushwerk::Tools;
using bw::platform::kExtendedBytes;

namespace {

constexpr int32_t kOptionOffset = 8 + 2 * kExtendedBytes;
constexpr int32_t kCornersOffset = kOptionOffset + 2;
static_assert(kCornersOffset + 8 * kExtendedBytes == kTransformRecordBytes);

double load_extended(const uint8_t* p) {
  return bw::platform::extended_to_double(p);
}

bool fail(int16_t* error, ScriptTextError fallback) {
  const int16_t code = script_parse_state().error;
  if (error != nullptr) *error = code != 0 ? code : static_cast<int16_t>(fallback);
  return false;
}

bool parse_transform(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  return parse_transform_line(line->line, records, &line->error);
}

bool print_transform(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  TransformRecord r;
  if (!load_transform_record(bytes, size, &r)) return false;
  lines->push_back(print_transform_record(r));
  return true;
}

bool play_transform(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  TransformRecord r;
  if (!load_transform_record(bytes, size, &r)) return false;
  play_transform_record(r);
  return true;
}

// Labels of string table 24: the reference point's x and y, the option,
// and each corner's x and y from 74 on.
bool describe_transform(const uint8_t* bytes, size_t size, int32_t base_position) {
  TransformRecord r;
  if (!load_transform_record(bytes, size, &r)) return false;
  const auto report = &describe_document_field;
  // The script editor's kind for an extended number.
  constexpr int16_t kFieldExtended = 14;
  auto real = [&](int16_t label, int32_t offset) {
    ScriptFieldDescription f;
    f.kind = kFieldExtended;
    f.label = label;
    f.position = base_position + offset;
    f.size = kExtendedBytes;
    f.real_minimum = -kTransformCoordinateLimit;
    f.real_maximum = kTransformCoordinateLimit;
    report(f);
  };
  real(322, 8);
  real(323, 8 + kExtendedBytes);
  ScriptFieldDescription option;
  option.kind = kFieldInteger16;
  option.label = 299;
  option.position = base_position + kOptionOffset;
  option.size = 2;
  option.minimum = 0;
  option.maximum = 1;
  report(option);
  for (int16_t i = 0; i < 8; ++i) real(int16_t(74 + i), kCornersOffset + i * kExtendedBytes);
  return true;
}

constexpr ScriptCommandDecl kTransformCommand[] = {
    script_command(kRecordTransformScript),
};

}  // namespace

std::vector<uint8_t> store_transform_record(const TransformRecord& r) {
  std::vector<uint8_t> out(kTransformRecordBytes);
  uint8_t* p = out.data();
  bw::platform::StoreBE16(p, uint16_t(kRecordTransformScript));
  bw::platform::StoreBE16(p + 2, 0);
  bw::platform::StoreBE32(p + 4, uint32_t(kTransformRecordBytes));
  bw::platform::double_to_extended(r.reference.x, p + 8);
  bw::platform::double_to_extended(r.reference.y, p + 8 + kExtendedBytes);
  bw::platform::StoreBE16(p + kOptionOffset, r.option ? 1 : 0);
  for (size_t k = 0; k < 4; ++k) {
    bw::platform::double_to_extended(r.corners[k].x, p + kCornersOffset + 2 * k * kExtendedBytes);
    bw::platform::double_to_extended(r.corners[k].y,
                                     p + kCornersOffset + (2 * k + 1) * kExtendedBytes);
  }
  return out;
}

bool load_transform_record(const uint8_t* bytes, size_t size, TransformRecord* r) {
  if (bytes == nullptr || size != size_t(kTransformRecordBytes) ||
      int16_t(bw::platform::LoadBE16(bytes)) != kRecordTransformScript)
    return false;
  r->reference.x = load_extended(bytes + 8);
  r->reference.y = load_extended(bytes + 8 + kExtendedBytes);
  r->option = bw::platform::LoadBE16(bytes + kOptionOffset) != 0;
  for (size_t k = 0; k < 4; ++k) {
    r->corners[k].x = load_extended(bytes + kCornersOffset + 2 * k * kExtendedBytes);
    r->corners[k].y = load_extended(bytes + kCornersOffset + (2 * k + 1) * kExtendedBytes);
  }
  return true;
}

void write_transform_record(const TransformQuad& quad) {
  const auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordTransformScript, 0, kTransformRecordBytes);
  write(&quad.reference.x, 8, 5);
  write(&quad.reference.y, 8, 5);
  const int16_t option = quad.reference.flag != 0 ? 1 : 0;
  write(&option, 2, 1);
  for (const QuadPoint& c : quad.corners) {
    write(&c.x, 8, 5);
    write(&c.y, 8, 5);
  }
}

bool parse_transform_line(const std::string& line, std::vector<uint8_t>* record, int16_t* error) {
  const char* cursor = line.c_str();
  char name[kScriptWordMax + 1];
  script_parse_state().error = 0;
  skip_blanks(&cursor);
  if (!scan_word(&cursor, name) || std::strcmp(name, "transform") != 0)
    return fail(error, ScriptTextError::kNoKeyword);
  constexpr double kLimit = kTransformCoordinateLimit;
  TransformRecord r;
  if (!expect_keyword(&cursor, "center") ||
      !read_double_arg(&cursor, "x", &r.reference.x, -kLimit, kLimit) ||
      !read_double_arg(&cursor, "y", &r.reference.y, -kLimit, kLimit))
    return fail(error, ScriptTextError::kNotANumber);
  r.option = optional_keyword(&cursor, "option");
  if (script_parse_state().error != 0) return fail(error, ScriptTextError::kNoKeyword);
  for (int k = 0; k < 4; ++k) {
    const char kx[] = {'p', char('0' + k), 'x', 0};
    const char ky[] = {'p', char('0' + k), 'y', 0};
    if (!read_double_arg(&cursor, kx, &r.corners[k].x, -kLimit, kLimit) ||
        !read_double_arg(&cursor, ky, &r.corners[k].y, -kLimit, kLimit))
      return fail(error, ScriptTextError::kNotANumber);
  }
  if (!expect_end_of_line(&cursor)) return fail(error, ScriptTextError::kTextLeft);
  *record = store_transform_record(r);
  return true;
}

std::string print_transform_record(const TransformRecord& r) {
  char buffer[320];
  int n = std::snprintf(buffer, sizeof buffer, "transform center x %8.3f y %8.3f %s", r.reference.x,
                        r.reference.y, r.option ? "option " : "");
  for (int k = 0; k < 4 && n > 0 && size_t(n) < sizeof buffer; ++k)
    n += std::snprintf(buffer + n, sizeof buffer - size_t(n), "p%dx %8.3f p%dy %8.3f ", k,
                       r.corners[k].x, k, r.corners[k].y);
  return std::string(buffer) + "\n";
}

bool play_transform_record(const TransformRecord& r) {
  auto* tool = dynamic_cast<tools::CTransformTool*>(tools::get_current_tool_object());
  if (tool == nullptr || !tool->cycle_open() || !tool->CanTransformTarget()) return false;
  TransformQuad& q = tool->quad();
  for (int k = 0; k < 4; ++k) q.corners[k] = {r.corners[k].x, r.corners[k].y, 0};
  if (r.option) {
    q.reference = {r.reference.x, r.reference.y, 1};
  } else {
    q.ResetReferencePoint();
  }
  // The preview that lifts the area is never rendered on playback: without
  // this the untransformed pixels would stay under the result.
  TransformRenderState& s = tool->render_state();
  s.translation_only = false;
  if (s.not_lifted && !s.duplicate) {
    s.LiftOriginal();
    s.not_lifted = false;
  }
  tool->SetPending(true);
  tool->CommitEdit();
  return true;
}

void register_transform_script_command() {
  register_script_commands(kTransformCommand, {.parse = &parse_transform,
                                               .print = &print_transform,
                                               .describe = &describe_transform,
                                               .play = &play_transform});
}
