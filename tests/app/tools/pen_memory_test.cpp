#include "app/tools/PenMemory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/brushes/BrushDabPreview.h"
#include "app/document/seam_fixture.h"
#include "app/services/StringTables.h"
#include "app/tools/BrushTool.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolHostSeams.h"
#include "app/tools/ToolManager.h"
#include "app/tools/tools_wiring.h"
#include "foundation/VXTablet.h"

namespace pen_memory_test {

namespace tools = Quarn::Brushwerk::Tools;

struct Log {
  std::vector<char> clicks;  // 'd' down, 'u' up, in order
  int ghosts_hidden = 0;
};
Log& pen_log() {
  static Log l;
  return l;
}

class Recording : public tools::CTool {
 public:
  void MouseDown(const DocEventContext& e) override {
    pen_log().clicks.push_back('d');
    EXPECT_EQ(e.where.h, 12);
    EXPECT_EQ(e.where.v, 7);
  }
  void MouseUp(const DocEventContext&) override { pen_log().clicks.push_back('u'); }
};

std::unique_ptr<tools::CTool> factory(int16_t) {
  return std::make_unique<Recording>();
}

tools::PenProximityReport Report(uint8_t change, uint8_t kind, uint32_t id) {
  TVXTabletProximity p;
  p.state = change;
  p.pointerKind = kind;
  p.pointerSerialNumber = id;
  return tools::pen_proximity_report(p);
}

class PenMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pen_log() = Log{};
    install_tools_services();
    reset_tools_for_tests();
    tools::reset_tool_manager_for_tests(
        std::make_unique<tools::ToolManager>(std::make_unique<Recording>(), &factory));
    tools::choose_tool(1);
    Colour(0x112233);
  }
  void TearDown() override { reset_tools_for_tests(); }
  static int16_t Tool() { return tools::GetToolManager().GetCurrentTool()->tool_id; }
  static uint32_t Colour() { return engine_host_store().current_colour; }
  static void Colour(uint32_t c) { engine_host_store().current_colour = c; }
  static void Enter(uint8_t kind, uint32_t id) {
    tools::tablet_proximity_changed(Report(tools::kProximityEntering, kind, id));
  }
  static void Leave(uint8_t kind, uint32_t id) {
    tools::tablet_proximity_changed(Report(tools::kProximityLeaving, kind, id));
  }
};

TEST_F(PenMemoryTest, ReportWordCarriesChangeAndKind) {
  const tools::PenProximityReport r = Report(2, 6, 0xABCD);
  EXPECT_EQ(tools::proximity_change(r.word), 2);
  EXPECT_EQ(tools::proximity_pointer_kind(r.word), 6);
  EXPECT_EQ(r.unique_id[1], 0xABCDu);
}

TEST_F(PenMemoryTest, EraserEndAndTipKeepTheirOwnSettings) {
  Enter(1, 7);  // no default names: the tip starts with what is current
  EXPECT_EQ(Tool(), 1);
  EXPECT_EQ(Colour(), 0x112233u);
  tools::choose_tool(4);
  Colour(0xFF0000);

  Enter(2, 7);  // the eraser end: the eraser tool
  EXPECT_EQ(Tool(), tools::kEraserToolId);
  Colour(0x0000FF);

  Enter(1, 7);  // back to the tip: its tool and colour
  EXPECT_EQ(Tool(), 4);
  EXPECT_EQ(Colour(), 0xFF0000u);
  Enter(2, 7);
  EXPECT_EQ(Tool(), tools::kEraserToolId);
  EXPECT_EQ(Colour(), 0x0000FFu);

  // The same end entering again changes nothing.
  Colour(0x00FF00);
  tools::choose_tool(6);
  Enter(2, 7);
  EXPECT_EQ(Tool(), 6);
  EXPECT_EQ(Colour(), 0x00FF00u);

  // Leaving stores what is in use for the end.
  Leave(2, 7);
  Enter(1, 7);
  Enter(2, 7);
  EXPECT_EQ(Tool(), 6);
  EXPECT_EQ(Colour(), 0x00FF00u);
  EXPECT_EQ(tools::pen_memory_state().pens.size(), 2u);
}

TEST_F(PenMemoryTest, PensOfOneKindAreToldApartAndPucksLeaveTheTool) {
  Enter(1, 100);
  Colour(0xAAAAAA);
  Enter(1, 200);  // another pen of the same kind starts with what is current
  Colour(0xBBBBBB);
  tools::choose_tool(5);
  Enter(1, 100);
  EXPECT_EQ(Colour(), 0xAAAAAAu);
  EXPECT_EQ(Tool(), 1);
  Enter(1, 200);
  EXPECT_EQ(Colour(), 0xBBBBBBu);
  EXPECT_EQ(Tool(), 5);

  // A puck: the previous pen keeps what is in use; the tool stays.
  Colour(0xCCCCCC);
  tools::choose_tool(8);
  Enter(3, 300);
  EXPECT_EQ(Tool(), 8);
  EXPECT_EQ(tools::pen_memory_state().current, -1);
  EXPECT_EQ(tools::pen_memory_state().pens.size(), 2u);
  Enter(1, 100);
  Enter(1, 200);
  EXPECT_EQ(Colour(), 0xCCCCCCu);
  EXPECT_EQ(Tool(), 8);
}

TEST_F(PenMemoryTest, DefaultBrushNamesAndTheRecordLimit) {
  // The first default pen's category and variant.
  ASSERT_EQ(tools::kDefaultPenNamesTable, 29);
  ASSERT_TRUE(
      GetStringTables().ReadText(R"(<s><category key="Str#"><string key="29_1" value="Pencils"/>)"
                                 R"(<string key="29_2" value="Sketch"/></category></s>)",
                                 false, false));
  tools::choose_tool(5);
  Enter(1, 1);
  const tools::PenRecord& tip = tools::pen_memory_state().pens.at(0);
  EXPECT_EQ(tip.tool, 1);
  EXPECT_EQ(tip.category, "Pencils");
  EXPECT_EQ(tip.variant, "Sketch");
  EXPECT_EQ(Tool(), 1);  // the record is applied
  reset_string_tables_for_tests();

  for (uint32_t id = 2; tools::pen_memory_state().pens.size() < size_t(tools::kMaxPenRecords); ++id)
    Enter(5, id);
  tools::choose_tool(9);
  Enter(6, 5000);  // no record beyond the limit: the pen uses what is current
  EXPECT_EQ(tools::pen_memory_state().pens.size(), size_t(tools::kMaxPenRecords));
  EXPECT_EQ(tools::pen_memory_state().current, -1);
  EXPECT_EQ(Tool(), 9);
}

TEST_F(PenMemoryTest, RunningStrokeIsEndedAndResumedWithTheNewPen) {
  brush_ghost_outdated.connect([] { ++pen_log().ghosts_hidden; });
  install_seam_member(&ToolViewServices::event_for_current_view,
                      [](DocEventPosition where, DocEventContext* out) {
                        *out = DocEventContext{};
                        out->where = where;
                        return true;
                      });
  Enter(1, 1);
  tools::BrushStrokeState& stroke = tools::brush_stroke_state();
  stroke.stroke_running = true;
  stroke.last_window = LongPoint{12 * 65536, 7 * 65536};
  pen_log().ghosts_hidden = 0;
  Enter(2, 1);
  EXPECT_EQ(pen_log().clicks, (std::vector<char>{'u', 'd'}));
  EXPECT_EQ(pen_log().ghosts_hidden, 1);
  EXPECT_FALSE(tools::pen_memory_state().stroke_interrupted);
  stroke.stroke_running = false;
  install_seam_member(&ToolViewServices::event_for_current_view, nullptr);
}

}  // namespace pen_memory_test
