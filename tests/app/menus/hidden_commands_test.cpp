// The commands no menu bar shows: the colour swap over the canvas, the
// plug-in floater rules, the hidden tracing-paper item, the cloner variants,
// and the named entry points they fall back on while an owner is missing.
#include "app/menus/HiddenCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/document/model/EmbeddedSource.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/menus/CommandRecords.h"
#include "app/menus/CommandTable.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/menu_command_fixture.h"
#include "app/menus/menus_wiring.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Alerts.h"
#include "platform/toolbox/menus.h"
#include "rip/PicDB.h"

using namespace bw::scriptcore;

namespace hidden_commands_test {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

class HiddenCommandsTest : public menu_command_fixture::MenuCommandFixture {
 protected:
  static void Run(const char* key, uint8_t valid = 1) {
    CommandCall call;
    call.valid = valid;
    RunRecord(key, call);
  }
};

// A 4 x 2 canvas of the given pixels, row by row.
void FillCanvas(canvas* c, const std::array<uint32_t, 8>& pixels) {
  c->width = 4;
  c->height = 2;
  c->bounds = QDRect{0, 0, 2, 4};
  ASSERT_TRUE(c->colour_plane.Create(c, 4, 2, 0, kPixelARGB, 0, 0.0, 0.0));
  for (int y = 0; y < 2; ++y)
    ASSERT_TRUE(PutPictureRow(c->colour_plane.GetPicture(), int16_t(y), 0, 4, &pixels[y * 4]));
}

uint32_t PixelAt(canvas* c, int x, int y) {
  return GetPicturePixel(c->colour_plane.GetPicture(), int16_t(y), int16_t(x));
}

TEST_F(HiddenCommandsTest, SwapColoursTradesColourSetEntriesAndKeepsTopBytes) {
  doctest::Document d;
  FillCanvas(d.doc, {0xFF112233u, 0x80445566u, 0x00112233u, 0x12ABCDEFu,  //
                     0x7F445566u, 0xFF000000u, 0x01FFFFFFu, 0x00112233u});
  const std::map<uint32_t, uint32_t> pairs{{0x112233u, 0x445566u}, {0x445566u, 0x112233u}};
  set_colour_set_partner_lookup([&pairs](uint32_t rgb, uint32_t* partner) {
    const auto it = pairs.find(rgb);
    if (it == pairs.end()) return false;
    *partner = it->second;
    return true;
  });
  Run("MenuUnknown|SwapMarlowColors");
  const std::array<uint32_t, 8> expected{0xFF445566u, 0x80112233u, 0x00445566u, 0x12ABCDEFu,
                                         0x7F112233u, 0xFF000000u, 0x01FFFFFFu, 0x00445566u};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(PixelAt(d.doc, i % 4, i / 4), expected[size_t(i)]) << "pixel " << i;
  EXPECT_TRUE(top_undo_entry_is(d.doc, kUndoPixels, kRecordSwapColourSetColours));

  // A shortcut typed while the Brush Creator has the keyboard does nothing.
  Run("MenuUnknown|SwapMarlowColors", 0);
  EXPECT_EQ(PixelAt(d.doc, 0, 0), 0xFF445566u);
}

TEST_F(HiddenCommandsTest, WithoutAColourSetNothingIsSwapped) {
  doctest::Document d;
  FillCanvas(d.doc, {0xFF112233u, 0, 0, 0, 0, 0, 0, 0});
  const uint32_t lines = alert_log_line_count();
  Run("MenuUnknown|SwapMarlowColors");
  EXPECT_EQ(PixelAt(d.doc, 0, 0), 0xFF112233u);
  EXPECT_EQ(alert_log_line_count(), lines + 1);  // "not available", said once
  EXPECT_FALSE(swap_colour_set_colours(nullptr, [](uint32_t, uint32_t*) { return true; }));
}

// The answers of a grid: condition 13 never holds, the others as `g_grid`
// says (bit pairs: 0, 1 or 2 for each of 3, 78, 42 and 33 in turn).
int32_t g_grid = 0;
int16_t GridAnswer(int16_t c) {
  constexpr int16_t kOrder[] = {3, 78, 42, 33};
  if (c == 13) return 0;
  for (int i = 0; i < 4; ++i)
    if (kOrder[i] == c) return int16_t((g_grid >> (2 * i)) % 4 % 3);
  return 1;
}

TEST_F(HiddenCommandsTest, ThePluginFloaterRules) {
  // InvokeCurrentPlugin needs condition 13, which never holds: off in every
  // state of its other conditions.
  for (g_grid = 0; g_grid < 256; ++g_grid)
    EXPECT_FALSE(rule_allows(invoke_current_plugin_rule(), &GridAnswer)) << g_grid;
  EXPECT_FALSE(EnabledAfter("MenuUnknown|InvokeCurrentPlugin"));
  const ConditionAnswer all_hold = [](int16_t) -> int16_t { return 1; };
  const ConditionAnswer no_plugin_layer = [](int16_t c) -> int16_t { return c == 38 ? 0 : 1; };
  EXPECT_TRUE(rule_allows(commit_plugin_floater_rule(), all_hold));
  EXPECT_FALSE(rule_allows(commit_plugin_floater_rule(), no_plugin_layer));
}

TEST_F(HiddenCommandsTest, TracingPaperSkipsACloneSourceLayer) {
  std::vector<int32_t> toggles;
  register_named_entry_point("toggle_tracing_paper", [&toggles](const EntryArguments& a) {
    toggles.push_back(a.number(0));
    return 0;
  });
  doctest::Document d;
  layer source;
  source.flags = kFloaterCloneSource;
  d.doc->current_floater = &source;
  Run("MenuUnknown|TracingPaper");
  EXPECT_TRUE(toggles.empty());
  d.doc->current_floater = nullptr;
  Run("MenuUnknown|TracingPaper");
  EXPECT_EQ(toggles, std::vector<int32_t>{1});  // forced, clone source or not
}

TEST_F(HiddenCommandsTest, UseOpenImageKeepsTheImageAsTheCanvasSource) {
  doctest::Document d;
  FillCanvas(d.doc, {0xFF112233u, 0xFF112233u, 0xFF112233u, 0xFF112233u,  //
                     0xFF112233u, 0xFF112233u, 0xFF112233u, 0xFF112233u});
  d.doc->file_name.AssignUTF8("Sketch.rif");
  Run("MenuUnknown|UseOpenImage");
  const cruiser* source = find_source_image_layer(d.doc);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->flags & kSourceImageFlags, kSourceImageFlags);
  EXPECT_NE(std::string(d.doc->file_name.UTF8CString()), "Sketch.rif");  // renamed
}

TEST_F(HiddenCommandsTest, ACloneVariantIsChosenByTheNamesOfTable1004) {
  std::vector<std::string> steps;
  ClonerVariantSteps record;
  record.choose_tool = [&steps](int16_t tool) { steps.push_back("tool " + std::to_string(tool)); };
  record.select_category = [&steps](const std::string& category) {
    steps.push_back("category " + category);
    return true;
  };
  record.select_variant = [&steps](const std::string& category, const std::string& variant) {
    steps.push_back("variant " + category + "/" + variant);
    return true;
  };
  choose_cloner_variant(kClonerHardEdgeEntry, record);
  EXPECT_EQ(steps, (std::vector<std::string>{"tool 26", "category Cloners",
                                             "variant Cloners/Hard Cloner"}));
  steps.clear();
  choose_cloner_variant(kClonerSoftEdgeEntry, record);
  EXPECT_EQ(steps.back(), "variant Cloners/Soft Cloner");
  // A category the library lacks stops before the variant.
  steps.clear();
  record.select_category = [](const std::string&) { return false; };
  choose_cloner_variant(kClonerHardEdgeEntry, record);
  EXPECT_EQ(steps, std::vector<std::string>{"tool 26"});
}

TEST_F(HiddenCommandsTest, OwnersMissingAreReportedNotPretended) {
  // The stroke menu's owner is not there: Delete Stroke is off, and its
  // handler only says so.
  EXPECT_FALSE(EnabledAfter("MenuUnknown|DeleteStroke"));
  const uint32_t lines = alert_log_line_count();
  Run("MenuUnknown|DeleteStroke");
  EXPECT_EQ(alert_log_line_count(), lines + 1);
  std::vector<std::string> unbound = unbound_named_entry_points();
  EXPECT_NE(std::find(unbound.begin(), unbound.end(), "delete_selected_stroke"), unbound.end());

  int deleted = 0;
  register_named_entry_point("auto_painting_stroke_count", [](const EntryArguments&) { return 2; });
  register_named_entry_point("delete_selected_stroke", [&deleted](const EntryArguments&) {
    ++deleted;
    return 0;
  });
  EXPECT_TRUE(EnabledAfter("MenuUnknown|DeleteStroke"));
  Run("MenuUnknown|DeleteStroke");
  EXPECT_EQ(deleted, 1);
  unbound = unbound_named_entry_points();
  EXPECT_EQ(std::find(unbound.begin(), unbound.end(), "delete_selected_stroke"), unbound.end());

  // The escape-mode switch starts off and toggles.
  EXPECT_FALSE(escape_mode());
  Run("MenuUnknown|EscapeMode");
  EXPECT_TRUE(escape_mode());
}

}  // namespace hidden_commands_test
