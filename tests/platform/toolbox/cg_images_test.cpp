// Pictures into and out of the drawing context, and clipping to a path.
#include <gtest/gtest.h>

#include <vector>

#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/cg/window_controls.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"

namespace {

namespace cg = bw::platform::cg;

// Red on the top row, blue on the bottom one.
cg::ArgbImage TwoRows() {
  cg::ArgbImage image = cg::MakeArgbImage(2, 2);
  image.pixels = {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF};
  return image;
}

TEST(CgImages, AnImageStandsUprightInAFlippedSpaceAsTheToolboxDrawsIt) {
  cg::Context flipped(4, 4);
  flipped.Translate(0, 4);
  flipped.Scale(1, -1);
  flipped.DrawImage(TwoRows(), 0, 0, 4, 4);
  EXPECT_EQ(flipped.PixelAt(1, 0), 0xFFFF0000u);
  EXPECT_EQ(flipped.PixelAt(1, 3), 0xFF0000FFu);

  cg::Context device(4, 4);
  device.RecordOperations(true);
  device.DrawImage(TwoRows(), 0, 0, 4, 4);
  EXPECT_EQ(device.PixelAt(1, 0), 0xFF0000FFu);
  ASSERT_EQ(device.Operations().size(), 1u);
  const cg::RecordedOperation& op = device.Operations()[0];
  EXPECT_EQ(op.kind, cg::RecordedOperation::kDrawImage);
  EXPECT_EQ((std::vector<double>{op.x, op.y, op.width, op.height, op.x2, op.y2}),
            (std::vector<double>{0, 0, 4, 4, 2, 2}));

  // Nothing for an empty image or rectangle.
  device.DrawImage(cg::ArgbImage{}, 0, 0, 4, 4);
  device.DrawImage(TwoRows(), 0, 0, 0, 4);
  EXPECT_EQ(device.Operations().size(), 1u);
}

TEST(CgImages, TranslucentPixelsRoundTripThroughTheContext) {
  cg::ArgbImage image = cg::MakeArgbImage(3, 1);
  image.pixels = {0x80FF8000, 0x00123456, 0xFF102030};
  cg::Context context(3, 1);
  context.Translate(0, 1);
  context.Scale(1, -1);
  context.DrawImage(image, 0, 0, 3, 1);
  const cg::ArgbImage copy = context.CopyImage();
  ASSERT_EQ(copy.width, 3);
  ASSERT_EQ(copy.height, 1);
  EXPECT_EQ(copy.At(0, 0), 0x80FF8000u);
  EXPECT_EQ(copy.At(1, 0), 0u) << "a transparent pixel has no colour";
  EXPECT_EQ(copy.At(2, 0), 0xFF102030u);
  EXPECT_TRUE(cg::Context(0, 5).CopyImage().IsEmpty());
}

TEST(CgImages, CopiedPixelsAreTheSourcesAsTheyAreWhateverTheClip) {
  cg::Context source(6, 4), copy(6, 4);
  source.SetRGBFillColor(1, 0, 0, 0.5);
  source.FillRect(1, 1, 3, 2);
  copy.SetRGBFillColor(0, 0, 1, 1);
  copy.FillRect(0, 0, 6, 4);
  copy.ClipToRect(0, 0, 2, 2);
  ASSERT_TRUE(copy.CopyPixelsFrom(source));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(copy.PixelAt(x, y), source.PixelAt(x, y));
  // Later drawing starts from the copied pixels.
  copy.SetRGBFillColor(0, 1, 0, 1);
  copy.FillRect(0, 0, 1, 1);
  EXPECT_EQ(copy.PixelAt(0, 0), 0xFF00FF00u);
  EXPECT_EQ(copy.PixelAt(2, 1), source.PixelAt(2, 1));
  cg::Context other(5, 4);
  EXPECT_FALSE(other.CopyPixelsFrom(source));
  EXPECT_FALSE(source.CopyPixelsFrom(source));
  EXPECT_EQ(other.PixelAt(2, 1), 0u);
}

TEST(CgImages, ClippingToAPathKeepsTheDrawingInsideIt) {
  cg::Context context(20, 20);
  context.SaveState();
  context.MoveTo(0, 0);
  context.LineTo(20, 0);
  context.LineTo(0, 20);
  context.ClosePath();
  context.ClipToPath();
  context.SetRGBFillColor(0, 1, 0, 1);
  context.FillRect(0, 0, 20, 20);
  context.RestoreState();
  EXPECT_EQ(context.PixelAt(2, 2), 0xFF00FF00u);
  EXPECT_EQ(context.PixelAt(17, 17), 0u);
  // The clip goes with the restored state; an empty path clips everything.
  context.SaveState();
  context.ClipToPath();
  context.FillRect(0, 0, 20, 20);
  context.RestoreState();
  EXPECT_EQ(context.PixelAt(17, 17), 0u);
  context.FillRect(0, 0, 20, 20);
  EXPECT_EQ(context.PixelAt(17, 17), 0xFF000000u);
}

}  // namespace

namespace {

namespace bp = bw::platform;

// Fills its control's whole area (as the context gives it) in one colour.
bp::OSStatus FillOwnArea(bp::EventHandlerCallRef, bp::EventRef event, void* user) {
  cg::Context* context = nullptr;
  bp::GetEventParameter(event, bp::kEventParamCGContextRef, bp::typeCGContextRef, &context);
  const auto rgb = *static_cast<const std::vector<double>*>(user);
  context->SetRGBFillColor(rgb[0], rgb[1], rgb[2], 1);
  context->FillRect(-100, -100, 400, 400);
  return bp::kNoErr;
}

TEST(WindowControls, DrawsVisibleControlsBackToFrontEachInItsOwnBounds) {
  bp::WindowRef window = bp::NewWindow({0, 0, 40, 20}, "controls", true, 0, true, false, 0);
  const bp::EventTypeSpec draw{bp::kEventClassControl, bp::kEventControlDraw};
  const std::vector<double> red{1, 0, 0}, green{0, 1, 0}, blue{0, 0, 1};
  const auto pane = [&](QDRect r, const std::vector<double>* colour) {
    bp::ControlRef control = nullptr;
    bp::CreateUserPaneControl(window, &r, 0, &control);
    bp::SetControlVisibility(control, true, false);
    if (colour != nullptr)
      bp::InstallEventHandler(bp::GetControlEventTarget(control), FillOwnArea, 1, &draw,
                              const_cast<std::vector<double>*>(colour), nullptr);
    return control;
  };
  pane(QDRect{0, 0, 20, 20}, &red);     // top, left, bottom, right
  pane(QDRect{0, 10, 20, 30}, &green);  // in front of the red one
  bp::ControlRef hidden = pane(QDRect{0, 30, 20, 40}, &blue);
  bp::ControlRef inside = pane(QDRect{0, 30, 10, 40}, &green);
  bp::EmbedControl(inside, hidden);
  bp::SetControlVisibility(hidden, false, false);
  pane(QDRect{10, 0, 20, 40}, nullptr);  // draws nothing

  cg::Context context(40, 20);
  EXPECT_EQ(cg::DrawWindowControls(window, &context), 2);
  EXPECT_EQ(context.PixelAt(5, 5), 0xFFFF0000u);
  EXPECT_EQ(context.PixelAt(15, 5), 0xFF00FF00u);
  EXPECT_EQ(context.PixelAt(35, 5), 0u) << "a hidden control hides what it holds";
  EXPECT_EQ(cg::DrawWindowControls(nullptr, &context), 0);
  bp::DisposeWindow(window);
}

// The look of a control nobody draws: its whole area in green.
void PaintGreen(bp::Control*, cg::Context* context, void* calls) {
  ++*static_cast<int*>(calls);
  context->SetRGBFillColor(0, 1, 0, 1);
  context->FillRect(-100, -100, 400, 400);
}

TEST(WindowControls, UndrawnControlsGetTheLookIntoTheCallersOwnPixels) {
  bp::WindowRef window = bp::NewWindow({0, 0, 40, 20}, "looks", true, 0, true, false, 0);
  const bp::EventTypeSpec draw{bp::kEventClassControl, bp::kEventControlDraw};
  const std::vector<double> red{1, 0, 0};
  QDRect left{0, 0, 20, 20}, right{0, 20, 20, 40};  // top, left, bottom, right
  bp::ControlRef drawn = nullptr, undrawn = nullptr;
  bp::CreateUserPaneControl(window, &left, 0, &drawn);
  bp::CreateUserPaneControl(window, &right, 0, &undrawn);
  bp::SetControlVisibility(drawn, true, false);
  bp::SetControlVisibility(undrawn, true, false);
  bp::InstallEventHandler(bp::GetControlEventTarget(drawn), FillOwnArea, 1, &draw,
                          const_cast<std::vector<double>*>(&red), nullptr);

  // A window surface's words: 0x00RRGGBB, the top byte left alone.
  std::vector<uint32_t> pixels(40 * 20, 0x00FFFFFFu);
  int looks = 0;
  {
    cg::Context context(pixels.data(), 40, 20, 40 * 4);
    ASSERT_TRUE(context.IsValid());
    EXPECT_EQ(cg::DrawWindowControls(window, &context, PaintGreen, &looks), 1);
    EXPECT_EQ(context.PixelAt(5, 5), 0xFFFF0000u) << "an opaque context answers opaque pixels";
  }
  EXPECT_EQ(looks, 1);
  EXPECT_EQ(pixels[5 * 40 + 5] & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(pixels[5 * 40 + 30] & 0xFFFFFFu, 0x00FF00u) << "the look, clipped to its control";
  cg::Context too_short(pixels.data(), 40, 20, 39 * 4);
  EXPECT_FALSE(too_short.IsValid());
  bp::DisposeWindow(window);
}

// Disposes of the control its user data names while drawing.
bp::OSStatus DisposeOther(bp::EventHandlerCallRef, bp::EventRef, void* other) {
  bp::DisposeControl(*static_cast<bp::ControlRef*>(other));
  return bp::kNoErr;
}

TEST(WindowControls, AControlDisposedWhileAnotherDrawsIsSkipped) {
  bp::WindowRef window = bp::NewWindow({0, 0, 40, 20}, "dispose", true, 0, true, false, 0);
  const bp::EventTypeSpec draw{bp::kEventClassControl, bp::kEventControlDraw};
  QDRect r{0, 0, 20, 20};
  bp::ControlRef first = nullptr, second = nullptr, inside = nullptr;
  bp::CreateUserPaneControl(window, &r, 0, &first);
  bp::CreateUserPaneControl(window, &r, 0, &second);
  bp::CreateUserPaneControl(window, &r, 0, &inside);
  bp::EmbedControl(inside, second);
  for (bp::ControlRef c : {first, second, inside}) bp::SetControlVisibility(c, true, false);
  bp::InstallEventHandler(bp::GetControlEventTarget(first), DisposeOther, 1, &draw, &second,
                          nullptr);
  cg::Context context(40, 20);
  EXPECT_EQ(cg::DrawWindowControls(window, &context), 1) << "the second and what it held are gone";
  bp::DisposeWindow(window);
}

}  // namespace
