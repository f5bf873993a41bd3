// The drawn button's layers and the pictures the peer derives for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"
#include "app/framework/NativePicture.h"
#include "app/framework/mac/ButtonPeer.h"
#include "app/framework/mac/Color.h"
#include "app/framework/widgets/Badge.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "peer_test_host.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/cg/picture_codecs.h"
#include "platform/toolbox/drag.h"
#include "tests/support/content_folders.h"
#include "tests/support/test_env.h"

namespace peertest {

namespace {

namespace bp = bw::platform;
namespace cg = bw::platform::cg;
namespace db = Quarn::Brushwerk::DataBinding;
namespace ut = Quarn::Brushwerk::Utility;
using Op = cg::RecordedOperation;

std::unique_ptr<ut::NativePicture> Solid(int32_t w, int32_t h, uint32_t pixel) {
  std::vector<uint32_t> pixels(size_t(w) * size_t(h), pixel);
  return std::make_unique<ut::PixelPicture>(pixels.data(), w, h);
}

// The peer's drawing of one draw event, recorded.
std::vector<Op> DrawRecorded(mac::Button* b, int32_t w, int32_t h) {
  cg::Context context(w, h);
  context.RecordOperations(true);
  bp::EventRef draw = nullptr;
  bp::CreateEvent(bp::kEventClassControl, bp::kEventControlDraw, &draw);
  cg::Context* ref = &context;
  bp::SetEventParameter(draw, bp::kEventParamCGContextRef, bp::typeCGContextRef, ref);
  EXPECT_EQ(bp::SendEventToEventTarget(draw, bp::GetControlEventTarget(b->GetControl())),
            bp::kNoErr);
  bp::ReleaseEvent(draw);
  return context.Operations();
}

std::vector<Op> Images(const std::vector<Op>& ops) {
  std::vector<Op> images;
  std::copy_if(ops.begin(), ops.end(), std::back_inserter(images),
               [](const Op& op) { return op.kind == Op::kDrawImage; });
  return images;
}

// Colour within 2 per channel (a half-covered edge is unpremultiplied).
bool Near(uint32_t pixel, uint32_t rgb) {
  for (int shift : {0, 8, 16}) {
    const int a = int(pixel >> shift & 0xFF), b = int(rgb >> shift & 0xFF);
    if (a - b > 2 || b - a > 2) return false;
  }
  return (pixel >> 24) != 0;
}

Attributes Pane(Attributes more = {}) {
  Attributes a{
      {"image-button-type", "iconic"}, {"x", "10"}, {"y", "20"}, {"width", "40"}, {"height", "30"}};
  for (auto& [k, v] : more) a[k] = v;
  return a;
}

class Clicks : public db::EventResponder {
 public:
  explicit Clicks(const std::string& name) : EventResponder(name) {}
  void OnClick(db::IEventSender*, db::IEventArguments*) override { ++count; }
  int count = 0;
};

class Pressed : public mac::Button {
 public:
  using Button::Button;
  void HandleMouseDown() override { ++presses, Button::HandleMouseDown(); }
  int presses = 0;
};

}  // namespace

class ButtonDrawing : public ::testing::Test {
 protected:
  Host host;
};

TEST_F(ButtonDrawing, DrawsThePictureUprightInTheMiddleBetweenBackgroundAndBorder) {
  auto* b =
      Make<mac::Button>(&host, Pane({{"image-button-type", "iconic show-border no-background"}}));
  auto picture = Solid(10, 6, 0xFF102030);
  b->SetNativePicture(picture.get());
  const std::vector<Op> ops = DrawRecorded(b, 40, 30);
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops.front().kind, Op::kFillRect);
  EXPECT_EQ(ops.back().kind, Op::kStrokeRect);
  const Op& image = ops[1];
  ASSERT_EQ(image.kind, Op::kDrawImage);
  EXPECT_EQ((std::vector<double>{image.x, image.y, image.width, image.height}),
            (std::vector<double>{15, 12, 10, 6}));
  EXPECT_EQ(image.x2, 10);

  // The pixels stand upright: a picture red on top, blue below.
  std::vector<uint32_t> halves(4 * 4, 0xFFFF0000);
  std::fill(halves.begin() + 8, halves.end(), 0xFF0000FF);
  ut::PixelPicture split(halves.data(), 4, 4);
  b->SetNativePicture(&split);
  cg::Context context(40, 30);
  b->Draw(&context);
  EXPECT_EQ(context.PixelAt(20, 14), 0xFFFF0000u);
  EXPECT_EQ(context.PixelAt(20, 16), 0xFF0000FFu);
}

TEST_F(ButtonDrawing, ACaptionIsDrawnRightOfThePictureAndMeasuredWithIt) {
  auto* b = Make<mac::Button>(&host, Pane({{"caption", "Wet"}}));
  auto* plain = Make<mac::Button>(&host, Pane());
  cg::Context with(40, 30), without(40, 30);
  b->Draw(&with);
  plain->Draw(&without);
  // The text lies in the box from a third of the height down.
  int differing = 0;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      if (with.PixelAt(x, y) == without.PixelAt(x, y)) continue;
      ++differing;
      EXPECT_GE(y, 10);
    }
  EXPECT_GT(differing, 0);

  const ut::Size size = b->GetCaptionSize();
  EXPECT_EQ(size.x, mac::GetThemeTextSize(L"Wet").x + b->GetNormalHeight());
  EXPECT_EQ(size.y, b->GetNormalHeight());
  b->SetTextStyle(0x40);
  EXPECT_EQ(b->GetCaptionSize().x, std::max(size.x, b->GetNormalWidth()));
}

TEST_F(ButtonDrawing, ListItemPicturesAreRoundedBorderedAndBuiltOnce) {
  auto* b = Make<mac::Button>(
      &host,
      Pane({{"width", "40"}, {"height", "40"}, {"image-button-type", "iconic no-background"}}));
  auto picture = Solid(20, 10, 0xFF00FF00);
  b->SetNativePicture(picture.get());
  b->BuildListItemImages();
  ut::NativePicture* hover = b->GetListItemImage(fw::Button::kStateHover);
  ut::NativePicture* pressed = b->GetListItemImage(fw::Button::kStatePressed);
  ut::NativePicture* normal = b->GetListItemImage(fw::Button::kStateNormal);
  ASSERT_NE(hover, nullptr);
  ASSERT_NE(pressed, nullptr);
  ASSERT_NE(normal, nullptr);
  EXPECT_EQ(b->GetListItemImage(fw::Button::kStatePushed), pressed);
  using Traits = ut::DrawingTraits;
  const auto border = [b](Traits::ColorRole role, uint32_t pixel) {
    return ut::TraitsColor(b->GetDrawingTraits(), role, pixel).ToARGB() & 0xFFFFFF;
  };
  struct Case {
    ut::NativePicture* picture;
    uint32_t border;
  } cases[] = {{hover, border(Traits::kHotTrack, 0x00EE9A00)},
               {pressed, border(Traits::kSelected, 0x006CA6CD)},
               {normal, border(Traits::kThinBorder, 0x008B8989)}};
  for (const Case& c : cases) {
    const cg::ArgbImage& image = *c.picture->GetImage();
    ASSERT_EQ(image.width, 40);
    ASSERT_EQ(image.height, 40);
    EXPECT_EQ(image.At(0, 0) >> 24, 0u) << "the corner is cut";
    EXPECT_TRUE(Near(image.At(20, 0), c.border)) << std::hex << image.At(20, 0);
    EXPECT_EQ(image.At(20, 20), 0xFF00FF00u) << "the picture in the middle";
    // Wider than tall: the box keeps the proportions, centred vertically.
    EXPECT_EQ(image.At(20, 8) >> 24, 0u);
  }
  // A redraw uses them as they are.
  DrawRecorded(b, 40, 40);
  DrawRecorded(b, 40, 40);
  EXPECT_EQ(b->GetListItemImage(fw::Button::kStateHover), hover);
  const std::vector<Op> images = Images(DrawRecorded(b, 40, 40));
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].x2, 40) << "the list item's picture, not the plain one";
}

TEST_F(ButtonDrawing, ARoundedImageIsTheMiddleAtTheButtonsSize) {
  auto* b = Make<mac::Button>(&host, Pane());
  EXPECT_EQ(b->MakeRoundedImage(nullptr), nullptr);
  std::vector<uint32_t> pixels(60 * 60, 0xFF000000);
  pixels[30 * 60 + 30] = 0xFFFFFFFF;  // the middle
  ut::PixelPicture source(pixels.data(), 60, 60);
  std::unique_ptr<ut::NativePicture> rounded(b->MakeRoundedImage(&source));
  ASSERT_NE(rounded, nullptr);
  const cg::ArgbImage& image = *rounded->GetImage();
  EXPECT_EQ(image.width, 40);
  EXPECT_EQ(image.height, 30);
  EXPECT_EQ(image.At(0, 0) >> 24, 0u);
  EXPECT_EQ(image.At(39, 29) >> 24, 0u);
  EXPECT_EQ(image.At(20, 15), 0xFFFFFFFFu);
  EXPECT_EQ(image.At(20, 16), 0xFF000000u);
}

TEST_F(ButtonDrawing, ABadgeInItsCornerTakesTheClickAndIsDrawnThere) {
  const auto resources = bwtest::FreshDir("button-badge");
  const auto images = resources / "Support" / "Images";
  std::filesystem::create_directories(images);
  std::vector<uint8_t> png;
  cg::ArgbImage on = cg::MakeArgbImage(8, 8);
  std::fill(on.pixels.begin(), on.pixels.end(), 0xFF00FF00u);
  ASSERT_TRUE(cg::EncodePngBytes(on, &png));
  bwtest::WriteFileBytes(images / "on.png", std::string(png.begin(), png.end()));
  bwtest::ContentFoldersForTest folders(resources, {{1003, 6, "Support"}});
  install_frameworkwidgets_services();

  Clicks responder("button-badge-responder");
  db::DataSource<bool> state("button-badge-state", true, false);
  auto* b = Make<Pressed>(&host, Pane({{"width", "50"}, {"height", "50"}}));
  fw::Badge* badge = b->AttachBadge(L"on.png", L"", fw::Button::kAlignTopRight, 20, 0,
                                    "event-responder:button-badge-responder", &state, nullptr);
  ASSERT_NE(badge, nullptr);
  b->ApplyBounds();
  ASSERT_NE(badge->GetMainPicture(), nullptr);
  // The rectangle is (10, 20)-(60, 70); the badge's corner 8 x 8.
  struct Case {
    int32_t h, v;
    bool badge;
  } cases[] = {{55, 22, true}, {51, 22, false}, {55, 29, false}, {30, 40, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.h) + "," + std::to_string(c.v));
    EXPECT_EQ(b->HitsBadge(QDPoint{int16_t(c.v), int16_t(c.h)}), c.badge);
    const int before = responder.count, presses = b->presses;
    bp::SendMouseEvent(bp::kEventMouseDown, kContentLeft + c.h, kContentTop + c.v, 1, 0);
    bp::SendMouseEvent(bp::kEventMouseUp, kContentLeft + c.h, kContentTop + c.v, 1, 0);
    EXPECT_EQ(responder.count - before, c.badge ? 1 : 0);
    EXPECT_EQ(b->presses - presses, c.badge ? 0 : 1);
  }
  const std::vector<Op> drawn = Images(DrawRecorded(b, 50, 50));
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ((std::vector<double>{drawn.back().x, drawn.back().y, drawn.back().width}),
            (std::vector<double>{42, 0, 8}));
}

TEST_F(ButtonDrawing, TheTintedUnderlayIsMadeOnceAndAgainOnlyForANewSize) {
  const auto resources = bwtest::FreshDir("button-underlay");
  const auto images = resources / "Support" / "Images";
  std::filesystem::create_directories(images);
  std::vector<uint8_t> png;
  cg::ArgbImage under = cg::MakeArgbImage(10, 10);
  std::fill(under.pixels.begin(), under.pixels.end(), 0xFF202020u);
  ASSERT_TRUE(cg::EncodePngBytes(under, &png));
  bwtest::WriteFileBytes(images / "under.png", std::string(png.begin(), png.end()));
  bwtest::ContentFoldersForTest folders(resources, {{1003, 6, "Support"}});

  auto* b = Make<mac::Button>(&host, Pane({{"image-file", "underlay:under.png;"},
                                           {"image-button-type", "iconic no-background"},
                                           {"color", "0xff400000"}}));
  ASSERT_NE(b->GetUnderlayPicture(), nullptr);
  const std::vector<Op> first = Images(DrawRecorded(b, 40, 30));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ((std::vector<double>{first[0].x, first[0].y, first[0].width}),
            (std::vector<double>{15, 10, 10}));
  const ut::NativePicture* tinted = b->GetTintedUnderlay();
  ASSERT_NE(tinted, nullptr);
  EXPECT_EQ(tinted->GetImage()->At(0, 0), 0xFF602020u) << "the foreground colour added";
  DrawRecorded(b, 40, 30);
  EXPECT_EQ(b->GetTintedUnderlay(), tinted);
  b->SetBounds(10, 20, 40, 30);  // the same size keeps it
  EXPECT_EQ(b->GetTintedUnderlay(), tinted);
  b->SetBounds(10, 20, 50, 30);
  EXPECT_EQ(b->GetTintedUnderlay(), nullptr);
  DrawRecorded(b, 50, 30);
  EXPECT_NE(b->GetTintedUnderlay(), nullptr);
}

TEST_F(ButtonDrawing, ABevelShowsItsPictureOrItsDisabledPicture) {
  auto* b = Make<mac::Button>(&host, {{"width", "30"}, {"height", "30"}});
  auto picture = Solid(12, 12, 0xFF804020);
  b->SetNativePicture(picture.get());
  EXPECT_EQ(b->GetControl()->content.contentType, bp::kControlContentCGImageRef);
  EXPECT_EQ(b->GetControl()->content.image, b->GetMainPicture()->GetImage());
  b->Disable();
  b->UpdateNativeImage();
  EXPECT_EQ(b->GetControl()->content.image, b->GetDisabledPicture()->GetImage());
}

TEST_F(ButtonDrawing, ScreenBoundsAndDragTrackingOfAnEmbeddedButton) {
  auto* b = Make<mac::Button>(&host, Pane());
  const fw::Button::Rect screen = b->GetScreenBounds();
  EXPECT_EQ((std::vector<int32_t>{screen.x, screen.y, screen.width, screen.height}),
            (std::vector<int32_t>{kContentLeft + 10, kContentTop + 20, 40, 30}));
  b->EnableDragTracking();
  EXPECT_FALSE(bp::IsControlDragTrackingEnabled(b->GetControl()));
  auto* embedded = Make<mac::Button>(&host, Pane({{"embed", "true"}}));
  embedded->EnableDragTracking();
  EXPECT_TRUE(bp::IsAutomaticControlDragTrackingEnabledForWindow(host.window));
  EXPECT_TRUE(bp::IsControlDragTrackingEnabled(embedded->GetControl()));
}

}  // namespace peertest
