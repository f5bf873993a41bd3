#include "app/tools/SubstitutedTools.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/brushengine_wiring.h"
#include "app/brushes/BrushLibrary.h"
#include "app/brushes/BrushPublishing.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantXml.h"
#include "app/brushes/brush_tree.h"
#include "app/document/document_wiring.h"
#include "app/tools/ToolClasses.h"
#include "app/tools/VariantSwap.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXResourceFiles.h"
#include "support/raw_resource_file.h"
#include "tool_fixture.h"

namespace substitutedtoolstest {

namespace fs = std::filesystem;
using namespace Quarn::Brushwerk::Tools;

constexpr int16_t kBurn = 6;

// A variant as its definition text, with this radius.
std::string VariantText(float radius) {
  brush_variant v;
  v.dab_type = 0;
  v.pen_type = 20;
  v.radius = radius;
  v.opacity = 0.5f;
  std::string text;
  FormatVariantXml(&v, &text, false);
  return text;
}

class SubstitutedToolsTest : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    install_document_services();
    install_brushengine_services();
    dir_ = fs::temp_directory_path() / ("bw_substituted_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (file_ > 0) CloseResFile(file_);
    reset_variant_swap_for_tests();
    reset_substituted_tools_for_tests();
    reset_brushengine_for_tests();
    fs::remove_all(dir_);
    ToolFixture::TearDown();
  }
  // The primary file with these resources, open for writing.
  void PrimaryFile(const std::vector<bwtest::RawResource>& resources) {
    const std::string path = (dir_ / "primary.rsrc").string();
    bwtest::MakeRawResourceFile(path, resources);
    TVXStringUTF8 p;
    p.SetUTF8(path.c_str());
    file_ = OpenResFileAtPath(p, kResPermReadWrite, true);
    ASSERT_GT(file_, 0);
    set_substituted_variant_file(file_);
  }
  // The text of 'SBBC' `id` in the primary file, empty when there is none.
  std::string StoredText(int16_t id) {
    TVXResource* r = nullptr;
    TVXResourceMap* map = ResourceMapOf(file_);
    if (map == nullptr || map->Get(kStoredSubstituteType, id, &r, true) != kVXNoErr) return {};
    std::string text(static_cast<const char*>(r->Data()), r->Size());
    r->Release();
    return text;
  }

  fs::path dir_;
  int16_t file_ = 0;
};

TEST_F(SubstitutedToolsTest, BurnToolKeepsItsChangedSizeAndResetBringsBackTheFactoryOne) {
  PrimaryFile({{"SBBD", kBurn, VariantText(30.0f)}});
  brush_variant& current = engine_host_store().variant;
  current.radius = 7.0f;
  {
    CBurnTool burn;
    burn.Activate(0);
    EXPECT_EQ(burn.resource_id, kBurn);
    EXPECT_NEAR(burn.variant.radius, 30.0f, 1e-3f);
    EXPECT_EQ(substituted_variant(), &burn.variant);
    EXPECT_NEAR(current.radius, 7.0f, 1e-3f);  // the user's, outside a stroke
    burn.variant.radius = 50.0f;               // as the size control sets it
    burn.Deactivate(0);
    EXPECT_EQ(substituted_variant(), nullptr);
    EXPECT_EQ(get_variant_swap().substitute, nullptr);
    EXPECT_NE(StoredText(kBurn), "");
  }
  CBurnTool again;
  again.Activate(0);
  EXPECT_NEAR(again.variant.radius, 50.0f, 1e-3f);
  again.Reset();
  EXPECT_NEAR(again.variant.radius, 30.0f, 1e-3f);
  EXPECT_EQ(get_variant_swap().substitute, &again.variant);
  again.Deactivate(0);
  CBurnTool third;
  third.Activate(0);
  EXPECT_NEAR(third.variant.radius, 30.0f, 1e-3f);
  third.Deactivate(0);
  EXPECT_NEAR(current.radius, 7.0f, 1e-3f);
}

TEST_F(SubstitutedToolsTest, MissingOrBrokenStoredVariantsGiveTheBuiltInOnes) {
  PrimaryFile({{"SBBC", 2, "<brush-variant"}});
  struct Row {
    const char* tool;
    int16_t pen_type;
    float radius, opacity;
    uint32_t dab_flags;
  };
  CDodgeTool dodge;
  CBurnTool burn;
  CRubberStampTool stamp;  // mode off: resource 2, which is broken
  CEraserTool eraser;      // no variant files anywhere
  CSubstitutedBrushTool* tools[] = {&dodge, &burn, &stamp, &eraser};
  const Row rows[] = {{"dodge", 19, 44.96f, 0.033f, 98},
                      {"burn", 20, 44.96f, 0.033f, 2},
                      {"rubber stamp", 11, 25.0f, 1.0f, 0},
                      {"eraser", 23, 15.0f, 0.3f, 0}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].tool);
    tools[i]->Activate(0);
    const brush_variant& v = tools[i]->variant;
    EXPECT_EQ(v.pen_type, rows[i].pen_type);
    EXPECT_NEAR(v.radius, rows[i].radius, 1e-3f);
    EXPECT_NEAR(v.opacity, rows[i].opacity, 1e-4f);
    EXPECT_EQ(v.dab_flags, rows[i].dab_flags);
    EXPECT_NEAR(v.transition_finish, 1.571f, 1e-4f);
    EXPECT_EQ(v.version_number, 8);
    tools[i]->Deactivate(0);
  }
  // The broken resource was replaced by the stamp's variant on release.
  brush_variant read;
  EXPECT_TRUE(ParseVariantXml(&read, StoredText(2), "stored"));
  EXPECT_EQ(read.pen_type, 11);
}

TEST_F(SubstitutedToolsTest, RubberStampModeChangeStoresOneVariantAndLoadsTheOther) {
  PrimaryFile({{"SBBD", 1, VariantText(11.0f)}, {"SBBD", 2, VariantText(22.0f)}});
  rubber_stamp_mode_source().SetValue(true);
  CRubberStampTool stamp;
  stamp.Activate(0);
  EXPECT_NEAR(stamp.variant.radius, 11.0f, 1e-3f);
  stamp.variant.radius = 12.0f;
  rubber_stamp_mode_source().SetValue(false);
  EXPECT_EQ(stamp.resource_id, 2);
  EXPECT_NEAR(stamp.variant.radius, 22.0f, 1e-3f);
  rubber_stamp_mode_source().SetValue(true);
  EXPECT_NEAR(stamp.variant.radius, 12.0f, 1e-3f);  // the edit was stored
  stamp.Deactivate(0);
  rubber_stamp_mode_source().SetValue(false);
}

TEST_F(SubstitutedToolsTest, EraserOptionAloneSwitchesBetweenHardAndSoft) {
  eraser_mode_source().SetValue(true);  // hard
  CEraserTool eraser;
  eraser.hard_path = "Erasers/Hard.xml";
  eraser.soft_path = "Erasers/Soft.xml";
  eraser.Activate(0);
  EXPECT_EQ(eraser.file_path, "Erasers/Hard.xml");
  struct Step {
    uint32_t modifiers;
    const char* path;
  };
  const Step steps[] = {{kModifierOption, "Erasers/Soft.xml"},
                        {0, "Erasers/Hard.xml"},
                        {kModifierOption | kModifierShift, "Erasers/Hard.xml"},
                        {kModifierOption, "Erasers/Soft.xml"},
                        {kModifierOption, "Erasers/Soft.xml"},
                        {kModifierShift, "Erasers/Hard.xml"}};
  for (const Step& s : steps) {
    DocEventContext event;
    event.modifiers = s.modifiers;
    eraser.AdjustCursor(event);
    EXPECT_EQ(eraser.file_path, s.path) << s.modifiers;
    EXPECT_EQ(get_variant_swap().substitute, &eraser.variant);
  }
  // Off means soft; Option then gives the hard one.
  eraser_mode_source().SetValue(false);
  EXPECT_EQ(eraser.file_path, "Erasers/Soft.xml");
  EXPECT_FALSE(eraser.option_mode);
  eraser.Deactivate(0);
  EXPECT_EQ(get_variant_swap().substitute, nullptr);
}

}  // namespace substitutedtoolstest

namespace substitutedtoolstest {

// The cloner's category over a library of two categories on disk.
class ClonerCategoryTest : public brushtest::BrushTree {
 protected:
  void SetUp() override {
    BrushTree::SetUp();
    // The cloner category's name, as the shipped strings give it.
    folders_.reset();
    folders_ = std::make_unique<bwtest::ContentFoldersForTest>(
        brushtest::record().app_base,
        std::vector<bwtest::ContentFoldersForTest::NumberedString>{
            {3, 75, "Brushes"}, {3, 1, "Default Brushes"}, {1004, 3, "Cloners"}});
    write_variant(app / "Lib" / "Pens" / "Flat.xml");
    write_variant(app / "Lib" / "Cloners" / "Soft Cloner.xml");
    write_variant(app / "Lib" / "Washes" / "Wet.xml");
    ASSERT_TRUE(open_brush_library_by_name("Lib", false).ok());
    ASSERT_TRUE(select_category_by_name("Pens").ok());
  }
  void TearDown() override {
    reset_substituted_tools_for_tests();
    BrushTree::TearDown();
  }
};

TEST_F(ClonerCategoryTest, ClonerChoosesItsCategoryAndTheBrushToolGivesTheUsersBack) {
  ASSERT_EQ(cloner_category_name(), "Cloners");
  CClonerTool cloner;
  CBrushTool brush;
  cloner.Activate(0);
  EXPECT_EQ(current_brush_category_name(), "Cloners");
  cloner.Activate(0);  // already chosen: the user's category stays remembered
  brush.Activate(0);
  EXPECT_EQ(current_brush_category_name(), "Pens");
  // A category the user chose meanwhile stays.
  cloner.Activate(0);
  ASSERT_TRUE(select_category_by_name("Washes").ok());
  brush.Activate(0);
  EXPECT_EQ(current_brush_category_name(), "Washes");
  // The quit gives the category back the same way.
  cloner.Activate(0);
  restore_brush_category();
  EXPECT_EQ(current_brush_category_name(), "Washes");
}

}  // namespace substitutedtoolstest
