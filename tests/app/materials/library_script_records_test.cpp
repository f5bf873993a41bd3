// The records and text lines every library's choice and body commands share.
#include "app/materials/LibraryScriptRecords.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptTextErrors.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"

using namespace material_scripts;
using bw::scriptcore::ScriptLineContext;
using bw::scriptcore::ScriptTextError;

namespace {

constexpr int16_t kType = 167;

// Reads `first` as a command line after its name, its continuation lines
// from `rest`.
struct Lines {
  explicit Lines(std::string first, std::deque<std::string> rest = {}) : more(std::move(rest)) {
    ctx.line = std::move(first);
    ctx.cursor = ctx.line.find(' ');
    if (ctx.cursor == std::string::npos) ctx.cursor = ctx.line.size();
    ctx.next_line = [this](std::string* out) {
      if (more.empty()) return false;
      *out = more.front();
      more.pop_front();
      return true;
    };
  }
  ScriptLineContext ctx;
  std::deque<std::string> more;
};

std::vector<uint8_t> Bytes(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 3);
  return b;
}

}  // namespace

TEST(LibraryScriptRecords, BodyRecordLaysOutHeaderNamesAndBody) {
  const std::vector<uint8_t> body = Bytes(112);
  const std::vector<uint8_t> r = body_record(kType, "Lib", "Item", body);
  // "Lib" is 4 bytes with its length, "Item" 5 padded to 6: N = 10.
  ASSERT_EQ(r.size(), 10u + 10u + 112u);
  EXPECT_EQ(bw::platform::LoadBE16(r.data()), kType);
  EXPECT_EQ(bw::platform::LoadBE32(r.data() + 4), r.size());
  EXPECT_EQ(bw::platform::LoadBE16(r.data() + 8), 10);
  LibraryBody back;
  ASSERT_TRUE(read_body_record(r.data(), r.size(), &back));
  EXPECT_EQ(back.library, "Lib");
  EXPECT_EQ(back.item, "Item");
  EXPECT_EQ(back.body, body);
  // A record whose length disagrees, or whose N overruns it, is refused.
  std::vector<uint8_t> bad = r;
  bw::platform::StoreBE16(bad.data() + 8, 0xFFFF);
  EXPECT_FALSE(read_body_record(bad.data(), bad.size(), &back));
  EXPECT_FALSE(read_body_record(r.data(), r.size() - 2, &back));
}

TEST(LibraryScriptRecords, BodiesAreWrittenInPiecesOf32000Bytes) {
  struct Case {
    size_t size;
    std::vector<size_t> pieces;
  };
  const Case cases[] = {
      {0, {}}, {1, {1}}, {32000, {32000}}, {32001, {32000, 1}}, {64000, {32000, 32000}}};
  for (const Case& c : cases) EXPECT_EQ(body_pieces(c.size), c.pieces) << c.size;
}

TEST(LibraryScriptRecords, RecordingWritesTheSameBytesAsTheRecordBuilders) {
  record_stream* stream = create_record_stream(StreamMedium::kMemory);
  ASSERT_NE(stream, nullptr);
  stream->flags |= kStreamWriting | kStreamRecording;
  const std::vector<uint8_t> body = Bytes(32001);
  ASSERT_TRUE(write_body_record(kType, "L", "I", body));
  write_choice_record(nullptr, 163, "L", "I");
  finish_record_stream(stream);
  std::vector<uint8_t> expected = body_record(kType, "L", "I", body);
  const std::vector<uint8_t> choice = choice_record(163, "L", "I");
  expected.insert(expected.end(), choice.begin(), choice.end());
  EXPECT_EQ(record_stream_bytes(stream), expected);
  close_record_stream(stream);
  delete stream;
}

TEST(LibraryScriptRecords, HexLinesHold64BytesEach) {
  for (size_t n : {size_t(64), size_t(65)}) {
    const std::vector<uint8_t> r = body_record(kType, "L", "I", Bytes(n));
    std::vector<std::string> lines;
    ASSERT_TRUE(print_body_lines("pattern_body", r.data(), r.size(), &lines));
    ASSERT_EQ(lines.size(), n == 64 ? 2u : 3u);
    EXPECT_EQ(lines[0], "pattern_body \"L\" \"I\" size " + std::to_string(n));
    EXPECT_EQ(lines[1], "  hex_data  " + std::string(lines[1].substr(12)));
    EXPECT_EQ(lines[1].size(), 12u + 128u);
    if (n == 65) {
      EXPECT_EQ(lines[2].size(), 12u + 2u);
    }
  }
  // An empty body has no continuation line.
  const std::vector<uint8_t> empty = body_record(kType, "L", "I", {});
  std::vector<std::string> lines;
  ASSERT_TRUE(print_body_lines("pattern_body", empty.data(), empty.size(), &lines));
  EXPECT_EQ(lines.size(), 1u);
}

TEST(LibraryScriptRecords, APrintedBodyReadsBackToTheSameRecord) {
  // Larger than the 1,000,000-byte cap text bodies once had.
  const std::vector<uint8_t> r = body_record(kType, "Lib", "Item", Bytes(1000004));
  std::vector<std::string> lines;
  ASSERT_TRUE(print_body_lines("pattern_body", r.data(), r.size(), &lines));
  Lines in(lines[0], std::deque<std::string>(lines.begin() + 1, lines.end()));
  std::vector<uint8_t> back;
  ASSERT_TRUE(parse_body_line(&in.ctx, kType, nullptr, &back)) << in.ctx.error;
  EXPECT_EQ(back, r);
}

TEST(LibraryScriptRecords, BadBodyLinesAreRefusedWithTheirReason) {
  struct Case {
    const char* first;
    std::deque<std::string> rest;
    ScriptTextError error;
  };
  const Case cases[] = {
      {"pattern_body \"L\" \"I\" size 2", {"  hex_data  0G"}, ScriptTextError::kBadHexDigit},
      {"pattern_body \"L\" \"I\" size 4", {"  hex_data  0102"}, ScriptTextError::kScriptEnded},
      {"pattern_body \"L\" \"I\" size 2", {"  other  0102"}, ScriptTextError::kWrongKeyword},
      {"pattern_body \"L\" \"I\" size 2", {"  hex_data  010203"}, ScriptTextError::kBadHexDigit},
      // An odd body would make a record of odd length, which a stored
      // script refuses as damaged: the line is refused before its bytes.
      {"pattern_body \"L\" \"I\" size 3", {"  hex_data  010203"}, ScriptTextError::kOutOfRange},
      {"pattern_body \"L\" \"I\" size 1", {"  hex_data  01"}, ScriptTextError::kOutOfRange},
      {"pattern_body \"L\" \"I\" size -1", {}, ScriptTextError::kOutOfRange},
      {"pattern_body \"L\" \"I\" size 16777216", {}, ScriptTextError::kOutOfRange},
      {"pattern_body \"L\" \"I\" bytes 1", {}, ScriptTextError::kOtherKeyword},
      {"pattern_body \"L\" \"I\" size 2 more", {}, ScriptTextError::kTextLeft},
      {"pattern_body \"L\"", {}, ScriptTextError::kNoString},
  };
  for (const Case& c : cases) {
    Lines in(c.first, c.rest);
    std::vector<uint8_t> out;
    EXPECT_FALSE(parse_body_line(&in.ctx, kType, nullptr, &out)) << c.first;
    EXPECT_EQ(in.ctx.error, int16_t(c.error)) << c.first;
    EXPECT_TRUE(out.empty());
  }
}

TEST(LibraryScriptRecords, ChoiceLinesReadAndPrint) {
  Lines in("pattern_change \"Lib\" \"Brick\"");
  std::vector<uint8_t> r;
  ASSERT_TRUE(parse_choice_line(&in.ctx, 163, nullptr, &r));
  EXPECT_EQ(r, choice_record(163, "Lib", "Brick"));
  std::vector<std::string> lines;
  ASSERT_TRUE(print_choice_line("pattern_change", r.data(), r.size(), &lines));
  EXPECT_EQ(lines, std::vector<std::string>{"pattern_change \"Lib\" \"Brick\""});
  // A name no line could carry back is not printed.
  const std::vector<uint8_t> quoted = choice_record(163, "a\"b", "c");
  EXPECT_FALSE(print_choice_line("pattern_change", quoted.data(), quoted.size(), &lines));
  Lines extra("pattern_change \"Lib\" \"Brick\" x");
  EXPECT_FALSE(parse_choice_line(&extra.ctx, 163, nullptr, &r));
}

TEST(LibraryScriptRecords, OnlyPlainFileNamesAreAccepted) {
  for (const char* good : {"Patterns", "my lib.ptl", "..x"}) EXPECT_TRUE(is_plain_file_name(good));
  for (const char* bad : {"", ".", "..", "../evil", "/etc/passwd", "a/b"})
    EXPECT_FALSE(is_plain_file_name(bad)) << bad;
  EXPECT_FALSE(is_plain_file_name(std::string("a\0b", 3)));
}

TEST(LibraryScriptRecords, LibraryNamesMapBetweenCanonicalAndLocal) {
  TVXStringUTF8 canonical, local;
  ASSERT_TRUE(localized_string(3, 39, &canonical));
  ASSERT_TRUE(localized_string(3, 40, &local));
  const LibraryNamePair patterns{39, 40, true};
  const LibraryNamePair nozzles{41, 42, false};
  EXPECT_EQ(local_name(patterns, canonical.UTF8CString()), local.UTF8CString());
  EXPECT_EQ(canonical_name(patterns, local.UTF8CString()), canonical.UTF8CString());
  // Patterns ignore case; nozzles respect it.
  std::string upper = local.UTF8CString();
  for (char& ch : upper) ch = char(std::toupper(uint8_t(ch)));
  EXPECT_EQ(canonical_name(patterns, upper), canonical.UTF8CString());
  TVXStringUTF8 nozzle_local;
  ASSERT_TRUE(localized_string(3, 42, &nozzle_local));
  std::string nozzle_upper = nozzle_local.UTF8CString();
  for (char& ch : nozzle_upper) ch = char(std::toupper(uint8_t(ch)));
  EXPECT_EQ(canonical_name(nozzles, nozzle_upper), nozzle_upper);
  EXPECT_EQ(canonical_name(patterns, "Other"), "Other");
  // Composed and decomposed forms are one name.
  EXPECT_TRUE(names_equal("caf\xC3\xA9", "cafe\xCC\x81", false));
  EXPECT_FALSE(names_equal("Cafe", "cafe", false));
  EXPECT_TRUE(names_equal("Cafe", "cafe", true));
}
