#include "app/shell/ModalDispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/document/model/DocumentCursor.h"
#include "app/menus/CommandTable.h"
#include "app/palettes/WindowList.h"
#include "app/services/EffectPreview.h"
#include "foundation/VXToolbox.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/window.h"

namespace {

namespace pf = bw::platform;

struct ModalRecord {
  std::vector<std::string> calls;
  int16_t cursor = 0;
  std::vector<int32_t> menus_run;
};
ModalRecord& modal_rec() {
  static ModalRecord r;
  return r;
}

// A document window and a palette (a compiled palette object) beside the
// dialog, each recording what reached it.
class ModalDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    modal_rec() = ModalRecord{};
    pf::reset_windows_for_tests();
    pf::reset_events_for_tests();
    reset_window_list_for_tests();
    bw::platform::cursor_shown.connect([](int32_t id) { modal_rec().cursor = int16_t(id); });

    document_ = pf::NewWindow({0, 100, 200, 300}, "doc", true, 8, true, true, 0);
    init_window_kind(&doc_, wk_document);
    doc_.update = [](window_object*, const EventRecord&) {
      modal_rec().calls.push_back("doc update");
    };
    doc_.attach(&doc_, document_);
    palette_window_ = pf::NewWindow({400, 100, 600, 300}, "palette", true, 4, true, true, 0);
    init_window_kind(&palette_, wk_compiled_palette);
    palette_.click = [](window_object*, const EventRecord& e) {
      modal_rec().calls.push_back("palette click " + std::to_string(e.h) + "," +
                                  std::to_string(e.v) + (in_modal_dispatch() ? " modal" : ""));
    };
    palette_.attach(&palette_, palette_window_);
    dialog_ = pf::NewWindow({700, 100, 900, 200}, "dialog", true, 1, true, false, 0);
  }
  void TearDown() override {
    reset_window_list_for_tests();
    pf::reset_windows_for_tests();
  }
  bool Handle(const pf::EventRecord& e) {
    return handle_event_during_modal_dialog(e, dialog_, false);
  }
  static pf::EventRecord At(uint16_t what, int32_t h, int32_t v) {
    pf::EventRecord e;
    e.what = what;
    e.h = h;
    e.v = v;
    return e;
  }
  static pf::EventRecord Update(pf::WindowRef w) {
    pf::EventRecord e;
    e.what = pf::kUpdateEvent;
    e.message = reinterpret_cast<uintptr_t>(w);
    return e;
  }

  pf::WindowRef document_ = nullptr, palette_window_ = nullptr, dialog_ = nullptr;
  window_object doc_, palette_;
};

TEST_F(ModalDispatch, DocumentContentRefusesQuietlyAndShowsTheRefusedCursor) {
  const uint32_t beeps = BeepCount();
  EXPECT_TRUE(Handle(At(pf::kMouseDownEvent, 50, 150)));
  EXPECT_EQ(BeepCount(), beeps);
  EXPECT_TRUE(modal_rec().calls.empty());
  Handle(At(pf::kNullEvent, 50, 150));
  EXPECT_EQ(modal_rec().cursor, 154);
  // The desktop and a close box beep once each.
  Handle(At(pf::kMouseDownEvent, 1000, 1000));
  EXPECT_EQ(BeepCount(), beeps + 1);
}

TEST_F(ModalDispatch, PaletteClicksRunInModalDispatchAndTheDialogComesBack) {
  EXPECT_TRUE(Handle(At(pf::kMouseDownEvent, 410, 150)));
  ASSERT_EQ(modal_rec().calls.size(), 1u);
  EXPECT_EQ(modal_rec().calls[0], "palette click 10,50 modal");  // local coordinates
  EXPECT_EQ(in_modal_dispatch(), 0);
  EXPECT_EQ(current_click_object(), &palette_);
  // The palette came in front with the click; the dialog is front again.
  pf::SelectWindow(palette_window_);
  Handle(At(pf::kNullEvent, 0, 0));
  EXPECT_EQ(pf::FrontWindow(), dialog_);
}

TEST_F(ModalDispatch, OnlyMenuOnesLaterItemsRun) {
  // Menu 1 with a command on its first and third items that notes its choice.
  Quarn::Brushwerk::Menus::register_command_record(
      {"ModalTest|Note", -1,
       [](const Quarn::Brushwerk::Menus::CommandCall& c) {
         modal_rec().menus_run.push_back(c.menu_selection);
       },
       nullptr});
  pf::MenuRef menu = pf::NewMenu(1, "Application");
  for (const char* t : {"About", "Two", "Three"}) pf::AppendMenuItemText(menu, t);
  pf::InsertMenu(menu, 0);
  for (uint16_t item : {1, 3})
    ASSERT_TRUE(Quarn::Brushwerk::Menus::tag_menu_item_with_command(menu, item, "ModalTest|Note"));
  const uint32_t beeps = BeepCount();
  pf::queue_menu_choice(1 << 16 | 1);
  pf::HiliteMenu(1);  // as the tracking leaves a chosen item's title
  Handle(At(pf::kMouseDownEvent, 5, 5));
  EXPECT_EQ(BeepCount(), beeps + 1);
  EXPECT_EQ(pf::hilited_menu(), 0) << "the refused choice's title lit no longer";
  pf::queue_menu_choice(1 << 16 | 3);
  Handle(At(pf::kMouseDownEvent, 5, 5));
  Handle(At(pf::kMouseDownEvent, 5, 5));
  EXPECT_EQ(modal_rec().menus_run, std::vector<int32_t>{1 << 16 | 3});
  EXPECT_EQ(BeepCount(), beeps + 1);
}

TEST_F(ModalDispatch, UpdatesReachTheWindowObjects) {
  Handle(Update(document_));
  EXPECT_EQ(modal_rec().calls, std::vector<std::string>{"doc update"});
  modal_rec().calls.clear();
  Handle(Update(palette_window_));
  EXPECT_TRUE(modal_rec().calls.empty());
  // A window without an object is still begun and ended.
  pf::WindowRef bare = pf::NewWindow({0, 0, 10, 10}, "bare", true, 1, false, false, 0);
  Handle(Update(bare));
  EXPECT_EQ(bare->end_update_count, 1u);
}

TEST_F(ModalDispatch, UpdatePumpStopsAtTheSameWindowTwice) {
  pf::PostEvent(Update(document_));
  pf::PostEvent(Update(document_));
  pf::PostEvent(Update(palette_window_));
  pump_update_events();
  EXPECT_EQ(modal_rec().calls, std::vector<std::string>{"doc update"});
  EXPECT_EQ(document_->end_update_count, 1u);
}

// A picture of one colour for the preview of the dialog.
class FlatPicture : public PreviewPicture {
 public:
  QDPoint layer_position() const override { return {0, 0}; }
  bool mask_channel_current() const override { return false; }
  void read_pixels(int16_t, int16_t, int16_t n, uint32_t* out) override { std::fill_n(out, n, 7u); }
  void read_canvas(int16_t, int16_t, int16_t n, uint32_t* out) override { std::fill_n(out, n, 7u); }
  void read_mask(int16_t, int16_t, int16_t n, uint8_t* out) override { std::fill_n(out, n, 7); }
  void read_display_composite(int16_t, int16_t, int16_t n, uint32_t* out) override {
    std::fill_n(out, n, 7u);
  }
  void composite_layer(int16_t, int16_t, int16_t n, const uint32_t* in, uint8_t,
                       uint32_t* out) override {
    std::copy_n(in, n, out);
  }
};

TEST_F(ModalDispatch, AnOpenPreviewTakesTheDialogsClicksAndCursor) {
  LegacyPort port(200, 100);
  LegacyDialog dialog;
  dialog.window = dialog_;
  dialog.port = &port;
  FlatPicture picture;
  // The preview covers the whole content of the dialog.
  ASSERT_TRUE(init_preview(&dialog, &picture, {0, 0, 300, 300}, {0, 0, 100, 200}, 0, 0, false));
  Handle(At(pf::kNullEvent, 750, 150));
  EXPECT_EQ(modal_rec().cursor, kPreviewDragCursorId);
  const uint32_t beeps = BeepCount();
  Handle(At(pf::kMouseDownEvent, 750, 150));
  EXPECT_EQ(BeepCount(), beeps);
  // The drag ended at once (no mouse events pending) and asked for the
  // effect again.
  EXPECT_EQ(port.invalid.size(), 1u);
  EXPECT_EQ(modal_rec().cursor, kArrowCursorId);
  reset_effect_preview();
  Handle(At(pf::kNullEvent, 750, 150));
  EXPECT_EQ(modal_rec().cursor, kArrowCursorId);
}

}  // namespace
