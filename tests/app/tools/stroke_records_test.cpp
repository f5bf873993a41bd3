#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/ScriptCommandTable.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/tools/StrokeScriptRecords.h"
#include "app/tools/ToolScriptCommands.h"
#include "app/tools/tools_wiring.h"
#include "platform/os/endian.h"
#include "support/script_lines.h"

using namespace bw::scriptcore;

namespace {

using namespace Quarn::Brushwerk::Tools;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

// The session stream, stored big-endian by field kind as the script writer
// stores it.
std::vector<uint8_t>& session() {
  static std::vector<uint8_t> s;
  return s;
}

void StoreField(const void* data, int32_t size, int16_t kind) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (int32_t i = 0; i < size;) {
    const int32_t width = kind == 6 ? (i < 4 ? 2 : 4) : kind == 1 ? 2 : kind == 3 ? 4 : 1;
    uint8_t out[4];
    if (width == 2) {
      uint16_t v;
      std::memcpy(&v, p + i, 2);
      StoreBE16(out, v);
    } else if (width == 4) {
      uint32_t v;
      std::memcpy(&v, p + i, 4);
      StoreBE32(out, v);
    } else {
      out[0] = p[i];
    }
    session().insert(session().end(), out, out + width);
    i += width;
  }
}

struct Record {
  int16_t type;
  uint16_t flags;
  std::vector<uint8_t> bytes;
};
std::vector<Record> SplitRecords(const std::vector<uint8_t>& stream) {
  std::vector<Record> records;
  for (size_t at = 0; at + 8 <= stream.size();) {
    const uint32_t length = LoadBE32(stream.data() + at + 4);
    EXPECT_GE(length, 8u);
    EXPECT_LE(at + length, stream.size());
    if (length < 8 || at + length > stream.size()) break;
    records.push_back({static_cast<int16_t>(LoadBE16(stream.data() + at)),
                       LoadBE16(stream.data() + at + 2),
                       {stream.begin() + long(at), stream.begin() + long(at + length)}});
    at += length;
  }
  return records;
}

StrokePoint Point(double x, double y, int32_t time, int32_t pressure = 40000) {
  StrokePoint p;
  p.x = static_cast<int32_t>(x * 65536);
  p.y = static_cast<int32_t>(y * 65536);
  p.time = time;
  p.pressure = pressure;
  p.tilt = 1000;
  p.bearing = 2000;
  p.wheel = 65536;
  p.rotation = 3000;
  return p;
}

class StrokeRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_tools_for_tests();
    register_tool_script_commands();
    session().clear();
    DocumentScriptServices scripts;
    scripts.write_script_field = &StoreField;
    scripts.record_simple_command = [](int16_t type) {
      const uint8_t header[8] = {uint8_t(type >> 8), uint8_t(type), 0, 0, 0, 0, 0, 8};
      session().insert(session().end(), header, header + 8);
    };
    bw::seams::install(scripts);
  }
  void TearDown() override {
    bw::seams::install(DocumentScriptServices{});
    reset_script_command_state();
    reset_script_command_specs_for_tests();
    reset_tools_for_tests();
  }
  std::vector<uint8_t> records_;
};

TEST_F(StrokeRecordsTest, RecordedStrokeIsPackedTwentyPointsARecord) {
  std::vector<StrokePoint> points;
  for (int i = 0; i < 45; ++i) points.push_back(Point(10 + i * 1.37, 50 - i * 0.71, 100 + 2 * i));
  record_stroke_start();
  for (const StrokePoint& p : points) record_stroke_point(p);
  record_stroke_end();

  const std::vector<Record> records = SplitRecords(session());
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].type, kRecordStrokeStart);
  EXPECT_EQ(records[4].type, kRecordStrokeEnd);
  std::vector<StrokePoint> decoded;
  const int16_t counts[] = {20, 20, 5};
  for (int r = 1; r <= 3; ++r) {
    const Record& rec = records[size_t(r)];
    EXPECT_EQ(rec.type, kRecordPackedStrokePoints);
    EXPECT_EQ(rec.flags, 0) << "constant tilt, bearing, wheel, rotation";
    EXPECT_EQ(int16_t(LoadBE16(rec.bytes.data() + 8)), counts[r - 1]);
    EXPECT_EQ(rec.bytes.size(), size_t((counts[r - 1] - 1) * 6 + 42));
    ASSERT_TRUE(decode_stroke_points(rec.bytes.data(), rec.bytes.size(), &decoded));
    // The session holds the very bytes the record encodes to.
    EXPECT_EQ(rec.bytes, encode_stroke_points(points.data() + 20 * (r - 1), counts[r - 1]));
  }
  ASSERT_EQ(decoded.size(), 45u);
  for (size_t i = 0; i < 45; ++i) {
    EXPECT_LT(std::abs(decoded[i].x - points[i].x), 256) << i;
    EXPECT_LT(std::abs(decoded[i].y - points[i].y), 256) << i;
    EXPECT_EQ(decoded[i].time, points[i].time);
    // A record's first point is kept in full, the others to 1/256.
    EXPECT_EQ(decoded[i].pressure, i % 20 == 0 ? points[i].pressure : points[i].pressure & ~0xFF);
    EXPECT_EQ(decoded[i].tilt, 1000);
    EXPECT_EQ(decoded[i].rotation, 3000);
  }
}

// The stored bytes of a record are those its fields give through the
// session writer's sink, field by field, for every layout a record takes:
// one point, narrow and wide steps, each optional value, and the largest
// record (every step wide, every optional value, twenty points).
TEST_F(StrokeRecordsTest, StoredBytesAreTheFieldsAsTheSessionWriterStoresThem) {
  auto line = [](int n, double dx, double dy) {
    std::vector<StrokePoint> pts;
    for (int i = 0; i < n; ++i) pts.push_back(Point(5 + i * dx, 7 + i * dy, 3 * i));
    return pts;
  };
  struct Case {
    const char* name;
    std::vector<StrokePoint> points;
  };
  std::vector<Case> cases = {{"one point", line(1, 0, 0)},
                             {"two points", line(2, 1.5, -0.5)},
                             {"twenty narrow", line(20, 1.25, 0.75)},
                             {"wide x", line(5, 200, 1)},
                             {"wide y", line(5, 1, -300)}};
  std::vector<StrokePoint> optional = line(7, 2, 2);
  optional[2].tilt = 65536;
  optional[3].bearing = 12;
  optional[4].wheel = 70000;
  optional[5].rotation = 9;
  cases.push_back({"each optional value", optional});
  std::vector<StrokePoint> largest = line(20, 300, -250);
  for (int i = 1; i < 20; ++i) {
    largest[size_t(i)].tilt = 100 * i;
    largest[size_t(i)].bearing = 200 * i;
    largest[size_t(i)].wheel = 300 * i;
    largest[size_t(i)].rotation = 400 * i;
  }
  cases.push_back({"largest", largest});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t n = int32_t(c.points.size());
    session().clear();
    write_stroke_points(c.points.data(), n,
                        ScriptFieldSink{[](void*, const void* data, int32_t size, int16_t kind) {
                                          StoreField(data, size, kind);
                                        },
                                        nullptr});
    ASSERT_FALSE(session().empty());
    EXPECT_EQ(encode_stroke_points(c.points.data(), n), session());
    EXPECT_EQ(LoadBE32(session().data() + 4), session().size());
  }
}

TEST_F(StrokeRecordsTest, OnePointStrokeIsASinglePointRecord) {
  record_stroke_start();
  record_stroke_point(Point(3, 4, 5));
  record_stroke_end();
  const std::vector<Record> records = SplitRecords(session());
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].type, kRecordStrokePoint);
  EXPECT_EQ(records[1].bytes.size(), 40u);
  std::vector<StrokePoint> decoded;
  ASSERT_TRUE(decode_stroke_points(records[1].bytes.data(), 40, &decoded));
  const StrokePoint want = Point(3, 4, 5);
  EXPECT_EQ(std::memcmp(&decoded[0], &want, sizeof want), 0);
}

TEST_F(StrokeRecordsTest, PackedEdgeCases) {
  // A 128-pixel step: every x delta of the record is 32-bit.
  std::vector<StrokePoint> wide = {Point(0, 0, 0), Point(1, 0, 1), Point(129, 0, 2)};
  std::vector<uint8_t> bytes = encode_stroke_points(wide.data(), 3);
  EXPECT_EQ(LoadBE16(bytes.data() + 2), kPackedWideX);
  EXPECT_EQ(bytes.size(), size_t(2 * 8 + 42));
  std::vector<StrokePoint> out;
  ASSERT_TRUE(decode_stroke_points(bytes.data(), bytes.size(), &out));
  EXPECT_EQ(out[1].x, wide[1].x);
  EXPECT_EQ(out[2].x, wide[2].x);

  // A 300-tick gap is held to 255; pressure 1.0 is byte 255 and reads 1.0;
  // changing tilt and rotation are stored, 65536 as 65535 reading 65536.
  std::vector<StrokePoint> pts = {Point(0, 0, 10), Point(1, 1, 310, 65536), Point(2, 2, 311)};
  pts[1].tilt = 65536;
  pts[2].rotation = 7;
  bytes = encode_stroke_points(pts.data(), 3);
  EXPECT_EQ(LoadBE16(bytes.data() + 2), kPackedTilt | kPackedRotation);
  EXPECT_EQ(bytes[42 + 4], 255);  // time byte of the first delta
  EXPECT_EQ(bytes[42 + 5], 255);  // its pressure byte
  out.clear();
  ASSERT_TRUE(decode_stroke_points(bytes.data(), bytes.size(), &out));
  EXPECT_EQ(out[1].time, 10 + 255);
  EXPECT_EQ(out[1].pressure, 65536);
  EXPECT_EQ(out[1].tilt, 65536);
  EXPECT_EQ(out[2].tilt, 1000);
  EXPECT_EQ(out[2].rotation, 7);
  EXPECT_EQ(out[1].rotation, 3000);

  // Steps just inside the 16-bit range, lagging by the dropped fractions,
  // still read back to within 1/256 pixel.
  std::vector<StrokePoint> edge = {Point(0, 0, 0)};
  edge[0].x = 255;
  for (int i = 1; i < 6; ++i) {
    StrokePoint p = edge.back();
    p.x += (i % 2 ? 0x7FFFFE : -0x7FFFFE);
    edge.push_back(p);
  }
  bytes = encode_stroke_points(edge.data(), int32_t(edge.size()));
  out.clear();
  ASSERT_TRUE(decode_stroke_points(bytes.data(), bytes.size(), &out));
  for (size_t i = 0; i < edge.size(); ++i) EXPECT_LT(std::abs(out[i].x - edge[i].x), 256) << i;
}

TEST_F(StrokeRecordsTest, OldPointsAndMalformedRecords) {
  // A six-field point plays with wheel 1.0 and rotation 0; seven fields keep
  // the wheel.
  struct Case {
    int16_t type;
    int fields;
    int32_t wheel;
  };
  for (const Case c : {Case{kRecordOldStrokePoint, 6, 65536}, Case{kRecordStrokePoint7, 7, 1234}}) {
    std::vector<uint8_t> bytes(size_t(8 + 4 * c.fields));
    StoreBE16(bytes.data(), uint16_t(c.type));
    StoreBE32(bytes.data() + 4, uint32_t(bytes.size()));
    for (int i = 0; i < c.fields; ++i) StoreBE32(bytes.data() + 8 + 4 * i, uint32_t(i + 1));
    if (c.fields == 7) StoreBE32(bytes.data() + 8 + 24, 1234);
    std::vector<StrokePoint> out;
    ASSERT_TRUE(decode_stroke_points(bytes.data(), bytes.size(), &out));
    EXPECT_EQ(out[0].bearing, 6);
    EXPECT_EQ(out[0].wheel, c.wheel);
    EXPECT_EQ(out[0].rotation, 0);
    std::vector<std::string> lines;
    ASSERT_TRUE(bwtest::PrintScriptRecords(bytes, &lines));
    ASSERT_EQ(lines.size(), 1u);
  }

  std::vector<StrokePoint> pts = {Point(0, 0, 0), Point(1, 1, 1), Point(2, 2, 2)};
  std::vector<uint8_t> bytes = encode_stroke_points(pts.data(), 3);
  std::vector<StrokePoint> out;
  std::vector<uint8_t> shorter(bytes.begin(), bytes.end() - 1);
  StoreBE32(shorter.data() + 4, uint32_t(shorter.size()));
  EXPECT_FALSE(decode_stroke_points(shorter.data(), shorter.size(), &out));
  EXPECT_FALSE(decode_stroke_points(bytes.data(), bytes.size() - 1, &out));
  std::vector<uint8_t> bad_count = bytes;
  StoreBE16(bad_count.data() + 8, 0x7FFF);
  EXPECT_FALSE(decode_stroke_points(bad_count.data(), bad_count.size(), &out));
  EXPECT_TRUE(out.empty());
}

// A point line read as the import reads it: it makes no record, and the
// stroke's end stores the point it holds.
ScriptTextError ReadPointLine(const std::string& line, StrokePoint* point) {
  std::vector<uint8_t> records;
  const ScriptTextError e = bwtest::ParseScriptLine(line, &records);
  EXPECT_TRUE(records.empty()) << line;
  if (e != ScriptTextError::kNone) return e;
  EXPECT_EQ(bwtest::ParseScriptLine("stroke_end", &records), ScriptTextError::kNone);
  std::vector<StrokePoint> points;
  EXPECT_TRUE(decode_stroke_points(records.data(), records.size() - 8, &points)) << line;
  EXPECT_EQ(points.size(), 1u) << line;
  if (!points.empty()) *point = points[0];
  return e;
}

std::string PointLine(const StrokePoint& p) {
  std::vector<std::string> lines;
  EXPECT_TRUE(bwtest::PrintScriptRecords(encode_stroke_points(&p, 1), &lines));
  return lines.size() == 1 ? lines[0] : std::string();
}

TEST_F(StrokeRecordsTest, PointTextParsesAndPrints) {
  StrokePoint p;
  ASSERT_EQ(ReadPointLine("pnt x 1.00 y 2.00 time 5", &p), ScriptTextError::kNone);
  EXPECT_EQ(p.x, 65536);
  EXPECT_EQ(p.y, 131072);
  EXPECT_EQ(p.time, 5);
  EXPECT_EQ(p.pressure, 65536);
  EXPECT_EQ(p.tilt | p.bearing | p.wheel | p.rotation, 0);

  struct Bad {
    const char* line;
    ScriptTextError error;
  };
  ASSERT_EQ(bwtest::ParseScriptLine("stroke_start", &records_), ScriptTextError::kNone);
  for (const Bad b :
       {Bad{"pnt x 1 y 2 time 5 prs 0.5 tlt 0.3", ScriptTextError::kLineEndedEarly},
        Bad{"pnt x 1 y 2 time 5 prs 0.5 tlt 0.3 whl 1", ScriptTextError::kWrongKeyword},
        Bad{"pnt x 1 y 2", ScriptTextError::kLineEndedEarly},
        Bad{"pnt x one y 2 time 5", ScriptTextError::kNotANumber},
        Bad{"pnt x 1 y 2 time 5 rot 0.5 extra", ScriptTextError::kWrongKeyword},
        Bad{"pnt x 40000 y 2 time 5", ScriptTextError::kOutOfRange},
        // Just inside the typed range, but rounding to 2^31 in 16.16: it
        // must not wrap to x -32768.
        Bad{"pnt x 32767.999995 y 2 time 5", ScriptTextError::kOutOfRange},
        Bad{"pnt x 1 y -32767.999995 time 5", ScriptTextError::kOutOfRange},
        Bad{"pnt x 1 y 2 time 5 prs 1 tlt 0 brg 0 whl 0 rot 0 more", ScriptTextError::kTextLeft}}) {
    EXPECT_EQ(bwtest::ParseScriptLine(b.line, &records_), b.error) << b.line;
  }
  // The refused lines hold no point: the stroke ends with none.
  ASSERT_EQ(bwtest::ParseScriptLine("stroke_end", &records_), ScriptTextError::kNone);
  EXPECT_EQ(records_.size(), 16u);

  // Fractions are held to 0 .. 1; pnt9 reads as pnt, and the printed form
  // reads back.
  ASSERT_EQ(
      ReadPointLine("pnt9 x -3.5 y 2.25 time -4 prs 1.7 tlt 0.25 brg 0.5 whl -1 rot 0.75", &p),
      ScriptTextError::kNone);
  EXPECT_EQ(p.pressure, 65536);
  EXPECT_EQ(p.wheel, 0);
  const std::string line = PointLine(p);
  EXPECT_EQ(line, "pnt x   -3.50 y    2.25 time -4 prs 1.00 tlt 0.25 brg 0.50 whl 0.00 rot 0.75");
  StrokePoint back;
  ASSERT_EQ(ReadPointLine(line, &back), ScriptTextError::kNone);
  EXPECT_EQ(std::memcmp(&back, &p, sizeof p), 0);

  // The last places that round inside the range are kept, and print so that
  // they read back: two decimals would round them onto the range's edge.
  ASSERT_EQ(ReadPointLine("pnt6 x 32767.99998 y -32767.99998 time 0", &p), ScriptTextError::kNone);
  EXPECT_EQ(p.x, INT32_MAX);
  EXPECT_EQ(p.y, -INT32_MAX);
  EXPECT_EQ(PointLine(p).substr(0, 34), "pnt x 32767.99998 y -32767.99998 t");
  ASSERT_EQ(ReadPointLine(PointLine(p), &back), ScriptTextError::kNone);
  EXPECT_EQ(std::memcmp(&back, &p, sizeof p), 0);
  // -2^31 is the one place no line gives: its record does not print.
  p.x = INT32_MIN;
  std::vector<std::string> lines;
  EXPECT_FALSE(bwtest::PrintScriptRecords(encode_stroke_points(&p, 1), &lines));
}

TEST_F(StrokeRecordsTest, TextStrokeBecomesPackedRecords) {
  std::vector<uint8_t> records;
  ASSERT_EQ(bwtest::ParseScriptLine("stroke_start", &records), ScriptTextError::kNone);
  for (int i = 0; i < 21; ++i) {
    const std::string line = PointLine(Point(i, 2 * i, i));
    ASSERT_EQ(bwtest::ParseScriptLine(line, &records), ScriptTextError::kNone) << line;
  }
  EXPECT_EQ(bwtest::ParseScriptLine("pnt x 1 y", &records), ScriptTextError::kLineEndedEarly);
  ASSERT_EQ(bwtest::ParseScriptLine("stroke_end", &records), ScriptTextError::kNone);
  const std::vector<Record> split = SplitRecords(records);
  ASSERT_EQ(split.size(), 4u);
  EXPECT_EQ(split[0].type, kRecordStrokeStart);
  EXPECT_EQ(split[1].type, kRecordPackedStrokePoints);
  EXPECT_EQ(split[2].type, kRecordStrokePoint);
  EXPECT_EQ(split[3].type, kRecordStrokeEnd);

  // The printed records read back to the same records.
  std::vector<std::string> lines;
  ASSERT_TRUE(bwtest::PrintScriptRecords(records, &lines));
  ASSERT_EQ(lines.size(), 23u);
  std::vector<uint8_t> reread;
  for (const std::string& l : lines)
    ASSERT_EQ(bwtest::ParseScriptLine(l, &reread), ScriptTextError::kNone) << l;
  EXPECT_EQ(reread, records);

  // A stroke start forgets points held, and so does a new import.
  for (const char* line : {"pnt x 5 y 5 time 1", "stroke_start", "stroke_end"})
    ASSERT_EQ(bwtest::ParseScriptLine(line, &records_), ScriptTextError::kNone);
  EXPECT_EQ(records_.size(), 16u);
  ASSERT_EQ(bwtest::ParseScriptLine("pnt x 5 y 5 time 1", &records_), ScriptTextError::kNone);
  reset_script_line_readers();
  ASSERT_EQ(bwtest::ParseScriptLine("stroke_end", &records_), ScriptTextError::kNone);
  EXPECT_EQ(records_.size(), 24u);

  // Reading text leaves a stroke being recorded alone.
  record_stroke_start();
  record_stroke_point(Point(1, 1, 1));
  std::vector<uint8_t> ignored;
  for (int i = 0; i < 25; ++i) bwtest::ParseScriptLine(PointLine(Point(9, 9, 9)), &ignored);
  record_stroke_end();
  const std::vector<Record> live = SplitRecords(session());
  ASSERT_EQ(live.size(), 3u);
  EXPECT_EQ(live[1].type, kRecordStrokePoint);
}

// Every stroke record is registered by the tools under its name, and the
// packed types print without one.
TEST_F(StrokeRecordsTest, Registration) {
  const std::pair<int16_t, const char*> rows[] = {{1, "stroke_start"},
                                                  {2, "pnt"},
                                                  {3, "stroke_end"},
                                                  {53, nullptr},
                                                  {295, "pnt6"},
                                                  {296, nullptr},
                                                  {334, "pnt9"},
                                                  {335, nullptr},
                                                  {71, "stroke_playback"},
                                                  {68, "stroke_record"},
                                                  {70, "stroke_stop_playback"},
                                                  {69, "stroke_playback"},
                                                  {72, "auto_playback"}};
  for (const auto& [type, name] : rows) {
    const ScriptCommandDecl* decl = script_command_decl_of_type(type);
    ASSERT_NE(decl, nullptr) << type;
    EXPECT_STREQ(decl->name != nullptr ? decl->name : "", name != nullptr ? name : "") << type;
    EXPECT_NE(decl->entries.play, nullptr) << type;
  }
}

}  // namespace
