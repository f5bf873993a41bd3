#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/RecordingSessions.h"
#include "platform/os/endian.h"
#include "platform/os/finderinfo.h"

using namespace bw::scriptcore;

namespace {

class SessionFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    path_ = std::string(tmp != nullptr ? tmp : "/tmp") + "/Sessions.dat";
    ASSERT_TRUE(create_session_data_file(path_));
    clear_session_file_message();
  }
  void TearDown() override { reset_session_files_for_tests(); }

  static std::vector<uint8_t> Pattern(size_t n, int seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 7 + seed) ^ (i >> 9));
    return v;
  }
  std::vector<uint8_t> FileBytes() const {
    std::ifstream in(path_, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  void SetFileBytes(const std::vector<uint8_t>& bytes) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::string path_;
};

TEST_F(SessionFile, NewFileHasItsHeadAndDirectoryLimit) {
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 65536);
  bw::platform::FinderInfo info;
  ASSERT_EQ(bw::platform::ReadFinderInfo(path_, &info), 0);
  EXPECT_EQ(info.type, bw::platform::FourCC("K4SD"));
  EXPECT_EQ(info.creator, bw::platform::FourCC("QZPC"));

  SessionDataFile* f = open_session_data_file(path_, SessionAccess::kReadWrite);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(session_entry_capacity(f), 796);
  EXPECT_EQ(session_link_capacity(f), 3980);
  EXPECT_EQ(session_link_table_offset(f), 41422);
  EXPECT_EQ(session_bitmap_offset(f), 57344);
  EXPECT_EQ(session_block_count(f), 1);
  int marked = 0;
  for (int b = 0; b < 65536; ++b) marked += session_block_in_use(f, b) ? 1 : 0;
  EXPECT_EQ(marked, 1);
  EXPECT_TRUE(session_block_in_use(f, 0));

  for (int i = 0; i < 796; ++i) ASSERT_EQ(new_session_entry(f), i);
  EXPECT_EQ(new_session_entry(f), -1);
  EXPECT_NE(get_session_entry_created(f, 5), 0u);
  // Deleting frees the slot for the next entry.
  ASSERT_TRUE(delete_session_entry(f, 5));
  EXPECT_EQ(new_session_entry(f), 5);
  EXPECT_FALSE(rename_session_entry(f, 900, reinterpret_cast<const uint8_t*>("\1a")));
  EXPECT_EQ(last_session_file_message(), kSessionMessageBadEntry);
}

TEST_F(SessionFile, SamePathInAnotherCaseIsTheSamePooledFile) {
  SessionDataFile* a = open_session_data_file(path_, SessionAccess::kRead);
  ASSERT_NE(a, nullptr);
  std::string upper = path_;
  upper.replace(upper.size() - 12, 12, "SESSIONS.DAT");
  EXPECT_EQ(open_session_data_file(upper, SessionAccess::kRead), a);
  EXPECT_FALSE(a->writable);
  // Asking to write reopens inside the same object.
  EXPECT_EQ(open_session_data_file(path_, SessionAccess::kReadWrite), a);
  EXPECT_TRUE(a->writable);
  EXPECT_EQ(session_file_pool().size(), 1u);
}

// New data for an entry takes a fresh chain; the entry keeps its slot, name
// and flags, the old blocks are freed, and its stream still appends at the
// end after the file is read again.
TEST_F(SessionFile, ReplacedDataTakesANewChainWhole) {
  auto in_use = [](const SessionDataFile* file) {
    int n = 0;
    for (int32_t b = 0; b < session_block_count(file); ++b) n += session_block_in_use(file, b);
    return n;
  };
  SessionDataFile* f = open_session_data_file(path_, SessionAccess::kReadWrite);
  ASSERT_NE(f, nullptr);
  SessionEntryStream w;
  ASSERT_TRUE(create_session_entry_stream(f, &w));
  const int16_t entry = w.entry;
  const std::vector<uint8_t> old = Pattern(3 * 65536 + 10, 1);
  ASSERT_TRUE(session_write(&w, old.data(), int32_t(old.size())));
  close_session_entry_stream(&w);
  const uint8_t name[] = "\x04Tree";
  ASSERT_TRUE(rename_session_entry(f, entry, name));
  EXPECT_EQ(in_use(f), 5);
  const std::vector<uint8_t> data = Pattern(65536 + 6, 2);
  ASSERT_TRUE(replace_session_entry_data(f, entry, data.data(), int32_t(data.size())));
  EXPECT_EQ(in_use(f), 3);
  EXPECT_EQ(session_entry_count(f), entry + 1) << "no scratch entry left";
  EXPECT_EQ(get_session_entry_flags(f, entry), kSessionEntryRecording);
  close_session_data_file(f);

  f = open_session_data_file(path_, SessionAccess::kReadWrite);
  ASSERT_NE(f, nullptr) << last_session_file_message();
  uint8_t stored[32] = {};
  ASSERT_TRUE(get_session_entry_name(f, entry, stored));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stored) + 1, stored[0]), "Tree");
  SessionEntryStream a;
  ASSERT_TRUE(open_session_entry_stream(f, &a, entry));
  ASSERT_TRUE(seek_session_stream(&a, int32_t(data.size())));
  ASSERT_TRUE(session_write(&a, "ok", 2));
  close_session_entry_stream(&a);
  SessionEntryStream r;
  ASSERT_TRUE(open_session_entry_stream(f, &r, entry));
  std::vector<uint8_t> back(data.size() + 2);
  ASSERT_TRUE(session_read_bytes(&r, back.data(), int32_t(back.size())));
  close_session_entry_stream(&r);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
  EXPECT_EQ(back[data.size()], 'o');
  // Empty data is an empty entry.
  ASSERT_TRUE(replace_session_entry_data(f, entry, nullptr, 0));
  EXPECT_EQ(get_session_entry_length(f, entry), 0);
}

TEST_F(SessionFile, DataFillsBlocksExactlyAndReadsBack) {
  SessionDataFile* f = open_session_data_file(path_, SessionAccess::kReadWrite);
  ASSERT_NE(f, nullptr);
  SessionEntryStream w;
  ASSERT_TRUE(create_session_entry_stream(f, &w));
  EXPECT_EQ(get_session_entry_flags(f, w.entry), kSessionEntryRecording);
  const std::vector<uint8_t> data = Pattern(65536 + 70000, 3);
  for (size_t at = 0; at < 65536; at += 4096)
    ASSERT_TRUE(session_write(&w, data.data() + at, 4096));
  EXPECT_EQ(session_block_count(f), 2);  // block 0 and the entry's one
  ASSERT_TRUE(session_write(&w, data.data() + 65536, 1));
  EXPECT_EQ(session_block_count(f), 3);
  ASSERT_TRUE(session_write(&w, data.data() + 65537, 70000 - 1));
  EXPECT_EQ(get_session_entry_length(f, w.entry), 65536 + 70000);
  const int16_t entry = w.entry;
  close_session_entry_stream(&w);
  close_session_data_file(f);

  f = open_session_data_file(path_, SessionAccess::kRead);
  ASSERT_NE(f, nullptr) << last_session_file_message();
  SessionEntryStream r;
  ASSERT_TRUE(open_session_entry_stream(f, &r, entry));
  std::vector<uint8_t> back(data.size());
  ASSERT_TRUE(session_read_bytes(&r, back.data(), 1000));
  ASSERT_TRUE(session_read_bytes(&r, back.data() + 1000, static_cast<int32_t>(back.size()) - 1000));
  EXPECT_EQ(back, data);
  uint8_t more = 0;
  EXPECT_FALSE(session_read_bytes(&r, &more, 1));
  // A read-only entry cannot be sought past its end or written.
  EXPECT_FALSE(seek_session_stream(&r, 200000));
  EXPECT_EQ(last_session_file_message(), kSessionMessageSeekPastEnd);
  EXPECT_FALSE(session_write(&r, &more, 1));
  EXPECT_EQ(last_session_file_message(), kSessionMessageReadOnly);
  ASSERT_TRUE(seek_session_stream(&r, 65530));
  ASSERT_TRUE(session_read_bytes(&r, back.data(), 10));
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + 10, data.begin() + 65530));
  close_session_entry_stream(&r);
}

TEST_F(SessionFile, TruncateFreesTheBlocksAfterTheCursor) {
  SessionDataFile* f = open_session_data_file(path_, SessionAccess::kReadWrite);
  SessionEntryStream w;
  ASSERT_TRUE(create_session_entry_stream(f, &w));
  const std::vector<uint8_t> data = Pattern(140000, 1);
  ASSERT_TRUE(session_write(&w, data.data(), static_cast<int32_t>(data.size())));
  EXPECT_TRUE(session_block_in_use(f, 3));
  ASSERT_TRUE(seek_session_stream(&w, 65536));
  ASSERT_TRUE(truncate_session_stream(&w));
  EXPECT_EQ(get_session_entry_length(f, w.entry), 65536);
  EXPECT_TRUE(session_block_in_use(f, 1));
  EXPECT_FALSE(session_block_in_use(f, 2));
  EXPECT_FALSE(session_block_in_use(f, 3));
  // Growing again takes the freed block; seeking past the end fills zeros.
  ASSERT_TRUE(seek_session_stream(&w, 70000));
  EXPECT_TRUE(session_block_in_use(f, 2));
  ASSERT_TRUE(seek_session_stream(&w, 65530));
  std::vector<uint8_t> back(20);
  ASSERT_TRUE(session_read_bytes(&w, back.data(), 20));
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + 6, data.begin() + 65530));
  EXPECT_EQ(std::vector<uint8_t>(back.begin() + 6, back.end()), std::vector<uint8_t>(14, 0));
  close_session_entry_stream(&w);
}

TEST_F(SessionFile, LiveReaderReadsWhatIsRecordedThenTheEnd) {
  SessionDataFile* f = open_session_data_file(path_, SessionAccess::kReadWrite);
  SessionEntryStream w, live;
  ASSERT_TRUE(create_session_entry_stream(f, &w));
  w.automatic = true;  // full blocks go by the double buffer
  const std::vector<uint8_t> data = Pattern(150000, 9);
  ASSERT_TRUE(session_write(&w, data.data(), 100));
  ASSERT_TRUE(attach_live_reader(&live, &w));
  ASSERT_TRUE(session_write(&w, data.data() + 100, 149900));
  EXPECT_EQ(session_bytes_remaining(&live), 149900);
  std::vector<uint8_t> back(149900);
  ASSERT_TRUE(session_read_bytes(&live, back.data(), 60000));
  ASSERT_TRUE(session_read_bytes(&live, back.data() + 60000, 89900));
  EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin() + 100));
  uint8_t more = 0;
  EXPECT_FALSE(session_read_bytes(&live, &more, 1));
  ASSERT_TRUE(session_write(&w, data.data(), 1));
  EXPECT_TRUE(session_read_bytes(&live, &more, 1));
  EXPECT_EQ(more, data[0]);
  EXPECT_EQ(f->use_count, 2);
  close_session_entry_stream(&live);
  close_session_entry_stream(&w);
  EXPECT_EQ(f->use_count, 0);
}

TEST_F(SessionFile, DeletedPreviewSlotIsReusedWithoutABlock) {
  SessionDataFile* f = open_session_data_file(path_, SessionAccess::kReadWrite);
  const int16_t a = new_session_entry(f);
  SessionPreview p;
  p.frame[2] = 64;
  p.pixels[5] = 0x00FF8040;
  ASSERT_TRUE(write_session_preview(f, a, p));
  EXPECT_EQ(session_block_count(f), 2);
  ASSERT_TRUE(delete_session_entry(f, a));
  const int32_t freed = session_free_preview(f);
  EXPECT_NE(freed, 0);
  const int16_t b = new_session_entry(f);
  ASSERT_TRUE(write_session_preview(f, b, p));
  EXPECT_EQ(session_block_count(f), 2);
  EXPECT_NE(session_free_preview(f), freed);
  SessionPreview back;
  ASSERT_TRUE(read_session_preview(f, b, &back));
  EXPECT_EQ(back.frame[2], 64);
  EXPECT_EQ(back.pixels[5], 0x00FF8040u);
}

// Heads that do not hold together are refused with their message and not
// pooled.
TEST_F(SessionFile, DamagedHeadsAreRefused) {
  // A file with one entry of two blocks to damage.
  {
    SessionDataFile* f = open_session_data_file(path_, SessionAccess::kReadWrite);
    SessionEntryStream w;
    ASSERT_TRUE(create_session_entry_stream(f, &w));
    const std::vector<uint8_t> data = Pattern(70000, 2);
    ASSERT_TRUE(session_write(&w, data.data(), 70000));
    close_session_entry_stream(&w);
    close_session_data_file(f);
  }
  const std::vector<uint8_t> good = FileBytes();
  using bw::platform::StoreBE16;
  using bw::platform::StoreBE32;
  const int32_t entry0 = 30, table = 41422;
  struct Case {
    const char* what;
    void (*damage)(uint8_t* head);
    int16_t message;
  };
  const std::vector<Case> cases = {
      {"head units 101", [](uint8_t* h) { StoreBE16(h + 6, 101); }, kSessionMessageHeadSize},
      {"head units -1", [](uint8_t* h) { StoreBE16(h + 6, 0xFFFF); }, kSessionMessageHeadSize},
      {"bitmap offset", [](uint8_t* h) { StoreBE32(h + 18, 57340); }, kSessionMessageBitmapOffset},
      {"entry count", [](uint8_t* h) { StoreBE16(h + 0, 900); }, kSessionMessageEntryCount},
      {"directory offset", [](uint8_t* h) { StoreBE32(h + 10, 60000); },
       kSessionMessageHeadDamaged},
      {"free link outside", [](uint8_t* h) { StoreBE32(h + 22, 2); }, kSessionMessageHeadDamaged},
      {"free preview", [](uint8_t* h) { StoreBE32(h + 26, 123); }, kSessionMessageHeadDamaged},
      {"name length", [](uint8_t* h) { h[entry0] = 40; }, kSessionMessageHeadDamaged},
      {"negative length", [](uint8_t* h) { StoreBE32(h + entry0 + 36, 0xFFFFFFF0); },
       kSessionMessageHeadDamaged},
      {"length past chain", [](uint8_t* h) { StoreBE32(h + entry0 + 36, 200000); },
       kSessionMessageHeadDamaged},
      {"cyclic chain", [](uint8_t* h) { StoreBE16(h + table + 4, table); },
       kSessionMessageHeadDamaged},
      {"block beyond count", [](uint8_t* h) { StoreBE16(h + table + 2, 40000); },
       kSessionMessageHeadDamaged},
  };
  for (const Case& k : cases) {
    std::vector<uint8_t> bytes = good;
    k.damage(bytes.data());
    SetFileBytes(bytes);
    clear_session_file_message();
    EXPECT_EQ(open_session_data_file(path_, SessionAccess::kRead), nullptr) << k.what;
    EXPECT_EQ(last_session_file_message(), k.message) << k.what;
    EXPECT_TRUE(session_file_pool().empty()) << k.what;
  }
  SetFileBytes(good);
  EXPECT_NE(open_session_data_file(path_, SessionAccess::kRead), nullptr);
}

}  // namespace

namespace {

// Records written through the recording writers into a session entry read
// back as from memory.
TEST_F(SessionFile, RecordStreamsRecordIntoAnEntry) {
  SessionDataFile* f = open_session_data_file(path_, SessionAccess::kReadWrite);
  ASSERT_NE(f, nullptr);
  record_stream* session = create_session_record_stream(f, true);
  ASSERT_NE(session, nullptr);
  session->flags |= kStreamRecording;
  record_stream* memory = create_record_stream(StreamMedium::kMemory);
  memory->flags |= kStreamRecording;
  for (int i = 0; i < 9000; ++i) {
    record_simple_command(static_cast<int16_t>(1 + i % 300));
    record_parameter_int32(static_cast<int16_t>(i % 190), i * 977);
  }
  const int16_t entry = session->session->entry;
  finish_record_stream(session);
  finish_record_stream(memory);
  EXPECT_EQ(session->flags & kStreamWriteFailed, 0);
  const std::vector<uint8_t> expected = record_stream_bytes(memory);
  delete memory;
  delete session;
  EXPECT_EQ(f->use_count, 0);
  ASSERT_EQ(get_session_entry_length(f, entry), static_cast<int32_t>(expected.size()));

  record_stream* in = open_session_record_stream(f, entry);
  ASSERT_NE(in, nullptr);
  std::vector<uint8_t> back;
  for (;;) {
    ScriptRecordHeader h;
    const int16_t r = session_get_bytes(in, &h, kScriptRecordHeaderBytes, kSwapHeader);
    if (r != 0) {
      EXPECT_EQ(r, 1);
      break;
    }
    std::vector<uint8_t> payload;
    ASSERT_EQ(read_record_payload(in, h, &payload), 0);
    const uint8_t head[8] = {uint8_t(h.type >> 8),    uint8_t(h.type),
                             uint8_t(h.flags >> 8),   uint8_t(h.flags),
                             uint8_t(h.length >> 24), uint8_t(h.length >> 16),
                             uint8_t(h.length >> 8),  uint8_t(h.length)};
    back.insert(back.end(), head, head + 8);
    back.insert(back.end(), payload.begin(), payload.end());
  }
  EXPECT_EQ(back, expected);
  ASSERT_TRUE(seek_record_stream(in, 8));
  ScriptRecordHeader h;
  ASSERT_EQ(session_get_bytes(in, &h, kScriptRecordHeaderBytes, kSwapHeader), 0);
  EXPECT_EQ(h.type, 5);
  close_record_stream(in);
  delete in;
  EXPECT_EQ(f->use_count, 0);
}

}  // namespace

namespace {

TEST_F(SessionFile, PurgeDeletesOnlyOldAutomaticSessions) {
  SessionDataFile* f = open_session_data_file(path_, SessionAccess::kReadWrite);
  ASSERT_NE(f, nullptr);
  const int16_t automatic = new_session_entry(f);
  set_session_entry_flags(f, automatic, kSessionEntryAutomatic);
  const int16_t named = new_session_entry(f);
  const int16_t recent = new_session_entry(f);
  set_session_entry_flags(f, recent, kSessionEntryAutomatic);
  const std::vector<uint8_t> name = {5, 'm', 'i', 'n', 'e', '!'};
  rename_session_entry(f, named, name.data());
  const int64_t created = get_session_entry_created(f, automatic);

  // Ten days on, with a retention of thirty: nothing goes.
  EXPECT_EQ(purge_old_sessions(f, 30, created + 10 * 86400), 0);
  EXPECT_EQ(session_entry_count(f), 3);
  // With a retention of five, both automatic sessions go; the named one stays.
  EXPECT_EQ(purge_old_sessions(f, 5, created + 10 * 86400), 2);
  EXPECT_EQ(session_entry_count(f), 1);
  EXPECT_EQ(find_session_entry(f, name.data()), named);
  EXPECT_FALSE(f->dirty);  // the directory was written

  const std::string label = automatic_session_name(static_cast<uint32_t>(created));
  EXPECT_FALSE(label.empty());
  EXPECT_LE(label.size(), 31u);
  EXPECT_EQ(label.find("date"), std::string::npos);
}

}  // namespace
