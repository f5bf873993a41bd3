// Set Nozzle Scale and the two nozzle switches of scripts: the size from the
// element size and a percentage, the dialog's OK (size, record, dab) and
// Cancel, and "use_brush_grid" / "add_to_mask" read, printed and played.
#include "app/effects/image/NozzleScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/brushes/CurrentBrush.h"
#include "app/brushes/brushes_wiring.h"
#include "app/document/document_wiring.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/materials/NozzleState.h"
#include "app/materials/PatternItems.h"
#include "app/materials/materials_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "platform/os/endian.h"
#include "platform/os/seams.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/data_source_log.h"

namespace nozzle_scale_test {
namespace {

namespace bp = bw::platform;
namespace sc = bw::scriptcore;

class NozzleScale : public ::testing::Test {
 protected:
  void SetUp() override {
    install_document_services();
    install_materials_services();
    install_effectsimage_services();
    ASSERT_TRUE(InitScriptEngine());
    // The document's parameter records reach the recording streams as the
    // script area's wiring hands them on.
    DocumentScriptServices scripts;
    scripts.write_script_field = [](const void* data, int32_t size, int16_t kind) {
      WriteScriptField(data, size, kind);
    };
    bw::seams::install(scripts);
    current_brush_variant() = brush_variant{};
    current_brush_variant().radius = 12.0f;
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    bw::seams::install(DocumentScriptServices{});
    close_record_stream(stream_);
    delete stream_;
    reset_nozzle_state_for_tests();
    reset_effectsimage_for_tests();
    reset_materials_for_tests();
    reset_brushes_for_tests();
  }
  static void Nozzle(int16_t width, int16_t height) {
    current_nozzle().item_width = width;
    current_nozzle().item_height = height;
  }
  std::vector<uint8_t> Recorded() const {
    return std::vector<uint8_t>(stream_->block.begin(),
                                stream_->block.begin() + stream_->write_position);
  }

  record_stream* stream_ = nullptr;
};

TEST_F(NozzleScale, ThePercentageOfTheElementSizeIsHeldToItsLimits) {
  struct Case {
    int16_t width, height;
    int32_t percent;
    double size;
  };
  const Case cases[] = {{40, 60, 100, 25.0}, {40, 60, 400, 100.0}, {40, 60, 20000, 4000.0},
                        {40, 60, 0, 0.1},    {40, 60, -50, 0.1},   {0, 0, 100, 0.1},
                        {0, 60, 100, 15.0}};
  for (const Case& c : cases) {
    Nozzle(c.width, c.height);
    EXPECT_DOUBLE_EQ(fximage::nozzle_scale_size(c.percent), c.size)
        << c.width << " x " << c.height << " at " << c.percent;
  }
  // The scale shown: the brush against the element (100 without a nozzle).
  Nozzle(40, 60);
  current_brush_variant().radius = 50.0f;
  EXPECT_EQ(fximage::current_nozzle_scale_percent(), 200);
  Nozzle(0, 60);
  EXPECT_EQ(fximage::current_nozzle_scale_percent(), 100);
}

TEST_F(NozzleScale, OkSetsTheSizeAndRecordsItCancelChangesNothing) {
  Nozzle(40, 60);
  static std::string shown;
  static const char* typed = nullptr;
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    shown = d.Find(3)->text;
    EXPECT_EQ(d.Find(4)->text, "100");
    EXPECT_TRUE(d.Find(4)->select_text);
    if (typed == nullptr) return bp::ModalDialogResult::kCancelled;
    d.Find(4)->text = typed;
    return bp::ModalDialogResult::kConfirmed;
  });
  typed = nullptr;
  EXPECT_TRUE(fximage::run_nozzle_scale().cancelled());
  EXPECT_EQ(shown, "48");  // 12 against 25
  EXPECT_FLOAT_EQ(current_brush_variant().radius, 12.0f);
  EXPECT_TRUE(Recorded().empty());

  typed = "400";
  ASSERT_TRUE(fximage::run_nozzle_scale().ok());
  const float radius = current_brush_variant().radius;
  EXPECT_NEAR(radius, 100.0f, 0.01f);
  // One 32-bit parameter record: max_size_slider, the size as 16.16.
  const std::vector<uint8_t> r = Recorded();
  ASSERT_EQ(r.size(), 12u);
  EXPECT_EQ(bp::LoadBE16(r.data()), 5);
  EXPECT_EQ(bp::LoadBE16(r.data() + 2), 105);
  EXPECT_EQ(int32_t(bp::LoadBE32(r.data() + 8)), int32_t(std::trunc(radius * 65536.0 + 0.5)));
}

TEST_F(NozzleScale, TextThatIsNoNumberKeepsTheDialogUp) {
  Nozzle(40, 60);
  static int runs = 0;
  runs = 0;
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    d.Find(4)->text = ++runs == 1 ? "lots" : "200";
    return bp::ModalDialogResult::kConfirmed;
  });
  ASSERT_TRUE(fximage::run_nozzle_scale().ok());
  EXPECT_EQ(runs, 2);
  EXPECT_NEAR(current_brush_variant().radius, 50.0f, 0.01f);
}

// use_brush_grid sets the switch, tells its data source and records itself
// again; add_to_mask reads and prints alike and changes nothing; a word
// other than checked or unchecked fails the line with error 14.
TEST_F(NozzleScale, TheSwitchCommandsReadPrintAndPlay) {
  bwtest::DataSourceLog sources;
  for (const int16_t index : {55, 56}) {
    const sc::ScriptCommandDecl* decl = sc::script_command_decl_of_parameter(index);
    ASSERT_NE(decl, nullptr) << index;
    const std::string name = index == 55 ? "use_brush_grid" : "add_to_mask";
    for (const char* word : {"checked", "unchecked"}) {
      std::vector<uint8_t> r;
      ASSERT_EQ(sc::parse_script_fields(*decl, name + " " + word, &r), sc::ScriptTextError::kNone);
      ASSERT_EQ(r.size(), 10u);
      std::string line;
      ASSERT_TRUE(sc::print_script_fields(*decl, r.data(), r.size(), &line));
      EXPECT_EQ(line, name + " " + word);
    }
    std::vector<uint8_t> bad;
    EXPECT_EQ(sc::parse_script_fields(*decl, name + " maybe", &bad),
              sc::ScriptTextError::kNotAChoice);

    std::vector<uint8_t> on;
    ASSERT_EQ(sc::parse_script_fields(*decl, name + " checked", &on), sc::ScriptTextError::kNone);
    current_nozzle().use_brush_grid = 0;
    sources.clear();
    stream_->write_position = 0;
    ASSERT_TRUE(decl->entries.play(on.data(), on.size(), sc::ScriptPlayback{}));
    if (index == 55) {
      EXPECT_EQ(current_nozzle().use_brush_grid, 1);
      EXPECT_EQ(sources.cells[kDataSourceNozzleUseBrushGrid], 1);
      EXPECT_EQ(Recorded(), on);
    } else {
      EXPECT_EQ(current_nozzle().use_brush_grid, 0);
      EXPECT_TRUE(sources.calls.empty());
      EXPECT_TRUE(Recorded().empty());
    }
  }
}

}  // namespace
}  // namespace nozzle_scale_test
