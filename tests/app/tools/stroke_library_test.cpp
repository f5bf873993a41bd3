#include "app/tools/StrokeLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/document/seams/SeamTypes.h"
#include "app/services/Alerts.h"
#include "app/tools/tools_wiring.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFile.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/app_alerts.h"
#include "support/test_env.h"

namespace strokelibrarytest {

using namespace Quarn::Brushwerk::Tools;
using bw::platform::FourCC;

struct Observed {
  std::vector<std::string> dialog_names;  // what the name field started with
  std::string answer = "Loops";
  bool cancel = false;
  std::vector<int16_t> cautions;
  std::vector<std::string> questions;  // each caution's ^0
  int16_t caution_answer = 1;
  std::vector<int16_t> alerts;
  std::vector<std::string> menu;
  int16_t checked = -1;
  int16_t file = 0;
};
Observed& seen() {
  static Observed o;
  return o;
}

class StrokeLibraryTest : public ::testing::Test {
 protected:
  bwtest::AppAlerts alerts_{{kAlertReplaceStroke, kAlertDeleteStroke}, false};
  void SetUp() override {
    reset_tools_for_tests();
    InstallResourceFlippers();  // as start-up does
    seen() = Observed{};
    path_ = (bwtest::FreshDir("strokes") / "settings.rsrc").string();
    TVXFileHolder h;
    CreateVXFile(&h);
    TVXStringUTF8 p;
    p.SetUTF8(path_.c_str());
    h->SetPath(p, false);
    ASSERT_EQ(CreateResourceFile(h.get(), FourCC("rsrc"), FourCC("QZPC")), kVXNoErr);
    seen().file = OpenResFileAtPath(p, kResPermReadWrite, true);
    ASSERT_GT(seen().file, 0);
    set_stroke_settings_file(seen().file);
    bw::seams::install(
        StrokeMenuServices{[](const std::vector<std::string>& items) { seen().menu = items; },
                           [](int16_t item) { seen().checked = item; }});
    alerts_.answer_with = [](const bwtest::AppAlerts::Run& run) {
      seen().cautions.push_back(run.id);
      seen().questions.push_back(run.texts[0]);
      return seen().caution_answer;
    };
    set_shown_message_watcher([](int16_t id) { seen().alerts.push_back(id); });
    bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& d) {
      bw::platform::DialogItem* field = d.Find(3);
      if (d.resource_id != kStrokeNameDialog || field == nullptr)
        return bw::platform::ModalDialogResult::kUnavailable;
      seen().dialog_names.push_back(field->text);
      if (seen().cancel) return bw::platform::ModalDialogResult::kCancelled;
      field->text = seen().answer;
      return bw::platform::ModalDialogResult::kConfirmed;
    });
    ASSERT_TRUE(alloc_point_list());
  }
  void TearDown() override {
    bw::platform::SetModalDialogRunner(nullptr);
    if (seen().file > 0) CloseResFile(seen().file);
    bw::seams::install(StrokeMenuServices{});
    reset_stroke_library_for_tests();
  }
  static void Capture(int n, int32_t base) {
    CapturedPointList& list = captured_point_list();
    list.count = int16_t(n);
    for (int i = 0; i < n; ++i)
      list.points[size_t(i)] = StrokePoint{base + i, 2 * i, 3 * i, 65536, 4, 5, 6, 7 + i};
  }
  TVXResourceMap* Map() { return ResourceMapOf(seen().file); }
  int32_t Count() { return Map()->CountOf(FourCC("STRK")); }

  std::string path_;
};

TEST_F(StrokeLibraryTest, SavedStrokeIsBigEndianOnDiskAndLoadsBack) {
  Capture(3, 0x01020304);
  ASSERT_TRUE(save_stroke());
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(seen().menu, std::vector<std::string>{"Loops"});
  EXPECT_EQ(seen().checked, 1);
  TVXResource* r = nullptr;
  ASSERT_EQ(Map()->GetByIndex(FourCC("STRK"), 1, &r, true), kVXNoErr);
  EXPECT_EQ(r->Size(), 98u);
  r->Release();
  CloseResFile(seen().file);
  seen().file = 0;
  set_stroke_settings_file(0);

  // On disk: the count, then x of the first point, big-endian.
  std::ifstream in(path_, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  const uint8_t expected[] = {0x00, 0x03, 0x01, 0x02, 0x03, 0x04};
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(expected), std::end(expected)),
            bytes.end());

  TVXStringUTF8 p;
  p.SetUTF8(path_.c_str());
  seen().file = OpenResFileAtPath(p, kResPermReadWrite, true);
  set_stroke_settings_file(seen().file);
  Capture(0, 0);
  ASSERT_TRUE(load_stroke_named("Loops"));
  const CapturedPointList& list = captured_point_list();
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.points[2].x, 0x01020306);
  EXPECT_EQ(list.points[2].rotation, 9);
  EXPECT_FALSE(load_stroke_named("Nothing"));
  EXPECT_EQ(list.count, 3);
}

TEST_F(StrokeLibraryTest, ExistingNameAsksOnceThenReplacesUnderAFreshId) {
  Capture(3, 10);
  ASSERT_TRUE(save_stroke());
  TVXResource* first = nullptr;
  ASSERT_EQ(Map()->GetByIndex(FourCC("STRK"), 1, &first, false), kVXNoErr);
  const int16_t old_id = first->Id();
  first->Release();
  EXPECT_TRUE(seen().cautions.empty());

  // Answer 2 keeps the old stroke.
  seen().caution_answer = 2;
  Capture(5, 20);
  EXPECT_FALSE(save_stroke());
  EXPECT_EQ(seen().cautions, std::vector<int16_t>{kAlertReplaceStroke});
  seen().caution_answer = 1;
  ASSERT_TRUE(save_stroke());
  EXPECT_EQ(seen().cautions.size(), 2u);
  EXPECT_EQ(Count(), 1);
  TVXResource* now = nullptr;
  ASSERT_EQ(Map()->GetByIndex(FourCC("STRK"), 1, &now, true), kVXNoErr);
  EXPECT_NE(now->Id(), old_id);
  EXPECT_EQ(now->Size(), 2u + 32u * 5u);
  now->Release();
  // The name offered next time is the last one used; a long one is cut.
  seen().answer = std::string(40, 'n');
  Capture(1, 0);
  ASSERT_TRUE(save_stroke());
  EXPECT_EQ(seen().dialog_names.back(), "Loops");
  EXPECT_EQ(stroke_library_state().current_name, std::string(31, 'n'));
  // Cancel saves nothing.
  seen().cancel = true;
  EXPECT_FALSE(save_stroke());
  EXPECT_EQ(Count(), 2);
}

TEST_F(StrokeLibraryTest, FailedReplaceKeepsTheOldStroke) {
  Capture(3, 10);
  ASSERT_TRUE(save_stroke());
  CloseResFile(seen().file);
  TVXStringUTF8 p;
  p.SetUTF8(path_.c_str());
  seen().file = OpenResFileAtPath(p, kResPermRead, true);  // nothing can be written
  set_stroke_settings_file(seen().file);
  ASSERT_GT(seen().file, 0);
  Capture(5, 20);
  EXPECT_FALSE(save_stroke());
  EXPECT_EQ(seen().alerts, std::vector<int16_t>{kAlertStrokeNotSaved});
  ASSERT_TRUE(load_stroke_named("Loops"));
  EXPECT_EQ(captured_point_list().count, 3);
  EXPECT_EQ(captured_point_list().points[0].x, 10);
}

TEST_F(StrokeLibraryTest, DeleteAsksAlert529) {
  Capture(2, 0);
  ASSERT_TRUE(save_stroke());
  seen().caution_answer = 2;
  EXPECT_FALSE(delete_stroke_named("Loops"));
  EXPECT_EQ(Count(), 1);
  seen().caution_answer = 1;
  EXPECT_TRUE(delete_stroke_named("Loops"));
  EXPECT_EQ(Count(), 0);
  EXPECT_TRUE(seen().menu.empty());
  EXPECT_EQ(seen().cautions, (std::vector<int16_t>{kAlertDeleteStroke, kAlertDeleteStroke}));
  // The question names the stroke, whatever its name holds.
  ASSERT_EQ(seen().questions.size(), 2u);
  EXPECT_EQ(seen().questions[0], "Delete the stroke \u201CLoops\u201D?");  // as shown
  seen().answer = "100%s %d";
  Capture(2, 0);
  ASSERT_TRUE(save_stroke());
  EXPECT_TRUE(delete_stroke_named("100%s %d"));
  EXPECT_EQ(seen().questions.back(), "Delete the stroke \u201C100%s %d\u201D?");
}

// Host-order resource data: a count and `fields` 32-bit values per point.
std::vector<uint8_t> Resource(int16_t count, int points, int fields) {
  std::vector<uint8_t> data(2 + size_t(points) * size_t(fields) * 4);
  std::memcpy(data.data(), &count, 2);
  for (int i = 0; i < points * fields; ++i) {
    const int32_t v = 100 + i;
    std::memcpy(data.data() + 2 + 4 * size_t(i), &v, 4);
  }
  return data;
}

TEST(StrokeResource, ReadingIsBoundedByTheListAndTheData) {
  std::vector<StrokePoint> list(kPointListCapacity + 1,
                                StrokePoint{-1, -1, -1, -1, -1, -1, -1, -1});
  int16_t count = -7;
  // The older 28-byte form: rotation 0.
  std::vector<uint8_t> old = Resource(2, 2, 7);
  read_stroke_resource(old.data(), old.size(), &count, list.data(), kPointListCapacity);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(list[1].x, 107);
  EXPECT_EQ(list[1].rotation, 0);
  // A count of 5000 over 3 points of data: only what is there.
  std::vector<uint8_t> lying = Resource(5000, 3, 8);
  read_stroke_resource(lying.data(), lying.size(), &count, list.data(), kPointListCapacity);
  EXPECT_EQ(count, 3);
  // 5000 real points: the list's 1200, nothing written past it.
  std::vector<uint8_t> huge = Resource(5000, 5000, 8);
  read_stroke_resource(huge.data(), huge.size(), &count, list.data(), kPointListCapacity);
  EXPECT_EQ(count, kPointListCapacity);
  EXPECT_EQ(list[kPointListCapacity].x, -1);
  // Short or missing data.
  std::vector<uint8_t> tiny = {0};
  read_stroke_resource(tiny.data(), tiny.size(), &count, list.data(), kPointListCapacity);
  EXPECT_EQ(count, 0);
  read_stroke_resource(nullptr, 0, &count, list.data(), kPointListCapacity);
  EXPECT_EQ(count, 0);
}

TEST(StrokeResource, LegacyIdMap) {
  reset_stroke_library_for_tests();
  EXPECT_EQ(remap_legacy_id(132), 179);
  EXPECT_EQ(remap_legacy_id(206), 206);
  EXPECT_EQ(remap_legacy_id(26), 16);
  EXPECT_EQ(remap_legacy_id(999), 999);
  EXPECT_EQ(remap_legacy_id(149), 185);
}

}  // namespace strokelibrarytest
