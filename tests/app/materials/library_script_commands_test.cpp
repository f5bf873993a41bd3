// The pattern and nozzle choice and body commands: what recording writes,
// and how playing a body makes a missing library and item once.
#include "app/materials/LibraryScriptCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/materials/FloaterRecords.h"
#include "app/materials/LibraryRecordFile.h"
#include "app/materials/LibraryScriptRecords.h"
#include "app/materials/NozzleState.h"
#include "app/materials/PatternCommands.h"
#include "app/materials/PatternItems.h"
#include "app/materials/PatternLibraries.h"
#include "app/materials/materials_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/InterfaceState.h"
#include "app/services/StringTables.h"
#include "app/services/resource_files.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace bw::scriptcore;

namespace {

class LibraryScriptCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_materials_for_tests();
    install_effectsimage_services();
    register_library_script_commands();
    root_ = bwtest::FreshDir("library_script_commands");
    for (const char* side : {"app", "user"})
      for (const char* kind : {"P", "N"}) fs::create_directories(root_ / side / kind);
    // Pattern "Brick": 2 rows of 3, shifted rows; nozzle "Dots": 6 items.
    Item(kPatternLibraryKind, root_ / "app" / "P" / "Lib", "Brick", 2, 3);
    NozzleState& grid = current_nozzle();
    grid.rank_items[0] = 6;
    grid.ranks = 1;
    grid.item_width = 5;
    grid.item_height = 4;
    grid.use_brush_grid = 1;
    Item(kNozzleLibraryKind, root_ / "app" / "N" / "Noz", "Dots", 8, 15);
    reset_nozzle_state_for_tests();
    ASSERT_TRUE(open_default_libraries_in(PortfolioKind::kPatterns, (root_ / "app").string() + "/",
                                          (root_ / "user").string() + "/", "P"));
    ASSERT_TRUE(open_default_libraries_in(PortfolioKind::kNozzles, (root_ / "app").string() + "/",
                                          (root_ / "user").string() + "/", "N"));
  }
  void TearDown() override {
    set_recording_item_bodies(false);
    if (stream_ != nullptr) {
      close_record_stream(stream_);
      delete stream_;
    }
    reset_materials_for_tests();
    reset_effectsimage_for_tests();
  }
  static void Item(uint32_t kind, const fs::path& path, const std::string& name, int16_t h,
                   int16_t w) {
    ASSERT_TRUE(create_library_file(path.string(), kind));
    auto f = open_library_file(path.string());
    layer* l = new_layer(h, w, 0);
    l->bounds = {0, 0, h, w};
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int16_t y = 0; y < h; ++y) {
      for (int16_t x = 0; x < w; ++x) row[size_t(x)] = 0xFF000000u | uint32_t(y * 16 + x);
      PutPictureRow(colour_plane_of(l), y, 0, w, row.data());
    }
    if (kind == kPatternLibraryKind) {
      l->wrap_on = 1;
      l->wrap_mode = 2;
      l->wrap_shift = 1;
    }
    ASSERT_TRUE(add_floater_record(*f, l, name, true, 0, 0).ok());
    release_cruiser(l);
  }
  void Record() {
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  std::vector<std::vector<uint8_t>> Records() {
    std::vector<std::vector<uint8_t>> out;
    for (int32_t at = 0; at + 8 <= stream_->write_position;) {
      const auto n = int32_t(bw::platform::LoadBE32(stream_->block.data() + at + 4));
      out.emplace_back(stream_->block.begin() + at, stream_->block.begin() + at + n);
      at += n;
    }
    return out;
  }
  static int16_t Type(const std::vector<uint8_t>& r) {
    return int16_t(bw::platform::LoadBE16(r.data()));
  }
  static bool Play(const std::vector<uint8_t>& r) {
    const ScriptCommandDecl* decl = script_command_decl_of_type(Type(r));
    return decl != nullptr && decl->entries.play != nullptr &&
           decl->entries.play(r.data(), r.size(), ScriptPlayback{});
  }

  fs::path root_;
  record_stream* stream_ = nullptr;
};

TEST_F(LibraryScriptCommands, APatternChoiceCarriesItsBodyWhenBodiesAreRecorded) {
  std::optional<std::vector<uint8_t>> body = make_pattern_body("Brick", kNoRecord);
  ASSERT_TRUE(body.has_value());
  // 88 header bytes and 2 x 3 pixels.
  ASSERT_EQ(body->size(), 112u);
  EXPECT_EQ(bw::platform::LoadBE32(body->data() + 0), 2u);
  EXPECT_EQ(bw::platform::LoadBE32(body->data() + 4), 3u);
  EXPECT_EQ(bw::platform::LoadBE32(body->data() + 8), 2u);                    // shifted rows
  EXPECT_EQ(bw::platform::LoadBE32(body->data() + 12), 1u);                   // by one pixel
  EXPECT_EQ(bw::platform::LoadBE32(body->data() + 88 + 4 * 4), 0xFF000011u);  // row 1, column 1

  Record();
  set_recording_item_bodies(true);
  ASSERT_TRUE(select_pattern_by_name("Brick", false).ok());
  std::vector<std::vector<uint8_t>> records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Type(records[0]), kRecordPatternBody);
  const size_t n = bw::platform::LoadBE16(records[0].data() + 8);
  EXPECT_EQ(records[0].size(), 10 + n + 112);
  EXPECT_EQ(Type(records[1]), kRecordPatternChange);

  // Without bodies, the choice alone; an item that cannot be made, nothing.
  set_recording_item_bodies(false);
  record_pattern_choice(get_pattern_library_path(), "Brick");
  set_recording_item_bodies(true);
  record_pattern_choice(get_pattern_library_path(), "Missing");
  records = Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(Type(records[2]), kRecordPatternChange);
}

TEST_F(LibraryScriptCommands, APlayedBodyMakesAMissingLibraryAndItemOnce) {
  std::optional<std::vector<uint8_t>> body = make_pattern_body("Brick", kNoRecord);
  ASSERT_TRUE(body.has_value());
  const std::vector<uint8_t> record =
      material_scripts::body_record(kRecordPatternBody, "Elsewhere", "Copied", *body);
  const fs::path made = root_ / "user" / "P" / "Elsewhere";
  ASSERT_FALSE(fs::exists(made));
  ASSERT_TRUE(Play(record));
  ASSERT_TRUE(fs::exists(made));
  const auto size = fs::file_size(made);
  {
    auto f = open_library_file(made.string());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->header.item_count, 1);
    RecordLocation at;
    const unsigned char name[] =
        "\x06"
        "Copied";
    ASSERT_TRUE(find_item_location(*f, name, &at));
    Result<cruiser*> loaded = load_floater_record(*f, at, true, 1, true, nullptr);
    ASSERT_TRUE(loaded.ok());
    auto* p = static_cast<picture*>(loaded.value());
    EXPECT_EQ(p->wrap_mode, 2);
    EXPECT_EQ(p->wrap_shift, 1);
    uint32_t pixel = 0;
    GetPictureRow(colour_plane_of(p), int16_t(p->content_v + 1), int16_t(p->content_h + 2), 1,
                  &pixel);
    EXPECT_EQ(pixel, 0xFF000012u);
    release_cruiser(loaded.value());
  }
  ASSERT_TRUE(Play(record));
  EXPECT_EQ(fs::file_size(made), size);
  EXPECT_TRUE(ensure_pattern_in_library(true, "Elsewhere", "Copied", nullptr));
}

TEST_F(LibraryScriptCommands, APlayedBodyNeverReachesOutsideTheUsersFolder) {
  std::optional<std::vector<uint8_t>> body = make_pattern_body("Brick", kNoRecord);
  ASSERT_TRUE(body.has_value());
  for (const std::string& name : {std::string("../Escaped"), (root_ / "Absolute").string()}) {
    const std::vector<uint8_t> record =
        material_scripts::body_record(kRecordPatternBody, name, "X", *body);
    EXPECT_FALSE(Play(record)) << name;
  }
  EXPECT_FALSE(fs::exists(root_ / "user" / "Escaped"));
  EXPECT_FALSE(fs::exists(root_ / "Absolute"));
  // A body whose size disagrees with its header makes nothing.
  std::vector<uint8_t> short_body(body->begin(), body->end() - 4);
  EXPECT_FALSE(Play(material_scripts::body_record(kRecordPatternBody, "Short", "X", short_body)));
  EXPECT_FALSE(ensure_pattern_in_library(true, "Short", "X", nullptr));
}

TEST_F(LibraryScriptCommands, ANozzleBodyKeepsItsGridAndLeavesTheCurrentOne) {
  current_nozzle().rank_items[0] = 2;
  std::optional<std::vector<uint8_t>> body = make_nozzle_body("Dots", kNoRecord);
  ASSERT_TRUE(body.has_value());
  ASSERT_EQ(body->size(), 112u + 8u * 15u * 4u);
  EXPECT_EQ(bw::platform::LoadBE32(body->data() + 8), 5u);   // item width
  EXPECT_EQ(bw::platform::LoadBE32(body->data() + 20), 6u);  // rank 1
  EXPECT_EQ(bw::platform::LoadBE32(body->data() + 32), 3u);  // columns
  EXPECT_EQ(bw::platform::LoadBE32(body->data() + 40), 1u);  // brush grid
  EXPECT_EQ(current_nozzle().rank_items[0], 2);              // as it was before
  ASSERT_TRUE(Play(material_scripts::body_record(kRecordNozzleBody, "More", "Copy", *body)));
  auto f = open_library_file((root_ / "user" / "N" / "More").string());
  ASSERT_NE(f, nullptr);
  RecordLocation at;
  const unsigned char name[] =
      "\x04"
      "Copy";
  ASSERT_TRUE(find_item_location(*f, name, &at));
  Result<cruiser*> loaded = load_floater_record(*f, at, true, 1, true, nullptr);
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(current_nozzle().rank_items[0], 6);
  EXPECT_EQ(current_nozzle().item_width, 5);
  EXPECT_EQ(current_nozzle().use_brush_grid, 1);
  release_cruiser(loaded.value());
}

TEST_F(LibraryScriptCommands, APlayedChoiceMakesTheItemCurrent) {
  const std::vector<uint8_t> choice =
      material_scripts::choice_record(kRecordPatternChange, get_pattern_library_path(), "Brick");
  ASSERT_TRUE(Play(choice));
  EXPECT_EQ(get_current_pattern_name(), "Brick");
  ASSERT_NE(get_current_pattern_picture(), nullptr);
  const std::vector<uint8_t> nozzle =
      material_scripts::choice_record(kRecordNozzleChange, get_nozzle_library_path(), "Dots");
  ASSERT_TRUE(Play(nozzle));
  EXPECT_EQ(get_current_nozzle_name(), "Dots");
}

// An item whose name is a text of the patterns' substitution table may be
// named in a script by its reference and the other way round: playback
// finds it under either form, and a body never makes a second copy of it.
TEST_F(LibraryScriptCommands, ItemsNamedByTheirSubstitutionReferenceAreFound) {
  const fs::path strings = bwtest::FreshDir("library_script_strings");
  bwtest::WriteFileBytes(
      strings / "StringData.xml",
      R"(<s><category key="Str#"><string key="4000_3" value="Names.rsrc"/></category></s>)");
  svctest::MakeResourceFile((strings / "Names.rsrc").string(),
                            {{"STR#", 17001, svctest::str_list({"Stone", "Brick"})}});
  const char* before = std::getenv("BRUSHWERK_RESOURCES");
  const std::string kept = before != nullptr ? before : "";
  setenv("BRUSHWERK_RESOURCES", strings.c_str(), 1);
  reset_string_tables_for_tests();
  ASSERT_TRUE(IsStringSubstitutionAvailable());

  const std::string library = get_pattern_library_path();
  ASSERT_TRUE(
      Play(material_scripts::choice_record(kRecordPatternChange, library, "<str t=17001 i=002>")));
  EXPECT_EQ(get_current_pattern_name(), "Brick");

  // A body under the reference of a text the library holds adds nothing.
  std::optional<std::vector<uint8_t>> body = make_pattern_body("Brick", kNoRecord);
  ASSERT_TRUE(body.has_value());
  ASSERT_TRUE(Play(
      material_scripts::body_record(kRecordPatternBody, library, "<str t=17001 i=002>", *body)));
  EXPECT_FALSE(ensure_pattern_in_library(true, library, "<str t=17001 i=002>", nullptr));
  // One under a reference the library lacks in both forms is made under
  // the reference, which a choice by the text then finds.
  ASSERT_TRUE(Play(
      material_scripts::body_record(kRecordPatternBody, library, "<str t=17001 i=001>", *body)));
  ASSERT_TRUE(Play(material_scripts::choice_record(kRecordPatternChange, library, "Stone")));
  EXPECT_EQ(get_current_pattern_name(), "<str t=17001 i=001>");

  if (before != nullptr)
    setenv("BRUSHWERK_RESOURCES", kept.c_str(), 1);
  else
    unsetenv("BRUSHWERK_RESOURCES");
  reset_string_tables_for_tests();
}

TEST_F(LibraryScriptCommands, BodyLinesPrintAndReadBack) {
  std::optional<std::vector<uint8_t>> body = make_pattern_body("Brick", kNoRecord);
  ASSERT_TRUE(body.has_value());
  const std::vector<uint8_t> record =
      material_scripts::body_record(kRecordPatternBody, "Lib", "Brick", *body);
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordPatternBody);
  ASSERT_NE(decl, nullptr);
  std::vector<std::string> lines;
  ASSERT_TRUE(decl->entries.print(record.data(), record.size(), &lines));
  ASSERT_EQ(lines.size(), 3u);  // 112 bytes: 64 and 48
  EXPECT_EQ(lines[0], "pattern_body \"Lib\" \"Brick\" size 112");
  size_t next = 1;
  ScriptLineContext line;
  line.line = lines[0];
  line.cursor = std::string("pattern_body").size();
  line.next_line = [&](std::string* out) {
    if (next >= lines.size()) return false;
    *out = lines[next++];
    return true;
  };
  std::vector<uint8_t> back;
  ASSERT_TRUE(decl->entries.parse(&line, 0, &back)) << line.error;
  EXPECT_EQ(back, record);
}

// The texts of a substitution table of the shipped substitution file, from
// entry 1 to the first missing one.
std::vector<std::string> ShippedTable(int16_t table) {
  std::vector<std::string> texts;
  CStringSubstitution* strings = GetStringSubstitution();
  if (strings == nullptr || !strings->IsFileOpen()) return texts;
  unsigned char text[256] = {0};
  for (int16_t i = 1; strings->GetIndexedPString(table, i, nullptr, text) && text[0] != 0; ++i)
    texts.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
  return texts;
}

// A script names a shipped pattern or nozzle by its reference into the
// application's own tables: every entry chooses the item of its text in the
// shipped library.
TEST_F(LibraryScriptCommands, ShippedItemsAreChosenByTheirReference) {
  reset_string_tables_for_tests();
  reset_materials_for_tests();
  const fs::path user = root_ / "shipped-user";
  for (const char* kind : {"Brushwerk Floaters", "Brushwerk Images"})
    fs::create_directories(user / kind);
  const std::string app = bwtest::SourceResources().string() + "/";
  ASSERT_TRUE(open_default_libraries_in(PortfolioKind::kPatterns, app, user.string() + "/",
                                        "Brushwerk Floaters"));
  ASSERT_TRUE(open_default_libraries_in(PortfolioKind::kNozzles, app, user.string() + "/",
                                        "Brushwerk Images"));
  const struct {
    int16_t table;
    int16_t record;
    std::string library;
    const std::string& (*current)();
  } cases[] = {{17001, kRecordPatternChange, get_pattern_library_path(), &get_current_pattern_name},
               {17000, kRecordNozzleChange, get_nozzle_library_path(), &get_current_nozzle_name}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const std::vector<std::string> texts = ShippedTable(c.table);
    ASSERT_FALSE(texts.empty());
    for (size_t i = 0; i < texts.size(); ++i) {
      const std::string reference = CStringSubstitution::MakeReference(c.table, int16_t(i + 1));
      ASSERT_TRUE(Play(material_scripts::choice_record(c.record, c.library, reference)))
          << reference;
      EXPECT_EQ(c.current(), texts[i]);
    }
  }
}

// The tables of the resource libraries name items their shipped files hold.
TEST_F(LibraryScriptCommands, TheShippedTablesNameTheShippedResourceItems) {
  const struct {
    int16_t table;
    const char* file;
    uint32_t type;
  } cases[] = {{17500, "Brushwerk Papers", 0x515A5047},  // 'QZPG'
               {17503, "Gradients", 0x515A5241},         // 'QZRA'
               {17504, "Weaves", 0x57454156}};           // 'WEAV'
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::string> texts = ShippedTable(c.table);
    ASSERT_FALSE(texts.empty());
    const std::string path = (bwtest::SourceResources() / c.file).string();
    const ResFileRefNum file = OpenResFileAtPath(TVXStringUTF8(path.c_str()), kResPermRead, true);
    ASSERT_GT(file, 0);
    for (const std::string& text : texts) {
      TVXString255 title;
      title = text;
      TVXResource* r = nullptr;
      EXPECT_EQ(ResourceMapOf(file)->GetByName(c.type, title, &r, false), kVXNoErr) << text;
      if (r != nullptr) r->Release();
    }
    CloseResFile(file);
  }
}

// Placing a portfolio item: the layer lands with its corner on the point
// and "portfolio_place" is recorded (x, y, then the name); the record prints
// as `portfolio_place "name" x X y Y`, reads back byte for byte and plays a
// second placement, which a script older than version 7 refuses.
TEST_F(LibraryScriptCommands, APortfolioPlacementRecordsPrintsAndPlays) {
  const fs::path path = root_ / "Images.por";
  Item(kImagePortfolioKind, path, "Sky", 4, 6);
  ASSERT_TRUE(open_image_portfolio(path.string()));
  canvas* document = new_item_document(40, 40);
  ASSERT_NE(document, nullptr);
  set_current_picture(document);
  Record();
  ASSERT_TRUE(place_portfolio_item(QDPoint{3, -2}, "Sky", kNoRecord).ok());
  cruiser* placed = document->current_floater;
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->bounds.top, 3);
  EXPECT_EQ(placed->bounds.left, -2);
  EXPECT_EQ(placed->bounds.bottom - placed->bounds.top, 4);
  const std::vector<std::vector<uint8_t>> records = Records();
  ASSERT_EQ(records.size(), 1u);
  const std::vector<uint8_t>& r = records[0];
  const std::vector<uint8_t> name = material_scripts::string_field("Sky");
  ASSERT_EQ(r.size(), 12 + name.size());
  EXPECT_EQ(Type(r), kRecordPortfolioPlace);
  EXPECT_EQ(int16_t(bw::platform::LoadBE16(r.data() + 8)), -2);
  EXPECT_EQ(int16_t(bw::platform::LoadBE16(r.data() + 10)), 3);
  EXPECT_TRUE(std::equal(name.begin(), name.end(), r.begin() + 12));

  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordPortfolioPlace);
  ASSERT_NE(decl, nullptr);
  std::string text;
  ASSERT_TRUE(print_script_fields(*decl, r.data(), r.size(), &text));
  EXPECT_EQ(text, "portfolio_place \"Sky\" x -2 y 3");
  std::vector<uint8_t> back;
  ASSERT_EQ(parse_script_fields(*decl, text, &back), ScriptTextError::kNone);
  EXPECT_EQ(back, r);

  ScriptPlayback old;
  old.version = 6;
  EXPECT_FALSE(decl->entries.play(r.data(), r.size(), old));
  EXPECT_EQ(document->current_floater, placed);
  clear_user_cancelled();
  ScriptPlayback current;
  current.version = 7;
  ASSERT_TRUE(decl->entries.play(r.data(), r.size(), current));
  ASSERT_NE(document->current_floater, placed);
  EXPECT_EQ(document->current_floater->bounds.left, -2);
  set_current_picture(nullptr);
  release_cruiser(document);
}

}  // namespace
