// Script text and binary records. The first byte picks the reader: a text
// line (or block of lines) for the line parsers, or a stored record for the
// record decoders and the layer records' printer. No reader reads outside
// its input, and a decoder that refuses a record leaves the caller's as it
// was.
#include <cstring>
#include <string>
#include <vector>

#include "app/document/commands/EditCommands.h"
#include "app/document/commands/LayerCreation.h"
#include "app/document/commands/LayerScripts.h"
#include "app/document/commands/ReferenceScripts.h"
#include "fuzz/fuzz_support.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

void TextLines(const std::string& text) {
  const std::vector<std::string> lines = Lines(text);
  const std::string& first = lines.front();
  EditRecord edit;
  (void)parse_edit_line(first, &edit);
  CreateFloaterRecord floater;
  (void)parse_create_floater_line(first, &floater);
  (void)parse_convert_to_floater_line(first);
  DuplicateTransformRecord duplicate;
  (void)parse_set_duplicate_transform(first, &duplicate);
  (void)parse_simple_reference_line(first, "free_transform");
  if (lines.size() >= 3) {
    SetTransformRecord transform;
    (void)parse_set_transform({lines[0], lines[1], lines[2]}, &transform);
    PlaceRecord place;
    (void)parse_place({lines[0], lines[1], lines[2]}, &place);
  }
  size_t next = 1;
  std::vector<uint8_t> record;
  (void)parse_layer_script_line(
      first,
      [&](std::string* line) {
        if (next >= lines.size()) return false;
        *line = lines[next++];
        return true;
      },
      &record);
}

void Record(const std::vector<uint8_t>& bytes) {
  const uint8_t* p = bytes.empty() ? nullptr : bytes.data();
  const size_t n = bytes.size();
  EditRecord edit;
  edit.left = -7;
  if (!decode_edit_record(p, n, &edit))
    bwfuzz::Check(edit.left == -7, "a refused edit record changed the caller's");
  CreateFloaterRecord floater;
  floater.x = -7;
  if (!decode_create_floater(p, n, &floater))
    bwfuzz::Check(floater.x == -7, "a refused floater record changed the caller's");
  SetTransformRecord transform;
  transform.interpolation = -7;
  if (!decode_set_transform(p, n, &transform))
    bwfuzz::Check(transform.interpolation == -7, "a refused transform changed the caller's");
  PlaceRecord place;
  place.path = "marked";
  if (!decode_place(p, n, &place))
    bwfuzz::Check(place.path == "marked", "a refused place record changed the caller's");
  DuplicateTransformRecord duplicate;
  duplicate.angle = -7;
  if (!decode_set_duplicate_transform(p, n, &duplicate))
    bwfuzz::Check(duplicate.angle == -7, "a refused duplicate transform changed the caller's");
  // A printed layer record reads back to the same bytes.
  std::vector<std::string> lines;
  if (print_layer_script_record(p, n, &lines) && !lines.empty()) {
    size_t at = 1;
    std::vector<uint8_t> back;
    const LayerScriptError e = parse_layer_script_line(
        lines[0],
        [&](std::string* line) {
          if (at >= lines.size()) return false;
          *line = lines[at++];
          return true;
        },
        &back);
    bwfuzz::Check(e == LayerScriptError::kNone && back == bytes,
                  "a printed layer record did not read back to its bytes");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bwfuzz::Input input(data, size);
  const uint8_t reader = input.Byte();
  if (reader % 2 == 0) {
    TextLines(input.Text(input.Left()));
  } else {
    Record(std::vector<uint8_t>(input.Rest(), input.Rest() + input.Left()));
  }
  return 0;
}
