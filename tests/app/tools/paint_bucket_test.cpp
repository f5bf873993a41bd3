#include "app/tools/PaintBucket.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/document/seams/ScriptSeams.h"
#include "app/tools/ToolManager.h"
#include "app/tools/ToolMaterialSeams.h"
#include "app/tools/tools_wiring.h"
#include "support/data_source_log.h"
#include "support/described_fields.h"

using namespace bw::scriptcore;

namespace {

namespace tools = Quarn::Brushwerk::Tools;

struct Log {
  std::vector<std::pair<int32_t, int32_t>> published;
  std::vector<int32_t> angles;
  int recorded_fields = 0;
};
Log& log() {
  static Log l;
  return l;
}

class PaintBucketTest : public ::testing::Test {
 protected:
  bwtest::DataSourceLog sources_;
  void SetUp() override {
    log() = Log{};
    install_tools_services();
    tools::reset_tool_manager_for_tests(std::make_unique<tools::ToolManager>(
        nullptr, [](int16_t) { return std::make_unique<tools::CTool>(); }));
    // Values published without a refresh.
    sources_.on_call = [](const bwtest::DataSourceLog::Call& c) {
      if (c.kind == 'v' && !c.now) log().published.push_back({c.id, c.value});
    };
    ToolMaterialServices materials;
    materials.set_gradient_angle = [](int32_t angle) { log().angles.push_back(angle); };
    bw::seams::install(materials);
    DocumentScriptServices scripts;
    scripts.write_script_field = [](const void*, int32_t, int16_t) { ++log().recorded_fields; };
    bw::seams::install(scripts);
  }
  static std::vector<uint8_t> parsed(const std::string& line) {
    std::vector<uint8_t> record;
    EXPECT_EQ(tools::parse_paint_bucket_line(line, &record), LayerScriptError::kNone) << line;
    return record;
  }
  static std::string printed(const std::vector<uint8_t>& record) {
    std::string text;
    EXPECT_TRUE(tools::print_paint_bucket_record(record.data(), record.size(), &text));
    return text;
  }
};

TEST_F(PaintBucketTest, LinesParseClampAndPrint) {
  struct Case {
    const char* line;
    LayerScriptError error;
    const char* printed;
  } cases[] = {
      {"paint_bucket_options_5 layer 0 with 0 tolerance 32 feather 0 antialias 1",
       LayerScriptError::kNone,
       "paint_bucket_options_5 layer 0 with 0 tolerance 32 feather 0 antialias 1"},
      {"paint_bucket_options_5 layer 0 with 0 tolerance 300 feather 0 antialias 5",
       LayerScriptError::kNone,
       "paint_bucket_options_5 layer 0 with 0 tolerance 255 feather 0 antialias 1"},
      {"paint_bucket_limit_rect top -40000 left 0 bottom 10 right 99999", LayerScriptError::kNone,
       "paint_bucket_limit_rect top -32767 left 0 bottom 10 right 32767"},
      {"paint_bucket_click x -32768 y 4", LayerScriptError::kNone,
       "paint_bucket_click x -32768 y 4"},
      {"paint_bucket_click_3 x 3 y 4 z", LayerScriptError::kTextLeft, nullptr},
      {"paint_bucket_options what 1 with 2", LayerScriptError::kNoKeyword, nullptr},
      {"paint_bucket_options what 1 width 2 direction 1", LayerScriptError::kOtherKeyword, nullptr},
      {"paint_bucket_options_3 layer x with 1", LayerScriptError::kNotANumber, nullptr},
      {"mask_threshold_slider 50 percent", LayerScriptError::kNone,
       "mask_threshold_slider 50 percent"},
      {"mask_threshold_slider 150 percent", LayerScriptError::kNone,
       "mask_threshold_slider 100 percent"},
      {"mask_threshold_slider 50", LayerScriptError::kNoKeyword, nullptr},
      {"seed_fill_data hue min 10 max 20 wraps saturation min 0 max 255 value min 3 max 4",
       LayerScriptError::kNone,
       "seed_fill_data hue min 10 max 20 wraps saturation min 0 max 255 value min 3 max 4"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> record;
    EXPECT_EQ(tools::parse_paint_bucket_line(c.line, &record), c.error) << c.line;
    if (c.printed == nullptr)
      EXPECT_TRUE(record.empty()) << c.line;
    else
      EXPECT_EQ(printed(record), c.printed);
  }
  const std::vector<uint8_t> seed = parsed(
      "seed_fill_data hue min 10 max 20 saturation min 0 max 1 "
      "value min 0 max 1");
  ASSERT_EQ(seed.size(), 277u);
  EXPECT_EQ(seed[21 + 9], 0);  // the hue table: 10 .. 20 without wraps
  EXPECT_EQ(seed[21 + 10], 1);
  EXPECT_EQ(seed[21 + 20], 1);
  EXPECT_EQ(seed[21 + 21], 0);
}

TEST_F(PaintBucketTest, OptionRecordsPlayBack) {
  auto& s = tools::paint_bucket_state();
  std::vector<uint8_t> r = parsed("paint_bucket_options what 0 with 1 direction 1");
  ASSERT_TRUE(tools::play_paint_bucket_record(r.data(), r.size()));
  EXPECT_EQ(log().angles, std::vector<int32_t>{0x25B30});
  EXPECT_EQ(s.what_to_fill, 2);

  r = parsed("paint_bucket_options what 4 with 3 direction 8");
  ASSERT_TRUE(tools::play_paint_bucket_record(r.data(), r.size()));
  EXPECT_EQ(s.what_to_fill, 3);
  EXPECT_EQ(s.layer_option, 1);
  EXPECT_EQ(s.fill_source, 2);
  EXPECT_EQ(tools::GetToolManager().GetCurrentTool()->tool_id, 30);
  EXPECT_EQ(log().angles.size(), 1u);  // direction 8 leaves the angle

  r = parsed("paint_bucket_options_3 layer 0 with 1");
  ASSERT_TRUE(tools::play_paint_bucket_record(r.data(), r.size()));
  EXPECT_EQ(s.fill_source, 0);
  EXPECT_EQ(s.tolerance, 0);
  EXPECT_EQ(s.feather, 0);
  EXPECT_EQ(s.antialias, 0);

  r = parsed("paint_bucket_options_5 layer 0 with 3 tolerance 40 feather 8 antialias 1");
  ASSERT_TRUE(tools::play_paint_bucket_record(r.data(), r.size()));
  EXPECT_EQ(s.match_limit, 48);
  EXPECT_EQ(s.fill_source, 3);

  r = parsed("paint_bucket_limit_rect top -5 left 2 bottom 900 right 30");
  ASSERT_TRUE(tools::play_paint_bucket_record(r.data(), r.size()));
  EXPECT_TRUE(s.limit_set_by_script);
  EXPECT_EQ(s.limit, (tools::FillRect{-5, 2, 900, 30}));
  s.target_width = 64;
  s.target_height = 48;
  tools::reset_fill_region();
  EXPECT_EQ(s.limit, (tools::FillRect{-5, 2, 900, 30}));  // the script's region stays
  s.limit_set_by_script = false;
  tools::reset_fill_region();
  EXPECT_EQ(s.limit, (tools::FillRect{0, 0, 48, 64}));
  EXPECT_EQ(s.what_to_fill, 2);

  // "seed_fill_data" changes nothing; a click without a document fails.
  const tools::PaintBucketState before = s;
  const int fields = log().recorded_fields;
  r = parsed("seed_fill_data hue min 0 max 1 saturation min 0 max 1 value min 0 max 1");
  EXPECT_TRUE(tools::play_paint_bucket_record(r.data(), r.size()));
  EXPECT_EQ(s.fill_source, before.fill_source);
  EXPECT_EQ(s.limit, before.limit);
  EXPECT_EQ(log().recorded_fields, fields);
  r = parsed("paint_bucket_click x 1 y 1");
  EXPECT_FALSE(tools::play_paint_bucket_record(r.data(), r.size()));
  r.pop_back();
  EXPECT_FALSE(tools::print_paint_bucket_record(r.data(), r.size(), nullptr));
}

TEST_F(PaintBucketTest, SettersRoundAndPublish) {
  tools::set_fill_tolerance(10 * 65536 + 32768);
  EXPECT_EQ(tools::paint_bucket_state().tolerance, 11);
  tools::set_fill_feather(3 * 65536);
  EXPECT_EQ(tools::paint_bucket_state().match_limit, 14);
  tools::set_mask_threshold(65536);
  EXPECT_EQ(tools::paint_bucket_state().mask_threshold_byte, 255);
  tools::set_fill_source(1);
  EXPECT_EQ(tools::get_fill_source(), 1);
  EXPECT_EQ(log().published.back(), (std::pair<int32_t, int32_t>{181, 1}));
}

}  // namespace

namespace {

TEST_F(PaintBucketTest, TheDraggedLimitAndTheLockOutColour) {
  tools::FillRect r{1, 1, 1, 1};
  EXPECT_TRUE(tools::fill_drag_limit(10, 10, 4, 13, &r));
  EXPECT_EQ(r, (tools::FillRect{7, 4, 13, 16}));
  EXPECT_FALSE(tools::fill_drag_limit(10, 10, 10, 13, &r));  // no width: kept
  EXPECT_EQ(r, (tools::FillRect{7, 4, 13, 16}));

  const tools::FillRect dragged{-5, 4, 300, 16};
  EXPECT_EQ(tools::fill_release_limit(dragged, 15, 15, 64, 48), (tools::FillRect{0, 0, 48, 64}));
  EXPECT_EQ(tools::fill_release_limit(dragged, 16, 2, 64, 48), (tools::FillRect{0, 4, 48, 16}));

  tools::paint_bucket_state().lock_out_colour = 0x123456;
  EXPECT_FALSE(tools::fill_locked_out(0xFF123456u));
  tools::paint_bucket_state().lock_out = true;
  EXPECT_TRUE(tools::fill_locked_out(0xFF123456u));
  EXPECT_FALSE(tools::fill_locked_out(0x00123457u));
}

// The script editor's description: one labelled field per value, at its
// stream position, with its range.
TEST_F(PaintBucketTest, RecordsDescribeTheirLabelledFields) {
  static std::vector<ScriptFieldDescription> fields;
  fields.clear();
  bwtest::capture_described_fields([](const ScriptFieldDescription& f) { fields.push_back(f); });
  std::vector<uint8_t> r =
      parsed("paint_bucket_options_5 layer 0 with 0 tolerance 32 feather 0 antialias 1");
  ASSERT_TRUE(tools::describe_paint_bucket_record(r.data(), r.size(), 100));
  ASSERT_EQ(fields.size(), 5u);
  EXPECT_EQ(fields[0].label, 268);
  EXPECT_EQ(fields[0].maximum, 2);
  EXPECT_EQ(fields[4].label, 409);
  EXPECT_EQ(fields[4].position, 116);
  fields.clear();
  r = parsed("mask_threshold_slider 25 percent");
  ASSERT_TRUE(tools::describe_paint_bucket_record(r.data(), r.size(), 0));
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].label, 297);
  EXPECT_EQ(fields[0].kind, kFieldFixedStep);
  EXPECT_EQ(fields[0].maximum, 65536);
  r.resize(9);
  EXPECT_FALSE(tools::describe_paint_bucket_record(r.data(), r.size(), 0));
}

}  // namespace
