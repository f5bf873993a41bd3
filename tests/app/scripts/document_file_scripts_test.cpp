// The document file records: stored forms, text forms, recorders and play.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scripts/DocumentFileScripts.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/ScriptText.h"
#include "app/scripts/scripts_wiring.h"
#include "platform/os/endian.h"
#include "platform/os/seams.h"
#include "support/app_alerts.h"
#include "support/script_engine.h"
#include "support/script_text_bytes.h"

namespace document_file_test {
namespace {

namespace fs = std::filesystem;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;

struct Calls {
  std::vector<std::string> opened;
  std::vector<std::string> saved;
  int16_t format = 0, flags = 0;
  bool save_result = true;
};
Calls g_calls;

class DocumentFileRecords : public ::testing::Test {
 protected:
  // What the alerts show goes to a log of the test's own.
  bwtest::AlertLog log_{false};
  void SetUp() override {
    g_calls = Calls{};
    reset_scripts_for_tests();
    bwtest::InstallScriptEngine();
    DocumentWindowScriptServices windows;
    windows.play_open = [](const std::string& path, int16_t) {
      g_calls.opened.push_back(path);
      return true;
    };
    bw::seams::install(windows);
    DocumentFileScriptServices files;
    files.save_current_document_as = [](const std::string& path, int16_t format, int16_t flags) {
      g_calls.saved.push_back(path);
      g_calls.format = format;
      g_calls.flags = flags;
      return g_calls.save_result;
    };
    bw::seams::install(files);
    dir_ = fs::temp_directory_path() / ("bw_docfile_" + std::to_string(getpid()));
    fs::create_directories(dir_ / "sub");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    reset_scripts_for_tests();
    bw::seams::install(DocumentFileScriptServices{});
    bw::seams::install(DocumentWindowScriptServices{});
    bw::seams::install(DocumentScriptServices{});
  }
  fs::path dir_;
};

TEST_F(DocumentFileRecords, OpenStoresThePathAsWrittenAndPrintsTheLongForm) {
  bool ok = false;
  const std::vector<uint8_t> r = bwtest::ImportScriptText("open \"HD:a:b.rif\"\n", &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(r.size(), 10u + 12u);  // length byte + 10 characters, padded by one
  EXPECT_EQ(LoadBE16(r.data()), 55);
  EXPECT_EQ(LoadBE16(r.data() + 2), 1);
  EXPECT_EQ(LoadBE32(r.data() + 4), r.size());
  EXPECT_EQ(LoadBE16(r.data() + 8), 0);
  EXPECT_EQ(r[10], 10);
  EXPECT_EQ(std::string(r.begin() + 11, r.begin() + 21), "HD:a:b.rif");
  EXPECT_EQ(r[21], 0);
  EXPECT_EQ(bwtest::ExportScriptText(r), "brushwerk5_open convert_paths 0 \"HD:a:b.rif\"\n");
  // A record without the paths answer (flag bit 0 clear) is the older
  // command's, and prints as its line.
  std::vector<uint8_t> older(r.begin(), r.end());
  older.erase(older.begin() + 8, older.begin() + 10);
  bw::platform::StoreBE16(older.data() + 2, 0);
  bw::platform::StoreBE32(older.data() + 4, static_cast<uint32_t>(older.size()));
  EXPECT_EQ(bwtest::ExportScriptText(older), "open \"HD:a:b.rif\"\n");
}

TEST_F(DocumentFileRecords, TextFormsRoundTripAndBadLinesAreRefused) {
  struct Case {
    const char* line;
    int16_t error;  // 0: accepted, printed back as `line`
  };
  const Case cases[] = {
      {"brushwerk5_open convert_paths 2 \"x.rif\"\n", 0},
      {"save_as \"out:a.rif\" type 1 flags 3\n", 0},
      {"save_as \"ab\" type -32767 flags 0\n", 0},  // even count: no padding
      {"revert\n", 0},
      {"close\n", 0},
      {"save\n", 0},
      {"change_file \"Sky.rif\"\n", 0},
      {"change_file \"\"\n", 0},
      // A quote inside a name or path is written twice and reads back as one.
      {"change_file \"My \"\"Doc\"\"\"\n", 0},
      {"change_file \"\"\"\"\n", 0},
      {"save_as \"a\"\"b.rif\" type 1 flags 0\n", 0},
      {"brushwerk5_open convert_paths 0 \"\"\"x\"\"\"\n", 0},
      {"change_file \"My \"Doc\"\n", 12},
      {"change_file \"open\"\"\n", 9},
      {"brushwerk5_open convert_paths 3 \"x.rif\"\n", 13},
      {"change_file Sky\n", 9},
      {"change_file \"Sky\" now\n", 12},
      {"save_as \"a.rif\" flags 0 type 1\n", 18},
      {"save_as \"a.rif\" type 1 flags 0 more\n", 12},
      {"close now\n", 12},
      {"open x.rif\n", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    bool ok = false;
    const std::vector<uint8_t> r = bwtest::ImportScriptText(c.line, &ok);
    EXPECT_EQ(ok, c.error == 0);
    if (c.error != 0) {
      EXPECT_EQ(last_script_import_error().code, c.error);
      EXPECT_TRUE(r.empty());
      continue;
    }
    EXPECT_EQ(r.size() % 2, 0u);
    EXPECT_EQ(LoadBE32(r.data() + 4), r.size());
    EXPECT_EQ(bwtest::ExportScriptText(r), c.line);
  }
}

TEST_F(DocumentFileRecords, RecordersWriteToTheRecording) {
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  s->flags |= kStreamRecording;
  set_paths_answer(2);
  record_open("/home/u/a b.rif");
  record_close(true, "Untitled-1");
  record_close(false, "Untitled-2");
  record_save_as("/tmp/x.png", 3, 1);
  record_save();
  record_revert();
  finish_record_stream(s);
  const std::vector<uint8_t> bytes = record_stream_bytes(s);
  close_record_stream(s);
  delete s;
  std::vector<int16_t> types;
  for (size_t at = 0; at + 8 <= bytes.size(); at += LoadBE32(bytes.data() + at + 4))
    types.push_back(static_cast<int16_t>(LoadBE16(bytes.data() + at)));
  // Closing a document that is not the current one selects it by name first.
  EXPECT_EQ(types, (std::vector<int16_t>{55, kRecordChangeFile, 57, 57, 141, 140, 230}));
  EXPECT_EQ(bwtest::ExportScriptText(bytes),
            "brushwerk5_open convert_paths 2 \":home:u:a b.rif\"\nchange_file \"Untitled-1\"\n"
            "close\nclose\nsave_as \":tmp:x.png\" type 3 flags 1\nsave\nrevert\n");
}

TEST_F(DocumentFileRecords, PlayingSaveAsMapsThePathAndKeepsToTheAllowedFolders) {
  set_script_file_folders({dir_.string()});
  std::vector<uint8_t> r;
  // Stored with ':' separators, played with '/'.
  ASSERT_TRUE(encode_save_as_record((dir_ / "sub" / "a.rif").string(), 1, 0, &r));
  EXPECT_TRUE(play_document_file_record(r.data(), r.size()));
  ASSERT_EQ(g_calls.saved.size(), 1u);
  EXPECT_EQ(g_calls.saved[0], (dir_ / "sub" / "a.rif").string());
  // Outside the allowed folders, and climbing out of them: refused.
  for (const std::string& outside :
       {std::string("/etc/passwd"), (dir_ / "sub" / ".." / ".." / "escape.rif").string()}) {
    ASSERT_TRUE(encode_save_as_record(outside, 1, 0, &r));
    EXPECT_FALSE(play_document_file_record(r.data(), r.size())) << outside;
  }
  EXPECT_EQ(g_calls.saved.size(), 1u);
  // A failed save is a failed record.
  g_calls.save_result = false;
  ASSERT_TRUE(encode_save_as_record((dir_ / "b.rif").string(), 1, 0, &r));
  EXPECT_FALSE(play_document_file_record(r.data(), r.size()));
  // A string that does not fill the record exactly is malformed.
  g_calls.save_result = true;
  std::vector<uint8_t> bad = r;
  bad[8] = static_cast<uint8_t>(bad[8] + 2);
  EXPECT_FALSE(play_document_file_record(bad.data(), bad.size()));
  bad = r;
  bw::platform::StoreBE32(bad.data() + 4, 12);
  EXPECT_FALSE(play_document_file_record(bad.data(), 12));
}

TEST_F(DocumentFileRecords, PlayingChangeFileSelectsByNameAndRecordsItAgain) {
  DocumentFileScriptServices files = bw::seams::current<DocumentFileScriptServices>();
  files.make_document_current = [](const std::string& name) {
    g_calls.opened.push_back("current " + name);
    return name == "Sky";
  };
  bw::seams::install(files);
  bool ok = false;
  const std::vector<uint8_t> sky = bwtest::ImportScriptText("change_file \"Sky\"\n", &ok);
  ASSERT_TRUE(ok);
  const std::vector<uint8_t> none = bwtest::ImportScriptText("change_file \"Sea\"\n", &ok);
  ASSERT_TRUE(ok);
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  s->flags |= kStreamRecording;
  // A name no document has changes nothing, and is still recorded.
  EXPECT_TRUE(play_document_file_record(sky.data(), sky.size()));
  EXPECT_TRUE(play_document_file_record(none.data(), none.size()));
  finish_record_stream(s);
  const std::vector<uint8_t> recorded = record_stream_bytes(s);
  close_record_stream(s);
  delete s;
  EXPECT_EQ(g_calls.opened, (std::vector<std::string>{"current Sky", "current Sea"}));
  EXPECT_EQ(bwtest::ExportScriptText(recorded), "change_file \"Sky\"\nchange_file \"Sea\"\n");
  // The name nobody has is logged once; the one found is not.
  const std::vector<std::string> logged = log_.Lines();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("\"Sea\""), std::string::npos) << logged[0];
  // A played revert is recorded again once it worked.
  DocumentWindowScriptServices windows = bw::seams::current<DocumentWindowScriptServices>();
  windows.revert_current_document = [] { return g_calls.save_result; };
  bw::seams::install(windows);
  std::vector<uint8_t> revert = bwtest::ImportScriptText("revert\n", &ok);
  s = create_record_stream(StreamMedium::kMemory);
  s->flags |= kStreamRecording;
  EXPECT_TRUE(play_document_file_record(revert.data(), revert.size()));
  g_calls.save_result = false;
  EXPECT_FALSE(play_document_file_record(revert.data(), revert.size()));
  finish_record_stream(s);
  EXPECT_EQ(bwtest::ExportScriptText(record_stream_bytes(s)), "revert\n");
  close_record_stream(s);
  delete s;
  // Without the document list the record fails.
  bw::seams::install(DocumentFileScriptServices{});
  EXPECT_FALSE(play_document_file_record(sky.data(), sky.size()));
}

TEST_F(DocumentFileRecords, PlayingOpenPrefersTheStoredPathWhenOnlyItExists) {
  // A file whose name holds ':' is found as stored.
  const fs::path colon = dir_ / "a:b.rif";
  std::ofstream(colon) << "x";
  // Written in the text as the file system spells it: playing turns its
  // ':' into '/', which names nothing, so the stored form is used.
  std::vector<uint8_t> r;
  bool ok = false;
  r = bwtest::ImportScriptText("open \"" + colon.string() + "\"\n", &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(play_document_file_record(r.data(), r.size()));
  ASSERT_EQ(g_calls.opened.size(), 1u);
  EXPECT_EQ(g_calls.opened[0], colon.string());
  // A relative path is taken from the working folder.
  const fs::path saved = fs::current_path();
  fs::current_path(dir_);
  r = bwtest::ImportScriptText("open \"sub:c.rif\"\n", &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(play_document_file_record(r.data(), r.size()));
  fs::current_path(saved);
  ASSERT_EQ(g_calls.opened.size(), 2u);
  EXPECT_EQ(g_calls.opened[1], (fs::weakly_canonical(dir_) / "sub" / "c.rif").string());
  // Without an opener the record fails.
  bw::seams::install(DocumentWindowScriptServices{});
  EXPECT_FALSE(play_document_file_record(r.data(), r.size()));
}

}  // namespace
}  // namespace document_file_test
