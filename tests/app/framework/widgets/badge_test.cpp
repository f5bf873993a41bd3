#include "app/framework/widgets/Badge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "platform/toolbox/cg/picture_codecs.h"
#include "tests/support/content_folders.h"
#include "tests/support/test_env.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;
namespace ut = Quarn::Brushwerk::Utility;
namespace cg = bw::platform::cg;

namespace {

class HostButton : public fw::Button {
 public:
  HostButton() : Button(nullptr) {}
  void StartHoldTimer() override {}
  void StopHoldTimer() override {}
  void ApplyImage() override {}
};

class Clicks : public db::EventResponder {
 public:
  explicit Clicks(const std::string& name) : EventResponder(name) {}
  void OnClick(db::IEventSender*, db::IEventArguments*) override { ++count; }
  int count = 0;
};

void write_badge_png(const std::filesystem::path& path, uint32_t pixel) {
  cg::ArgbImage image = cg::MakeArgbImage(8, 8);
  std::fill(image.pixels.begin(), image.pixels.end(), pixel);
  std::vector<uint8_t> png;
  ASSERT_TRUE(cg::EncodePngBytes(image, &png));
  bwtest::WriteFileBytes(path, std::string(png.begin(), png.end()));
}

class BadgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_frameworkwidgets_services();
    host_.X().Set(5);
    host_.Y().Set(7);
    host_.Width().Set(50);
    host_.Height().Set(50);
  }

  HostButton host_;
};

}  // namespace

TEST_F(BadgeTest, TheBadgeTagMakesABadgeThatReadsButtonAttributes) {
  std::map<std::string, std::string> attributes{{"command", "Lock"}, {"behaviour", "toggle"}};
  std::unique_ptr<fw::IFrameworkObject> made(fw::CreateLayoutElement("badge", nullptr, attributes));
  auto* badge = dynamic_cast<fw::Badge*>(made.get());
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->GetCommandText(), "Lock");
  EXPECT_TRUE(badge->IsToggle());
}

TEST_F(BadgeTest, HostPlacesTheBadgeByItsPercentAndOffset) {
  db::DataSource<bool> state("badge-test-place", false, false);
  struct Case {
    float percent;
    int32_t offset;
    fw::Button::Rect expected;
  } cases[] = {{20, 0, {5 + 20, 7 + 20, 10, 10}},
               {100, 0, {5 + 20, 7 + 20, 10, 10}},
               {-5, 0, {5 + 20, 7 + 20, 10, 10}},
               {50, 3, {5 + 12 - 3, 7 + 12 - 3, 25, 25}}};
  for (const Case& c : cases) {
    HostButton host;
    host.X().Set(5);
    host.Y().Set(7);
    host.Width().Set(50);
    host.Height().Set(50);
    fw::Badge* badge =
        host.AttachBadge(L"on.png", L"", 0, c.percent, c.offset, "", &state, nullptr);
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->IsVisible());
    EXPECT_FALSE(badge->IsFlowable());
    EXPECT_TRUE(badge->IsSticky());
    host.ApplyBounds();
    const fw::Button::Rect bounds = badge->GetBounds();
    EXPECT_EQ(bounds.x, c.expected.x) << c.percent;
    EXPECT_EQ(bounds.y, c.expected.y) << c.percent;
    EXPECT_EQ(bounds.width, c.expected.width) << c.percent;
    EXPECT_EQ(bounds.height, c.expected.height) << c.percent;
  }
}

TEST_F(BadgeTest, ShowsThePictureOfItsSourceAfterTheHostsLayout) {
  const auto resources = bwtest::FreshDir("badge-resources");
  const auto images = resources / "Support" / "Images";
  std::filesystem::create_directories(images);
  write_badge_png(images / "on.png", 0xFF00FF00u);
  write_badge_png(images / "off.png", 0xFFFF0000u);
  bwtest::ContentFoldersForTest folders(resources, {{1003, 6, "Support"}});

  db::DataSource<bool> state("badge-test-state", true, false);
  fw::Badge* both = host_.AttachBadge(L"on.png", L"off.png", 0, 20, 0, "", &state, nullptr);
  ASSERT_NE(both, nullptr);
  host_.ApplyBounds();
  ASSERT_NE(both->GetMainPicture(), nullptr);
  EXPECT_EQ(both->GetMainPicture()->GetImage()->At(0, 0), 0xFF00FF00u);
  state.SetValue(false);
  EXPECT_EQ(both->GetMainPicture()->GetImage()->At(0, 0), 0xFF00FF00u);  // until the next layout
  host_.ApplyBounds();
  EXPECT_EQ(both->GetMainPicture()->GetImage()->At(0, 0), 0xFFFF0000u);

  HostButton other;
  other.Width().Set(50);
  other.Height().Set(50);
  fw::Badge* onOnly = other.AttachBadge(L"on.png", L"", 0, 20, 0, "", &state, nullptr);
  other.ApplyBounds();
  EXPECT_EQ(onOnly->GetMainPicture(), nullptr);
  // Without a boolean source there is nothing to show.
  db::DataSource<int32_t> number("badge-test-number", 1, false);
  number.AddListener(onOnly, false);
  EXPECT_EQ(onOnly->GetCurrentPicture(), nullptr);
}

TEST_F(BadgeTest, NativeClickRunsTheClickWithoutFlippingPushed) {
  Clicks responder("badge-test-responder");
  db::DataSource<bool> state("badge-test-click", true, false);
  fw::Badge* badge = host_.AttachBadge(L"on.png", L"", 0, 20, 0,
                                       "event-responder:badge-test-responder", &state, nullptr);
  ASSERT_NE(badge, nullptr);
  badge->HandleNativeEvent(2);
  EXPECT_EQ(responder.count, 0);
  badge->HandleNativeEvent(1);
  EXPECT_EQ(responder.count, 1);
  EXPECT_FALSE(badge->IsPushed());
  // The pushed flag is what a click writes into a boolean source.
  EXPECT_FALSE(state.GetValue());
  // A name without the prefix binds nothing.
  fw::Badge* unbound =
      host_.AttachBadge(L"on.png", L"", 0, 20, 0, "badge-test-responder", &state, nullptr);
  unbound->HandleNativeEvent(1);
  EXPECT_EQ(responder.count, 1);
}
