#include "platform/toolbox/window_content.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/desktop.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/port_context.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"

namespace window_content_test {

namespace pf = bw::platform;

uint32_t rgb(const pf::Surface& s, int32_t h, int32_t v) {
  return s.pixel(h, v) & 0xFFFFFF;
}

// Pixels clearly darker than the background inside a rectangle: text.
int dark_pixels(const pf::Surface& s, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  int n = 0;
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x)
      if (((s.pixel(x, y) >> 8) & 0xFF) < 0x80) ++n;
  return n;
}

bool have_theme_font() {
  int32_t w = 0, h = 0;
  return pf::GetThemeTextDimensions(L"A", 0, &w, &h) == pf::kNoErr;
}

// Fills its control red, or answers without drawing.
struct Painter {
  bool handle = true;
  bool through_port = false;
  int calls = 0;
};

pf::OSStatus Paint(pf::EventHandlerCallRef, pf::EventRef event, void* user) {
  auto* p = static_cast<Painter*>(user);
  ++p->calls;
  pf::cg::Context* context = nullptr;
  pf::GetEventParameter(event, pf::kEventParamCGContextRef, pf::typeCGContextRef, &context);
  pf::ControlRef control = nullptr;
  pf::GetEventParameter(event, pf::kEventParamDirectObject, pf::typeControlRef, &control);
  if (p->through_port) {
    // Straight into the port: y up from the content's bottom left.
    pf::WindowRef w = pf::GetControlOwner(control);
    pf::cg::Context* port = nullptr;
    if (pf::QDBeginCGContext(w, &port) == pf::kNoErr) {
      port->SetRGBFillColor(0, 0, 1, 1);
      const double height = w->bounds.bottom - w->bounds.top;
      port->FillRect(control->bounds.left, height - control->bounds.top - 10, 10, 10);
      pf::QDEndCGContext(w, &port);
    }
    return pf::kNoErr;
  }
  if (!p->handle) return pf::kEventNotHandledErr;
  context->SetRGBFillColor(1, 0, 0, 1);
  context->FillRect(0, 0, context->Width(), context->Height());
  return pf::kNoErr;
}

class WindowContent : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::SetHeadlessScreen({0, 0, 400, 300}, 0);
    const QDRect bounds = pf::qd_rect(50, 60, 200, 120);
    ASSERT_EQ(pf::CreateNewWindow(pf::kFloatingWindowClass, pf::kWindowCloseBoxAttribute, &bounds,
                                  &window_),
              pf::kNoErr);
    pf::SetThemeWindowBackground(window_, pf::kThemeBrushDialogBackgroundActive, true);
    pf::ShowWindow(window_);
  }
  void TearDown() override {
    pf::reset_windows_for_tests();
    pf::reset_cursor_for_tests();
  }
  pf::ControlRef Pane(const QDRect& r, Painter* painter) {
    pf::ControlRef pane = nullptr;
    pf::CreateUserPaneControl(window_, &r, 0, &pane);
    pf::ShowControl(pane);
    const pf::EventTypeSpec draw{pf::kEventClassControl, pf::kEventControlDraw};
    pf::InstallEventHandler(pf::GetControlEventTarget(pane), Paint, 1, &draw, painter, nullptr);
    return pane;
  }
  pf::WindowRef window_ = nullptr;
};

TEST_F(WindowContent, HandlersDrawInZOrderAndPortDrawingsLandInTheirPlace) {
  Painter red, port{true, true};
  Pane(QDRect{10, 10, 40, 40}, &red);
  // Drawn later, so over the red pane where they overlap.
  Pane(QDRect{20, 20, 60, 60}, &port);
  pf::ControlRef hidden = Pane(QDRect{0, 100, 20, 120}, &red);
  pf::HideControl(hidden);

  const pf::Surface* content = pf::toolbox_window_content(window_);
  ASSERT_NE(content, nullptr);
  ASSERT_EQ(content->width(), 200);
  EXPECT_EQ(rgb(*content, 0, 0), pf::kDialogBackgroundColour);
  EXPECT_EQ(rgb(*content, 15, 15), 0xFF0000u);
  EXPECT_EQ(rgb(*content, 25, 25), 0x0000FFu) << "the port drawing over the earlier sibling";
  EXPECT_EQ(rgb(*content, 35, 35), 0xFF0000u) << "outside the port's square";
  EXPECT_EQ(rgb(*content, 105, 5), pf::kDialogBackgroundColour) << "a hidden control";
  EXPECT_EQ(red.calls, 1);
  EXPECT_EQ(port.calls, 1);
}

TEST_F(WindowContent, ABevelButtonShowsItsPictureCentredAndShrunkToFit) {
  pf::cg::ArgbImage blue = pf::cg::MakeArgbImage(8, 8);
  blue.pixels.assign(64, 0xFF0000FFu);
  blue.pixels[0] = 0xFFFFFF00u;  // the picture's top-left corner: yellow
  pf::cg::ArgbImage large = pf::cg::MakeArgbImage(100, 100);
  large.pixels.assign(100 * 100, 0xFF00FF00u);
  struct Case {
    const char* what;
    const pf::cg::ArgbImage* image;
    QDRect bounds;
    int32_t h, v;  // a content point of the picture
    uint32_t shown;
  } cases[] = {
      {"its own size, upright", &blue, QDRect{10, 10, 30, 40}, 21, 16, 0xFFFF00u},
      {"the middle", &blue, QDRect{10, 10, 30, 40}, 25, 20, 0x0000FFu},
      {"shrunk into the frame", &large, QDRect{40, 10, 60, 40}, 25, 50, 0x00FF00u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pf::ControlButtonContentInfo content{pf::kControlContentCGImageRef, c.image};
    pf::ControlRef bevel = nullptr;
    ASSERT_EQ(pf::CreateBevelButtonControl(window_, &c.bounds, nullptr,
                                           pf::kControlBevelButtonSmallBevel, 0, &content, &bevel),
              pf::kNoErr);
    pf::ShowControl(bevel);
    EXPECT_EQ(rgb(*pf::toolbox_window_content(window_), c.h, c.v), c.shown);
    pf::DisposeControl(bevel);
  }
}

TEST_F(WindowContent, IsDrawnAgainOnlyWhenWhatItShowsChanged) {
  Painter red;
  pf::ControlRef pane = Pane(QDRect{0, 0, 10, 10}, &red);
  const uint32_t first = pf::window_content_draw_count();
  pf::toolbox_window_content(window_);
  pf::toolbox_window_content(window_);
  EXPECT_EQ(pf::window_content_draw_count(), first + 1) << "nothing changed between the two";

  const auto redrawn = [&](const char* what, auto change) {
    const uint32_t before = pf::window_content_draw_count();
    change();
    pf::toolbox_window_content(window_);
    EXPECT_EQ(pf::window_content_draw_count(), before + 1) << what;
  };
  redrawn("needs display", [&] { pf::HIViewSetNeedsDisplay(pane, true); });
  redrawn("a value",
          [&] { pf::SetControl32BitMaximum(pane, 5), pf::SetControl32BitValue(pane, 3); });
  redrawn("moved", [&] { pf::MoveControl(pane, 4, 4); });
  redrawn("resized window", [&] { pf::SizeWindow(window_, 180, 100, true); });
  redrawn("a port drawing made outside an update", [&] {
    pf::cg::Context* port = nullptr;
    ASSERT_EQ(pf::QDBeginCGContext(window_, &port), pf::kNoErr);
    pf::QDEndCGContext(window_, &port);
  });
  EXPECT_EQ(rgb(*pf::toolbox_window_content(window_), 6, 6), 0xFF0000u);

  // A window that keeps its own pixels is not drawn by the toolbox.
  pf::Surface own(180, 100);
  window_->surface = &own;
  EXPECT_EQ(pf::toolbox_window_content(window_), nullptr);
  window_->surface = nullptr;
}

TEST_F(WindowContent, StandardControlsShowTheirTextsAndStates) {
  if (!have_theme_font()) GTEST_SKIP() << "no theme font installed";
  Painter leave{false};
  pf::ControlRef button = nullptr;
  const std::wstring title = L"Reset";
  const QDRect button_r{80, 10, 100, 90};
  pf::CreatePushButtonControl(window_, &button_r, &title, &button);
  pf::ShowControl(button);
  // A handler that draws nothing and leaves the event: the standard look.
  const pf::EventTypeSpec draw{pf::kEventClassControl, pf::kEventControlDraw};
  pf::InstallEventHandler(pf::GetControlEventTarget(button), Paint, 1, &draw, &leave, nullptr);

  pf::ControlRef label = nullptr;
  const std::wstring text = L"Opacity";
  const QDRect label_r{10, 10, 26, 120};
  pf::CreateStaticTextControl(window_, &label_r, &text, nullptr, &label);
  pf::ShowControl(label);

  pf::ControlRef check = nullptr;
  const std::wstring grain = L"Grain";
  const QDRect check_r{40, 10, 58, 120};
  pf::CreateCheckBoxControl(window_, &check_r, &grain, 0, true, &check);
  pf::ShowControl(check);

  pf::Surface shown = *pf::toolbox_window_content(window_);
  EXPECT_GT(dark_pixels(shown, 10, 10, 120, 26), 20) << "the static text";
  EXPECT_GT(dark_pixels(shown, 30, 82, 80, 98), 15) << "the button's centred title";
  EXPECT_EQ(dark_pixels(shown, 11, 82, 20, 98), 0) << "left of the title: the face only";
  EXPECT_EQ(rgb(shown, 16, 49), 0xFFFFFFu) << "the empty check box";
  EXPECT_EQ(leave.calls, 1);

  pf::SetControl32BitValue(check, 1);
  pf::DisableControl(label);
  const pf::Surface& changed = *pf::toolbox_window_content(window_);
  EXPECT_GT(dark_pixels(changed, 10, 40, 22, 58), 5) << "the check mark";
  EXPECT_EQ(dark_pixels(changed, 10, 10, 120, 26), 0) << "disabled text is grey";
}

TEST_F(WindowContent, DesktopShowsThePaletteWithItsTitleAndTheSoftCursor) {
  Painter red;
  Pane(QDRect{0, 0, 20, 20}, &red);
  pf::SetWindowTitleWithCFString(window_, pf::PlatformString::fromUTF8("Brush Controls"));
  const pf::Surface d = pf::compose_desktop();
  EXPECT_EQ(rgb(d, 55, 65), 0xFF0000u) << "the pane at the content's corner";
  EXPECT_EQ(rgb(d, 100, 150), pf::kDialogBackgroundColour);
  const int32_t bar = pf::window_title_bar_height(window_);
  if (have_theme_font()) {
    EXPECT_GT(dark_pixels(d, 100, 60 - bar, 200, 59), 20) << "the title";
  }

  // A palette that resizes shows its grow box.
  EXPECT_EQ(rgb(d, 247, 174), pf::kDialogBackgroundColour);
  pf::ChangeWindowAttributes(window_, pf::kWindowResizableAttribute, 0);
  EXPECT_EQ(rgb(pf::compose_desktop(), 247, 174), pf::kGrowBoxRidgeColour);

  // The soft cursor: the arrow's tip at the mouse, over everything.
  pf::SetSoftCursor(true);
  pf::SendMouseEventToWindow(nullptr, pf::kEventMouseMoved, 150, 150, 0, 0);
  const pf::Surface with = pf::compose_desktop();
  EXPECT_EQ(rgb(with, 150, 152), 0xFFFFFFu) << "the arrow's white outline";
  EXPECT_EQ(rgb(with, 151, 153), 0x000000u) << "its black inside";
  EXPECT_EQ(rgb(with, 148, 150), pf::kDialogBackgroundColour) << "left of the hot spot";
  pf::SetSoftCursor(false);
  EXPECT_EQ(rgb(pf::compose_desktop(), 150, 152), pf::kDialogBackgroundColour);
}

TEST(DesktopMenuBar, ShowsTheMenuTitlesAndTheHighlightedOne) {
  pf::SetHeadlessScreen({0, 0, 400, 100}, 0);
  if (!have_theme_font()) GTEST_SKIP() << "no theme font installed";
  pf::InsertMenu(pf::NewMenu(128, "\x14"), 0);  // a symbol title shows nothing
  pf::InsertMenu(pf::NewMenu(129, "File"), 0);
  pf::InsertMenu(pf::NewMenu(130, "Edit"), 0);
  const pf::Surface d = pf::compose_desktop();
  EXPECT_GT(dark_pixels(d, 0, 0, 60, 21), 15) << "the first title, at the bar's left";
  EXPECT_GT(dark_pixels(d, 40, 0, 120, 21), 15) << "the second after it";
  EXPECT_EQ(rgb(d, 5, 3), pf::kMenuBarColour);
  pf::HiliteMenu(130);
  const pf::Surface lit = pf::compose_desktop();
  EXPECT_EQ(rgb(lit, 5, 3), pf::kMenuBarColour);
  int selection = 0;
  for (int32_t x = 0; x < 200; ++x) selection += rgb(lit, x, 2) == pf::kPopUpHiliteColour;
  EXPECT_GT(selection, 20) << "the highlighted title's box";
  pf::reset_menu_manager_for_tests();
  pf::reset_windows_for_tests();
}

TEST(CursorArgb, OneBitImagesBecomeBlackWhiteAndClear) {
  pf::CursorImage image;
  image.data[0] = 0x8000;  // data and mask: black
  image.mask[0] = 0xC000;  // mask only: white
  image.data[1] = 0x4000;  // data outside the mask: black too
  const std::vector<uint32_t> argb = pf::cursor_argb(image);
  ASSERT_EQ(argb.size(), 256u);
  EXPECT_EQ(argb[0], 0xFF000000u);
  EXPECT_EQ(argb[1], 0xFFFFFFFFu);
  EXPECT_EQ(argb[2], 0u);
  EXPECT_EQ(argb[17], 0xFF000000u);
  image.argb.assign(256, 0x80FF0000u);
  EXPECT_EQ(pf::cursor_argb(image)[5], 0x80FF0000u) << "a colour cursor's own pixels";
}

}  // namespace window_content_test
