#include "app/brushes/VariantSaving.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <optional>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushAlerts.h"
#include "app/brushes/BrushLibrary.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushPublishing.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/CurrentVariant.h"
#include "app/brushes/VariantDigests.h"
#include "app/brushes/VariantFileSeams.h"
#include "app/brushes/VariantFiles.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "brush_tree.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/paths.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/Tiles.h"
#include "rip/tile_test_support.h"
#include "support/app_alerts.h"
#include "support/raw_resource_file.h"

namespace {

using brushtest::BrushTree;
using brushtest::record;
namespace fs = std::filesystem;

// The answers of caution alerts, and of the name dialog (nullopt cancels).
std::deque<int16_t>& caution_answers() {
  static std::deque<int16_t> a;
  return a;
}
std::deque<std::optional<std::string>>& dialog_answers() {
  static std::deque<std::optional<std::string>> a;
  return a;
}

class VariantSaving : public BrushTree {
 protected:
  bwtest::AppAlerts alerts_{kAlertReplaceVariant, kAlertReplaceCategoryIcon};
  void SetUp() override {
    BrushTree::SetUp();
    brush_data_sources();
    caution_answers().clear();
    dialog_answers().clear();
    alerts_.answer_with = [](const bwtest::AppAlerts::Run& run) {
      record().alerts.push_back({run.id, run.texts[0], {}, {}});
      if (caution_answers().empty()) return int16_t(2);
      const int16_t a = caution_answers().front();
      caution_answers().pop_front();
      return a;
    };
    bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& d) {
      if (dialog_answers().empty() || !dialog_answers().front())
        return dialog_answers().empty()
                   ? bw::platform::ModalDialogResult::kUnavailable
                   : (dialog_answers().pop_front(), bw::platform::ModalDialogResult::kCancelled);
      d.Find(3)->text = *dialog_answers().front();
      dialog_answers().pop_front();
      return bw::platform::ModalDialogResult::kConfirmed;
    });
    write_variant(app_dir() / "Lib" / "Pens" / "Flat.xml", 4.0f);
    ASSERT_TRUE(open_brush_library_by_name("Lib", false).ok());
    ASSERT_TRUE(select_category_by_name("Pens").ok());
    record().alerts.clear();
  }
  void TearDown() override {
    bw::platform::SetModalDialogRunner(nullptr);
    bw::platform::set_atomic_write_sync_errno_for_tests(0);
    BrushTree::TearDown();
  }
  fs::path app_dir() { return app; }
  fs::path pens() { return user / "Lib" / "Pens"; }
};

TEST_F(VariantSaving, SavesANewVariantWithItsCategoryData) {
  current_brush_variant().radius = 12.0f;
  current_brush_variant().substitution_table = 3;
  touch(pens() / "c_Mine.xml", "<stale/>");
  ASSERT_TRUE(save_variant_as("Lib", "Mine", true, true));
  ASSERT_TRUE(fs::exists(pens() / "Mine.xml"));
  EXPECT_FALSE(fs::exists(pens() / "c_Mine.xml"));
  // The category data was written (the selector, refreshed afterwards,
  // keeps its selection and so names the variant it shows).
  EXPECT_TRUE(fs::exists(pens() / "CategoryData.xml"));
  brush_variant v;
  ASSERT_TRUE(open_and_parse_variant("Mine", &v));
  EXPECT_NEAR(v.radius, 12.0f, 1e-3f);
  EXPECT_EQ(v.substitution_table, -1);
  EXPECT_NE(v.pen_control_flags & 0x2u, 0u);
  EXPECT_TRUE(record().alerts.empty());
}

// Under "Hashing" a saved variant changed outside the application is set
// aside, and the reader goes on to the application's own file.
TEST_F(VariantSaving, AHandEditedSavedVariantIsSkippedForTheShippedOne) {
  const std::string rsrc = (user / "Primary.rsrc").string();
  bwtest::MakeRawResourceFile(rsrc, {{"TEXT", 128, std::string("keep")}});
  TVXStringUTF8 p;
  p.SetUTF8(rsrc.c_str());
  const ResFileRefNum primary = OpenResFileAtPath(p, kResPermReadWrite, true);
  ASSERT_GE(primary, 0);
  set_variant_digest_file(primary);
  record().switches.insert("Hashing");

  current_brush_variant().radius = 9.0f;
  ASSERT_TRUE(save_variant_as("Lib", "Flat", false, true));
  brush_variant v;
  ASSERT_TRUE(open_and_parse_variant("Flat", &v));
  EXPECT_NEAR(v.radius, 9.0f, 1e-3f);

  write_variant(pens() / "Flat.xml", 30.0f);
  ASSERT_TRUE(open_and_parse_variant("Flat", &v));
  EXPECT_NEAR(v.radius, 4.0f, 1e-3f);  // the application's Flat
  EXPECT_FALSE(fs::exists(pens() / "Flat.xml"));
  EXPECT_TRUE(fs::exists(pens() / "Flat.xml.rejected"));
  EXPECT_TRUE(fs::exists(app_dir() / "Lib" / "Pens" / "Flat.xml"));

  set_variant_digest_file(0);
  CloseResFile(primary);
}

// A brush switch (the brushes folders held) reads each variant file once;
// a variant it saves meanwhile is what it reads next, and once the hold is
// let go the files are read again.
TEST_F(VariantSaving, AVariantReadDuringASwitchIsTheOneLastWritten) {
  const auto radius = [] {
    brush_variant v;
    EXPECT_TRUE(open_and_parse_variant("Flat", &v));
    return v.radius;
  };
  fs::create_directories(pens());
  {
    const BrushFoldersHeld switching;
    EXPECT_NEAR(radius(), 4.0f, 1e-3f);
    brush_variant saved;
    saved.radius = 9.0f;
    saved.pen_type = 2;
    saved.profile = saved.oil_profile;
    ASSERT_TRUE(WriteVariantXml(&saved, (pens() / "Flat.xml").string()));
    EXPECT_NEAR(radius(), 9.0f, 1e-3f);
  }
  write_variant(pens() / "Flat.xml", 7.0f);
  EXPECT_NEAR(radius(), 7.0f, 1e-3f);
}

TEST_F(VariantSaving, SavingOverAUserVariantAsksAndAnswerTwoKeepsEverything) {
  ASSERT_TRUE(save_variant_as("Lib", "Mine", false, false));
  touch(pens() / "c_Mine.xml", "<changed/>");
  const std::string variant = bwtest::ReadFileBytes(pens() / "Mine.xml");
  const std::string data = bwtest::ReadFileBytes(pens() / "CategoryData.xml");
  current_brush_variant().radius = 33.0f;
  caution_answers() = {2};
  EXPECT_FALSE(save_variant_as("Lib", "Mine", false, false));
  ASSERT_EQ(alert_numbers(), std::vector<int16_t>{kAlertReplaceVariant});
  EXPECT_EQ(bwtest::ReadFileBytes(pens() / "Mine.xml"), variant);
  EXPECT_EQ(bwtest::ReadFileBytes(pens() / "c_Mine.xml"), "<changed/>");
  EXPECT_EQ(bwtest::ReadFileBytes(pens() / "CategoryData.xml"), data);

  caution_answers() = {1};
  ASSERT_TRUE(save_variant_as("Lib", "Mine", false, false));
  EXPECT_NE(bwtest::ReadFileBytes(pens() / "Mine.xml"), variant);
  EXPECT_FALSE(fs::exists(pens() / "c_Mine.xml"));
}

TEST_F(VariantSaving, SavingUnderItsOwnNameNeedNotAsk) {
  ASSERT_TRUE(save_variant_as("Lib", "Mine", false, false));
  const std::string variant = bwtest::ReadFileBytes(pens() / "Mine.xml");
  current_brush_variant().radius = 33.0f;
  caution_answers() = {2};
  ASSERT_TRUE(save_variant_as("Lib", "Mine", false, false, false));
  EXPECT_TRUE(alert_numbers().empty());
  EXPECT_NE(bwtest::ReadFileBytes(pens() / "Mine.xml"), variant);
}

TEST_F(VariantSaving, AFailedWriteKeepsTheOldFilesAndSaysSo) {
  ASSERT_TRUE(save_variant_as("Lib", "Mine", false, false));
  touch(pens() / "c_Mine.xml", "<changed/>");
  const std::string variant = bwtest::ReadFileBytes(pens() / "Mine.xml");
  const uint32_t flags = current_brush_variant().pen_control_flags;
  caution_answers() = {1};
  bw::platform::set_atomic_write_sync_errno_for_tests(EIO);
  EXPECT_FALSE(save_variant_as("Lib", "Mine", true, false));
  bw::platform::set_atomic_write_sync_errno_for_tests(0);
  EXPECT_EQ(bwtest::ReadFileBytes(pens() / "Mine.xml"), variant);
  EXPECT_EQ(bwtest::ReadFileBytes(pens() / "c_Mine.xml"), "<changed/>");
  EXPECT_EQ(current_brush_variant().pen_control_flags, flags);
  EXPECT_EQ(record().alerts.back().alert, kAlertBrushFolderNotCreated);
}

TEST_F(VariantSaving, CategoryNameDialog) {
  struct Case {
    const char* label;
    std::deque<std::optional<std::string>> answers;
    bool accepted;
    const char* name;
    std::vector<int16_t> alerts;
  };
  const std::string n23(23, 'x'), n24(24, 'x');
  std::string accents;  // 23 characters of two bytes each
  for (int i = 0; i < 23; ++i) accents += "\xC3\xA9";
  const Case cases[] = {
      {"23 characters", {n23}, true, n23.c_str(), {}},
      {"24, then fixed", {n24, std::string("ok")}, true, "ok", {kAlertCategoryNameTooLong}},
      {"slash", {std::string("a/b")}, true, "a-b", {}},
      {"23 characters of two bytes", {accents}, true, accents.c_str(), {}},
      {"cancel", {std::nullopt}, false, nullptr, {}},
      {"no dialog", {}, false, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    record().alerts.clear();
    dialog_answers() = c.answers;
    std::string name = "Start";
    EXPECT_EQ(run_category_name_dialog(&name), c.accepted);
    if (c.name != nullptr) {
      EXPECT_EQ(name, c.name);
    }
    EXPECT_EQ(alert_numbers(), c.alerts);
  }
}

TEST_F(VariantSaving, CaptureNeedsAPaintTarget) {
  EXPECT_FALSE(capture_brush_category());
  EXPECT_EQ(alert_numbers(), std::vector<int16_t>{kAlertNothingToCapture});
}

}  // namespace

namespace {

// The icon of a non-square target, squeezed to 30 x 30 by the installed
// resampler (a nearest-pixel stand-in here).
struct IconCalls {
  int32_t src_width = 0, src_height = 0, rows_read = 0;
};
IconCalls& icon_calls() {
  static IconCalls c;
  return c;
}

class CategoryIcon : public VariantSaving {
 protected:
  void SetUp() override {
    VariantSaving::SetUp();
    ASSERT_TRUE(tiletest::StartFreshTileStore());
    // A colour the JPEG round trip keeps exactly.
    doc_ = NewPicture(20, 60, "/docs/art/icon.rif", 0x003366FF, false);
    ASSERT_NE(doc_, nullptr);
    set_current_picture(doc_);
    update_paint_target();
    icon_calls() = IconCalls{};
    bw::seams::install(BrushCaptureServices{[](int32_t sw, int32_t sh, int32_t dw, int32_t dh,
                                               int16_t, bool (*read)(void*, int32_t, uint32_t*),
                                               void (*append)(void*, const uint32_t*), void* user) {
      icon_calls().src_width = sw;
      icon_calls().src_height = sh;
      std::vector<uint32_t> row(static_cast<size_t>(sw)), out(static_cast<size_t>(dw));
      for (int32_t y = 0; y < dh; ++y) {
        if (!read(user, y * sh / dh, row.data())) return false;
        ++icon_calls().rows_read;
        for (int32_t x = 0; x < dw; ++x) out[size_t(x)] = row[size_t(x * sw / dw)];
        append(user, out.data());
      }
      return true;
    }});
  }
  void TearDown() override {
    bw::seams::install(BrushCaptureServices{});
    set_paint_target(nullptr);
    set_current_picture(nullptr);
    release_picture(doc_);
    reset_tile_store_for_tests();
    VariantSaving::TearDown();
  }
  canvas* doc_ = nullptr;
};

TEST_F(CategoryIcon, ANonSquareTargetIsSqueezedToThirtyByThirty) {
  ASSERT_TRUE(make_category_icon("Mine"));
  EXPECT_EQ(icon_calls().src_width, 60);
  EXPECT_EQ(icon_calls().src_height, 20);
  int32_t jpeg_width = 0, jpeg_height = 0;
  std::vector<uint32_t> jpeg;
  ASSERT_EQ(
      read_colour_jpeg_file((user / "Lib" / "Mine.jpg").string(), &jpeg_height, &jpeg_width, &jpeg),
      0);
  EXPECT_EQ(jpeg_width, 30);
  EXPECT_EQ(jpeg_height, 30);
  EXPECT_EQ(jpeg[0] & 0xFFFFFF, 0x3366FFu);
  EXPECT_TRUE(fs::is_directory(user / "Lib" / "Mine"));
  // An existing icon is replaced only on answer 1.
  bwtest::WriteFileBytes(user / "Lib" / "Mine.jpg", "old");
  caution_answers() = {2};
  EXPECT_FALSE(make_category_icon("Mine"));
  EXPECT_EQ(bwtest::ReadFileBytes(user / "Lib" / "Mine.jpg"), "old");
  // Without a resampler there is no icon.
  bw::seams::install(BrushCaptureServices{});
  caution_answers() = {1};
  EXPECT_FALSE(make_category_icon("Mine"));
}

TEST_F(CategoryIcon, CaptureMakesACategoryWithItsIconAndFirstVariant) {
  dialog_answers() = {std::string("New/Cat")};
  ASSERT_TRUE(capture_brush_category());
  EXPECT_TRUE(fs::exists(user / "Lib" / "New-Cat.jpg"));
  EXPECT_TRUE(fs::exists(user / "Lib" / "New-Cat" / "New-Cat.xml"));
  EXPECT_EQ(current_brush_category_name(), "New-Cat");
  brush_variant v;
  ASSERT_TRUE(open_and_parse_variant("New-Cat", &v));
  EXPECT_EQ(v.substitution_table, -1);
  // A cancelled name makes nothing.
  dialog_answers() = {std::nullopt};
  EXPECT_FALSE(capture_brush_category());
}

}  // namespace
