#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "app/brushes/BrushControls.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantScripts.h"
#include "app/document/layers/LayerAttributes.h"
#include "app/document/layers/LayerScripts.h"
#include "app/document/layers/ReferenceScripts.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptAlerts.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scripts/scripts_wiring.h"
#include "app/services/Alerts.h"
#include "app/tools/StrokeModes.h"
#include "app/tools/StrokeScriptRecords.h"
#include "app/wetmedia/WaterColorCommands.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFile.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

using bw::platform::FourCC;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::LoadLE16;
using bw::platform::StoreBE32;
#include "platform/os/seams.h"
#include "support/script_engine.h"
#include "support/test_env.h"

namespace {

std::vector<int16_t> g_alerts;

// Every command runs through one handler; its family is told by the play
// entry of its declaration (null for a command that is not in this build).
using PlayEntry = bool (*)(const uint8_t*, size_t, const ScriptPlayback&);
PlayEntry family_of(const char* name) {
  const ScriptCommandDecl* s = script_command_decl_named(name);
  return s != nullptr ? s->entries.play : nullptr;
}
PlayEntry family_of_type(int16_t type) {
  const ScriptCommandDecl* s = script_command_decl_of_type(type);
  return s != nullptr ? s->entries.play : nullptr;
}
PlayEntry family_of_parameter(int16_t index) {
  const ScriptCommandDecl* s = script_command_decl_of_parameter(index);
  return s != nullptr ? s->entries.play : nullptr;
}

class ScriptEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    g_alerts.clear();
    set_shown_message_watcher([](int16_t n) { g_alerts.push_back(n); });
    bwtest::InstallScriptEngine();
  }
  void TearDown() override { bw::seams::install(DocumentScriptServices{}); }
  static record_stream* Recording() {
    record_stream* s = create_record_stream(StreamMedium::kMemory);
    s->flags |= kStreamRecording;
    return s;
  }
  static std::vector<uint8_t> Finish(record_stream* s) {
    finish_record_stream(s);
    std::vector<uint8_t> bytes = record_stream_bytes(s);
    delete s;
    return bytes;
  }
};

TEST_F(ScriptEngine, SetUpRegistersTheWholeCommandTableWithoutAlerts) {
  EXPECT_TRUE(script_engine_ready());
  EXPECT_TRUE(g_alerts.empty()) << testing::PrintToString(g_alerts);
  // 495 names of the table and Copy Merged, which the Edit commands add.
  EXPECT_EQ(script_command_name_count(), 496);
  const CommandNameEntry* playback = find_command_by_name("stroke_playback");
  ASSERT_NE(playback, nullptr);
  EXPECT_EQ(playback->handler, record_type_entry(71)->handler);
  EXPECT_EQ(script_command_decl_named("stroke_playback"), script_command_decl_of_type(71));
  EXPECT_EQ(find_command_by_name("n_multi_slider")->handler, parameter_entry(11)->handler);
  EXPECT_EQ(script_command_decl_named("n_multi_slider"), script_command_decl_of_parameter(11));
  EXPECT_EQ(parameter_entry(11)->word, kParameter32);
  EXPECT_EQ(record_type_entry(346)->play_options, kPlayOption2);
  EXPECT_EQ(find_command_by_name("hide_marquee")->variant, 1);
  EXPECT_EQ(find_command_by_name("show_marquee")->variant, 0);
  EXPECT_EQ(find_command_by_name("CUT"), nullptr);

  // Every record type 1..346 and parameter 1..193 is taken exactly once:
  // by a handler or by a reservation.
  for (int16_t type = 1; type <= 346; ++type) {
    const RecordTypeEntry* e = record_type_entry(type);
    EXPECT_NE(e->handler != nullptr, (e->flags & kRecordReserved) != 0) << type;
  }
  for (int16_t index = 1; index <= 193; ++index) {
    const ParameterEntry* e = parameter_entry(index);
    EXPECT_NE(e->handler != nullptr, e->word == kParameterReserved) << index;
  }
}

TEST_F(ScriptEngine, TheDocumentsCommandsKeepTheirOwnNumbersAndHandlers) {
  const CommandNameEntry* cut = find_command_by_name("cut");
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(family_of_type(kRecordCut), family_of("cut"));
  EXPECT_EQ(record_type_entry(kRecordCut)->flags, 0x0a);
  EXPECT_EQ(family_of_type(kRecordCopyMerged), family_of("cut"));
  EXPECT_EQ(record_type_entry(kRecordCopyMerged)->flags, 0x0a);
  EXPECT_EQ(record_type_entry(kRecordPaste)->flags, 0x22);
  EXPECT_EQ(record_type_entry(kRecordPasteIntoNewPicture)->play_options, 1);
  // A command of another area answers op 1 with an error until that area
  // brings its handler.
  const CommandNameEntry* other = find_command_by_name("motion_blur");
  ASSERT_NE(other, nullptr);
  EXPECT_NE(family_of("motion_blur"), family_of("trim"));
  ScriptLineContext line;
  line.line = "motion_blur";
  EXPECT_FALSE(other->handler(kScriptParse, nullptr, nullptr, &line, 0));
  EXPECT_EQ(line.error, kScriptCommandUnavailable);
  for (const LayerScriptCommand& c : layer_script_commands()) {
    const CommandNameEntry* e = find_command_by_name(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(family_of(c.name), family_of("trim")) << c.name;
    if (c.second_name != nullptr) {
      EXPECT_EQ(e->variant, 1) << c.name;
      ASSERT_NE(find_command_by_name(c.second_name), nullptr);
      EXPECT_EQ(find_command_by_name(c.second_name)->variant, 0);
    }
    if (c.type == kRecordParameter) {
      EXPECT_EQ(family_of_parameter(c.parameter), family_of(c.name)) << c.name;
    } else {
      EXPECT_EQ(family_of_type(c.type), family_of(c.name)) << c.name;
      EXPECT_EQ(record_type_entry(c.type)->flags, c.requirements) << c.name;
    }
  }
}

TEST_F(ScriptEngine, RegistrationFailuresAlertAndChangeNothing) {
  const auto handler = find_command_by_name("cut")->handler;
  struct Case {
    bool (*call)(ScriptHandler);
    int16_t alert;
  };
  const Case cases[] = {
      {[](ScriptHandler h) { return register_session_record_type(348, h, 0); },
       kAlertScriptBadRecordType},
      {[](ScriptHandler h) { return register_session_record_type(-1, h, 0); },
       kAlertScriptBadRecordType},
      {[](ScriptHandler h) { return register_session_record_type(82, h, 0); },
       kAlertScriptRecordTypeTaken},
      {[](ScriptHandler h) { return register_session_record_type(kRecordCut, h, 0); },
       kAlertScriptRecordTypeTaken},
      {[](ScriptHandler h) { return register_parameter_command(194, h, false); },
       kAlertScriptBadParameter},
      {[](ScriptHandler h) { return register_parameter_command(40, h, false); },
       kAlertScriptParameterTaken},
      {[](ScriptHandler h) { return register_script_command_variant("cut", h, true); },
       kAlertScriptNameTaken},
      {[](ScriptHandler) { return set_record_type_options(348, 1); }, kAlertScriptBadRecordType},
  };
  const int32_t names = script_command_name_count();
  for (const Case& c : cases) {
    g_alerts.clear();
    EXPECT_FALSE(c.call(handler));
    EXPECT_EQ(g_alerts, std::vector<int16_t>{c.alert});
  }
  EXPECT_EQ(script_command_name_count(), names);
  EXPECT_EQ(record_type_entry(82)->handler, nullptr);
  EXPECT_EQ(record_type_entry(kRecordCut)->flags, 0x0a);
  EXPECT_EQ(parameter_entry(40)->word, kParameterReserved);

  // The name table holds 500 names at most.
  while (script_command_name_count() < kMaxScriptCommandNames)
    ASSERT_TRUE(register_script_command("filler", handler));
  g_alerts.clear();
  EXPECT_FALSE(register_script_command("one_more", handler));
  EXPECT_EQ(g_alerts, std::vector<int16_t>{kAlertScriptNamesFull});
}

TEST_F(ScriptEngine, WritersGiveExactBytesOnRecordingStreamsOnly) {
  struct Case {
    const char* what;
    void (*write)();
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"int16", [] { record_command_int16(4, 1); }, {0, 6, 0, 4, 0, 0, 0, 10, 0, 1}},
      {"int32",
       [] { record_parameter_int32(7, -2); },
       {0, 5, 0, 7, 0, 0, 0, 12, 0xff, 0xff, 0xff, 0xfe}},
      {"simple", [] { record_simple_command(37); }, {0, 37, 0, 0, 0, 0, 0, 8}},
      {"flags", [] { record_command_flags(40, 1); }, {0, 40, 0, 1, 0, 0, 0, 8}},
      {"pstring abc",
       [] {
         uint8_t text[256] = {3, 'a', 'b', 'c'};
         record_pstring(9, text);
       },
       {0, 9, 0, 0, 0, 0, 0, 12, 3, 'a', 'b', 'c'}},
      {"pstring ab",
       [] {
         uint8_t text[256];
         std::memset(text, 0x55, sizeof text);
         text[0] = 2;
         text[1] = 'a';
         text[2] = 'b';
         record_pstring(9, text);
         // The pad byte lands in the caller's buffer when a stream takes it.
         if (!script_recording_suspended()) {
           EXPECT_EQ(text[3], 0);
         }
       },
       {0, 9, 0, 0, 0, 0, 0, 12, 2, 'a', 'b', 0}},
      {"string ab", [] { record_string(9, "ab"); }, {0, 9, 0, 0, 0, 0, 0, 12, 'a', 'b', 0, 0}},
      {"string abc", [] { record_string(9, "abc"); }, {0, 9, 0, 0, 0, 0, 0, 12, 'a', 'b', 'c', 0}},
  };
  for (const Case& c : cases) {
    record_stream* a = Recording();
    record_stream* quiet = create_record_stream(StreamMedium::kMemory);  // no 0x0040
    record_stream* b = Recording();
    c.write();
    const bool saved = suspend_script_recording();
    c.write();
    restore_script_recording(saved);
    EXPECT_EQ(Finish(a), c.bytes) << c.what;
    EXPECT_EQ(Finish(b), c.bytes) << c.what;
    EXPECT_TRUE(Finish(quiet).empty()) << c.what;
  }
}

TEST_F(ScriptEngine, TheDocumentsHooksRecordThroughTheEngine) {
  const DocumentScriptServices& hooks = document_script_services();
  ASSERT_NE(hooks.write_script_field, nullptr);
  record_stream* s = Recording();
  hooks.record_simple_command(kRecordClear);
  const int16_t header[4] = {kRecordParameter, 4, 0, 0};  // native header {6, 4, 10}
  uint8_t native[8];
  std::memcpy(native, header, 8);
  const int32_t length = 10;
  std::memcpy(native + 4, &length, 4);
  hooks.write_script_field(native, 8, kSwapHeader);
  int16_t value = 0x0102;
  hooks.write_script_field(&value, 2, kSwapInt16);
  EXPECT_EQ(value, 0x0102);  // the caller's piece is unchanged
  hooks.suspend_recording(true);
  hooks.record_simple_command(kRecordCut);
  hooks.suspend_recording(false);
  const uint8_t raw[2] = {0xab, 0xcd};
  hooks.write_script_field(raw, 2, kSwapRaw);
  EXPECT_EQ(Finish(s), (std::vector<uint8_t>{0, 41, 0, 0, 0, 0,  0, 8, 0,    6,
                                             0, 4,  0, 0, 0, 10, 1, 2, 0xab, 0xcd}));
}

TEST(ScriptExtended, DoublesRoundTripBitIdentically) {
  const double values[] = {0.0,
                           -0.0,
                           1.0 / 3.0,
                           -2.5,
                           1e300,
                           -1e-300,
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::denorm_min() * 12345,
                           std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (double v : values) {
    uint8_t stored[12];
    ASSERT_EQ(stored_piece_size(kSwapExtended, 8), 12);
    ASSERT_TRUE(store_piece(&v, 8, kSwapExtended, stored));
    EXPECT_EQ(LoadLE16(stored), LoadLE16(stored + 2));
    double back = 7;
    ASSERT_TRUE(load_piece(stored, 8, kSwapExtended, &back));
    EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(v)) << v;
  }
  // 1.0: exponent 0x3FFF, mantissa 0x8000..., words little-endian.
  uint8_t one[12];
  double_to_extended(1.0, one);
  EXPECT_EQ((std::vector<uint8_t>(one, one + 12)),
            (std::vector<uint8_t>{0xff, 0x3f, 0xff, 0x3f, 0, 0x80, 0, 0, 0, 0, 0, 0}));
  // Beyond a double's range: infinity; below it: zero.
  uint8_t big[12] = {0xff, 0x7f - 1, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::isinf(extended_to_double(big)));
  uint8_t tiny[12] = {0x01, 0x00, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(extended_to_double(tiny), 0.0);
}

TEST(ScriptExtended, BlockOfThirtyThreeDoubles) {
  uint8_t block[kExtendedBlockBytes];
  std::memset(block, 0x77, 4);
  for (int i = 0; i < 33; ++i) {
    const double v = i * 0.5 - 3;
    std::memcpy(block + 4 + 8 * i, &v, 8);
  }
  uint8_t stored[kStoredExtendedBlockBytes];
  ASSERT_TRUE(store_piece(block, kExtendedBlockBytes, kSwapExtendedBlock, stored));
  EXPECT_EQ(LoadBE32(stored), 0u);
  uint8_t back[kExtendedBlockBytes];
  ASSERT_TRUE(load_piece(stored, kExtendedBlockBytes, kSwapExtendedBlock, back));
  EXPECT_EQ(LoadBE32(back), 0u);
  EXPECT_EQ(std::memcmp(back + 4, block + 4, kExtendedBlockBytes - 4), 0);
}

class RecordStreams : public ScriptEngine {};

TEST_F(RecordStreams, AMemoryStreamGrownPast64KKeepsItsBytes) {
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  std::vector<uint8_t> expected;
  for (int i = 0; i < 7000; ++i) {
    const int32_t v = i * 2654435761u;
    write_session_record(s, &v, 4, kSwapInt32);
    uint8_t be[4];
    StoreBE32(be, static_cast<uint32_t>(v));
    expected.insert(expected.end(), be, be + 4);
    const double d = i / 7.0;
    write_session_record(s, &d, 8, kSwapExtended);
    uint8_t ext[12];
    double_to_extended(d, ext);
    expected.insert(expected.end(), ext, ext + 12);
  }
  ASSERT_GT(expected.size(), 65536u);
  EXPECT_EQ(open_record_streams().size(), 1u);
  EXPECT_EQ(Finish(s), expected);
  EXPECT_TRUE(open_record_streams().empty());
}

TEST_F(RecordStreams, ReadersGiveBackRecordsAndRefuseBadHeaders) {
  record_stream* w = create_record_stream(StreamMedium::kMemory);
  stream_command_int16(w, 4, -7);
  stream_string(w, 200, "hello");
  uint8_t text[256] = {2, 'h', 'i'};
  stream_pstring(w, 201, text);
  const double d = 1.0 / 3.0;
  const ScriptRecordHeader h{202, 0, 20};
  write_session_record(w, &h, 8, kSwapHeader);
  write_session_record(w, &d, 8, kSwapExtended);
  std::vector<uint8_t> bytes = Finish(w);

  record_stream* r = open_memory_record_stream(bytes);
  ScriptRecordHeader got;
  ASSERT_EQ(session_get_bytes(r, &got, 8, kSwapHeader), 0);
  EXPECT_EQ(got.type, 6);
  EXPECT_EQ(got.flags, 4);
  EXPECT_EQ(got.length, 10);
  // A piece longer than the record is refused and nothing is consumed.
  int32_t too_wide;
  EXPECT_EQ(session_get_bytes(r, &too_wide, 4, kSwapInt32), -1);
  int16_t v = 0;
  ASSERT_EQ(session_get_bytes(r, &v, 2, kSwapInt16), 0);
  EXPECT_EQ(v, -7);
  ASSERT_EQ(session_get_bytes(r, &got, 8, kSwapHeader), 0);
  EXPECT_EQ(got.length, 8 + 6);
  EXPECT_TRUE(skip_record_payload(r, got));
  ASSERT_EQ(session_get_bytes(r, &got, 8, kSwapHeader), 0);
  std::string s;
  ASSERT_EQ(read_string_payload(r, got, &s), 0);
  EXPECT_EQ(s, "hi");
  const int32_t before = record_stream_tell(r);
  ASSERT_EQ(session_get_bytes(r, &got, 8, kSwapHeader), 0);
  double back = 0;
  ASSERT_EQ(session_get_bytes(r, &back, 8, kSwapExtended), 0);
  EXPECT_EQ(back, d);
  EXPECT_EQ(session_get_bytes(r, &got, 8, kSwapHeader), 1);  // the end
  ASSERT_TRUE(seek_record_stream(r, before));
  ASSERT_EQ(session_get_bytes(r, &got, 8, kSwapHeader), 0);
  EXPECT_EQ(got.type, 202);
  close_record_stream(r);
  delete r;

  struct Bad {
    std::vector<uint8_t> bytes;
    const char* message;
  };
  const Bad bad[] = {
      {{0x01, 0x5c, 0, 0, 0, 0, 0, 8}, "session_get_bytes: bad token type"},  // type 348
      {{0, 1, 0, 0, 0, 0, 0, 9}, "session_get_bytes: bad token length"},
      {{0, 1, 0, 0, 0, 0, 0, 4}, "session_get_bytes: bad token length"},
      {{0, 1, 0, 0, 0x01, 0, 0, 8}, "session_get_bytes: bad token length"},
  };
  for (const Bad& b : bad) {
    record_stream* br = open_memory_record_stream(b.bytes);
    EXPECT_EQ(session_get_bytes(br, &got, 8, kSwapHeader), -1);
    EXPECT_EQ(last_record_stream_error(), b.message);
    delete br;
  }
}

TEST_F(RecordStreams, CompactHeaders) {
  struct Case {
    std::vector<uint8_t> bytes;
    int32_t length;
  };
  const Case cases[] = {
      {{7, 1, 0, 20}, 24},
      {{7, 1, 0xff, 0xff, 0, 0, 0, 100}, 104},
  };
  for (const Case& c : cases) {
    record_stream* r = open_memory_record_stream(c.bytes, true);
    ScriptRecordHeader h;
    ASSERT_EQ(session_get_bytes(r, &h, 8, kSwapHeader), 0);
    EXPECT_EQ(h.type, 7);
    EXPECT_EQ(h.flags, 1);
    EXPECT_EQ(h.length, c.length);
    delete r;
  }
}

TEST_F(RecordStreams, EditHandlerParsesPrintsAndDescribes) {
  const CommandNameEntry* paste = find_command_by_name("paste");
  ASSERT_NE(paste, nullptr);
  record_stream* w = create_record_stream(StreamMedium::kMemory);
  ScriptLineContext line;
  line.line = "paste left 10 top -40000";
  line.cursor = 5;
  ASSERT_TRUE(paste->handler(kScriptParse, w, nullptr, &line, paste->variant));
  line.line = "paste left";
  EXPECT_FALSE(paste->handler(kScriptParse, w, nullptr, &line, paste->variant));
  EXPECT_NE(line.error, 0);
  std::vector<uint8_t> bytes = Finish(w);
  ASSERT_EQ(bytes.size(), 12u);
  EXPECT_EQ(static_cast<int16_t>(LoadBE16(bytes.data() + 10)), -32000);

  record_stream* r = open_memory_record_stream(bytes);
  ScriptRecordHeader h;
  ASSERT_EQ(session_get_bytes(r, &h, 8, kSwapHeader), 0);
  std::vector<std::string> lines;
  ASSERT_TRUE(handler_for_record(h)(kScriptPrint, r, &h, &lines, 0));
  EXPECT_EQ(lines, std::vector<std::string>{"paste left 10 top -32000"});
  EXPECT_EQ(session_get_bytes(r, &h, 8, kSwapHeader), 1);
  delete r;
}

}  // namespace

namespace {

// An empty resource file, open for writing and current.
class ChainStreams : public ScriptEngine {
 protected:
  void SetUp() override {
    ScriptEngine::SetUp();
    path_ = (bwtest::FreshDir("chains") / "library.rsrc").string();
    TVXFileHolder h;
    CreateVXFile(&h);
    TVXStringUTF8 p;
    p.SetUTF8(path_.c_str());
    h->SetPath(p, false);
    ASSERT_EQ(CreateResourceFile(h.get(), FourCC("rsrc"), FourCC("QZPC")), kVXNoErr);
    file_ = OpenResFileAtPath(p, kResPermReadWrite, true);
    ASSERT_GT(file_, 0);
  }
  void TearDown() override {
    CloseResFile(file_);
    ScriptEngine::TearDown();
  }
  int32_t Count(const char (&type)[5]) { return ResourceMapOf(file_)->CountOf(FourCC(type)); }
  static std::vector<uint8_t> Bytes(int32_t n, uint8_t seed) {
    std::vector<uint8_t> b(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(seed + i * 7);
    return b;
  }
  std::string path_;
  int16_t file_ = 0;
};

TEST_F(ChainStreams, ExactlyOneFullChunkHasNoEmptySecond) {
  record_stream* s = create_chain_record_stream(ChainKind::kScript, file_);
  ASSERT_NE(s, nullptr);
  const std::vector<uint8_t> data = Bytes(kRecordStreamChunkBytes, 3);
  for (int32_t at = 0; at < kRecordStreamChunkBytes; at += 4096)
    write_session_record(s, data.data() + at, 4096, kSwapRaw);
  finish_record_stream(s);
  EXPECT_EQ(Count("RECS"), 1);
  EXPECT_EQ(Count("RECC"), 0);
  EXPECT_EQ(s->first_id, 0);  // an empty script library starts at 0
  delete s;

  // An empty stream stores nothing; a look chain starts above id 0.
  record_stream* empty = create_chain_record_stream(ChainKind::kLook, file_);
  finish_record_stream(empty);
  EXPECT_EQ(Count("BLKS"), 0);
  delete empty;
}

TEST_F(ChainStreams, ARecordStraddlingAChunkReadsBackWholeAndDiscardRemovesTheChain) {
  record_stream* before = create_chain_record_stream(ChainKind::kScript, file_);
  stream_simple_command(before, kRecordCut);
  finish_record_stream(before);
  delete before;

  record_stream* s = create_chain_record_stream(ChainKind::kScript, file_);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->first_id, 1);
  const std::vector<uint8_t> filler = Bytes(65530 - 8, 1);
  const ScriptRecordHeader a{200, 0, 65530};
  write_session_record(s, &a, 8, kSwapHeader);
  write_session_record(s, filler.data(), static_cast<int32_t>(filler.size()), kSwapRaw);
  const std::vector<uint8_t> straddling = Bytes(100, 9);
  const ScriptRecordHeader b{201, 3, 108};
  write_session_record(s, &b, 8, kSwapHeader);
  write_session_record(s, straddling.data(), 100, kSwapRaw);
  finish_record_stream(s);
  EXPECT_EQ(Count("RECS"), 2);
  EXPECT_EQ(Count("RECC"), 1);

  record_stream* r = open_chain_record_stream(ChainKind::kScript, file_, s->first_id);
  ASSERT_NE(r, nullptr);
  ScriptRecordHeader h;
  ASSERT_EQ(session_get_bytes(r, &h, 8, kSwapHeader), 0);
  EXPECT_TRUE(skip_record_payload(r, h));
  ASSERT_EQ(session_get_bytes(r, &h, 8, kSwapHeader), 0);
  EXPECT_EQ(h.type, 201);
  std::vector<uint8_t> payload;
  ASSERT_EQ(read_record_payload(r, h, &payload), 0);
  EXPECT_EQ(payload, straddling);
  EXPECT_EQ(session_get_bytes(r, &h, 8, kSwapHeader), 1);
  delete r;

  discard_record_stream(s);
  delete s;
  EXPECT_EQ(Count("RECS"), 1);  // the earlier chain is kept
  EXPECT_EQ(Count("RECC"), 0);
  record_stream* kept = open_chain_record_stream(ChainKind::kScript, file_, 0);
  EXPECT_NE(kept, nullptr);
  delete kept;
}

}  // namespace

namespace {

// Parses lines through the registered handlers into one stream's bytes;
// the first line's error code, 0 when all parsed.
int16_t ParseLines(const std::vector<std::string>& lines, std::vector<uint8_t>* bytes) {
  record_stream* w = create_record_stream(StreamMedium::kMemory);
  size_t at = 0;
  int16_t error = 0;
  while (at < lines.size() && error == 0) {
    ScriptLineContext c;
    c.line = lines[at++];
    c.next_line = [&](std::string* next) {
      if (at >= lines.size()) return false;
      *next = lines[at++];
      return true;
    };
    const std::string name = c.line.substr(0, c.line.find(' '));
    const CommandNameEntry* e = find_command_by_name(name.c_str());
    if (e == nullptr) return -1;
    c.cursor = name.size();
    if (!e->handler(kScriptParse, w, nullptr, &c, e->variant)) error = c.error;
  }
  finish_record_stream(w);
  *bytes = record_stream_bytes(w);
  delete w;
  return error;
}

std::vector<std::string> PrintAll(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  record_stream* r = open_memory_record_stream(bytes);
  ScriptRecordHeader h;
  while (session_get_bytes(r, &h, 8, kSwapHeader) == 0) {
    ScriptHandler handler = handler_for_record(h);
    if (handler == nullptr || !handler(kScriptPrint, r, &h, &lines, 0)) break;
  }
  delete r;
  return lines;
}

TEST_F(ScriptEngine, DocumentCommandsPrintWhatParsesBackToTheSameRecords) {
  const std::vector<std::string> script = {
      "convert_to_floater",
      "free_transform",
      "commit_transform",
      "undo",
      "redo",
      "create_floater x 10 y 20 width 30 height 40",
      "create_water_color x 1 y 2 width 3 height 4",
      "set_duplicate_transform h_offset 1.50 v_offset 2.00 h_scale 1.00 v_scale 1.00 slant 0.00 "
      "angle 45.00",
      "paste left 3 top 4",
      "trim",
      "floating_opacity 0.5",
      "translate_selection dx -4 dy 7",
  };
  std::vector<uint8_t> bytes;
  ASSERT_EQ(ParseLines(script, &bytes), 0);
  const std::vector<std::string> printed = PrintAll(bytes);
  EXPECT_EQ(printed.size(), script.size());
  std::vector<uint8_t> again;
  ASSERT_EQ(ParseLines(printed, &again), 0) << testing::PrintToString(printed);
  EXPECT_EQ(again, bytes);

  // Transforms take continuation lines: a printed one reads back as well.
  SetTransformRecord t;
  t.retain_mask = 1;
  record_stream* r = open_memory_record_stream(encode_set_transform(t));
  ScriptRecordHeader h;
  ASSERT_EQ(session_get_bytes(r, &h, 8, kSwapHeader), 0);
  std::vector<std::string> lines;
  ASSERT_TRUE(handler_for_record(h)(kScriptPrint, r, &h, &lines, 0));
  delete r;
  ASSERT_EQ(lines.size(), 3u);
  ASSERT_EQ(ParseLines(lines, &again), 0);
  EXPECT_EQ(again, encode_set_transform(t));
  // A transform cut short is refused with error 19.
  EXPECT_EQ(ParseLines({lines[0]}, &again), 19);
  EXPECT_EQ(ParseLines({"undo now"}, &again), 12);
}

}  // namespace

// --- the families of the areas below ---

namespace families {

const ScriptCommandDecl* row_named(const char* name) {
  return script_command_decl_named(name);
}
// The row of a name and a parameter index.
const ScriptCommandDecl* row_named(const char* name, int16_t parameter) {
  for (const ScriptCommandDecl& row : script_command_decls())
    if (row.name != nullptr && std::strcmp(row.name, name) == 0 && row.parameter == parameter)
      return &row;
  return nullptr;
}

TEST_F(ScriptEngine, FamilyCommandsKeepTheirOwnNumbersAndShareOneHandler) {
  PlayEntry brush = nullptr;
  for (const BrushControlCommand& c : brush_control_commands()) {
    const ScriptCommandDecl* row = row_named(c.name, c.index);
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_EQ(row->wide, c.kind == BrushControlKind::kValue32) << c.name;
    const CommandNameEntry* e = find_command_by_name(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    if (brush == nullptr) brush = family_of(c.name);
    EXPECT_EQ(family_of(c.name), brush) << c.name;
    EXPECT_EQ(family_of_parameter(c.index), brush) << c.name;
  }
  // Not the handler that refuses every line.
  EXPECT_NE(brush, family_of("motion_blur"));

  // Stroke records, named or not, keep their types and requirements.
  namespace tools = Quarn::Brushwerk::Tools;
  const PlayEntry stroke = family_of_type(kRecordStrokeStart);
  EXPECT_NE(stroke, brush);
  EXPECT_NE(stroke, family_of("motion_blur"));
  for (const auto family :
       {tools::stroke_record_field_commands(), tools::stroke_mode_field_commands()}) {
    for (const ScriptCommandDecl& c : family) {
      const RecordTypeEntry* e = record_type_entry(c.type);
      ASSERT_NE(e, nullptr) << c.type;
      EXPECT_EQ(family_of_type(c.type), stroke) << c.type;
      EXPECT_EQ(e->flags, c.flags) << c.type;
      if (c.name != nullptr) {
        ASSERT_NE(find_command_by_name(c.name), nullptr) << c.name;
        EXPECT_EQ(family_of(c.name), stroke) << c.name;
      }
    }
  }

  PlayEntry water = nullptr;
  for (const WaterColorScriptCommand& c : watercolor_script_commands()) {
    const ScriptCommandDecl* row = row_named(c.name);
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_EQ(row->type, c.type) << c.name;
    ASSERT_NE(find_command_by_name(c.name), nullptr) << c.name;
    if (water == nullptr) water = family_of(c.name);
    EXPECT_EQ(family_of(c.name), water) << c.name;
    EXPECT_EQ(family_of_type(c.type), water) << c.name;
  }
  EXPECT_NE(water, family_of("motion_blur"));

  const PlayEntry variant = family_of_type(kRecordVariant);
  EXPECT_NE(variant, family_of("motion_blur"));
  for (const char* name :
       {"variant", "variant_body", "restore_current_variant", "plugin_method", "method"})
    EXPECT_EQ(family_of(name), variant) << name;
  for (int16_t type :
       {kRecordVariant, kRecordVariantBody, kRecordRestoreCurrentVariant, kRecordPluginMethod})
    EXPECT_EQ(family_of_type(type), variant) << type;
  EXPECT_EQ(family_of_parameter(kMethodParameterIndex), variant);
  EXPECT_EQ(parameter_entry(kMethodParameterIndex)->word, 0);  // a 16-bit value
}

TEST_F(ScriptEngine, BrushControlLinesParsePrintAndPlayThroughTheRegistry) {
  const std::vector<std::string> script = {"thinness_slider 50 percent", "build"};
  std::vector<uint8_t> bytes;
  ASSERT_EQ(ParseLines(script, &bytes), 0);
  EXPECT_EQ(PrintAll(bytes), script);

  brush_control_state().squeeze = 0;
  record_stream* r = open_memory_record_stream(bytes);
  ScriptRecordHeader h;
  ASSERT_EQ(session_get_bytes(r, &h, 8, kSwapHeader), 0);
  EXPECT_TRUE(handler_for_record(h)(kScriptPlay, r, &h, nullptr, 0));
  delete r;
  EXPECT_EQ(brush_control_state().squeeze, 32768);
  // A line the family refuses keeps its own error.
  EXPECT_EQ(ParseLines({"thinness_slider 5 percent x"}, &bytes), 12);
}

TEST_F(ScriptEngine, StrokeLinesParsePrintAndPlayThroughTheRegistry) {
  const std::vector<std::string> script = {
      "stroke_start",
      "pnt x   10.00 y   20.50 time 3 prs 0.50 tlt 0.00 brg 0.00 whl 0.00 rot 0.00",
      "pnt x   11.00 y   21.50 time 4 prs 0.75 tlt 0.25 brg 0.00 whl 0.00 rot 0.00",
      "stroke_end",
  };
  std::vector<uint8_t> bytes;
  ASSERT_EQ(ParseLines(script, &bytes), 0);
  EXPECT_EQ(PrintAll(bytes), script);
  // A point line the family refuses keeps its error; the points read so
  // far wait for the next stroke_start.
  EXPECT_EQ(ParseLines({"pnt x 1 y"}, &bytes), 6);

  // With nothing to paint on, the stroke does not start (after its alert);
  // its points and end are passed over.
  ASSERT_EQ(ParseLines(script, &bytes), 0);
  record_stream* r = open_memory_record_stream(bytes);
  ScriptRecordHeader h;
  std::vector<bool> played;
  while (session_get_bytes(r, &h, 8, kSwapHeader) == 0)
    played.push_back(handler_for_record(h)(kScriptPlay, r, &h, nullptr, 0));
  delete r;
  EXPECT_EQ(played, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(g_alerts.size(), 1u);
}

TEST_F(ScriptEngine, WaterColorLinesParsePrintAndPlayThroughTheRegistry) {
  std::vector<std::string> script;
  for (const WaterColorScriptCommand& c : watercolor_script_commands()) script.push_back(c.name);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(ParseLines(script, &bytes), 0);
  EXPECT_EQ(PrintAll(bytes), script);
  EXPECT_EQ(ParseLines({"dry_water_color_layer now"}, &bytes), 12);

  // Without a picture the commands change nothing; their records still play.
  ASSERT_EQ(ParseLines({"dry_water_color_layer", "create_new_liquid_ink_layer"}, &bytes), 0);
  record_stream* r = open_memory_record_stream(bytes);
  ScriptRecordHeader h;
  int played = 0;
  while (session_get_bytes(r, &h, 8, kSwapHeader) == 0) {
    EXPECT_TRUE(handler_for_record(h)(kScriptPlay, r, &h, nullptr, 0)) << h.type;
    ++played;
  }
  delete r;
  EXPECT_EQ(played, 2);
}

TEST_F(ScriptEngine, VariantLinesParsePrintAndPlayThroughTheRegistry) {
  const std::vector<std::string> script = {
      "variant \"Oils\" \"Brushes\" \"Round \"\"Wet\"\"\"",
      "restore_current_variant",
      "plugin_method \"Smear\"",
      "method 5",
  };
  std::vector<uint8_t> bytes;
  ASSERT_EQ(ParseLines(script, &bytes), 0);
  const std::vector<std::string> printed = PrintAll(bytes);
  EXPECT_EQ(printed, script);
  std::vector<uint8_t> again;
  ASSERT_EQ(ParseLines(printed, &again), 0);
  EXPECT_EQ(again, bytes);
  EXPECT_EQ(ParseLines({"method 5 x"}, &again), 12);

  current_brush_variant().pen_type = 0;
  ASSERT_EQ(ParseLines({"method 5"}, &bytes), 0);
  record_stream* r = open_memory_record_stream(bytes);
  ScriptRecordHeader h;
  ASSERT_EQ(session_get_bytes(r, &h, 8, kSwapHeader), 0);
  EXPECT_TRUE(handler_for_record(h)(kScriptPlay, r, &h, nullptr, 0));
  delete r;
  EXPECT_EQ(current_brush_variant().pen_type, 5);
}

}  // namespace families

namespace families {

TEST_F(ScriptEngine, ToolChoiceLinesParseAndPrintThroughTheRegistry) {
  const std::vector<std::string> script = {"new_tool 30", "sub_tool tool 16 subindex 4"};
  std::vector<uint8_t> bytes;
  ASSERT_EQ(ParseLines(script, &bytes), 0);
  EXPECT_EQ(PrintAll(bytes), script);
  EXPECT_EQ(ParseLines({"new_tool 3 x"}, &bytes), 12);
  const std::vector<std::string> bucket = {
      "paint_bucket_options_5 layer 0 with 0 tolerance 32 feather 0 antialias 1",
      "paint_bucket_limit_rect top 0 left 0 bottom 10 right 10", "paint_bucket_click_3 x 3 y 4",
      "mask_threshold_slider 40 percent"};
  ASSERT_EQ(ParseLines(bucket, &bytes), 0);
  EXPECT_EQ(PrintAll(bytes), bucket);
  for (const char* name : {"new_tool", "sub_tool"})
    EXPECT_NE(family_of(name), family_of("motion_blur")) << name;
}

}  // namespace families
