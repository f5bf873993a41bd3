// Sketch as a command: its line and record, the grain stage's rule, a
// layer's transparency kept, one record per run, and the dialog's named
// presets: saved as a 20-byte 'SKPS' resource (big-endian on disk) and
// chosen back into all five settings.
#include "app/effects/image/Sketch.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/tools/GridPresets.h"
#include "app/tools/StrokeLibrary.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXFile.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/modal_dialog.h"
#include "stylise_fixture.h"
#include "support/app_alerts.h"
#include "support/test_env.h"

namespace sketch_test {
namespace {

namespace bp = bw::platform;
namespace sc = bw::scriptcore;

class Sketch : public stylise_test::StyliseDocument {
 protected:
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    if (file_ > 0) CloseResFile(file_);
    set_stroke_settings_file(0);
    Quarn::Brushwerk::Tools::reset_grid_presets_for_tests();
    StyliseDocument::TearDown();
  }
  static const sc::ScriptCommandDecl* Decl() {
    return sc::script_command_decl_of_type(sc::kRecordSketch);
  }
  void OpenSettingsFile() {
    InstallResourceFlippers();
    const std::string path = (bwtest::FreshDir("sketch_presets") / "settings.rsrc").string();
    TVXFileHolder h;
    CreateVXFile(&h);
    TVXStringUTF8 p;
    p.SetUTF8(path.c_str());
    h->SetPath(p, false);
    ASSERT_EQ(CreateResourceFile(h.get(), bp::FourCC("rsrc"), bp::FourCC("QZPC")), kVXNoErr);
    file_ = OpenResFileAtPath(p, kResPermReadWrite, true);
    ASSERT_GT(file_, 0);
    set_stroke_settings_file(file_);
  }
  int16_t file_ = 0;
};

TEST_F(Sketch, TheLineRoundTripsThroughItsRecord) {
  ASSERT_NE(Decl(), nullptr);
  std::vector<uint8_t> record;
  ASSERT_EQ(sc::parse_script_fields(*Decl(),
                                    "sketch sensitivity 2 smoothing 1.5 grain 0.25 "
                                    "threshold_high 0.4 threshold_low 0.125",
                                    &record),
            sc::ScriptTextError::kNone);
  ASSERT_EQ(record.size(), 28u);
  EXPECT_EQ(bp::LoadBE16(&record[0]), 326);
  EXPECT_EQ(bp::LoadBE32(&record[4]), 28u);
  EXPECT_EQ(std::bit_cast<float>(bp::LoadBE32(&record[8])), 2.0f);
  EXPECT_EQ(std::bit_cast<float>(bp::LoadBE32(&record[24])), 0.125f);
  std::string line;
  ASSERT_TRUE(sc::print_script_fields(*Decl(), record.data(), record.size(), &line));
  EXPECT_EQ(line,
            "sketch sensitivity  2.00000 smoothing  1.50000 grain  0.25000 threshold_high  "
            "0.40000 threshold_low  0.12500");
  std::vector<uint8_t> again;
  ASSERT_EQ(sc::parse_script_fields(*Decl(), line, &again), sc::ScriptTextError::kNone);
  EXPECT_EQ(again, record);
}

TEST_F(Sketch, TheGrainNeverTouchesLightValues) {
  float values[] = {0.95f, 0.9f, 0.5f, 0.1f, 0.0f};
  const uint8_t grain[] = {255, 255, 200, 0, 0};
  fximage::sketch_grain_row(values, grain, 5, 1.0f);
  EXPECT_EQ(values[0], 0.95f);
  EXPECT_EQ(values[1], 0.9f);
  EXPECT_FLOAT_EQ(values[2], 0.5f + 100.0f / 255.0f);
  EXPECT_EQ(values[3], 0.0f);  // held to 0
  EXPECT_EQ(values[4], 0.0f);
}

TEST_F(Sketch, ALayerKeepsItsTransparencyAndTheRunRecordsOnce) {
  layer* l = NoiseLayer();
  const std::vector<uint32_t> before = stylise_test::plane_pixels(l);
  fximage::sketch_settings().grain = 1.0f;
  ASSERT_TRUE(fximage::run_sketch(false).ok());
  const std::vector<uint32_t> after = stylise_test::plane_pixels(l);
  ASSERT_NE(after, before);
  for (size_t i = 0; i < after.size(); ++i) ASSERT_EQ(after[i] >> 24, before[i] >> 24) << i;
  // Grey over the layer's bounds.
  for (int32_t y = l->bounds.top; y < l->bounds.bottom; ++y)
    for (int32_t x = l->bounds.left; x < l->bounds.right; ++x) {
      const uint32_t p =
          after[size_t(y - l->origin_v) * size_t(l->width) + size_t(x - l->origin_h)];
      ASSERT_EQ((p >> 16) & 0xFF, p & 0xFF) << x << "," << y;
    }
  ASSERT_EQ(Records().size(), 1u);
  undo_command(false);
  EXPECT_EQ(stylise_test::plane_pixels(l), before);
}

// The dialog saves the settings as "Heavy" (item 11), then the user moves
// every value and chooses "Heavy" in the pop-up (item 10): all five come
// back, and OK runs with them.
TEST_F(Sketch, APresetSavedInTheDialogLoadsBackAllFiveSettings) {
  OpenSettingsFile();
  bwtest::AppAlerts alerts({Quarn::Brushwerk::Tools::kAlertReplacePreset}, false);
  fximage::SketchSettings& s = fximage::sketch_settings();
  s = {2.5f, 3.0f, 0.5f, 0.3f, 0.2f};
  static fximage::SketchSettings seen;
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    if (d.resource_id == Quarn::Brushwerk::Tools::kPresetNameDialog) {
      d.Find(3)->text = "Heavy";
      return bp::ModalDialogResult::kConfirmed;
    }
    bp::NotifyDialogItemHit(d, 11);
    for (int16_t item = 4; item <= 8; ++item) d.Find(item)->text = "1";
    bp::NotifyDialogItemHit(d, 4);
    EXPECT_EQ(fximage::sketch_settings().smoothing, 1.0f);
    bp::DialogChoice* popup = d.FindChoice(10);
    EXPECT_EQ(popup->texts, std::vector<std::string>{"Heavy"});
    popup->chosen = 0;
    bp::NotifyDialogItemHit(d, 10);
    seen = fximage::sketch_settings();
    EXPECT_EQ(d.Find(5)->text, "3.00");
    return bp::ModalDialogResult::kConfirmed;
  });
  ASSERT_TRUE(fximage::run_sketch(true).ok());
  EXPECT_EQ(seen.sensitivity, 2.5f);
  EXPECT_EQ(seen.smoothing, 3.0f);
  EXPECT_EQ(seen.grain, 0.5f);
  EXPECT_EQ(seen.threshold_high, 0.3f);
  EXPECT_EQ(seen.threshold_low, 0.2f);
  // On disk: 20 bytes, the reals big-endian.
  TVXResource* r = nullptr;
  ASSERT_EQ(ResourceMapOf(file_)->GetByIndex(bp::FourCC("SKPS"), 1, &r, true), kVXNoErr);
  ASSERT_EQ(r->Size(), 20u);
  EXPECT_EQ(bp::LoadBE32(static_cast<const uint8_t*>(r->Data())), std::bit_cast<uint32_t>(2.5f));
  r->Release();
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(std::bit_cast<float>(bp::LoadBE32(&Records()[0][12])), 3.0f);
}

}  // namespace
}  // namespace sketch_test
