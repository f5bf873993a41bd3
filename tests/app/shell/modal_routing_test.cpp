#include "app/shell/ModalRouting.h"

#include <gtest/gtest.h>

namespace {

using P = ModalWindowPart;
using A = ModalAction;

const ModalTarget kDocument{false, false, true, true, false, false};
const ModalTarget kFrameStack{false, false, true, false, true, false};
const ModalTarget kPalette{false, false, true, false, false, false};
const ModalTarget kDialog{false, true, false, false, false, true};
const ModalTarget kBareWindow{false, false, false, false, false, false};
const ModalTarget kNoWindow{true, false, false, false, false, false};

TEST(ModalRouting, MouseDownsByPartAndWindow) {
  struct Case {
    P part;
    ModalTarget target;
    A want;
  } cases[] = {
      {P::kContent, kDocument, A::kNothing},  // no beep in a document window
      {P::kContent, kFrameStack, A::kBeep},      {P::kContent, kPalette, A::kObjectClick},
      {P::kContent, kDialog, A::kPreviewClick},  {P::kContent, kBareWindow, A::kBeep},
      {P::kTitleBar, kPalette, A::kObjectDrag},  {P::kTitleBar, kDialog, A::kDragDialog},
      {P::kTitleBar, kBareWindow, A::kBeep},     {P::kGrowBox, kPalette, A::kObjectGrow},
      {P::kGrowBox, kBareWindow, A::kNothing},   {P::kCloseBox, kPalette, A::kArrowThenBeep},
      {P::kZoomOut, kPalette, A::kTrackZoom},    {P::kMenuBar, kNoWindow, A::kMenuSelect},
      {P::kSystemWindow, kNoWindow, A::kBeep},   {P::kDesktop, kNoWindow, A::kBeep},
      {static_cast<P>(42), kNoWindow, A::kBeep},
  };
  for (const Case& c : cases)
    EXPECT_EQ(modal_mouse_down_action(c.part, c.target), c.want) << int(c.part);
}

TEST(ModalRouting, MenuChoices) {
  EXPECT_EQ(modal_menu_choice_action(1, 1), ModalMenuAction::kBeep);
  EXPECT_EQ(modal_menu_choice_action(1, 3), ModalMenuAction::kRunCommand);
  EXPECT_EQ(modal_menu_choice_action(128, 2), ModalMenuAction::kBeep);
  EXPECT_EQ(modal_menu_choice_action(0, 0), ModalMenuAction::kNothing);
}

TEST(ModalRouting, CursorOverWindows) {
  EXPECT_EQ(modal_null_event_cursor(P::kContent, kDocument), ModalCursor::kRefused);
  EXPECT_EQ(modal_null_event_cursor(P::kContent, kFrameStack), ModalCursor::kRefused);
  EXPECT_EQ(modal_null_event_cursor(P::kContent, kPalette), ModalCursor::kObjectCursor);
  EXPECT_EQ(modal_null_event_cursor(P::kContent, kDialog), ModalCursor::kPreviewCursor);
  ModalTarget plain_dialog = kDialog;
  plain_dialog.preview_open = false;
  EXPECT_EQ(modal_null_event_cursor(P::kContent, plain_dialog), ModalCursor::kArrow);
  EXPECT_EQ(modal_null_event_cursor(P::kContent, kBareWindow), ModalCursor::kArrow);
  EXPECT_EQ(modal_null_event_cursor(P::kTitleBar, kDocument), ModalCursor::kArrow);
}

TEST(ModalRouting, UpdatePumpStopsAtTheSameWindowTwice) {
  int a = 0, b = 0;
  UpdatePumpGuard guard;
  EXPECT_TRUE(guard.Admit(&a));
  EXPECT_TRUE(guard.Admit(&b));
  EXPECT_TRUE(guard.Admit(&a));
  EXPECT_FALSE(guard.Admit(&a));
  EXPECT_FALSE(UpdatePumpGuard{}.Admit(nullptr));
}

}  // namespace
