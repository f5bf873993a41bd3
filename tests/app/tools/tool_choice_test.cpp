#include "app/tools/ToolChoice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/tools/ModifierClicks.h"
#include "app/tools/SelectionToolPalette.h"
#include "app/tools/ToolChoicePopOut.h"
#include "app/tools/ToolManager.h"
#include "app/tools/tools_wiring.h"
#include "support/data_source_log.h"
#include "support/described_fields.h"
#include "support/feature_rule.h"

using namespace bw::scriptcore;

namespace {

namespace tools = Quarn::Brushwerk::Tools;

struct ChoiceLog {
  std::vector<std::pair<int32_t, int32_t>> published;  // (id, value)
  std::vector<int16_t> panels;
  std::vector<std::string> names;
  std::vector<uint8_t> recorded;
  bool refuse = false;
  bool scriblo = false;
};
ChoiceLog& choice_log() {
  static ChoiceLog l;
  return l;
}

class Refusing : public tools::CTool {
 public:
  bool Suspend() override { return !choice_log().refuse; }
};

std::unique_ptr<tools::CTool> factory(int16_t) {
  return std::make_unique<Refusing>();
}

class ToolChoiceTest : public ::testing::Test {
 protected:
  bwtest::DataSourceLog sources_;
  void SetUp() override {
    choice_log() = ChoiceLog{};
    install_tools_services();
    tools::reset_tool_manager_for_tests(
        std::make_unique<tools::ToolManager>(std::make_unique<Refusing>(), &factory));
    // Values published without a refresh, and the current tool's name as the
    // text of its source (a text object listens there).
    sources_.set_object_kind(int16_t(tools::kSourceCurrentTool), kPaletteObjectText);
    sources_.on_call = [this](const bwtest::DataSourceLog::Call& c) {
      if (c.kind == 'v' && !c.now) choice_log().published.push_back({c.id, c.value});
      if (c.kind == 't' && c.id == tools::kSourceCurrentTool)
        choice_log().names.push_back(sources_.texts[c.id]);
    };
    tools::tool_panel_chosen.connect([](int16_t p) { choice_log().panels.push_back(p); });
    DocumentScriptServices scripts;
    scripts.write_script_field = [](const void* data, int32_t size, int16_t) {
      const auto* p = static_cast<const uint8_t*>(data);
      choice_log().recorded.insert(choice_log().recorded.end(), p, p + size);
    };
    bw::seams::install(scripts);
    bwtest::UseFeatureRule([](const char* key) {
      return choice_log().scriblo && std::strcmp(key, "Scriblo-UI") == 0;
    });
  }
  static int16_t current() { return tools::GetToolManager().GetCurrentTool()->tool_id; }
};

TEST_F(ToolChoiceTest, ChoosesPublishesAndRecords) {
  tools::choose_tool(30);
  EXPECT_EQ(current(), 30);
  EXPECT_EQ(choice_log().panels, std::vector<int16_t>{8});
  EXPECT_EQ(choice_log().published.back(), (std::pair<int32_t, int32_t>{147, 29}));
  // The new_tool record, in host order: header {42, 1, 10}, then the id.
  ASSERT_EQ(choice_log().recorded.size(), 10u);
  int16_t id = 0;
  std::memcpy(&id, choice_log().recorded.data() + 8, 2);
  EXPECT_EQ(id, 30);

  // The current tool again: nothing at all.
  choice_log() = ChoiceLog{};
  tools::choose_tool(30);
  EXPECT_TRUE(choice_log().published.empty());
  EXPECT_TRUE(choice_log().panels.empty());
  EXPECT_TRUE(choice_log().recorded.empty());

  // A refused suspend shows the old tool again.
  choice_log().refuse = true;
  tools::choose_tool(1);
  EXPECT_EQ(current(), 30);
  EXPECT_EQ(choice_log().published, (std::vector<std::pair<int32_t, int32_t>>{{147, 29}}));
  EXPECT_TRUE(choice_log().panels.empty());
  choice_log().refuse = false;

  // The group-selection tool shows the direct-selection button.
  tools::choose_tool(34);
  EXPECT_EQ(choice_log().published.back(), (std::pair<int32_t, int32_t>{147, 15}));

  // The simplified interface gets the name instead.
  choice_log().scriblo = true;
  tools::choose_tool(6);
  EXPECT_EQ(choice_log().names, std::vector<std::string>{"Lasso Tool"});
  EXPECT_EQ(tools::tool_name_for_index(12), "");
}

// A tool whose class is not in this process: the choice keeps the current
// tool, shows no panel and the toolbox shows the current tool again, as for
// an id outside 1-34.
TEST_F(ToolChoiceTest, AToolWithoutAClassKeepsTheCurrentOne) {
  tools::reset_tool_manager_for_tests(std::make_unique<tools::ToolManager>(
      std::make_unique<Refusing>(),
      [](int16_t id) -> tools::ToolMaker { return id == 30 ? nullptr : &factory; }));
  tools::choose_tool(1);
  choice_log() = ChoiceLog{};
  tools::choose_tool(30);
  EXPECT_EQ(current(), 1);
  EXPECT_TRUE(choice_log().panels.empty());
  ASSERT_FALSE(choice_log().published.empty());
  EXPECT_EQ(choice_log().published.back(), (std::pair<int32_t, int32_t>{147, 0}));
}

TEST_F(ToolChoiceTest, TheSelectionToolsPublishTheirPalettesSettings) {
  for (int16_t tool : {4, 5, 6, 7}) {
    sources_.values.erase(tools::kSourceSelectionModeUpdate);
    sources_.states.erase(tools::kSourceSelectionAntialias);
    get_selection_antialias_source().SetValue(tool % 2 == 0);
    tools::choose_tool(tool);
    EXPECT_EQ(sources_.values[tools::kSourceSelectionModeUpdate], 2) << tool;
    ASSERT_EQ(sources_.states.count(tools::kSourceSelectionAntialias), 1u) << tool;
    EXPECT_EQ(sources_.states[tools::kSourceSelectionAntialias], tool % 2 == 0) << tool;
  }
  get_selection_antialias_source().SetValue(true);
  sources_.values.erase(tools::kSourceSelectionModeUpdate);
  tools::choose_tool(30);
  EXPECT_EQ(sources_.values.count(tools::kSourceSelectionModeUpdate), 0u);
  struct Case {
    int16_t tool, button;
  };
  for (const Case k : {Case{7, 0}, Case{6, 1}, Case{5, 2}, Case{4, 3}, Case{1, 0}})
    EXPECT_EQ(tools::selection_tool_palette_button(k.tool), k.button) << k.tool;
}

TEST_F(ToolChoiceTest, SubToolFamiliesRememberTheirChoice) {
  tools::choose_tool(16);
  tools::select_sub_tool(3);
  EXPECT_EQ(current(), 19);
  EXPECT_EQ(tools::remembered_sub_tool(16), 3);
  tools::choose_tool(1);
  tools::select_sub_tool(1);  // the brush tool has no family
  EXPECT_EQ(current(), 1);
  EXPECT_EQ(tools::remembered_sub_tool(7), -1);
}

TEST_F(ToolChoiceTest, RecordsParsePrintAndPlay) {
  struct Case {
    const char* line;
    LayerScriptError error;
    const char* printed;
  } cases[] = {
      {"new_tool 25", LayerScriptError::kNone, "new_tool 25"},
      {"new_tool 99", LayerScriptError::kNone, "new_tool 34"},
      {"new_tool", LayerScriptError::kLineEndedEarly, nullptr},
      {"new_tool x", LayerScriptError::kNotANumber, nullptr},
      {"new_tool 3 4", LayerScriptError::kTextLeft, nullptr},
      {"sub_tool tool 16 subindex 9", LayerScriptError::kNone, "sub_tool tool 16 subindex 4"},
      {"sub_tool tool 1 subindex 9", LayerScriptError::kNone, "sub_tool tool 1 subindex 9"},
      {"sub_tool tool 4 subindex -2", LayerScriptError::kNone, "sub_tool tool 4 subindex 0"},
      {"sub_tool 4 subindex 1", LayerScriptError::kNoKeyword, nullptr},  // "4" is no word
      {"sub_tool tool 4 index 1", LayerScriptError::kOtherKeyword, nullptr},
      {"sub_tool tool 4", LayerScriptError::kNoKeyword, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> record;
    EXPECT_EQ(tools::parse_tool_choice_line(c.line, &record), c.error) << c.line;
    if (c.printed == nullptr) {
      EXPECT_TRUE(record.empty()) << c.line;
      continue;
    }
    std::string text;
    ASSERT_TRUE(tools::print_tool_choice_record(record.data(), record.size(), &text)) << c.line;
    EXPECT_EQ(text, c.printed);
  }

  std::vector<uint8_t> record;
  ASSERT_EQ(tools::parse_tool_choice_line("new_tool 25", &record), LayerScriptError::kNone);
  EXPECT_TRUE(tools::play_tool_choice_record(record.data(), record.size(), 6));
  EXPECT_EQ(current(), 26);  // older scripts numbered the tools after 24 one lower
  EXPECT_TRUE(tools::play_tool_choice_record(record.data(), record.size(), 7));
  EXPECT_EQ(current(), 25);
  EXPECT_FALSE(tools::play_tool_choice_record(record.data(), record.size() - 1, 7));
  record[7] = 12;  // a length that does not agree
  EXPECT_FALSE(tools::play_tool_choice_record(record.data(), record.size(), 7));
}

// The pop-out of a tool group: items share an edge, the item under the
// mouse is highlighted, and the release chooses that item's tool.
TEST_F(ToolChoiceTest, PopOutChoosesTheItemReleasedOver) {
  auto sides = [](const QDRect& r) { return std::vector<int>{r.top, r.left, r.bottom, r.right}; };
  EXPECT_EQ(sides(tools::tool_group_item_rect(0, 24, 20)), (std::vector<int>{2, 2, 22, 26}));
  EXPECT_EQ(sides(tools::tool_group_item_rect(1, 24, 20)), (std::vector<int>{2, 25, 22, 49}));
  EXPECT_EQ(tools::tool_group_item_at(25, 10, 24, 20, 3), 0);  // the shared edge: the first
  EXPECT_EQ(tools::tool_group_item_at(27, 10, 24, 20, 3), 1);
  EXPECT_EQ(tools::tool_group_item_at(25, 30, 24, 20, 3), -1);

  static std::vector<std::pair<int32_t, int32_t>> path;
  static std::vector<int16_t> highlighted, selected;
  highlighted.clear();
  selected.clear();
  struct PopOut : tools::ToolGroupPopOut {
    bool open(const tools::ToolGroupButton&, int16_t count) override { return count == 3; }
    void highlight(int16_t item) override { highlighted.push_back(item); }
    bool track_mouse(int32_t* h, int32_t* v) override {
      if (path.empty()) return false;
      *h = path.front().first;
      *v = path.front().second;
      path.erase(path.begin());
      return !path.empty();
    }
    void select_group_item(int16_t item) override { selected.push_back(item); }
  } s;
  path = {{5, 5}, {6, 6}, {30, 5}, {52, 9}};  // released over item 2
  const tools::ToolGroupButton button{24, 20, 3, 0};
  EXPECT_EQ(tools::track_tool_group(s, button, tools::ToolGroup{0, 3}), 2);
  EXPECT_EQ(highlighted, (std::vector<int16_t>{0, 1}));
  EXPECT_EQ(selected, std::vector<int16_t>{2});
  EXPECT_EQ(current(), 6);   // index 2 + offset 3 is tool 6
  path = {{5, 5}, {5, 40}};  // released outside
  EXPECT_EQ(tools::track_tool_group(s, button, tools::ToolGroup{0, 3}), -1);
  EXPECT_EQ(current(), 6);
}

// "new_tool" describes its tool id as a 16-bit range; "sub_tool" has no
// labelled field.
TEST_F(ToolChoiceTest, NewToolDescribesItsToolId) {
  static std::vector<ScriptFieldDescription> fields;
  fields.clear();
  bwtest::capture_described_fields([](const ScriptFieldDescription& f) { fields.push_back(f); });
  std::vector<uint8_t> r;
  ASSERT_EQ(tools::parse_tool_choice_line("new_tool 30", &r), LayerScriptError::kNone);
  ASSERT_TRUE(tools::describe_tool_choice_record(r.data(), r.size(), 40));
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].position, 48);
  EXPECT_EQ(fields[0].maximum, 34);
  r.clear();
  ASSERT_EQ(tools::parse_tool_choice_line("sub_tool tool 16 subindex 2", &r),
            LayerScriptError::kNone);
  ASSERT_TRUE(tools::describe_tool_choice_record(r.data(), r.size(), 0));
  EXPECT_EQ(fields.size(), 1u);
}

}  // namespace
