// The mixer control's view arithmetic (size, origin, the changed rectangle
// moved and cut into the view) and its forwarding to the installed pad.
#include "app/framework/widgets/ColorMixerControl.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;

namespace color_mixer_control_test {
namespace {

struct FakePad {
  std::array<int32_t, 4> changed{0, 0, 0, 0};
  int loads = 0;
  int takes = 0;
  std::vector<std::array<int32_t, 4>> calls;  // kind, x, y, n
  int32_t answer = 0;
  db::DataSource<bool>* needsUpdate = nullptr;
};
FakePad* pad = nullptr;

int32_t Forward(int32_t kind, int32_t x, int32_t y, int32_t n) {
  pad->calls.push_back({kind, x, y, n});
  return pad->answer + kind;
}

fw::MixerPadOperations FakeOperations() {
  fw::MixerPadOperations o;
  o.ensure_loaded = [] { ++pad->loads; };
  o.mouse_down = [](int32_t x, int32_t y, int32_t n) { return Forward(0, x, y, n); };
  o.mouse_drag = [](int32_t x, int32_t y, int32_t n) { return Forward(10, x, y, n); };
  o.mouse_up = [](int32_t x, int32_t y, int32_t n) { return Forward(20, x, y, n); };
  o.take_changed_rect = [](int32_t r[4]) {
    ++pad->takes;
    for (int i = 0; i < 4; ++i) r[i] = pad->changed[size_t(i)];
    if (pad->needsUpdate != nullptr) pad->needsUpdate->SetValue(false);
  };
  return o;
}

class Mixer : public fw::ColorMixerControl {
 public:
  Mixer() : ColorMixerControl(nullptr) {}
  void UpdateRect(int32_t x, int32_t y, int32_t width, int32_t height) override {
    updates.push_back({x, y, width, height});
  }
  void RefreshAppearance() override { ++refreshes; }
  std::vector<std::array<int32_t, 4>> updates;
  int refreshes = 0;
};

class ColorMixerControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pad = &fake;
    const fw::MixerPadOperations operations = FakeOperations();
    fw::SetMixerPadOperations(&operations);
  }
  void TearDown() override {
    reset_frameworkwidgets_for_tests();
    pad = nullptr;
  }
  // The layout life cycle, bound to `source`.
  void Build(Mixer& mixer, const std::string& source, const std::string& width = "",
             const std::string& height = "") {
    std::map<std::string, std::string> a{{"data-source", source}};
    if (!width.empty()) a["width"] = width;
    if (!height.empty()) a["height"] = height;
    mixer.ReadLayoutAttributes(a);
    mixer.ResolveUnsetBounds();
    mixer.Create();
  }
  FakePad fake;
};

}  // namespace

TEST_F(ColorMixerControlTest, WithoutASizeItIsAHundredSquareCentredOnThePad) {
  db::DataSource<bool> flag{"mixer-test-flag", false, false};
  Mixer mixer;
  Build(mixer, "mixer-test-flag");
  EXPECT_EQ(mixer.Width().Resolve(), 100);
  EXPECT_EQ(mixer.Height().Resolve(), 100);
  EXPECT_EQ(fake.loads, 1) << "Create makes sure the pad is there";
  EXPECT_EQ(mixer.GetVisibleWidth(), -1) << "the peer sets the view at its first draw";
  EXPECT_TRUE(mixer.UpdateVisibleSize(100, 100));
  EXPECT_EQ(mixer.GetOriginX(), 750);
  EXPECT_EQ(mixer.GetOriginY(), 750);
  EXPECT_FALSE(mixer.UpdateVisibleSize(100, 100));

  // Half a pixel rounds up; a view larger than the pad starts at its edge.
  struct Case {
    int32_t length, origin;
  } cases[] = {{101, 750}, {100, 750}, {1599, 1}, {1600, 0}, {2000, 0}, {0, 800}};
  for (const Case& c : cases) EXPECT_EQ(fw::ColorMixerControl::OriginFor(c.length), c.origin);
}

TEST_F(ColorMixerControlTest, AChangedRectangleIsMovedByTheOriginAndCutToTheView) {
  db::DataSource<bool> flag{"mixer-test-flag", false, false};
  Mixer mixer;
  Build(mixer, "mixer-test-flag", "300", "200");
  mixer.UpdateVisibleSize(300, 200);
  ASSERT_EQ(mixer.GetOriginX(), 650);
  ASSERT_EQ(mixer.GetOriginY(), 700);
  struct Case {
    std::array<int32_t, 4> changed, shown;
  } cases[] = {
      {{640, 690, 30, 30}, {0, 0, 30, 30}},         // left and top clamp; the size stays
      {{900, 800, 100, 100}, {250, 100, 50, 100}},  // cut at the right edge only
      {{0, 0, 1600, 1600}, {0, 0, 300, 200}},       // the whole pad
  };
  for (const Case& c : cases) {
    mixer.updates.clear();
    fake.changed = c.changed;
    flag.SetValue(true);
    flag.SetValue(false);
    ASSERT_EQ(mixer.updates.size(), 1u);
    EXPECT_EQ(mixer.updates[0], c.shown) << c.changed[0] << "," << c.changed[1];
  }
  EXPECT_EQ(mixer.refreshes, 3);
}

TEST_F(ColorMixerControlTest, OnlyABooleanSourceTurningTrueRedraws) {
  db::DataSource<bool> flag{"mixer-test-flag", true, false};
  db::DataSource<int32_t> number{"mixer-test-number", 1, false};
  Mixer mixer;
  Build(mixer, "mixer-test-flag");
  ASSERT_EQ(mixer.updates.size(), 1u) << "binding tells the current value";
  mixer.updates.clear();
  flag.SetValue(false);
  mixer.OnDataSourceChanged(&number);
  mixer.OnDataSourceChanged(nullptr);
  EXPECT_TRUE(mixer.updates.empty());
  EXPECT_EQ(fake.takes, 1);
}

TEST_F(ColorMixerControlTest, BoundToThePadsOwnFlagTheFalseThatTakingSendsIsIgnored) {
  db::DataSource<bool> needs{"mixer-test-needs-update", false, false};
  fake.needsUpdate = &needs;
  Mixer mixer;
  Build(mixer, "mixer-test-needs-update");
  mixer.UpdateVisibleSize(100, 100);
  fake.changed = {750, 750, 10, 10};
  needs.SetValue(true);
  EXPECT_FALSE(needs.GetValue());
  ASSERT_EQ(mixer.updates.size(), 1u);
  EXPECT_EQ(mixer.updates[0], (std::array<int32_t, 4>{0, 0, 10, 10}));
}

TEST_F(ColorMixerControlTest, TheMouseForwardsReturnThePadsAnswersUnchanged) {
  Mixer mixer;
  fake.answer = 7;
  EXPECT_EQ(mixer.MixerMouseDown(1, 2, 0), 7);
  EXPECT_EQ(mixer.MixerMouseDrag(3, 4, 0), 17);
  EXPECT_EQ(mixer.MixerMouseUp(5, 6, 0), 27);
  EXPECT_EQ(fake.calls,
            (std::vector<std::array<int32_t, 4>>{{0, 1, 2, 0}, {10, 3, 4, 0}, {20, 5, 6, 0}}));
  // Without a pad the forwards answer "not applicable" and nothing breaks.
  fw::SetMixerPadOperations(nullptr);
  EXPECT_EQ(mixer.MixerMouseDown(1, 2, 0), 1);
  EXPECT_EQ(mixer.MixerMouseUp(1, 2, 0), 1);
  db::DataSource<bool> flag{"mixer-test-flag", false, false};
  Mixer unloaded;
  Build(unloaded, "mixer-test-flag");
  flag.SetValue(true);
  ASSERT_EQ(unloaded.updates.size(), 1u);
  EXPECT_LE(unloaded.updates[0][2], 0) << "before the first draw the rectangle is cut to nothing";
}

}  // namespace color_mixer_control_test
