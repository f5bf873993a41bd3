// Script text and binary records. The first byte picks the reader: a text
// line (or block of lines) for the line parsers, or a stored record for the
// record decoders and the layer records' printer, then the same bytes as a
// record stream (plain and compact headers) walked through the registered
// handlers' printing. No reader reads outside its input, a decoder that
// refuses a record leaves the caller's as it was, and every record the
// stream walk accepts is read exactly to its end.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/document/layers/LayerCreation.h"
#include "app/document/layers/LayerScripts.h"
#include "app/document/layers/ReferenceScripts.h"
#include "app/document/model/EditCommands.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scripts/ScriptText.h"
#include "fuzz/fuzz_support.h"

using namespace bw::scriptcore;

namespace {

// The printed text of a record as its lines, a last newline dropped.
std::vector<std::string> PrintedLines(const std::string& printed) {
  std::vector<std::string> lines = bwfuzz::Lines(printed);
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

// Whatever a line gives prints, and reads back from its print to the same
// record; printing that record again gives the same text.
template <class Record, class Parse, class Print, class Encode>
void TextRoundTrip(const Record& read, Parse parse, Print print, Encode encode, const char* what) {
  const std::string printed = print(read);
  Record back;
  bwfuzz::Check(parse(PrintedLines(printed), &back) == ScriptLineError::kNone, what);
  bwfuzz::Check(encode(back) == encode(read), what);
  bwfuzz::Check(print(back) == printed, what);
}

// Parses lines[0], continuation lines taken from the rest.
LayerScriptError ParseLayer(const std::vector<std::string>& lines, std::vector<uint8_t>* record) {
  size_t next = 1;
  return parse_layer_script_line(
      lines.front(),
      [&](std::string* line) {
        if (next >= lines.size()) return false;
        *line = lines[next++];
        return true;
      },
      record);
}

void TextLines(const std::string& text) {
  const std::vector<std::string> lines = bwfuzz::Lines(text);
  const std::string& first = lines.front();
  EditRecord edit;
  (void)parse_edit_line(first, &edit);
  CreateFloaterRecord floater;
  (void)parse_create_floater_line(first, &floater);
  (void)parse_convert_to_floater_line(first);
  DuplicateTransformRecord duplicate;
  if (parse_set_duplicate_transform(first, &duplicate) == ScriptLineError::kNone)
    TextRoundTrip(
        duplicate,
        [](const std::vector<std::string>& l, DuplicateTransformRecord* out) {
          return parse_set_duplicate_transform(l.front(), out);
        },
        print_set_duplicate_transform, encode_set_duplicate_transform,
        "a duplicate transform line does not read back from its print");
  (void)parse_simple_reference_line(first, "free_transform");
  if (lines.size() >= 3) {
    SetTransformRecord transform;
    if (parse_set_transform({lines[0], lines[1], lines[2]}, &transform) == ScriptLineError::kNone)
      TextRoundTrip(transform, parse_set_transform, print_set_transform, encode_set_transform,
                    "a set_transform text does not read back from its print");
    PlaceRecord place;
    if (parse_place({lines[0], lines[1], lines[2]}, &place) == ScriptLineError::kNone)
      TextRoundTrip(place, parse_place, print_place, encode_place,
                    "a place text does not read back from its print");
  }
  std::vector<uint8_t> record;
  if (ParseLayer(lines, &record) == LayerScriptError::kNone) {
    std::vector<std::string> printed;
    bwfuzz::Check(
        print_layer_script_record(record.data(), record.size(), &printed) && !printed.empty(),
        "a layer line that reads does not print");
    std::vector<uint8_t> back;
    bwfuzz::Check(ParseLayer(printed, &back) == LayerScriptError::kNone && back == record,
                  "a layer line does not read back from its print");
    std::vector<std::string> again;
    bwfuzz::Check(print_layer_script_record(back.data(), back.size(), &again) && again == printed,
                  "a layer record prints otherwise the second time");
  }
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
    // A switch of any value other than 0 prints "checked", which reads back
    // as 1: the rest of its bytes stay.
    const bool switched = lines.size() == 1 && lines[0].ends_with(" checked") &&
                          back.size() == bytes.size() && back.size() >= 2 &&
                          std::equal(back.begin(), back.end() - 2, bytes.begin()) &&
                          back[back.size() - 2] == 0 && back.back() == 1;
    bwfuzz::Check(e == LayerScriptError::kNone && (back == bytes || switched),
                  "a printed layer record did not read back to its bytes");
  }
}

// The text imported whole through the engine, records written to a memory
// stream, which then prints back through the same handlers.
void Import(const std::string& text) {
  static const bool ready = InitScriptEngine();
  if (!ready) return;
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  if (s == nullptr) return;
  (void)import_text_script_bytes(s, std::vector<uint8_t>(text.begin(), text.end()));
  finish_record_stream(s);
  record_stream* in = open_memory_record_stream(record_stream_bytes(s));
  delete s;
  if (in == nullptr) return;
  std::string printed;
  (void)export_script_as_text(in, &printed, true);
  close_record_stream(in);
  delete in;
}

// Walks the bytes as a record stream: each accepted header's handler prints
// the record (or the payload is skipped), and the stream is then at the
// record's end.
void Stream(const std::vector<uint8_t>& bytes, bool compact) {
  static const bool ready = InitScriptEngine();
  if (!ready) return;
  record_stream* r = open_memory_record_stream(bytes, compact);
  if (r == nullptr) return;
  for (int records = 0; records < 64; ++records) {
    ScriptRecordHeader h;
    const int32_t before = record_stream_tell(r);
    const int16_t got = session_get_bytes(r, &h, kScriptRecordHeaderBytes, kSwapHeader);
    if (got != 0) {
      bwfuzz::Check(got == 1 || record_stream_tell(r) <= static_cast<int32_t>(bytes.size()),
                    "a refused header moved past the data");
      break;
    }
    bwfuzz::Check(script_header_valid(h), "the stream reader accepted a bad header");
    const int32_t end = record_stream_tell(r) + h.length - kScriptRecordHeaderBytes;
    if (end > static_cast<int32_t>(bytes.size())) break;  // a record cut short
    std::vector<std::string> lines;
    ScriptHandler handler = handler_for_record(h);
    if (handler == nullptr || !handler(kScriptPrint, r, &h, &lines, 0)) {
      if (record_stream_tell(r) != end) skip_record_payload(r, h);
    }
    bwfuzz::Check(record_stream_tell(r) == end && end > before,
                  "a record was not read exactly to its end");
  }
  close_record_stream(r);
  delete r;
}

// Any 12 bytes read as an extended number give a double that stores and
// reads back to itself.
void Extended(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < kExtendedBytes) return;
  const double first = extended_to_double(bytes.data());
  uint8_t stored[kExtendedBytes];
  double_to_extended(first, stored);
  const double again = extended_to_double(stored);
  bwfuzz::Check(std::memcmp(&first, &again, sizeof first) == 0,
                "an extended number did not read back to the same double");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bwfuzz::Input input(data, size);
  const uint8_t reader = input.Byte();
  if (reader % 2 == 0) {
    const std::string text = input.Text(input.Left());
    TextLines(text);
    Import(text);
  } else {
    const std::vector<uint8_t> bytes(input.Rest(), input.Rest() + input.Left());
    Record(bytes);
    Stream(bytes, false);
    Stream(bytes, true);
    Extended(bytes);
  }
  return 0;
}
