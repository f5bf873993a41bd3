// The round temporal palette in its toolbox window: the pinned state and
// its saved value, the close time-out after leaving or clicking, the pin
// face, the button highlighting, and the geometry of frame, buttons and
// thirds.
#include "app/windows/mac/TemporalPalettePeer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/DataSourceSerializer.h"
#include "app/databinding/SharedNames.h"
#include "app/windows/WindowTypes.h"
#include "app/windows/mac/CustomWindowPeer.h"
#include "foundation/TextEncoding.h"
#include "platform/os/clock.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"

namespace fw = Quarn::Brushwerk::Framework;
namespace db = Quarn::Brushwerk::DataBinding;
namespace ut = Quarn::Brushwerk::Utility;
namespace bp = bw::platform;

namespace temporal_palette_test {
namespace {

using Attributes = std::map<std::string, std::string>;

void UseDisplay(int32_t width, int32_t height) {
  bp::DisplayInfo d;
  d.bounds = {0, 0, width, height};
  d.work_area = d.bounds;
  d.main = true;
  bp::SetHeadlessDisplays({d});
}

std::string Stored(const std::string& name) {
  bool value = false;
  if (!db::DataSourcePreferences<bool>::Read(UTF8ToWString(name), value)) return "<none>";
  return value ? "true" : "false";
}

class TemporalPaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db::reset_data_source_registry_for_tests();
    db::reset_preference_store_for_tests();
    std::wstring path;
    db::ResolvePreferencesFilePath(path);
    std::remove(WStringToUTF8(path).c_str());
    UseDisplay(1440, 900);
    bp::SetVirtualTickCount(now_);
  }
  void TearDown() override {
    bp::ClearVirtualTickCount();
    db::reset_data_source_registry_for_tests();
    db::reset_preference_store_for_tests();
  }

  std::unique_ptr<fw::Mac::CustomWindow> Make(Attributes attributes) {
    attributes["type"] = "TemporalPalette";
    auto window = std::make_unique<fw::Mac::CustomWindow>(nullptr);
    window->ReadLayoutAttributes(attributes);
    window->ResolveUnsetBounds();
    window->Create();
    window->ApplyInitialState();
    window->Notify(db::kEventApplicationLoaded);
    return window;
  }
  // Shown and drawn, so the button and body shapes exist.
  std::unique_ptr<fw::Mac::CustomWindow> Shown(Attributes attributes) {
    auto window = Make(std::move(attributes));
    window->Show();
    window->Invalidate();
    return window;
  }
  // An unpinned palette: its guid's saved state says so.
  std::unique_ptr<fw::Mac::CustomWindow> Unpinned(Attributes attributes = {}) {
    db::DataSourcePreferences<bool>::Write(L"U/Temporal Window/Pinned", false);
    attributes["guid"] = "U";
    return Shown(std::move(attributes));
  }
  static fw::Mac::TemporalPalette* Palette(fw::Mac::CustomWindow& window) {
    return dynamic_cast<fw::Mac::TemporalPalette*>(window.GetType());
  }

  void Advance(uint32_t ticks) {
    for (uint32_t i = 0; i < ticks; ++i) {
      bp::SetVirtualTickCount(++now_);
      bp::fire_due_event_loop_timers();
    }
  }

  // The centres of the two buttons in window coordinates.
  static fw::Point CloseCentre(fw::Mac::TemporalPalette& p) {
    const fw::IFrameworkObject::Rect f = p.GetSavedFrame();
    const double s = fw::Mac::TemporalPalette::ButtonSize(f.height);
    return {static_cast<int32_t>(f.x + 0.7 * s + s / 2),
            static_cast<int32_t>(f.y + 1.36 * s + s / 2)};
  }
  static fw::Point PinCentre(fw::Mac::TemporalPalette& p) {
    const fw::IFrameworkObject::Rect f = p.GetSavedFrame();
    const double s = fw::Mac::TemporalPalette::ButtonSize(f.height);
    return {static_cast<int32_t>(f.x + (f.width - s) / 2 + s / 2),
            static_cast<int32_t>(f.y + 0.05 * s + s / 2)};
  }
  static fw::Point BodyCentre(fw::Mac::TemporalPalette& p) {
    const bp::cg::CGRect& b = p.GetBodyRect();
    return {static_cast<int32_t>(b.origin.x + b.size.width / 2),
            static_cast<int32_t>(b.origin.y + b.size.height / 2)};
  }

  uint32_t now_ = 6000;
  fw::TypeCreator<fw::Mac::TemporalPalette> creator_{"TemporalPalette"};
};

TEST_F(TemporalPaletteTest, PinnedStateStartsPinnedAndIsSavedUnderTheGuid) {
  {
    auto window = Shown({{"guid", "G"}});
    fw::Mac::TemporalPalette* palette = Palette(*window);
    EXPECT_TRUE(palette->IsPinned());
    // Reading the state stores it as found: pinned at first.
    EXPECT_EQ(Stored("G/Temporal Window/Pinned"), "true");
    palette->OnMouseUp(PinCentre(*palette));
    EXPECT_FALSE(palette->IsPinned());
  }
  EXPECT_EQ(Stored("G/Temporal Window/Pinned"), "false");
  {
    auto window = Make({{"guid", "G"}});
    EXPECT_FALSE(Palette(*window)->IsPinned());
  }
  // Without a guid nothing is read or written.
  auto plain = Make({});
  EXPECT_TRUE(Palette(*plain)->IsPinned());
}

TEST_F(TemporalPaletteTest, AZeroTimeoutClosesAsSoonAsThePointerLeaves) {
  auto window = Unpinned({{"temporal-timeout", "0"}});
  ASSERT_FALSE(Palette(*window)->IsPinned());
  ASSERT_TRUE(window->IsVisible());
  window->MouseExited();
  EXPECT_FALSE(window->IsVisible());
}

TEST_F(TemporalPaletteTest, ReenteringWithinTheTimeoutKeepsItOpenAndLeavingAgainTimesAfresh) {
  auto window = Unpinned();
  // The pointer watcher sees the pointer go and come back.
  bp::set_last_mouse_location(1400, 880);
  window->MouseExited();
  Advance(40);
  bp::set_last_mouse_location(window->GetBounds().x + window->GetBounds().width / 2,
                              window->GetBounds().y + window->GetBounds().height / 2);
  window->MouseEntered();
  Advance(100);
  EXPECT_TRUE(window->IsVisible());
  bp::set_last_mouse_location(1400, 880);
  window->MouseExited();
  Advance(58);
  EXPECT_TRUE(window->IsVisible());
  // One second is 60 ticks; the timer notices at its next 2-tick beat.
  Advance(4);
  EXPECT_FALSE(window->IsVisible());
}

TEST_F(TemporalPaletteTest, ABodyClickClosesAnUnpinnedPaletteOneTimeoutLater) {
  auto window = Unpinned();
  fw::Mac::TemporalPalette* palette = Palette(*window);
  const fw::Point body = BodyCentre(*palette);
  ASSERT_EQ(palette->HitTest(body), fw::kPartMove);
  window->MouseDown(body);
  window->MouseUp(body);
  Advance(58);
  EXPECT_TRUE(window->IsVisible());
  Advance(4);
  EXPECT_FALSE(window->IsVisible());
}

TEST_F(TemporalPaletteTest, PinningAgainBeforeTheTimeoutKeepsItOpen) {
  auto window = Shown({});
  fw::Mac::TemporalPalette* palette = Palette(*window);
  palette->OnMouseUp(PinCentre(*palette));
  ASSERT_FALSE(palette->IsPinned());
  Advance(30);
  palette->OnMouseUp(PinCentre(*palette));
  EXPECT_TRUE(palette->IsPinned());
  Advance(100);
  EXPECT_TRUE(window->IsVisible());
}

TEST_F(TemporalPaletteTest, UnpinningTurnsThePinFaceFromABarIntoARing) {
  auto window = Shown({});
  fw::Mac::TemporalPalette* palette = Palette(*window);
  const auto centre = [&] {
    const bp::cg::Context* pin = palette->GetPinImage();
    return pin != nullptr ? pin->PixelAt(pin->Width() / 2, pin->Height() / 2) & 0xFF : 0u;
  };
  ASSERT_EQ(palette->HitTest(PinCentre(*palette)), fw::kPartPin);
  EXPECT_LT(centre(), 100u);  // the bar's ink
  palette->OnMouseUp(PinCentre(*palette));
  EXPECT_GT(centre(), 180u);  // inside the ring: the disc's light grey
}

TEST_F(TemporalPaletteTest, ButtonsLightUpUnderThePointerOnly) {
  auto window = Shown({});
  fw::Mac::TemporalPalette* palette = Palette(*window);
  window->MouseMoved(CloseCentre(*palette));
  EXPECT_EQ(window->GetHitPart(), fw::kPartClose);
  EXPECT_EQ(palette->GetCloseButtonAlpha(), 0.8f);
  window->MouseMoved(PinCentre(*palette));
  EXPECT_EQ(palette->GetCloseButtonAlpha(), 0.15f);
  EXPECT_EQ(palette->GetPinButtonAlpha(), 0.8f);
  window->MouseMoved(BodyCentre(*palette));
  EXPECT_EQ(palette->GetPinButtonAlpha(), 0.15f);
  // Moving within the body redraws nothing.
  const uint32_t draws = window->DrawCount();
  window->MouseMoved({BodyCentre(*palette).x + 3, BodyCentre(*palette).y});
  EXPECT_EQ(window->DrawCount(), draws);
}

TEST_F(TemporalPaletteTest, FrameWidthAndButtonSizeKeepSinglePrecisionFactors) {
  for (const auto& [height, width] : {std::pair{1024, 5.0f}, {1200, 5.0f}, {1600, 7.0f}}) {
    UseDisplay(1440, height);
    auto window = Make({});
    EXPECT_EQ(Palette(*window)->GetFrameWidth(), width) << height;
  }
  EXPECT_EQ(fw::Mac::TemporalPalette::ButtonSize(100), 11);
  EXPECT_EQ(fw::Mac::TemporalPalette::ButtonSize(800), 95);
}

TEST_F(TemporalPaletteTest, EdgesAreFoundByThirdsOfTheFrameRect) {
  UseDisplay(1440, 1200);  // frame width 5
  auto window = Make({{"scale", "default:0.1101"}});
  fw::Mac::TemporalPalette* palette = Palette(*window);
  // The content frame 132 high: the square starts 13 and 19 in, 100 wide.
  const fw::IFrameworkObject::Rect frame = window->GetContentFrame();
  ASSERT_EQ(frame.height, 132);
  const fw::IFrameworkObject::Rect r = palette->GetFrameRect();
  ASSERT_EQ(r.width, 100);
  ASSERT_EQ(r.height, 100);
  const int32_t x = r.x, y = r.y;
  struct Case {
    int32_t dx, dy;
    int8_t code;
  };
  const Case cases[] = {
      {32, 50, 1}, {33, 50, -1}, {50, 50, -1},  {66, 50, -1}, {67, 50, 4},
      {50, 10, 3}, {50, 90, 2},  {10, 10, 5},   {10, 90, 6},  {90, 10, 7},
      {90, 90, 8}, {-40, 50, 1}, {200, 300, 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(palette->HitTestFrame({x + c.dx, y + c.dy}), c.code) << c.dx << "," << c.dy;
  // Outside the drawn shapes the edge codes answer.
  EXPECT_EQ(palette->HitTest({x + 10, y + 90}), 6);
}

TEST_F(TemporalPaletteTest, BackgroundAndForegroundAreOpaqueGreysAndOtherRolesTheTraits) {
  auto window = Make({});
  ut::DrawingTraits* traits = window->GetDrawingTraits();
  ASSERT_NE(traits, nullptr);
  const ut::ColorARGB fallback{1, 2, 3, 4};
  EXPECT_EQ(traits->GetColor(ut::DrawingTraits::kBackground, fallback),
            (ut::ColorARGB{255, 216, 216, 216}));
  EXPECT_EQ(traits->GetColor(ut::DrawingTraits::kForeground, fallback),
            (ut::ColorARGB{255, 63, 63, 63}));
  // As any element's own traits without a colour of their own answer.
  ut::DrawingTraits plain(nullptr);
  EXPECT_EQ(traits->GetColor(ut::DrawingTraits::kFrame, fallback),
            plain.GetColor(ut::DrawingTraits::kFrame, fallback));
}

}  // namespace
}  // namespace temporal_palette_test
