// The looks library file and the library mover's resource rules, on real
// resource files through the foundation's resource maps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/brushes/BrushAlerts.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/LibraryMover.h"
#include "app/brushes/LookList.h"
#include "app/brushes/LookText.h"
#include "app/brushes/LooksLibrary.h"
#include "app/formats/pict/PictFiles.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/finderinfo.h"
#include "platform/os/paths.h"
#include "platform/toolbox/file_dialog.h"
#include "platform/toolbox/surface.h"
#include "support/app_alerts.h"
#include "support/content_folders.h"
#include "support/raw_resource_file.h"
#include "support/test_env.h"

namespace {

std::vector<uint32_t> Gradient(uint32_t seed) {
  std::vector<uint32_t> p(static_cast<size_t>(kLookPixelCount));
  for (int i = 0; i < kLookPixelCount; ++i) p[size_t(i)] = seed * 0x01010101u + uint32_t(i);
  return p;
}
// What a look's picture keeps of the pixels: their colours, opaque.
std::vector<uint32_t> Opaque(std::vector<uint32_t> pixels) {
  for (uint32_t& p : pixels) p &= 0x00FFFFFFu;
  return pixels;
}

class LooksFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_resource_files_for_tests();
    reset_looks_library_for_tests();
    dir_ = bwtest::FreshDir("looks");
  }
  void TearDown() override {
    reset_looks_library_for_tests();
    reset_resource_files_for_tests();
  }
  // A new writable library file; its map.
  TVXResourceMap* NewLibrary(const std::string& name,
                             const std::vector<bwtest::RawResource>& resources = {}) {
    const std::string path = (dir_ / name).string();
    bwtest::MakeRawResourceFile(path, resources);
    const ResFileRefNum ref =
        OpenResFileAtPath(TVXStringUTF8(path.c_str()), kResPermReadWrite, true);
    EXPECT_GT(ref, 0);
    return ResourceMapOf(ref);
  }
  static void Add(TVXResourceMap* map, const char* type, int16_t id, const std::string& name,
                  const std::string& bytes) {
    TVXString255 n;
    n.Assign(name.data(), uint32_t(name.size()));
    void* data = VXMemMgr::NewPtr(uint32_t(bytes.size()));
    std::memcpy(data, bytes.data(), bytes.size());
    auto* r = new TVXResource(data, uint32_t(bytes.size()), id, bw::platform::LoadBE32(type), n);
    ASSERT_EQ(map->Add(r), kVXNoErr);
    r->Release();
  }
  static int Count(TVXResourceMap* map, uint32_t type, const std::string& name) {
    int n = 0;
    for (int32_t k = 1; k <= map->CountOf(type); ++k) {
      TVXResource* r = nullptr;
      if (map->GetByIndex(type, k, &r, false) != kVXNoErr || r == nullptr) continue;
      if (std::string(r->Name().Buffer(), r->Name().ByteLength()) == name) ++n;
      r->Release();
    }
    return n;
  }
  static bool Has(TVXResourceMap* map, uint32_t type, int16_t id) {
    TVXResource* r = nullptr;
    if (map->Get(type, id, &r, false) != kVXNoErr || r == nullptr) return false;
    r->Release();
    return true;
  }
  // A look with script blocks at ids b, b+1, ... and a picture.
  void AddLook(TVXResourceMap* map, const std::string& name, int16_t b, int chain, int16_t t,
               bool pikt, bool pict) {
    Add(map, "BLKS", b, name, "script " + name);
    for (int k = 1; k <= chain; ++k) Add(map, "BLKC", int16_t(b + k), "", "chain");
    const std::vector<uint32_t> px = Gradient(uint32_t(t));
    if (pikt) {
      const std::vector<uint8_t> bytes = encode_look_pixels(px.data());
      Add(map, "PIKT", t, name, std::string(bytes.begin(), bytes.end()));
    }
    if (pict) {
      std::vector<uint8_t> bytes;
      struct Ctx {
        const std::vector<uint32_t>* px;
      } ctx{&px};
      encode_pict_rows(
          kLookPictureHeight, kLookPictureWidth,
          [](void* c, int32_t y, uint32_t* out) {
            std::memcpy(out, static_cast<Ctx*>(c)->px->data() + size_t(y) * kLookPictureWidth,
                        4 * size_t(kLookPictureWidth));
            return true;
          },
          &ctx, &bytes);
      Add(map, "PICT", t, name, std::string(bytes.begin(), bytes.end()));
    }
  }
  std::filesystem::path dir_;
};

TEST_F(LooksFileTest, LookPixelsRoundTripBigEndian) {
  const std::vector<uint32_t> px = Gradient(3);
  const std::vector<uint8_t> bytes = encode_look_pixels(px.data());
  ASSERT_EQ(bytes.size(), kLookPixelsBytes);
  const uint8_t header[8] = {0, 0, 0, 0, 0, 64, 0, 65};
  EXPECT_EQ(std::memcmp(bytes.data(), header, 8), 0);
  EXPECT_EQ(bw::platform::LoadBE32(bytes.data() + 8 + 4 * 70), px[70]);
  std::vector<uint32_t> back(static_cast<size_t>(kLookPixelCount));
  ASSERT_TRUE(decode_look_pixels(bytes.data(), bytes.size(), back.data()));
  EXPECT_EQ(back, px);
  // Truncated or with other bounds: refused.
  EXPECT_FALSE(decode_look_pixels(bytes.data(), bytes.size() - 1, back.data()));
  std::vector<uint8_t> wrong = bytes;
  wrong[7] = 64;
  EXPECT_FALSE(decode_look_pixels(wrong.data(), wrong.size(), back.data()));
  EXPECT_FALSE(decode_look_pixels(nullptr, 0, back.data()));
}

TEST_F(LooksFileTest, SampleGridOfA130By128Target) {
  const LookSampleGrid g = look_sample_grid(QDRect{0, 0, 128, 130});
  for (int j = 0; j < kLookPictureWidth; ++j) EXPECT_EQ(g.columns[j], 2 * j) << j;
  for (int i = 0; i < kLookPictureHeight; ++i) EXPECT_EQ(g.rows[i], 2 * i) << i;
  EXPECT_EQ(g.radius, 0x20000 / 3);  // two thirds of a pixel
}

TEST_F(LooksFileTest, SavingUnderAnExistingNameLeavesOnePictureOfEach) {
  TVXResourceMap* map = NewLibrary("looks.qzbl");
  const std::vector<uint32_t> first = Gradient(1), second = Gradient(2);
  const int16_t a = store_look_pixels(map, "Chalky", first.data());
  ASSERT_NE(a, 0);
  const int16_t b = store_look_pixels(map, "Chalky", second.data());
  ASSERT_NE(b, 0);
  EXPECT_EQ(Count(map, kLookPixelsType, "Chalky"), 1);
  EXPECT_EQ(Count(map, kLookPictureType, "Chalky"), 1);
  const std::vector<LookItem> items = list_looks(map);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, "Chalky");
  EXPECT_EQ(items[0].picture_id, b);
  EXPECT_EQ(items[0].pixels, second);
  EXPECT_EQ(store_look_pixels(map, std::string(64, 'n'), first.data()), 0);  // name too long
}

TEST_F(LooksFileTest, PictOnlyLibrariesListFromTheirPictures) {
  TVXResourceMap* map = NewLibrary("old.qzbl");
  AddLook(map, "One", 1, 0, 300, false, true);
  AddLook(map, "Two", 5, 1, 301, false, true);
  std::vector<LookItem> items = list_looks(map);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].name, "Two");
  EXPECT_EQ(items[1].pixels, Opaque(Gradient(301)));
  // With pixels present the pixels decide the count.
  AddLook(map, "Three", 9, 0, 302, true, false);
  EXPECT_EQ(list_looks(map).size(), 1u);
}

TEST_F(LooksFileTest, RemovingALookTakesItsChainAndPictures) {
  TVXResourceMap* map = NewLibrary("rm.qzbl");
  AddLook(map, "Wet", 3, 2, 400, true, true);
  AddLook(map, "Keep", 6, 0, 401, true, false);
  ASSERT_TRUE(remove_look(map, "Wet"));
  EXPECT_FALSE(Has(map, kLookScriptType, 3));
  EXPECT_FALSE(Has(map, kLookChainType, 4));
  EXPECT_FALSE(Has(map, kLookChainType, 5));
  EXPECT_FALSE(Has(map, kLookPixelsType, 400));
  EXPECT_FALSE(Has(map, kLookPictureType, 400));
  EXPECT_TRUE(Has(map, kLookScriptType, 6));
  EXPECT_FALSE(remove_look(map, "Wet"));
}

TEST_F(LooksFileTest, OpeningADamagedLibraryKeepsThePreviousOne) {
  TVXResourceMap* good = NewLibrary("good.qzbl");
  ASSERT_NE(good, nullptr);
  const std::string good_path = (dir_ / "good.qzbl").string();
  reset_resource_files_for_tests();
  ASSERT_TRUE(open_look_resource_file(good_path));
  const int16_t before = looks_file_refnum();
  const std::string bad = (dir_ / "bad.qzbl").string();
  bwtest::WriteFileBytes(bad, "not a resource file at all");
  EXPECT_FALSE(open_look_resource_file(bad));
  EXPECT_EQ(looks_file_refnum(), before);
  EXPECT_EQ(current_look_library_path(), good_path);
  // Restoring the default asks first; a refusal changes nothing.
  EXPECT_FALSE(restore_default_looks_library(bad));
  EXPECT_EQ(looks_file_refnum(), before);
}

TEST_F(LooksFileTest, StartUpMakesAMissingDefaultLibraryAndClosesItAtQuit) {
  const std::string path = (dir_ / "Brush Looks").string();
  ASSERT_TRUE(open_looks_library_at_startup(path));
  EXPECT_NE(looks_file_refnum(), -1);
  EXPECT_TRUE(current_look_library_path().empty());  // the default library
  bw::platform::FinderInfo info;
  ASSERT_EQ(bw::platform::ReadFinderInfo(path, &info), 0);
  EXPECT_EQ(info.type, kLooksFileType);
  // A look stored in it is there at the next start.
  ASSERT_NE(store_look_pixels(ResourceMapOf(looks_file_refnum()), "Dawn",
                              std::vector<uint32_t>(kLookPixelCount).data()),
            0);
  close_looks_library();
  EXPECT_EQ(looks_file_refnum(), -1);
  ASSERT_TRUE(open_looks_library_at_startup(path));
  EXPECT_EQ(list_looks(ResourceMapOf(looks_file_refnum())).size(), 1u);
  close_looks_library();
  // A default library that cannot be made opens nothing.
  EXPECT_FALSE(open_looks_library_at_startup((dir_ / "missing" / "Brush Looks").string()));
  EXPECT_EQ(looks_file_refnum(), -1);
}

TEST_F(LooksFileTest, LooksLibraryCommandsOpenTheChosenAndTheDefaultLibrary) {
  bwtest::ContentFoldersForTest folders(dir_ / "resources", {{1003, 4, "Brush Looks"}});
  std::string default_path;
  ASSERT_TRUE(default_looks_library_path(&default_path));
  EXPECT_EQ(default_path, (folders.user_folder() / "Brush Looks").string());

  const std::string chosen = (dir_ / "chosen.qzbl").string();
  bwtest::MakeRawResourceFile(chosen, {});
  bw::platform::FileDialogReply reply;
  reply.paths = {chosen};
  bw::platform::ScriptFileDialogAnswer(reply);
  ASSERT_TRUE(open_brush_looks_library());
  EXPECT_EQ(current_look_library_path(), chosen);
  bw::platform::ScriptFileDialogAnswer(std::nullopt);
  EXPECT_FALSE(open_brush_looks_library());
  EXPECT_EQ(current_look_library_path(), chosen);

  bwtest::MakeRawResourceFile(default_path, {});
  LooksScriptServices scripts;
  scripts.confirm_restore_default_looks = [] { return true; };
  bw::seams::install(scripts);
  ASSERT_TRUE(open_default_looks_library());
  EXPECT_TRUE(current_look_library_path().empty());
  EXPECT_TRUE(std::filesystem::exists(chosen));  // the user's file stays

  close_looks_library();
  reset_look_list_for_tests();
  bw::platform::reset_file_dialogs_for_tests();
  bw::seams::install(LooksScriptServices{});
}

TEST_F(LooksFileTest, LookListKeepsItsSelectionAndPlaysOnlyOnChoice) {
  static std::vector<int16_t> played;
  played.clear();
  LooksScriptServices scripts;
  scripts.play_look_script = [](int16_t, int16_t id) {
    played.push_back(id);
    return true;
  };
  bw::seams::install(scripts);
  TVXResourceMap* map = NewLibrary("list.qzbl");
  AddLook(map, "A", 1, 0, 800, true, false);
  AddLook(map, "B", 3, 1, 801, true, false);
  AddLook(map, "C", 6, 0, 802, true, false);
  ASSERT_EQ(map->WriteResourceFile(), kVXNoErr);
  const std::string path = (dir_ / "list.qzbl").string();
  reset_resource_files_for_tests();
  ASSERT_TRUE(open_look_resource_file(path));

  LookList list;
  list.LoadItems();
  ASSERT_EQ(list.items().size(), 3u);
  EXPECT_EQ(list.selection(), 0);
  EXPECT_EQ(list.LookIdAt(3), 0);
  ASSERT_TRUE(list.ChooseItem(2));
  EXPECT_EQ(played, (std::vector<int16_t>{6}));
  EXPECT_EQ(current_look_name(), "C");
  ASSERT_TRUE(list.SelectByName("B"));
  EXPECT_EQ(played.back(), 3);
  EXPECT_FALSE(list.SelectByName(""));

  // Refreshing keeps the selected look and plays nothing.
  remove_look(ResourceMapOf(looks_file_refnum()), "A");
  list.Refresh();
  EXPECT_EQ(list.items().size(), 2u);
  EXPECT_EQ(list.LookIdAt(list.selection()), 801);
  EXPECT_EQ(played.size(), 2u);

  // An empty library keeps the selection value; a shorter list selects 0.
  list.set_selection(1);
  remove_look(ResourceMapOf(looks_file_refnum()), "B");
  remove_look(ResourceMapOf(looks_file_refnum()), "C");
  list.LoadItems();
  EXPECT_TRUE(list.items().empty());
  EXPECT_EQ(list.selection(), 1);
  bw::seams::install(LooksScriptServices{});
}

TEST_F(LooksFileTest, EditLookUsesAPrivateFolderAndReadsTheTextBack) {
  TVXResourceMap* map = NewLibrary("edit.qzbl");
  AddLook(map, "Edit", 2, 1, 900, true, false);
  ASSERT_EQ(map->WriteResourceFile(), kVXNoErr);
  reset_resource_files_for_tests();
  ASSERT_TRUE(open_look_resource_file((dir_ / "edit.qzbl").string()));
  EXPECT_FALSE(edit_look());  // no current look yet
  apply_look(900);
  ASSERT_EQ(current_look_name(), "Edit");

  // The desktop opener of the test: a script that succeeds.
  const std::filesystem::path bin = bwtest::FreshDir("opener");
  {
    std::ofstream opener(bin / "xdg-open");
    opener << "#!/bin/sh\nexit 0\n";
  }
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin.string() + ":" + saved_path).c_str(), 1);

  static std::string exported, imported;
  static int16_t exported_id = 0;
  static bool agree = true;
  exported.clear();
  imported.clear();
  LookTextServices text;
  text.export_look_text = [](int16_t, int16_t id, const std::string& path) {
    exported = path;
    exported_id = id;
    std::ofstream(path) << "edited";
    return true;
  };
  text.import_look_text = [](int16_t, const std::string& name, const std::string& path) {
    std::ifstream in(path);
    std::getline(in, imported);
    return name == "Edit";
  };
  text.confirm_look_edited = [] { return agree; };
  bw::seams::install(text);

  EXPECT_TRUE(edit_look());
  EXPECT_EQ(exported_id, 2);
  EXPECT_EQ(imported, "edited");
  EXPECT_NE(exported.rfind(bw::platform::ScratchDir() + "/editlook-", 0), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(exported).parent_path()));

  agree = false;  // the user gives up: nothing changes, the file still goes
  imported.clear();
  EXPECT_FALSE(edit_look());
  EXPECT_TRUE(imported.empty());
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(exported).parent_path()));
  agree = true;

  setenv("PATH", saved_path.c_str(), 1);
  bw::seams::install(LookTextServices{});
}

// --- The library mover ---------------------------------------------------

TEST(LibraryMoverFrame, InvertsEachFramePixelOnceAndASecondCallRestores) {
  bw::platform::Surface surface(30, 30);
  const QDRect r{5, 6, 15, 16};  // top, left, bottom, right
  invert_frame_rect(&surface, r);
  int inverted = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool in_frame =
          y >= 3 && y < 17 && x >= 4 && x < 18 && !(y >= 5 && y < 15 && x >= 6 && x < 16);
      EXPECT_EQ((surface.pixel(x, y) & 0xFFFFFF) == 0, in_frame) << x << "," << y;
      inverted += in_frame ? 1 : 0;
    }
  EXPECT_EQ(inverted, 14 * 14 - 10 * 10);
  invert_frame_rect(&surface, r);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) EXPECT_EQ(surface.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu);
  // At the surface's edge the outside parts are left out.
  invert_frame_rect(&surface, QDRect{0, 0, 30, 30});
  EXPECT_EQ(surface.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(LooksFileTest, MoverCopiesALookAboveTheHighestScriptId) {
  const MoverKindInfo& looks = *mover_kind_info(3);
  TVXResourceMap* from = NewLibrary("from.qzbl");
  TVXResourceMap* to = NewLibrary("to.qzbl");
  AddLook(from, "Oily", 4, 3, 500, true, true);   // BLKS 4, BLKC 5, 6, 7
  AddLook(to, "Other", 10, 1, 700, true, false);  // highest id 11
  ASSERT_TRUE(copy_library_resource(from, to, looks, "Oily"));
  EXPECT_TRUE(Has(to, kLookScriptType, 12));
  for (int16_t id : {13, 14, 15}) EXPECT_TRUE(Has(to, kLookChainType, id)) << id;
  EXPECT_FALSE(Has(to, kLookChainType, 16));
  EXPECT_EQ(Count(to, kLookPixelsType, "Oily"), 1);
  EXPECT_EQ(Count(to, kLookPictureType, "Oily"), 0);  // pixels only

  // Copying again replaces the look: one chain and one picture of the name.
  ASSERT_TRUE(copy_library_resource(from, to, looks, "Oily"));
  EXPECT_EQ(Count(to, kLookScriptType, "Oily"), 1);
  EXPECT_EQ(Count(to, kLookPixelsType, "Oily"), 1);
  EXPECT_FALSE(Has(to, kLookScriptType, 12));
  EXPECT_EQ(to->CountOf(kLookChainType), 1 + 3);

  EXPECT_FALSE(copy_library_resource(from, from, looks, "Oily"));  // same library
  EXPECT_FALSE(copy_library_resource(from, to, looks, "Missing"));
}

TEST_F(LooksFileTest, MoverDrawsAPikFromAPictOnlyLook) {
  const MoverKindInfo& looks = *mover_kind_info(3);
  TVXResourceMap* from = NewLibrary("pict.qzbl");
  TVXResourceMap* to = NewLibrary("dest.qzbl");
  AddLook(from, "Old", 1, 0, 600, false, true);
  ASSERT_TRUE(copy_library_resource(from, to, looks, "Old"));
  const std::vector<LookItem> items = list_looks(to);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].pixels, Opaque(Gradient(600)));
}

TEST_F(LooksFileTest, MoverCopiesPapersWithTheirIconAndRenamesBoth) {
  const MoverKindInfo& papers = *mover_kind_info(1);
  TVXResourceMap* from = NewLibrary("a.paper");
  TVXResourceMap* to = NewLibrary("b.paper");
  Add(from, "QZPG", 128, "Rough", "grain");
  Add(from, "QZPI", 128, "Rough", "icon");
  ASSERT_TRUE(copy_library_resource(from, to, papers, "Rough"));
  EXPECT_EQ(Count(to, papers.item_type, "Rough"), 1);
  EXPECT_EQ(Count(to, papers.companions[0], "Rough"), 1);

  const std::vector<std::string> names = library_item_names(to, papers);
  EXPECT_EQ(check_rename(std::string(31, 'a'), names), 0);
  EXPECT_EQ(check_rename(std::string(32, 'a'), names), kAlertMoverNameTooLong);
  EXPECT_EQ(check_rename("Rough", names), kAlertMoverNameInUse);
  ASSERT_TRUE(rename_library_resource(to, papers, "Rough", "Smooth"));
  EXPECT_EQ(Count(to, papers.item_type, "Smooth"), 1);
  EXPECT_EQ(Count(to, papers.companions[0], "Smooth"), 1);
  EXPECT_FALSE(rename_library_resource(to, papers, "Rough", "Other"));

  ASSERT_TRUE(remove_library_resource(to, papers, "Smooth"));
  EXPECT_EQ(to->CountOf(papers.item_type), 0);
  EXPECT_EQ(to->CountOf(papers.companions[0]), 0);
  // Opening and creating pane libraries: a failure is shown, not silent.
  bwtest::AppAlerts alerts;
  const std::string junk = (dir_ / "junk.paper").string();
  bwtest::WriteFileBytes(junk, "no resources here");
  EXPECT_EQ(open_mover_library(junk), -1);
  EXPECT_EQ(create_mover_library(junk, papers), -1);  // exists: kept, refused
  EXPECT_EQ(bwtest::ReadFileBytes(junk), "no resources here");
  EXPECT_EQ(alerts.messages,
            (std::vector<int16_t>{kAlertLibraryFileNotOpened, kAlertLibraryFileNotOpened}));
  const int16_t made = create_mover_library((dir_ / "new.paper").string(), papers);
  ASSERT_GT(made, 0);
  EXPECT_EQ(ResourceMapOf(made)->CountOf(papers.item_type), 0);
  bw::platform::FinderInfo info;
  ASSERT_EQ(bw::platform::ReadFinderInfo((dir_ / "new.paper").string(), &info), 0);
  EXPECT_EQ(info.type, papers.file_type);
  EXPECT_EQ(mover_kind_info(0), nullptr);
  EXPECT_EQ(mover_kind_info(11), nullptr);
}

}  // namespace
