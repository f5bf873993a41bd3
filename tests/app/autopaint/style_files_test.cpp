#include "app/autopaint/StyleFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/autopaint/AutoPaintingControls.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/ServiceSeams.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/finderinfo.h"
#include "platform/os/save_file.h"
#include "support/test_env.h"

namespace {

using namespace bw::autopaint;
namespace fs = std::filesystem;

class StyleFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_style_files_for_tests();
    folder_ = fs::temp_directory_path() / "styles";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fs::remove_all(folder_);
    reset_style_files_for_tests();
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name) << text;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path folder_;
};

std::string Style(const std::string& inner) {
  return "<?xml version=\"1.0\"?>\n<auto-painting-style-definition>\n" + inner +
         "</auto-painting-style-definition>\n";
}

// Style numbers follow the sorted file names; missing elements keep what
// the file before gave, the first file starting from the base style.
TEST_F(StyleFiles, AFolderIsReadInNameOrderWithOneWorkingRecord) {
  Write("a.xml", Style("<auto-painting-style-name style-name=\"First\"/>\n"
                       "<auto-painting-style-parameters custom-stroke-mode=\"3\"/>\n"));
  Write("b.xml", Style("<auto-painting-style-parameters paper=\" 4x\" brush-category=\"Oils\">"
                       "<random-strokes-settings rotation=\"180\" random-pressure=\"true\""
                       " random-length=\"True\" randomness=\"0.5\" pressure=\"abc\"/>"
                       "</auto-painting-style-parameters>\n"));
  Write("c.xml", Style("<auto-painting-style-name style-name=\"No parameters\"/>\n"));
  Write("d.xml", "<broken");
  Write(".hidden.xml", Style(""));
  Write("e.XML", Style(""));
  Write("notes.txt", "not a style");
  fs::create_directories(folder_ / "folder.xml");

  StyleTable table;
  EXPECT_EQ(read_style_folder(folder_.string(), &table), 3);
  ASSERT_EQ(table.count, 3);
  const AutoPaintingStyle& first = table.records[0];
  EXPECT_EQ(table.names[0], "First");
  EXPECT_EQ(first.randomness, 26214);
  EXPECT_EQ(first.shape, 12);
  EXPECT_EQ(first.strokeMode, 3);
  EXPECT_EQ(first.rotation, 164692);

  const AutoPaintingStyle& second = table.records[1];
  EXPECT_EQ(second.rotation, 205740);
  EXPECT_FALSE(second.randomPressure);
  EXPECT_TRUE(second.randomLength);
  EXPECT_EQ(second.randomness, 32768);
  EXPECT_EQ(second.pressure, 26214);  // no number: kept
  EXPECT_EQ(second.paper, 4);
  EXPECT_STREQ(second.category, "Oils");
  EXPECT_EQ(second.strokeMode, 0);  // absent integer
  EXPECT_EQ(second.shape, 0);

  EXPECT_EQ(table.names[2], "No parameters");
  EXPECT_EQ(table.records[2].rotation, 205740);
  EXPECT_STREQ(table.records[2].category, "Oils");
}

TEST_F(StyleFiles, TheTablesStopAtTheirCapacity) {
  for (int i = 0; i < 31; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "s%02d.xml", i);
    Write(name,
          Style("<auto-painting-style-parameters edge-effect=\"" + std::to_string(i) + "\"/>\n"));
  }
  StyleTable table;
  EXPECT_EQ(read_style_folder(folder_.string(), &table), 30);
  EXPECT_EQ(table.records[29].edgeEffect, 29);
  SmartStrokeStyleTable smart;
  EXPECT_EQ(read_smart_stroke_folder(folder_.string(), &smart), 20);
}

TEST_F(StyleFiles, SmartStrokePassesAndTheirColours) {
  std::string passes;
  for (int i = 0; i < 25; ++i) passes += "<smart-stroke-style-parameters loops=\"2\"/>\n";
  Write("many.xml", "<s>" + passes + "</s>");
  Write("colours.xml",
        "<s><smart-stroke-style-name style-name=\"Colours\"/>"
        "<smart-stroke-style-parameters color=\"ff0000\" avg-stroke-length=\"2.5\"/>"
        "<smart-stroke-style-parameters color=\"Clone-On\"/>"
        "<smart-stroke-style-parameters color=\"\"/>"
        "<smart-stroke-style-parameters color=\"clone-off\"/>"
        "<smart-stroke-style-parameters color=\"0x00ff00\"/>"
        "<smart-stroke-style-parameters color=\"zz\"/></s>");
  Write("empty.xml", "<s/>");
  SmartStrokeStyleTable table;
  ASSERT_EQ(read_smart_stroke_folder(folder_.string(), &table), 3);
  const SmartStrokeStyle& colours = table.records[0];
  EXPECT_EQ(table.names[0], "Colours");
  ASSERT_EQ(colours.passCount, 6);
  EXPECT_EQ(colours.avgLength[0], 163840);
  struct Expect {
    uint8_t mode;
    int32_t value;
  };
  const Expect expected[] = {{0, 0xFF0000}, {1, 1}, {1, 2}, {1, 0}, {0, 0x00FF00}, {1, 2}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(colours.color[i].mode, expected[i].mode) << i;
    EXPECT_EQ(colours.color[i].value, expected[i].value) << i;
  }
  EXPECT_EQ(table.records[1].passCount, 0);
  EXPECT_EQ(table.records[2].passCount, 20);
  EXPECT_EQ(table.records[2].loops[19], 131072);
}

// The custom style file's text is a file format: the writer's exact layout.
TEST_F(StyleFiles, TheCustomStyleIsWrittenInItsExactLayout) {
  AutoPaintingStyle s = fallback_style();
  s.smartBlur = 32768;
  s.rotation = 205888;
  s.brushSize = 802816;  // 12.25
  s.smartStrokeDetail = 0;
  std::strcpy(s.category, "Oils");
  const std::string golden =
      "<?xml version=\"1.0\"?>\n"
      "<!-- Custom Auto-Painting Style -->\n"
      "<auto-painting-style-definition>\n"
      "\t<auto-painting-style-name\n"
      "\t\tstyle-name=\"Custom Style\">\n"
      "\t</auto-painting-style-name>\n"
      "\t<auto-painting-style-parameters\n"
      "\t\t\tsmart-blur=\"0.5\"\n"
      "\t\t\tedge-effect=\"0\"\n"
      "\t\t\tcolor-scheme=\"0\"\n"
      "\t\t\tpaper=\"0\"\n"
      "\t\t\tbrush-category=\"Oils\"\n"
      "\t\t\tbrush-variant=\"\"\n"
      "\t\t\tcustom-stroke-mode=\"2\">\n"
      "\t\t<smart-strokes-settings\n"
      "\t\t\tsmart-stroke-style=\"0\"\n"
      "\t\t\tsmart-stroke-detail=\"0.0\">\n"
      "\t\t</smart-strokes-settings>\n"
      "\t\t<random-strokes-settings\n"
      "\t\t\tshape=\"0\"\n"
      "\t\t\trandomness=\"0.8\"\n"
      "\t\t\trandom-pressure=\"True\"\n"
      "\t\t\tpressure=\"0.85\"\n"
      "\t\t\trandom-length=\"True\"\n"
      "\t\t\tlength=\"0.75\"\n"
      "\t\t\trandom-rotation=\"True\"\n"
      "\t\t\trotation=\"180.0\"\n"
      "\t\t\tbrush-size=\"12.25\"\n"
      "\t\t\tnumber-of-strokes=\"1.0\">\n"
      "\t\t</random-strokes-settings>\n"
      "\t</auto-painting-style-parameters>\n"
      "</auto-painting-style-definition>\n";
  EXPECT_EQ(custom_style_text(s), golden);

  const fs::path path = folder_ / "Custom AP Style.xml";
  ASSERT_TRUE(write_custom_style_file(path.string(), s));
  EXPECT_EQ(Read(path), golden);
  bw::platform::FinderInfo info;
  ASSERT_EQ(bw::platform::ReadFinderInfo(path.string(), &info), 0);
  EXPECT_EQ(info.type, kStyleFileType);
  EXPECT_EQ(info.creator, kStyleFileCreator);

  // Read back, the custom style holds what was written and becomes active.
  EXPECT_FALSE(custom_style_active());
  ASSERT_TRUE(read_custom_style_file(path.string()));
  EXPECT_TRUE(custom_style_active());
  EXPECT_EQ(custom_style().brushSize, 802816);
  EXPECT_EQ(custom_style().rotation, 205740);

  // A write that fails (a full disk) leaves the previous file whole.
  bw::platform::SaveFaults faults;
  faults.write_errno = ENOSPC;
  bw::platform::SetSaveFaults(faults);
  AutoPaintingStyle other = s;
  other.paper = 9;
  EXPECT_FALSE(write_custom_style_file(path.string(), other));
  bw::platform::ClearSaveFaults();
  EXPECT_EQ(Read(path), golden);
}

TEST(StyleValues, RealsBooleansAndDegrees) {
  EXPECT_TRUE(ParseStyleBool("True"));
  for (const char* no : {"true", "TRUE", "False", "", "1"}) EXPECT_FALSE(ParseStyleBool(no)) << no;
  float v = 9.0f;
  EXPECT_TRUE(ParseStyleReal("  0.25xyz", &v));
  EXPECT_EQ(v, 0.25f);
  EXPECT_FALSE(ParseStyleReal("", &v));
  EXPECT_FALSE(ParseStyleReal("pi", &v));
  EXPECT_EQ(v, 0.25f);
  EXPECT_EQ(style_degrees_to_fixed(180.0f), 205740);
  EXPECT_EQ(format_style_real(style_fixed_to_degrees(205888)), "180.0");
  EXPECT_EQ(format_style_real(0.5), "0.5");
  EXPECT_EQ(format_style_real(12.25), "12.25");
  EXPECT_EQ(format_style_real(0.0), "0.0");
  EXPECT_EQ(format_style_real(0.75), "0.75");
}

}  // namespace

namespace {

// The shipped styles read as the application reads them: every file
// parses and takes its number in name order.
TEST(ShippedStyles, EveryShippedFileReads) {
  bw::autopaint::StyleTable styles;
  const fs::path root = bwtest::SourceDir() / "resources";
  const int files = int(std::distance(fs::directory_iterator(root / "Auto Painting Styles"),
                                      fs::directory_iterator()));
  EXPECT_EQ(bw::autopaint::read_style_folder((root / "Auto Painting Styles").string(), &styles),
            files);
  EXPECT_EQ(styles.names[0], "Quick Sketch");
  EXPECT_EQ(styles.records[1].rotation, 205740);
  for (int i = 0; i < styles.count; ++i) {
    EXPECT_GE(styles.records[i].strokeMode, 1) << styles.names[i];
    EXPECT_LE(styles.records[i].strokeMode, 3) << styles.names[i];
  }
  bw::autopaint::SmartStrokeStyleTable smart;
  EXPECT_EQ(
      bw::autopaint::read_smart_stroke_folder((root / "Smart Stroke Styles").string(), &smart), 3);
  for (int i = 0; i < smart.count; ++i) EXPECT_GT(smart.records[i].passCount, 0) << smart.names[i];
  EXPECT_EQ(smart.records[0].color[0].value, 1);  // clone colour on
}

}  // namespace

namespace {

int16_t& primary_file_for_test() {
  static int16_t ref = -1;
  return ref;
}

// The style choice round-trips through 'SPAS' 1 of the primary resource
// file; a resource of another size is no choice and changes nothing.
TEST_F(StyleFiles, TheStyleChoiceIsKeptAsOneTwoByteResource) {
  const std::string path = (folder_ / "Primary.rsrc").string();
  ASSERT_TRUE(create_resource_file(TVXStringUTF8(path.c_str()), 0x3F3F3F3F, 0x3F3F3F3F));
  primary_file_for_test() = open_resource_file(TVXStringUTF8(path.c_str()), true);
  ASSERT_GT(primary_file_for_test(), 0);
  ServicesShellServices shell;
  shell.primary_resource_file = [] { return primary_file_for_test(); };
  bw::seams::install(shell);

  auto_painting_sources().style.SetValue(4);
  ASSERT_TRUE(SaveStyleChoice());
  auto_painting_sources().style.SetValue(1);
  LoadStyleChoice();
  EXPECT_EQ(auto_painting_sources().style.GetValue(), 4);

  const uint8_t one_byte = 7;
  int16_t id = kStyleChoiceId;
  ASSERT_TRUE(
      write_resource_bytes(primary_file_for_test(), 1, &one_byte, kStyleChoiceType, &id, "", true));
  LoadStyleChoice();
  EXPECT_EQ(auto_painting_sources().style.GetValue(), 4);

  bw::seams::install(ServicesShellServices{});
  CloseResFile(primary_file_for_test());
  primary_file_for_test() = -1;
}

}  // namespace
