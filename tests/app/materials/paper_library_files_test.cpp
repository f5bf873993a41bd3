// The paper library as the user's working copy: opening other libraries
// over it, its icons and marker, adding papers, papers a script brings and
// the records of a paper choice.
#include "app/materials/PaperLibraryFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/document/compositing/PixelBlocks.h"
#include "app/materials/LibrarySelectors.h"
#include "app/materials/materials_wiring.h"
#include "app/materials/paper/PaperGrain.h"
#include "app/materials/paper/PaperLibrary.h"
#include "app/materials/paper/materialspaper_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "app/workspace/ContentsManager.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/save_file.h"
#include "support/app_alerts.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kPaperItem = 0x515A5047;  // 'QZPG'
constexpr uint32_t kOlderItem = 0x515A4650;  // 'QZFP'

std::vector<uint8_t> Grain(uint8_t level) {
  return make_paper_grain_item(8, 8, std::vector<uint8_t>(64, level));
}

// An item as a library file stores it.
std::vector<uint8_t> Stored(std::vector<uint8_t> item) {
  FlipProgramResource(kFlipToBigEndian, kPaperItem, 22, item.data());
  return item;
}
std::vector<uint8_t> StoredOlder(int16_t side) {
  std::vector<uint8_t> item =
      make_older_paper_grain_item(side, side, std::vector<uint32_t>(size_t(side * side), 0x808080));
  FlipProgramResource(kFlipToBigEndian, kPaperItem, 22, item.data());
  for (size_t at = 22; at + 4 <= item.size(); at += 4) {
    uint32_t v;
    std::memcpy(&v, &item[at], 4);
    bw::platform::StoreBE32(&item[at], v);
  }
  return item;
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Resource {
  uint32_t type;
  int16_t id;
  std::string name;
  std::vector<uint8_t> data;
};

class PaperLibraryFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("BRUSHWERK_RESOURCES", bwtest::SourceResources().c_str(), 1);
    reset_string_tables_for_tests();
    reset_materials_for_tests();
    reset_materialspaper_for_tests();
    ASSERT_EQ(GetContentsManager().SetUpFolders(-1, kResetNone), 0);
    open_startup_paper_library();
    working_ = user_paper_library_path();
    ASSERT_GT(get_paper_library_file(), 0);
    root_ = bwtest::FreshDir("paper_library_files");
  }
  void TearDown() override {
    bw::platform::ClearSaveFaults();
    reset_record_streams_for_tests();
    reset_script_registry_for_tests();
    reset_materialspaper_for_tests();
    reset_materials_for_tests();
    reset_contents_manager_for_tests();
    reset_string_tables_for_tests();
  }

  // A library file at root_/name holding `resources`.
  std::string Library(const std::string& name, const std::vector<Resource>& resources) {
    const std::string path = (root_ / name).string();
    EXPECT_TRUE(create_resource_file(TVXStringUTF8(path.c_str()), 0x515A5050, 0x515A5043));
    const int16_t file = open_resource_file_at(TVXStringUTF8(path.c_str()), 3, true, false);
    EXPECT_GT(file, 0);
    TVXResourceMap* map = ResourceMapOf(file);
    for (const Resource& r : resources) {
      TVXString255 title;
      title = r.name;
      EXPECT_TRUE(
          put_resource_bytes(map, r.type, r.id, title, r.data.data(), uint32_t(r.data.size())));
    }
    CloseResFile(file);
    return path;
  }
  static TVXResourceMap* Map() { return ResourceMapOf(paper_library_file()); }
  static bool Has(uint32_t type, int16_t id, std::string* name = nullptr) {
    TVXResource* r = nullptr;
    if (Map()->Get(type, id, &r, false) != kVXNoErr || r == nullptr) return false;
    if (name != nullptr) *name = std::string(r->Name().Buffer(), r->Name().ByteLength());
    r->Release();
    return true;
  }

  std::string working_;
  fs::path root_;
};

TEST_F(PaperLibraryFiles, AnotherLibraryIsCopiedOverTheWorkingCopy) {
  const std::string older =
      Library("Older Papers", {{kOlderItem, 300, "Old Grain", StoredOlder(8)}});
  ASSERT_TRUE(open_paper_library(older).ok());
  EXPECT_EQ(Read(working_), Read(older));
  EXPECT_EQ(current_paper().older_kind, 1);
  EXPECT_EQ(paper_item_names(), std::vector<std::string>{"Old Grain"});
  EXPECT_EQ(get_current_paper_name(), "Old Grain");
  EXPECT_EQ(fs::path(get_paper_library_full_path()).filename(), "Older Papers");
  EXPECT_EQ(current_paper().library_modified, 0);  // no marker in it

  // A library with papers of today's kind clears the flag again, and its
  // marker carries the modified flag.
  const std::string marked = Library(
      "Marked", {{kPaperItem, 200, "New", Stored(Grain(90))}, {0x4D4F4449, 1, "", {0, 0, 0, 0}}});
  ASSERT_TRUE(open_paper_library(marked).ok());
  EXPECT_EQ(current_paper().older_kind, 0);
  EXPECT_EQ(current_paper().library_modified, 1);
}

TEST_F(PaperLibraryFiles, OpeningTheWorkingCopyItselfNeitherCopiesNorReopens) {
  const int16_t file = get_paper_library_file();
  struct stat before {};
  ASSERT_EQ(stat(working_.c_str(), &before), 0);
  mark_paper_library_modified();
  ASSERT_TRUE(open_paper_library(working_).ok());
  struct stat after {};
  ASSERT_EQ(stat(working_.c_str(), &after), 0);
  EXPECT_EQ(get_paper_library_file(), file);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(current_paper().library_modified, 1);
}

TEST_F(PaperLibraryFiles, AFailedOpenKeepsTheCurrentLibrary) {
  const std::string before = Read(working_);
  const std::vector<std::string> papers = paper_item_names();
  ASSERT_FALSE(papers.empty());
  const std::string other = Library("Other", {{kPaperItem, 200, "Other", Stored(Grain(40))}});
  // The copy cannot be written (a full disk): the working copy is untouched
  // and stays open and current.
  bw::platform::SaveFaults full;
  full.write_errno = ENOSPC;
  bw::platform::SetSaveFaults(full);
  const Status failed = open_paper_library(other);
  bw::platform::ClearSaveFaults();
  EXPECT_EQ(failed.message, 14);
  EXPECT_EQ(Read(working_), before);
  EXPECT_GT(paper_library_file(), 0);
  EXPECT_EQ(paper_item_names(), papers);
  // Nothing is left beside it.
  for (const auto& e : fs::directory_iterator(fs::path(working_).parent_path()))
    EXPECT_FALSE(bw::platform::IsSaveTemporaryName(e.path().filename().string())) << e.path();

  // A file that does not open, or holds no paper, changes nothing either.
  EXPECT_EQ(open_paper_library((root_ / "missing").string()).message, 14);
  const Status empty = open_paper_library(Library("Empty", {}));
  EXPECT_EQ(empty.key, "Error Messages|Paper Library Empty");
  EXPECT_EQ(Read(working_), before);
  EXPECT_EQ(paper_item_names(), papers);
}

TEST_F(PaperLibraryFiles, IconsFollowTheirPapersAndTheMarkerFollowsChanges) {
  const std::string lib =
      Library("Icons", {{kPaperItem, 200, "A", Stored(Grain(10))},
                        {kPaperItem, 201, "B", Stored(Grain(200))},
                        {kPaperIconType, 200, "Wrong", std::vector<uint8_t>(3608, 0)},
                        {kPaperIconType, 300, "Orphan", std::vector<uint8_t>(3608, 0)}});
  ASSERT_TRUE(open_paper_library(lib).ok());
  mark_paper_library_modified();
  ASSERT_TRUE(rebuild_paper_icons().ok());
  std::string name;
  ASSERT_TRUE(Has(kPaperIconType, 200, &name));
  EXPECT_EQ(name, "A");
  ASSERT_TRUE(Has(kPaperIconType, 201, &name));
  EXPECT_EQ(name, "B");
  EXPECT_FALSE(Has(kPaperIconType, 300));
  EXPECT_TRUE(Has(kModifiedMarkerType, 1));
  // The icon is the paper's grain, 30 x 30 behind its rectangle.
  std::vector<uint8_t> icon(8 + 3600);
  ASSERT_TRUE(read_resource_by_id(paper_library_file(), uint32_t(icon.size()), icon.data(),
                                  kPaperIconType, 201, nullptr));
  EXPECT_EQ(bw::platform::LoadBE16(&icon[4]), 30);
  EXPECT_EQ(bw::platform::LoadBE16(&icon[6]), 30);
  EXPECT_EQ(icon[8], icon[11]);  // one grey value in all four bytes
  // The current paper is the one chosen, not the last icon's.
  EXPECT_EQ(get_current_paper_name(), "A");
}

TEST_F(PaperLibraryFiles, APaperOfAnExistingNameIsReplacedOnlyWhenAllowed) {
  const std::string lib = Library("Add", {{kPaperItem, 200, "Same", Stored(Grain(10))}});
  ASSERT_TRUE(open_paper_library(lib).ok());
  bwtest::AppAlerts alerts({97});
  alerts.answer = 2;
  EXPECT_TRUE(add_paper_to_library(Grain(99), "Same", false, true).cancelled());
  EXPECT_EQ(alerts.run_ids(), std::vector<int16_t>{97});
  EXPECT_EQ(paper_item_names(), std::vector<std::string>{"Same"});
  ASSERT_TRUE(load_paper_resource("Same").ok());
  EXPECT_EQ(load_paper_resource("Same").value().back(), 10);
  // Without asking it is replaced at once.
  ASSERT_TRUE(add_paper_to_library(Grain(99), "Same", false, false).ok());
  EXPECT_EQ(alerts.runs.size(), 1u);
  EXPECT_EQ(paper_item_names(), std::vector<std::string>{"Same"});
  EXPECT_EQ(load_paper_resource("Same").value().back(), 99);
  EXPECT_EQ(current_paper().library_modified, 1);
}

TEST_F(PaperLibraryFiles, APaperAScriptBringsGoesIntoItsLibraryAboveTheApplicationsIds) {
  const std::string lib = (root_ / "Scripted").string();
  const std::vector<uint8_t> grain = Grain(77);
  Result<bool> present = ensure_paper_in_library(true, lib, "Brought", &grain);
  ASSERT_TRUE(present.ok());
  EXPECT_FALSE(present.value());
  EXPECT_FALSE(fs::exists(lib));  // check only: nothing made
  present = ensure_paper_in_library(false, lib, "Brought", &grain);
  ASSERT_TRUE(present.ok());
  EXPECT_TRUE(present.value());
  const int16_t file = open_resource_file_at(TVXStringUTF8(lib.c_str()), 1, true, false);
  ASSERT_GT(file, 0);
  TVXResource* r = nullptr;
  TVXString255 title;
  title = std::string("Brought");
  ASSERT_EQ(ResourceMapOf(file)->GetByName(kPaperItem, title, &r, false), kVXNoErr);
  EXPECT_GE(r->Id(), 1024);
  r->Release();
  CloseResFile(file);
  EXPECT_TRUE(ensure_paper_in_library(true, lib, "Brought", nullptr).value());

  // A name from a script reaches no other folder.
  for (const char* bad : {"../Escaped", "sub/../../Escaped", "..", "."}) {
    const std::string path = (root_ / bad).string();
    EXPECT_FALSE(ensure_paper_in_library(false, path, "Brought", &grain).ok()) << bad;
  }
  EXPECT_FALSE(fs::exists(root_.parent_path() / "Escaped"));
}

TEST_F(PaperLibraryFiles, LibraryNamesAreCanonicalInScripts) {
  TVXStringUTF8 first, second;
  ASSERT_TRUE(localized_string(3, 80, &first));
  ASSERT_TRUE(localized_string(3, 81, &second));
  EXPECT_EQ(canonical_library_name(second.UTF8CString()), first.UTF8CString());
  EXPECT_EQ(localized_library_name(first.UTF8CString()), second.UTF8CString());
  // Either way ignoring case, and other names pass as they are.
  std::string upper = second.UTF8CString();
  for (char& c : upper) c = char(std::toupper(uint8_t(c)));
  EXPECT_EQ(canonical_library_name(upper), first.UTF8CString());
  EXPECT_EQ(canonical_library_name("My Papers"), "My Papers");
  EXPECT_EQ(localized_library_name("My Papers"), "My Papers");
}

TEST_F(PaperLibraryFiles, BodiesAreWrittenInPiecesOf32000Bytes) {
  const struct {
    size_t size;
    std::vector<int32_t> pieces;
  } cases[] = {
      {0, {}},
      {1, {1}},
      {32000, {32000}},
      {32001, {32000, 1}},
      {64000, {32000, 32000}},
      {64001, {32000, 32000, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(record_body_pieces(c.size), c.pieces) << c.size;
}

TEST_F(PaperLibraryFiles, AChoiceIsRecordedWithItsBodyWhenBodiesAreRecorded) {
  TVXStringUTF8 shown;
  ASSERT_TRUE(localized_string(3, 81, &shown));
  const std::string lib = Library(shown.UTF8CString(), {{kPaperItem, 200, "P", Stored(Grain(5))}});
  ASSERT_TRUE(open_paper_library(lib).ok());
  ASSERT_TRUE(init_empty_script_registry_for_tests());
  record_stream* stream = create_record_stream(StreamMedium::kMemory);
  ASSERT_NE(stream, nullptr);
  stream->flags |= kStreamWriting | kStreamRecording;
  set_recording_item_bodies(true);
  // Nothing is recorded that nothing could play back.
  ASSERT_TRUE(record_paper_choice(get_paper_library_path(), "P").ok());
  EXPECT_EQ(stream->write_position, 0);
  const ScriptHandler plays = [](int16_t, record_stream*, bw::scriptcore::ScriptRecordHeader*,
                                 void*, int16_t) { return true; };
  ASSERT_TRUE(register_session_record_type(kTextureRecordType, plays, 0));
  ASSERT_TRUE(register_session_record_type(kPaperBodyRecordType, plays, 0));
  ASSERT_TRUE(record_paper_choice(get_paper_library_path(), "P").ok());
  set_recording_item_bodies(false);
  const std::vector<uint8_t> bytes(stream->block.begin(),
                                   stream->block.begin() + stream->write_position);
  finish_record_stream(stream);
  delete stream;
  TVXStringUTF8 canonical;
  ASSERT_TRUE(localized_string(3, 80, &canonical));
  const std::string library = canonical.UTF8CString();
  const size_t padded = (library.size() + 1 + 1) & ~size_t(1);
  const size_t body = 22 + 64;
  ASSERT_GE(bytes.size(), 10u);
  EXPECT_EQ(bw::platform::LoadBE16(&bytes[0]), 165);
  EXPECT_EQ(bw::platform::LoadBE32(&bytes[4]), 10 + padded + 2 + body);
  EXPECT_EQ(bw::platform::LoadBE16(&bytes[8]), padded + 2);
  EXPECT_EQ(bytes[10], library.size());
  EXPECT_EQ(std::string(bytes.begin() + 11, bytes.begin() + 11 + long(library.size())), library);
  const size_t texture = 10 + padded + 2 + body;
  ASSERT_GE(bytes.size(), texture + 8);
  EXPECT_EQ(bw::platform::LoadBE16(&bytes[texture]), 8);
  EXPECT_EQ(bw::platform::LoadBE32(&bytes[texture + 4]), 8 + padded + 2);
  EXPECT_EQ(bytes.size(), texture + 8 + padded + 2);
}

}  // namespace

namespace {

TEST_F(PaperLibraryFiles, TheSelectorListsTheIconsAndKeepsOrFallsBackOnItsChoice) {
  auto papers = [&](const std::string& name, const std::vector<std::string>& items) {
    std::vector<Resource> resources;
    int16_t id = 200;
    for (const std::string& item : items)
      resources.push_back({kPaperItem, id++, item, Stored(Grain(uint8_t(id)))});
    return Library(name, resources);
  };
  ASSERT_TRUE(open_paper_library(papers("One", {"A", "B"})).ok());
  refresh_paper_library();
  CPaperSelector& selector = GetPaperSelector();
  ASSERT_EQ(selector.GetItemCount(), 2);
  EXPECT_EQ(selector.GetItemName(1), "B");
  QDRect r{};
  ASSERT_TRUE(get_pixel_handle_rect(selector.GetItemData(0), &r));
  EXPECT_EQ(r.bottom - r.top, 30);
  select_paper_by_name("B");
  EXPECT_EQ(get_current_paper_name(), "B");
  // A library that has the paper keeps it; one that has not chooses its
  // first paper.
  ASSERT_TRUE(open_paper_library(papers("Two", {"C", "B"})).ok());
  refresh_paper_library();
  EXPECT_EQ(selector.GetItemName(selector.SelectedIndex()), "B");
  EXPECT_EQ(get_current_paper_name(), "B");
  ASSERT_TRUE(open_paper_library(papers("Three", {"D", "E"})).ok());
  refresh_paper_library();
  EXPECT_EQ(selector.SelectedIndex(), 0);
  EXPECT_EQ(get_current_paper_name(), "D");
  // The custom-palette command of an item names the library and the paper.
  std::unique_ptr<Quarn::Brushwerk::Commands::CCommand> command = selector.MakeItemCommand(1);
  ASSERT_NE(command, nullptr);
  EXPECT_STREQ(command->ClassName(), "Quarn::Brushwerk::Commands::CCmdSetPaper");
  EXPECT_EQ(selector.MakeItemCommand(2), nullptr);
  // A larger cell picture leaves the current paper as it was.
  bw::platform::Handle big = selector.CellPicture(1, 40, 40);
  ASSERT_NE(big, nullptr);
  bw::platform::DisposeHandle(big);
  EXPECT_EQ(get_current_paper_name(), "D");
}

}  // namespace
