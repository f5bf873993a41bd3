// Brush tracking: the defaults without a stored record, the record stored
// and read back, the Preferences panel's copy, and the test stroke's fit.
#include "app/effects/image/BrushTracking.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/ServiceSeams.h"
#include "app/tools/StrokeInput.h"
#include "app/views/dialogs/PreferencesDialog.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/os/seams.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/tablet.h"

namespace brush_tracking_test {
namespace {

using fximage::BrushTrackingSettings;
using fximage::TrackingSample;
using Quarn::Brushwerk::Tools::get_stroke_input;
using Quarn::Brushwerk::Tools::set_brush_tracking_pressure;

int16_t g_file = -1;

class BrushTracking : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsimage_services();
    path_ = ::testing::TempDir() + "brush_tracking_test.rsrc";
    std::remove(path_.c_str());
    TVXStringUTF8 path;
    path.SetUTF8(path_.c_str());
    ASSERT_TRUE(create_resource_file(path, 0x42575253, 0x3F3F3F3F));
    g_file = open_or_create_resource_file(path, 0x42575253, 0x3F3F3F3F, false);
    ASSERT_GT(g_file, 0);
    bw::seams::install(ServicesShellServices{nullptr, [] { return g_file; }});
  }
  void TearDown() override {
    bw::seams::install(ServicesShellServices{});
    CloseResFile(g_file);
    g_file = -1;
    std::remove(path_.c_str());
    reset_effectsimage_for_tests();
    set_brush_tracking_pressure(65536, 2 * 65536);
  }
  std::string path_;
};

TEST_F(BrushTracking, DefaultsAndAStoredRecordRoundTrip) {
  fximage::load_brush_tracking_settings();
  BrushTrackingSettings s;
  s.velocity_scale = 1;  // overwritten by the read
  fximage::get_brush_tracking_settings(&s);
  EXPECT_EQ(s.velocity_scale, 0x40000);
  EXPECT_EQ(s.velocity_power, 0x16384);
  EXPECT_EQ(s.pressure_scale, 0x47AE);
  EXPECT_EQ(s.pressure_power, 0x23AE1);
  EXPECT_EQ(get_stroke_input().pressure_scale, 0x47AE);

  const BrushTrackingSettings mine{0x50000, -0x8000, 0x8000, 0x10000};
  fximage::set_brush_tracking_settings(&mine);
  EXPECT_EQ(engine_host_store().default_velocity_power, -0x8000);
  // Another value made current and then the stored one read back.
  const BrushTrackingSettings other{};
  fximage::get_brush_tracking_settings(&s);
  EXPECT_EQ(s.pressure_scale, 0x8000);
  set_brush_tracking_pressure(other.pressure_scale, other.pressure_power);
  fximage::load_brush_tracking_settings();
  fximage::get_brush_tracking_settings(&s);
  EXPECT_EQ(s.velocity_scale, 0x50000);
  EXPECT_EQ(s.velocity_power, -0x8000);
  EXPECT_EQ(s.pressure_scale, 0x8000);
  EXPECT_EQ(s.pressure_power, 0x10000);
  // Stored as four big-endian words.
  uint8_t bytes[16] = {};
  ASSERT_TRUE(read_resource(g_file, 16, bytes, fximage::kBrushTrackingType, false, "", 0, nullptr));
  EXPECT_EQ(bw::platform::LoadBE32(bytes), 0x50000u);
  EXPECT_EQ(int32_t(bw::platform::LoadBE32(bytes + 4)), -0x8000);
}

// Cancel in the panel leaves the current values; the take-run-apply order
// of the Preferences dialog makes an OK copy current.
TEST_F(BrushTracking, CancelLeavesTheCurrentValues) {
  namespace menus = Quarn::Brushwerk::Menus;
  fximage::load_brush_tracking_settings();
  BrushTrackingSettings before;
  fximage::get_brush_tracking_settings(&before);
  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& d) {
    d.Find(4)->text = "9.00";
    return bw::platform::ModalDialogResult::kCancelled;
  });
  menus::run_named_entry_point(bw::views::kBrushTrackingPanelEntry, {bw::views::kPanelEntryTake});
  EXPECT_EQ(menus::run_named_entry_point(bw::views::kBrushTrackingPanelEntry,
                                         {bw::views::kPanelEntryRun}),
            bw::views::kPanelCancel);
  BrushTrackingSettings after;
  fximage::get_brush_tracking_settings(&after);
  EXPECT_EQ(after.velocity_scale, before.velocity_scale);

  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& d) {
    d.Find(4)->text = "9.00";
    return bw::platform::ModalDialogResult::kConfirmed;
  });
  EXPECT_EQ(menus::run_named_entry_point(bw::views::kBrushTrackingPanelEntry,
                                         {bw::views::kPanelEntryRun}),
            bw::views::kPanelOK);
  menus::run_named_entry_point(bw::views::kBrushTrackingPanelEntry, {bw::views::kPanelEntryApply});
  fximage::get_brush_tracking_settings(&after);
  EXPECT_EQ(after.velocity_scale, 9 * 65536);
  bw::platform::SetModalDialogRunner(nullptr);
}

// A tablet that hands out queued samples (global pixels).
class QueueTablet : public TVXTablet {
 public:
  QueueTablet() { pressureLevels_ = 4096; }
  bool SyncToMouseDown(uint32_t, int32_t, int32_t) override { return true; }
  bool NextPacket(TVXTabletSample* sample) override {
    if (queue.empty()) return false;
    *sample = queue.front();
    queue.pop_front();
    return true;
  }
  bool HoverPacket(TVXTabletSample*) override { return false; }
  void push(int32_t x, uint16_t pressure, uint32_t ticks, bool down = true) {
    TVXTabletSample s;
    s.device = kTabletDeviceTablet;
    s.buttonDown = down;
    s.x = x;
    s.y = 50;
    s.eventTicks = ticks;
    s.pressureValid = true;
    s.pressure = pressure;
    queue.push_back(s);
  }
  std::deque<TVXTabletSample> queue;
};

// With a pen down the test stroke is the pen's samples: their pressure, read
// raw, fits the pressure pair (mean half the maximum: power 1, the scale the
// maximum). A mouse's stroke has one pressure and leaves the pair alone.
TEST_F(BrushTracking, TheTestStrokeTakesThePensPressure) {
  namespace menus = Quarn::Brushwerk::Menus;
  bw::platform::SetVirtualTickCount(1000);
  static std::string scale, power;
  for (const bool with_pen : {true, false}) {
    SCOPED_TRACE(with_pen);
    fximage::load_brush_tracking_settings();
    QueueTablet tablet;
    if (with_pen) {
      // The first sample only starts the measurement; then full, none, half
      // and half pressure, one tick apart, and the pen lifted.
      const uint16_t levels[] = {4095, 4095, 0, 2048, 2047};
      for (uint32_t i = 0; i < 5; ++i) tablet.push(100 + 5 * int32_t(i), levels[i], 1000 + i);
      tablet.push(130, 0, 1006, false);
      Quarn::Brushwerk::Tools::set_stroke_input_tablet(&tablet);
    }
    menus::run_named_entry_point(bw::views::kBrushTrackingPanelEntry, {bw::views::kPanelEntryTake});
    bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& d) {
      d.click_h = 40;
      d.click_v = 40;
      d.click_when = 1000;
      bw::platform::NotifyDialogItemHit(d, 3);
      scale = d.Find(6)->text;
      power = d.Find(7)->text;
      return bw::platform::ModalDialogResult::kCancelled;
    });
    menus::run_named_entry_point(bw::views::kBrushTrackingPanelEntry, {bw::views::kPanelEntryRun});
    EXPECT_EQ(scale, with_pen ? "1.00" : "0.28");
    EXPECT_EQ(power, with_pen ? "1.00" : "2.23");
    EXPECT_TRUE(tablet.queue.empty());
    bw::platform::SetModalDialogRunner(nullptr);
    Quarn::Brushwerk::Tools::set_stroke_input_tablet(nullptr);
    Quarn::Brushwerk::Tools::reset_stroke_input_for_tests();
  }
  bw::platform::ClearVirtualTickCount();
}

// Mean pressure half the maximum gives power 1; constant speed leaves the
// velocity pair alone; the scales take the maxima.
TEST(BrushTrackingFit, ScalesTakeTheMaximaAndPowersMapTheMeanToAHalf) {
  std::vector<TrackingSample> samples{
      {0, 0, 0, 0},      {3, 4, 65536, 1},   {6, 8, 0, 2},
      {9, 12, 32768, 3}, {12, 16, 32768, 3},  // same time: passed over
      {12, 16, 32768, 4}};
  // Speeds 5, 5, 5, 5 (the last one from (9, 12)); pressures 1, 0, 0.5, 0.5.
  BrushTrackingSettings s;
  fximage::fit_brush_tracking(samples, &s);
  EXPECT_EQ(s.velocity_scale, 0x40000);
  EXPECT_EQ(s.velocity_power, 0x16384);
  EXPECT_EQ(s.pressure_scale, 65536);
  EXPECT_EQ(s.pressure_power, 65536);

  // Speeds 100 and 20 (mean 60, maximum 100): power ln 0.5 / ln 0.6.
  const std::vector<TrackingSample> varied{
      {0, 0, 65536, 0}, {60, 80, 65536, 1}, {60, 100, 65536, 2}};
  BrushTrackingSettings v;
  fximage::fit_brush_tracking(varied, &v);
  EXPECT_EQ(v.velocity_scale, 100 * 65536);
  EXPECT_EQ(v.velocity_power, int32_t(std::trunc(std::log(0.5) / std::log(0.6) * 65536.0 + 0.5)));
  EXPECT_EQ(v.pressure_power, 0x23AE1);  // constant pressure: left alone
}

}  // namespace
}  // namespace brush_tracking_test
