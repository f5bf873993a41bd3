// The older Preferences panels run live on the desktop with posted keys:
// the arrows step the focused field within its limits, and the panels'
// user items (plain frames, the cursor colour swatch) are drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/GeneralPreferencesRecord.h"
#include "app/views/dialogs/PrefsGeneralPanel.h"
#include "app/views/dialogs/PrefsPanels.h"
#include "platform/display/dialog_window.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

namespace preferences_panels_live_test {
namespace {

namespace bp = bw::platform;
namespace bv = bw::views;

constexpr uint8_t kUpKey = 126, kDownKey = 125;

void post_key(uint8_t character, uint8_t key_code = 0) {
  bp::EventRecord e;
  e.what = bp::kKeyDownEvent;
  e.message = character | (uintptr_t(key_code) << 8);
  bp::PostEvent(e);
}
void post_arrows(uint8_t key_code, int times) {
  for (int i = 0; i < times; ++i) post_key(key_code == kUpKey ? 0x1E : 0x1F, key_code);
}

// What the picture showed of each user item when Return came: its
// top-left pixel and one well inside it.
struct Look {
  std::vector<int16_t> items;
  std::vector<uint32_t> corners;
  std::vector<uint32_t> insides;
};
Look& look() {
  static Look l;
  return l;
}
bool (*g_filter)(void*, bp::ModalDialog&, const bp::EventRecord&, int16_t*) = nullptr;

bool looking_filter(void* data, bp::ModalDialog& d, const bp::EventRecord& e, int16_t* item) {
  if (e.what == bp::kKeyDownEvent && (e.message & 0xFF) == 13 && look().items.empty()) {
    const bp::WindowRef w = bp::shown_dialog_window();
    for (const bp::ShownDialogItem& i : bp::shown_dialog_items()) {
      const bp::DialogItem* shown = d.Find(i.item);
      if (shown == nullptr || shown->kind != bp::DialogItemKind::kUserItem) continue;
      const int32_t left = i.bounds.left - w->bounds.left, top = i.bounds.top - w->bounds.top;
      look().items.push_back(i.item);
      look().corners.push_back(w->surface->pixel(left, top) & 0xFFFFFF);
      look().insides.push_back(w->surface->pixel(left + 4, top + 4) & 0xFFFFFF);
    }
  }
  return g_filter != nullptr && g_filter(data, d, e, item);
}

bp::ModalDialogResult run_live(bp::ModalDialog& d) {
  // A dialog run again keeps its own filter (it also sees idle events).
  if (d.filter != &looking_filter) g_filter = d.filter;
  d.filter = &looking_filter;
  return bp::run_desktop_modal_dialog(d);
}

class PreferencesPanelsLive : public ::testing::Test {
 protected:
  void SetUp() override {
    look() = Look{};
    bp::SetModalDialogRunner(&run_live);
  }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    bp::reset_events_for_tests();
    bp::reset_windows_for_tests();
  }
};

TEST_F(PreferencesPanelsLive, ArrowsStepTheUndoLevelsWithinOneToThirtyTwo) {
  struct Case {
    int16_t start;
    uint8_t key;
    int times;
    int16_t stored;
  };
  const Case cases[] = {{30, kUpKey, 5, 32}, {3, kDownKey, 5, 1}, {10, kUpKey, 2, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    int16_t count = c.start;
    post_arrows(c.key, c.times);
    post_key(13);
    EXPECT_EQ(bv::run_undo_preferences_panel(&count), bv::kPanelOK);
    EXPECT_EQ(count, c.stored);
  }
  // Its frames are drawn: black on the edge, the dialog's face inside.
  EXPECT_EQ(look().items, (std::vector<int16_t>{7, 9}));
  EXPECT_EQ(look().corners, (std::vector<uint32_t>{0, 0}));
  EXPECT_NE(look().insides[0], 0u);
}

// The arrows reach 0, but OK takes only 5 and above: the panel stays up
// (and the run that nobody answers then cancels).
TEST_F(PreferencesPanelsLive, MemoryArrowsReachZeroButOkRefusesIt) {
  bv::MemoryPanelRecord record;
  record.tile_percent = 98;
  post_arrows(kUpKey, 4);
  post_key(13);
  EXPECT_EQ(bv::run_memory_preferences_panel(&record), bv::kPanelOK);
  EXPECT_EQ(record.tile_percent, 100);

  record.tile_percent = 6;
  post_arrows(kDownKey, 9);
  post_key(13);
  EXPECT_EQ(bv::run_memory_preferences_panel(&record), bv::kPanelCancel);
  EXPECT_EQ(record.tile_percent, 6);
}

// Tab to the size step, an arrow up keeps its fraction; the cursor colour
// swatch shows the colour inside its black frame.
TEST_F(PreferencesPanelsLive, TheGeneralPanelStepsAFractionalSizeStepAndDrawsItsSwatch) {
  bv::GeneralPanelRecord record;
  record.session_days = 5;
  record.size_step = 2.5f;
  record.cursor_colour = 0x00A0FF;
  // The brush file has the focus; Tab through the other files and the
  // session days to the size step.
  for (int i = 0; i < 5; ++i) post_key(9);
  post_arrows(kUpKey, 1);
  post_key(13);
  EXPECT_EQ(bv::run_general_preferences_panel(&record), bv::kPanelOK);
  EXPECT_FLOAT_EQ(record.size_step, 3.5f);
  EXPECT_EQ(record.session_days, 5);
  bool swatch = false;
  for (size_t i = 0; i < look().items.size(); ++i)
    if (look().items[i] == bv::general_item::kSwatch) {
      swatch = true;
      EXPECT_EQ(look().corners[i], 0u);
      EXPECT_EQ(look().insides[i], 0x00A0FFu);
    }
  EXPECT_TRUE(swatch);
}

}  // namespace
}  // namespace preferences_panels_live_test
